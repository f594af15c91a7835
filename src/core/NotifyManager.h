#pragma once
// Unread notifications (rows of NOTIFY_LOGS) as desktop pop-ups through the user-interface
// port: ShowLastNotify brings up the newest unread rows not shown yet until the stack holds the
// wanted number; closing a pop-up marks its row read and 100 ms later shows the next one;
// "Закрыть все" marks every unread row read (with today's date) and closes the stack. With the
// local setting ShowNotifyOnlyErrors only errors and alerts appear. Reads through the data
// module's main connection; main thread only; shows no message of its own (database errors
// reach the caller).
#include "DMQueries.h"
#include "UiPort.h"

#include <QObject>
#include <QTimer>
#include <vector>

class TNotifyManager : public QObject
{
    Q_OBJECT
public:
    explicit TNotifyManager(QObject *parent = nullptr);
    ~TNotifyManager() override;

    void ShowLastNotify(int NumberOfNotifies);
    void MarkNotifyAsRead(qint64 ID);
    void ShowAllUnreadNotifies() {}
    // The menu item "Закрыть все".
    void CloseAll();
    // The rows shown now, oldest pop-up first.
    std::vector<qint64> ShownIDs() const;

    // Fires 100 ms after a pop-up closed and shows the next one.
    QTimer Timer;

    // The sender as the header shows it: a quoted name without its quotes and address.
    static QString SenderName(const QString &Sender);
    // The header: "От: " sender, or "Тема:" subject without a sender, the creation time in
    // angle brackets, and "\rТема:" subject when both are given.
    static QString Header(const QString &Sender, const QString &Subject, DateTime Created);

private:
    struct Shown { qint64 id; HintHandle popup; };
    std::vector<Shown> FShown;
    bool FClosingAll = false;
    void popupClosed(qint64 id);
};

// The process-wide manager, made on first use.
TNotifyManager *GetNotifyManager();
// Frees the manager (the end of the program; tests between cases).
void FreeNotifyManager();
