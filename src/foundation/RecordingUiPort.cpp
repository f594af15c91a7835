/*
 * Turns user-interface calls into UiRecord entries and keeps just enough state to serve the calls
 * that follow. A hint stays in FHints from PrepareHint until a closing call and counts as open
 * once ShowHint has marked it; pop-ups sit in FPopups and leave no record. Hints and pop-ups draw
 * their handles from the same counter. Confirm, Query and MessageDlg each take one answer from the
 * front of one queue, so answers have to be pushed in the order in which the questions will come.
 * Wait views append to the port's list through a reference, so the port must outlive them.
 */
#include "RecordingUiPort.h"

#include "zvWaitUnit1.h"

#include <QPointer>

// The recorded window of a wait: a record each time what it would show changes.
class RecordingWaitView : public IWaitView
{
public:
    RecordingWaitView(TRecordingUiPort &port, TMyWait &wait) : FPort(port), FWait(&wait) {}

    void RefreshData() override
    {
        // The QPointer becomes null when the wait is destroyed, so a view that outlives its wait
        // records nothing more.
        if (!FWait)
            return;
        UiRecord r;
        r.Call = UiRecord::Wait;
        r.Text = FWait->Text();
        r.AdvancedText = FWait->AdvancedText();
        r.ProgressMin = FWait->ProgressBarMin();
        // qBound needs a minimum not above the maximum. Raising the maximum first ensures it:
        // minimum 5, maximum 0 and position 3 are recorded as 5, 5 and 5.
        r.ProgressMax = qMax(FWait->ProgressBarMax(), FWait->ProgressBarMin());
        r.ProgressPos = qBound(r.ProgressMin, FWait->ProgressBarPos(), r.ProgressMax);
        r.VisibleProgress = FWait->VisibleProgress();
        r.Visible = FVisible;
        r.CanStop = FWait->CanStop();
        r.StoppingCNT = FWait->StoppingCNT();
        // Without FHasLast the first snapshot would be compared with a default-built record and
        // lost if it happened to equal it.
        if (FHasLast && same(r, FLast))
            return;
        FLast = r;
        FHasLast = true;
        FPort.add(r);
    }
    void SetVisible(bool visible, bool) override
    {
        // Set before the refresh, so that the new record already carries the new visibility.
        FVisible = visible;
        RefreshData();
    }
    bool IsVisible() const override { return FVisible; }
    void SetParent(QObject *parent) override { FParent = parent; }
    QObject *Parent() const override { return FParent.data(); }
    void SetParentControlsDisabled(bool) override {}
    quintptr Handle() const override { return 0; }

private:
    // Has to cover what RefreshData fills in: a field left out here could change alone without
    // producing a record.
    static bool same(const UiRecord &a, const UiRecord &b)
    {
        return a.Text == b.Text && a.AdvancedText == b.AdvancedText && a.ProgressMin == b.ProgressMin
            && a.ProgressMax == b.ProgressMax && a.ProgressPos == b.ProgressPos
            && a.VisibleProgress == b.VisibleProgress && a.Visible == b.Visible && a.CanStop == b.CanStop
            && a.StoppingCNT == b.StoppingCNT;
    }

    TRecordingUiPort &FPort;
    QPointer<TMyWait> FWait;
    QPointer<QObject> FParent;
    bool FVisible = false;
    UiRecord FLast;
    bool FHasLast = false;
};

static UiRecord hintRecord(UiRecord::Kind kind, HintHandle h, const HintSpec &s)
{
    UiRecord r;
    r.Call = kind;
    r.Hint = h;
    r.HintType = s.HintType;
    r.Header = s.Header;
    r.Text = s.Msg;
    r.Sec = s.Sec;
    r.CommandLine = s.CommandLine;
    r.Cause = s.Cause;
    return r;
}

HintHandle TRecordingUiPort::PrepareHint(const HintSpec &spec)
{
    // Handles start at 1, which leaves 0 free for RefreshHint to return when no hint is shown.
    const HintHandle h = FNext++;
    FHints.append({h, spec, false});
    add(hintRecord(UiRecord::PrepareHint, h, spec));
    return h;
}

void TRecordingUiPort::ShowHint(HintHandle hint)
{
    // An unknown or already closed handle changes nothing and leaves no record.
    for (auto &h : FHints)
        if (h.id == hint) {
            h.shown = true;
            add(hintRecord(UiRecord::ShowHint, h.id, h.spec));
            return;
        }
}

HintHandle TRecordingUiPort::RefreshHint(const HintSpec &spec)
{
    // Updates the first shown hint in order of preparation and passes over hints that are only
    // prepared. The hint keeps its own HintType and CommandLine, and the record is built from this
    // merged state.
    for (auto &h : FHints)
        if (h.shown) {
            h.spec.Msg = spec.Msg;
            h.spec.Header = spec.Header;
            h.spec.Sec = spec.Sec;
            h.spec.Cause = spec.Cause;
            add(hintRecord(UiRecord::RefreshHint, h.id, h.spec));
            return h.id;
        }
    return 0;
}

void TRecordingUiPort::CloseHints()
{
    FHints.clear();
    UiRecord r;
    r.Call = UiRecord::CloseHints;
    add(r);
}

