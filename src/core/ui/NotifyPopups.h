#pragma once
// The notification pop-ups of the window port: each a frameless window with a header, the
// message grown to fit it (330 to half the desktop wide, 77 to a quarter of it high), the
// kind's colours and icon, a close button and a menu of one item; the stack keeps them in one
// column in the bottom right corner of the work area, the newest on top, all as wide as
// the widest.
#include "UiPort.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;

class TNotifyPopup : public QWidget
{
    Q_OBJECT
public:
    explicit TNotifyPopup(const NotifyPopupSpec &spec);
    const NotifyPopupSpec &Spec() const { return FSpec; }
    // Closes the pop-up and calls its close callback once.
    void CloseByUser();

protected:
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    NotifyPopupSpec FSpec;
    bool FClosed = false;
};

class TNotifyDesktopAlertStack
{
public:
    static TNotifyDesktopAlertStack &Instance();
    HintHandle Show(const NotifyPopupSpec &spec);
    void Close(HintHandle popup);
    // The pop-ups on screen, oldest first.
    std::vector<TNotifyPopup *> Popups() const;
    // Places the stack again.
    void Arrange();

private:
    struct Item { HintHandle handle; QPointer<TNotifyPopup> popup; };
    std::vector<Item> FItems;
    HintHandle FNext = 1;
};

// Lets the window port show notification pop-ups through the stack.
void InstallNotifyPopups();
