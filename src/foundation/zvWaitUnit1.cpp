/*
 * Keeps the state of a wait shown during a long operation and carries stop requests back to that
 * operation. TMyWait holds the texts, progress and stop fields and refreshes the view made by
 * UiPort when they change. A worker thread uses WaitLink: its updates are queued as calls on the
 * wait, while stop queries are answered at once from atomics that syncLink fills from the wait's
 * fields. Code holding the wait polls CheckStop instead. Each wait stands in one process-wide list
 * from construction to destruction, where StopWaitsOnForm looks for those of a form.
 */
#include "zvWaitUnit1.h"

#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QCoreApplication>
#include <QList>

namespace {
bool gIndicatorPosOnEdge = true;

QList<TMyWait *> &liveWaits()
{
    static QList<TMyWait *> list;
    return list;
}
} // namespace

void SetIndicatorPosOnEdge(bool onEdge) { gIndicatorPosOnEdge = onEdge; }
bool IndicatorPosOnEdge() { return gIndicatorPosOnEdge; }

tWaitPosition ResolveWaitPosition(tWaitPosition p)
{
    if (p == wpDefault)
        return gIndicatorPosOnEdge ? wpEdge : wpCenter;
    return p;
}

// The switch is read at call time: while it is on, wpDefault matches wpEdge but not wpCenter, and
// the answer turns round when it is off.
bool WaitPositionsMatch(tWaitPosition a, tWaitPosition b)
{
    if (a == b)
        return true;
    if (a == wpDefault)
        return ResolveWaitPosition(a) == b;
    if (b == wpDefault)
        return ResolveWaitPosition(b) == a;
    return false;
}

QString WaitElapsedText(qint64 msecs)
{
    // Negative spans count as zero and fractions of a second are cut: 3725999 ms gives 3725, so h
    // = 1, m = 2, s = 5 and the text is 1:02:05.
    const qint64 total = qMax<qint64>(msecs, 0) / 1000;
    const qint64 h = (total / 3600) % 24, m = (total / 60) % 60, s = total % 60;
    QString text;
    if (total < 60)
        text = QString::number(s);
    else if (total < 3600)
        text = QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    else
        text = QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    // Only a total of zero produces "0", so nothing is shown for the first 999 ms.
    return text == QLatin1String("0") ? QString() : text;
}

// ---------------------------------------------------------------------------------------
WaitLink::WaitLink(TMyWait *wait) : FWait(wait) {}

void WaitLink::post(std::function<void(TMyWait &)> change)
{
    // The lock is held until the call is queued. The wait's destructor must take the same lock in
    // detach, so w cannot be destroyed between the null check and invokeMethod.
    std::lock_guard<std::mutex> g(FLock);
    if (!FWait)
        return;
    TMyWait *w = FWait;
    // Queued into the wait's (main) thread; dropped by Qt when the wait is gone by then.
    QMetaObject::invokeMethod(w, [w, change = std::move(change)] { change(*w); }, Qt::QueuedConnection);
}

void WaitLink::detach()
{
    std::lock_guard<std::mutex> g(FLock);
    FWait = nullptr;
    FGone = true;
}

int WaitLink::Perform(int msg, qint64 wParam, qint64 lParam)
{
    switch (msg) {
    case WM_WAIT_PROGRESS:
        post([wParam, lParam](TMyWait &w) {
            // The maximum goes first because SetProgressBarPos compares with it: for 150 of 200
            // with an old maximum of 100, the reverse order would not turn the progress bar on.
            w.SetProgressBarMax(int(lParam));
            w.SetProgressBarPos(int(wParam));
        });
        return StopAnswer();
    case WM_WAIT_MAX:
        post([lParam](TMyWait &w) { w.SetProgressBarMax(int(lParam)); });
        return StopAnswer();
    case WM_WAIT_POS:
        post([wParam](TMyWait &w) { w.SetProgressBarPos(int(wParam)); });
        return StopAnswer();
    case WM_WAIT_STOPQUERY:
        return StopAnswer();
    case WM_WAIT_VISIBLE:
        post([wParam](TMyWait &w) { w.SetVisible(wParam != 0); });
        return StopAnswer();
    case WM_WAIT_ATTACHMENT: {
        // wParam gives the high 32 bits and lParam the low ones. The mask stops a negative lParam
        // from spreading its sign: 1 and -1 give 0x1FFFFFFFF, not -1.
        const qint64 id = qint64((quint64(wParam) << 32) | (quint64(lParam) & 0xFFFFFFFFull));
        // Stored here as well as in the queued call, so the worker can read its ID back without
        // waiting for the main thread.
        FAttachmentID = id;
        post([id](TMyWait &w) { w.SetAttachmentID(id); });
        return 0;
    }
    default:
        return 0;
    }
}

