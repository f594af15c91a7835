#pragma once
// The user-interface port of tests and the automatic mode: it shows nothing, records every
// call in order with its arguments, and answers questions from a queue of answers. With the
// queue empty a question gets its cancel/close result, and the record says so.
#include "UiPort.h"

#include <QList>
#include <QString>
#include <deque>

struct UiRecord
{
    enum Kind {
        PrepareHint, ShowHint, RefreshHint, CloseHints, CloseHintsOf, Wait, Beep, Message, Confirm, Query, MessageDlg
    };
    Kind Call = PrepareHint;
    HintHandle Hint = 0;
    // Alerts.
    TMsgDlgType HintType = mtCustom;
    QString Header;
    QString Text;                  // alert text, wait main text, message or confirm text
    int Sec = 0;
    QString CommandLine;
    QString Cause;                 // the alert's cause; CloseHintsOf: the cause closed
    // Waits.
    QString AdvancedText;
    int ProgressMin = 0, ProgressMax = 0, ProgressPos = 0;
    bool VisibleProgress = false;
    bool Visible = false;
    bool CanStop = false;
    int StoppingCNT = 0;
    // Dialogs.
    TMessageKind MessageKind = TMessageKind::Information;
    QString Caption;
    ConfirmSpec Confirm_;
    QuerySpec Query_;
    int Buttons = 0;               // MessageDlg: the set of buttons (kind in HintType, text in Text)
    int Result = 0;
    bool Defaulted = false;        // answered with the cancel result: the queue was empty
};

// One answer to a question: Result (confirm: 1, 2, 5; query: 1 OK / 0 cancel; message dialog:
// the modal result) and values.
struct UiAnswer
{
    int Result = 0;
    DateTime Date1 = 0;
    DateTime Date2 = 0;
    QString Text;
    int FilterIndex = 0;           // a save dialog's chosen kind (0: kept)
};

class TRecordingUiPort : public IUiPort
{
public:
    HintHandle PrepareHint(const HintSpec &spec) override;
    void ShowHint(HintHandle hint) override;
    HintHandle RefreshHint(const HintSpec &spec) override;
    void CloseHints() override;
    void CloseHintsOf(const QString &cause) override;
    int HintsCount() override;
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) override;
    void Beep() override;
    void Message(TMessageKind kind, const QString &text, const QString &caption) override;
    int Confirm(const ConfirmSpec &spec) override;
    bool Query(QuerySpec &spec) override;
    // With the queue empty: mrCancel when Cancel is offered, else mrNo when No is, else the last
    // button's result.
    int MessageDlg(TMsgDlgType type, const QString &text, int buttons) override;
    HintHandle ShowNotifyPopup(const NotifyPopupSpec &spec) override;
    void CloseNotifyPopup(HintHandle popup) override;
    // The notification pop-ups open now, oldest first; a test closes one as its user would.
    QList<NotifyPopupSpec> OpenNotifyPopups() const;
    void UserClosesNotifyPopup(qint64 Id);

    void PushAnswer(const UiAnswer &a) { FAnswers.push_back(a); }
    void PushAnswer(int result) { FAnswers.push_back(UiAnswer{result, 0, 0, {}}); }

    const QList<UiRecord> &Records() const { return FRecords; }
    // Records of one kind, in order.
    QList<UiRecord> Records(UiRecord::Kind kind) const;
    void Clear() { FRecords.clear(); }
    // The alerts shown and not yet closed (oldest first).
    QList<HintSpec> OpenHints() const;

private:
    friend class RecordingWaitView;
    void add(const UiRecord &r) { FRecords.append(r); }
    bool takeAnswer(UiAnswer &a);

    QList<UiRecord> FRecords;
    std::deque<UiAnswer> FAnswers;
    struct Hint { HintHandle id; HintSpec spec; bool shown; };
    QList<Hint> FHints;
    QList<std::pair<HintHandle, NotifyPopupSpec>> FPopups;
    HintHandle FNext = 1;
};