void TRecordingUiPort::CloseHintsOf(const QString &cause)
{
    // Also drops hints that were prepared but not shown. The call is recorded even when no hint
    // has this cause.
    FHints.removeIf([&](const Hint &h) { return h.spec.Cause == cause; });
    UiRecord r;
    r.Call = UiRecord::CloseHintsOf;
    r.Cause = cause;
    add(r);
}

int TRecordingUiPort::HintsCount()
{
    int n = 0;
    for (const auto &h : FHints)
        n += h.shown ? 1 : 0;
    return n;
}

QList<HintSpec> TRecordingUiPort::OpenHints() const
{
    QList<HintSpec> list;
    for (const auto &h : FHints)
        if (h.shown)
            list.append(h.spec);
    return list;
}

std::unique_ptr<IWaitView> TRecordingUiPort::CreateWaitView(TMyWait &wait)
{
    return std::make_unique<RecordingWaitView>(*this, wait);
}

void TRecordingUiPort::Beep()
{
    UiRecord r;
    r.Call = UiRecord::Beep;
    add(r);
}

void TRecordingUiPort::Message(TMessageKind kind, const QString &text, const QString &caption)
{
    UiRecord r;
    r.Call = UiRecord::Message;
    r.MessageKind = kind;
    r.Text = text;
    r.Caption = caption;
    add(r);
}

bool TRecordingUiPort::takeAnswer(UiAnswer &a)
{
    // With an empty queue the caller's answer is left untouched and the caller picks its own
    // default.
    if (FAnswers.empty())
        return false;
    a = FAnswers.front();
    FAnswers.pop_front();
    return true;
}

int TRecordingUiPort::Confirm(const ConfirmSpec &spec)
{
    UiRecord r;
    r.Call = UiRecord::Confirm;
    r.Text = spec.Text;
    r.Caption = spec.Caption;
    r.Confirm_ = spec;
    UiAnswer a;
    if (takeAnswer(a)) {
        r.Result = a.Result;
    } else {
        r.Result = mrConfirmNo;
        r.Defaulted = true;
    }
    // Added last, because the list stores a copy: Result and Defaulted must be final by now.
    add(r);
    return r.Result;
}

bool TRecordingUiPort::Query(QuerySpec &spec)
{
    UiRecord r;
    r.Call = UiRecord::Query;
    r.Caption = spec.Caption;
    r.Text = spec.Label;
    // Copied before the answer is written into spec, so the record shows the question as it was
    // asked.
    r.Query_ = spec;
    UiAnswer a;
    if (takeAnswer(a)) {
        r.Result = a.Result;
        // Any other result leaves the caller's dates, text and filter as they were.
        if (a.Result == 1) {
            spec.Date1 = a.Date1;
            spec.Date2 = a.Date2;
            spec.Text = a.Text;
            if (a.FilterIndex > 0)
                spec.FilterIndex = a.FilterIndex;
        }
    } else {
        r.Result = 0;
        r.Defaulted = true;
    }
    add(r);
    return r.Result == 1;
}

QList<UiRecord> TRecordingUiPort::Records(UiRecord::Kind kind) const
{
    QList<UiRecord> list;
    for (const auto &r : FRecords)
        if (r.Call == kind)
            list.append(r);
    return list;
}

int TRecordingUiPort::MessageDlg(TMsgDlgType type, const QString &text, int buttons)
{
    UiRecord r;
    r.Call = UiRecord::MessageDlg;
    r.HintType = type;
    r.Text = text;
    r.Buttons = buttons;
    UiAnswer a;
    if (takeAnswer(a)) {
        r.Result = a.Result;
    } else {
        // A button is offered when its bit in buttons is set. Cancel is tested before No, so a
        // Yes, No and Cancel set gives mrCancel.
        r.Result = (buttons & (1 << mbCancel)) ? mrCancel : (buttons & (1 << mbNo)) ? mrNo : MsgDlgEscapeResult(buttons);
        r.Defaulted = true;
    }
    add(r);
    return r.Result;
}

HintHandle TRecordingUiPort::ShowNotifyPopup(const NotifyPopupSpec &spec)
{
    // The pair is stored before the counter moves on: with FNext at 3 the pop-up is stored and
    // returned as 3, and the next handle is 4.
    FPopups.append({FNext, spec});
    return FNext++;
}

void TRecordingUiPort::CloseNotifyPopup(HintHandle popup)
{
    for (int i = 0; i < FPopups.size(); ++i)
        if (FPopups[i].first == popup) {
            // The callback is copied and the entry removed before it runs, so it may open or close
            // pop-ups itself without disturbing this loop.
            const std::function<void()> closed = FPopups[i].second.OnClose;
            FPopups.removeAt(i);
            if (closed)
                closed();
            return;
        }
}

QList<NotifyPopupSpec> TRecordingUiPort::OpenNotifyPopups() const
{
    QList<NotifyPopupSpec> list;
    for (const auto &p : FPopups)
        list.append(p.second);
    return list;
}

void TRecordingUiPort::UserClosesNotifyPopup(qint64 Id)
{
    for (const auto &p : FPopups)
        if (p.second.Id == Id) {
            // Closing changes the list being walked, so the loop has to end here.
            CloseNotifyPopup(p.first);
            return;
        }
}