int WaitLink::PerformText(int msg, const QString &mainText, const QString &advancedText)
{
    if (msg != WM_WAIT_SENDTEXT && msg != WM_WAIT_POSTTEXT)
        return 0;
    post([mainText, advancedText](TMyWait &w) {
        // A null string leaves the current text alone; an empty but non-null one clears it.
        if (!advancedText.isNull())
            w.SetAdvancedText(advancedText);
        if (!mainText.isNull())
            w.SetText(mainText);
    });
    return msg == WM_WAIT_SENDTEXT ? StopAnswer() : 0;
}

// ---------------------------------------------------------------------------------------
TMyWait::TMyWait(const QString &pMSG, QObject *pOwner, QObject *pParent, bool pCanStop,
                 bool pDisableControlsOnParent, tWaitPosition pWaitPos, bool pWaitCursor,
                 bool pTimerActive, bool pActivateForm)
    : QObject(pOwner ? pOwner : QCoreApplication::instance())
{
    FWaitPosition = pWaitPos;
    FDisableControlsOnParent = pDisableControlsOnParent;
    FCanStop = pCanStop;
    FText = pMSG.isEmpty() ? QStringLiteral("Идет работа. Пожалуйста, ждите!") : pMSG;
    FTimerActive = pTimerActive;
    FShowWaitCursor = pWaitCursor;
    // The view is handed this wait while it is still being built, so the fields above must be set
    // before it is created.
    WF = UiPort().CreateWaitView(*this);
    if (pParent && WF)
        WF->SetParent(pParent);
    liveWaits().append(this);
    SHOW(pActivateForm);
}

TMyWait::~TMyWait()
{
    if (WF && FDisableControlsOnParent && WF->Parent())
        WF->SetParentControlsDisabled(false);
    // Runs while the view, the list entry and any link still exist, so the handler can still query
    // the wait.
    if (OnFree)
        OnFree(this);
    liveWaits().removeAll(this);
    // A worker may keep the shared link longer than the wait lives; from here on its messages are
    // dropped and Gone() is true.
    if (FLink)
        FLink->detach();
    WF.reset();
}

void TMyWait::Refresh()
{
    if (WF)
        WF->RefreshData();
}

void TMyWait::syncLink()
{
    if (!FLink)
        return;
    FLink->FCanStop = FCanStop;
    FLink->FStoppingCNT = FStoppingCNT;
    FLink->FStoppingStartTC = FStoppingStartTC;
    FLink->FAttachmentID = FAttachmentID;
}

std::shared_ptr<WaitLink> TMyWait::Link()
{
    if (!FLink) {
        FLink = std::make_shared<WaitLink>(this);
        // A link made late must start with the stop state and attachment ID already set on the
        // wait.
        syncLink();
    }
    return FLink;
}

void TMyWait::SHOW(bool pActivateForm)
{
    if (!WF)
        return;
    WF->RefreshData();
    WF->SetVisible(true, pActivateForm);
    if (FDisableControlsOnParent && WF->Parent())
        WF->SetParentControlsDisabled(true);
}

void TMyWait::HIDE()
{
    if (!WF)
        return;
    WF->SetVisible(false, false);
    if (FDisableControlsOnParent && WF->Parent())
        WF->SetParentControlsDisabled(false);
}

void TMyWait::SetText(const QString &v)
{
    FText = v;
    Refresh();
}

void TMyWait::SetAdvancedText(const QString &v)
{
    FAdvancedText = v;
    Refresh();
}

void TMyWait::SaveText()
{
    // There is one saved pair, so a second SaveText replaces the first.
    FOldText = FText;
    FOldAdvancedText = FAdvancedText;
}

void TMyWait::RestoreText()
{
    SetText(FOldText);
    SetAdvancedText(FOldAdvancedText);
}

void TMyWait::SetProgressBounds(int minValue, int maxValue)
{
    FProgressBarMin = minValue;
    FProgressBarMax = maxValue;
    Refresh();
}

void TMyWait::SetProgressBarPos(int v)
{
    FProgressBarPos = v;
    // Both bounds are excluded: with 0 to 100, position 1 reveals the bar, while 0 or 100 leaves
    // its visibility as it was.
    if (v > FProgressBarMin && v < FProgressBarMax)
        FVisibleProgress = true;
    Refresh();
}

void TMyWait::SetVisibleProgress(bool v)
{
    if (FVisibleProgress == v)
        return;
    FVisibleProgress = v;
    Refresh();
}

void TMyWait::SetCanStop(bool v)
{
    FCanStop = v;
    syncLink();
    Refresh();
}

void TMyWait::SetStopped(bool v)
{
    if (v) {
        ++FStoppingCNT;
        // Repeated requests raise the count but keep the time of the first one; passing false
        // clears both.
        if (FStoppingStartTC == 0)
            FStoppingStartTC = GetTickCount64();
    } else {
        FStoppingCNT = 0;
        FStoppingStartTC = 0;
    }
    syncLink();
    if (FThreadID != 0 && FLink)
        ++FLink->FStopNotices;
    Refresh();
}

void TMyWait::SetDisableControlsOnParent(bool v)
{
    const bool was = FDisableControlsOnParent;
    FDisableControlsOnParent = v;
    if (!WF || !WF->IsVisible())
        return;
    // Switched off while shown: the parent's controls get their states back, or they
    // would stay disabled for good.
    if (was && !v && WF->Parent())
        WF->SetParentControlsDisabled(false);
    // Applies a newly set flag through SHOW, without activating the window.
    SHOW(false);
}

void TMyWait::KeyReleased(int key, Qt::KeyboardModifiers shift)
{
    // A stop key of 0 disables the shortcut, and a shift state of NoModifier accepts the key with
    // any modifiers held.
    if (FCanStop && FStopKey != 0 && key == FStopKey
        && (FStopKeyShiftState == Qt::NoModifier || FStopKeyShiftState == shift))
        SetStopped(true);
}

QObject *TMyWait::Parent() const { return WF ? WF->Parent() : nullptr; }

void TMyWait::SetParent(QObject *parent)
{
    if (!WF)
        return;
    WF->SetParent(parent);
    Refresh();
}

bool TMyWait::Visible() const { return WF && WF->IsVisible(); }

void TMyWait::SetVisible(bool v)
{
    if (WF && WF->IsVisible() != v)
        WF->SetVisible(v, true);
}

void TMyWait::SetTimerActive(bool v)
{
    FTimerActive = v;
    Refresh();
}

void TMyWait::SetAttachmentID(qint64 id)
{
    FAttachmentID = id;
    syncLink();
}

bool TMyWait::CheckStop()
{
    // Delivers queued worker updates and key releases first, so a stop they request is seen by
    // this same check.
    QCoreApplication::processEvents();
    return Stopped() || QCoreApplication::closingDown();
}

bool TMyWait::CheckStopHint()
{
    const bool stop = CheckStop();
    if (stop)
        CreateHint(QStringLiteral("Остановлено пользователем"), QString(), -1, mtCustom);
    return stop;
}

void TMyWait::CheckStopAbort()
{
    if (CheckStop())
        Abort();
}

const QList<TMyWait *> &LiveWaits() { return liveWaits(); }
int GetWaitFormCount() { return int(liveWaits().size()); }

namespace {

// Whether control is the form or sits inside it at any depth (a panel in a page in the form).
bool onForm(const QObject *control, const QObject *form)
{
    for (const QObject *o = control; o; o = o->parent())
        if (o == form)
            return true;
    return false;
}

} // namespace

bool StopWaitsOnForm(QObject *form)
{
    bool had = false;
    // Loops over a copy, so waits created or removed meanwhile do not disturb the iteration.
    const QList<TMyWait *> waits = liveWaits();
    for (TMyWait *w : waits) {
        if (w->parent() == form || (form && onForm(w->Parent(), form))) {
            had = true;
            if (w->CanStop())
                w->SetStopped(true);
        }
    }
    // Waits that were just asked to stop, or cannot be stopped, still count, so the result stays
    // false until they are destroyed.
    return !had;
}
