#pragma once
// The wait of a long operation: a main text, a second text, progress, elapsed time and a
// Stop request, shown in a wait window through the user-interface port. The operation
// owns a TMyWait for its duration, updates it and polls CheckStop.
#include "TickStamp.h"
#include "UiPort.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

enum tWaitPosition { wpDefault = 0, wpCenter = 1, wpEdge = 2 };

// The process-wide switch behind wpDefault: on = the edge position (the local setting
// IndicatorPosOnEdge, on at start).
void SetIndicatorPosOnEdge(bool onEdge);
bool IndicatorPosOnEdge();
// wpDefault resolved by the switch.
tWaitPosition ResolveWaitPosition(tWaitPosition p);
// Equal positions, or one is wpDefault and the other is what wpDefault means now.
bool WaitPositionsMatch(tWaitPosition a, tWaitPosition b);

// The elapsed-time text of a wait window: seconds below a minute, m:ss below an hour,
// h:mm:ss above; "0" is shown empty.
QString WaitElapsedText(qint64 msecs);

// Message numbers of the protocol between a worker and its wait window.
enum : int {
    WM_WAIT_PROGRESS = 1201,   // position and maximum
    WM_WAIT_MAX = 1202,        // maximum
    WM_WAIT_POS = 1203,        // position
    WM_WAIT_SENDTEXT = 1204,   // main and second text, sent
    WM_WAIT_POSTTEXT = 1205,   // main and second text, posted
    WM_WAIT_STOPQUERY = 1206,  // "was a stop requested?"; also the stop notice to the worker
    WM_WAIT_VISIBLE = 1207,    // show or hide
    WM_WAIT_ATTACHMENT = 1208, // the worker's attachment ID
};

class TMyWait;

// What a worker shares with its wait. Everything the worker asks is answered from atomics,
// and everything it tells travels as a queued call into the main thread, so a worker never
// blocks on the main thread. The wait clears the link when it goes.
class WaitLink
{
public:
    explicit WaitLink(TMyWait *wait);

    // Answers of the protocol (any thread).
    bool CanStop() const { return FCanStop.load(); }
    int StoppingCNT() const { return FStoppingCNT.load(); }
    qint64 StoppingStartTC() const { return FStoppingStartTC.load(); }
    qint64 AttachmentID() const { return FAttachmentID.load(); }
    bool Gone() const { return FGone.load(); }
    // The stop answer: 1 exactly when stopping is offered and a stop was requested.
    int StopAnswer() const { return (CanStop() && StoppingCNT() > 0) ? 1 : 0; }
    // How many stop notices the wait has sent to its worker (thread message 1206).
    int StopNotices() const { return FStopNotices.load(); }

    // A numeric message of the protocol (1201-1203, 1206-1208) from any thread: the change
    // is queued into the main thread; the result is the stop answer where the protocol
    // gives one, else 0.
    int Perform(int msg, qint64 wParam, qint64 lParam);
    // Messages 1204/1205: texts (a null QString = not given), queued into the main thread.
    int PerformText(int msg, const QString &mainText, const QString &advancedText);

private:
    friend class TMyWait;
    void post(std::function<void(TMyWait &)> change);
    void detach();

    std::mutex FLock;
    TMyWait *FWait;
    std::atomic<bool> FCanStop{false};
    std::atomic<int> FStoppingCNT{0};
    std::atomic<qint64> FStoppingStartTC{0};
    std::atomic<qint64> FAttachmentID{0};
    std::atomic<bool> FGone{false};
    std::atomic<int> FStopNotices{0};
};

class TMyWait : public QObject
{
    Q_OBJECT
public:
    // pOwner: nullptr = the application. pParent: the control the window sits in.
    explicit TMyWait(const QString &pMSG, QObject *pOwner = nullptr, QObject *pParent = nullptr,
                     bool pCanStop = false, bool pDisableControlsOnParent = false,
                     tWaitPosition pWaitPos = wpDefault, bool pWaitCursor = true,
                     bool pTimerActive = true, bool pActivateForm = false);
    ~TMyWait() override;

    void SHOW(bool pActivateForm = false);
    void HIDE();

    QString Text() const { return FText; }
    void SetText(const QString &v);
    QString AdvancedText() const { return FAdvancedText; }
    void SetAdvancedText(const QString &v);
    void SaveText();
    void RestoreText();

    int ProgressBarMin() const { return FProgressBarMin; }
    int ProgressBarMax() const { return FProgressBarMax; }
    int ProgressBarPos() const { return FProgressBarPos; }
    void SetProgressBounds(int minValue, int maxValue);
    void SetProgressBarMin(int v) { SetProgressBounds(v, FProgressBarMax); }
    void SetProgressBarMax(int v) { SetProgressBounds(FProgressBarMin, v); }
    void SetProgressBarPos(int v);
    void SetProgressBarPosition(int v) { SetProgressBarPos(v); }
    void IncProgress() { SetProgressBarPos(FProgressBarPos + 1); }
    bool VisibleProgress() const { return FVisibleProgress; }
    void SetVisibleProgress(bool v);
    void ShowProgress() { SetVisibleProgress(true); }
    void HideProgress() { SetVisibleProgress(false); }

    bool CanStop() const { return FCanStop; }
    void SetCanStop(bool v);
    bool Stopped() const { return FStoppingCNT > 0; }
    void SetStopped(bool v);
    int StoppingCNT() const { return FStoppingCNT; }
    qint64 StoppingStartTC() const { return FStoppingStartTC; }

    tWaitPosition WaitPosition() const { return FWaitPosition; }
    void SetWaitPosition(tWaitPosition p) { FWaitPosition = p; }
    bool DisableControlsOnParent() const { return FDisableControlsOnParent; }
    void SetDisableControlsOnParent(bool v);
    int StopKey() const { return FStopKey; }
    void SetStopKey(int key) { FStopKey = key; }
    Qt::KeyboardModifiers StopKeyShiftState() const { return FStopKeyShiftState; }
    void SetStopKeyShiftState(Qt::KeyboardModifiers s) { FStopKeyShiftState = s; }
    // A key released in the window: requests a stop when it is the stop key.
    void KeyReleased(int key, Qt::KeyboardModifiers shift);

    QObject *Parent() const;
    void SetParent(QObject *parent);
    bool Visible() const;
    void SetVisible(bool v);
    bool ShowWaitCursor() const { return FShowWaitCursor; }
    bool TimerActive() const { return FTimerActive; }
    void SetTimerActive(bool v);

    std::function<void(TMyWait *)> OnFree;
    qint64 ThreadID() const { return FThreadID; }
    void SetThreadID(qint64 id) { FThreadID = id; }
    qint64 AttachmentID() const { return FAttachmentID; }
    void SetAttachmentID(qint64 id);

    quintptr HANDLE() const { return WF ? WF->Handle() : 0; }
    IWaitView *View() const { return WF.get(); }
    // The link a worker uses; made on first use.
    std::shared_ptr<WaitLink> Link();

    // Lets pending events run; true when a stop was requested or the application is ending.
    bool CheckStop();
    // CheckStop, and when true the alert "Остановлено пользователем".
    bool CheckStopHint();
    // CheckStop, and when true the silent abort.
    void CheckStopAbort();

private:
    void Refresh();
    void syncLink();

    QString FText, FAdvancedText, FOldText, FOldAdvancedText;
    int FProgressBarMin = 0, FProgressBarMax = 100, FProgressBarPos = 0;
    bool FVisibleProgress = false;
    std::unique_ptr<IWaitView> WF;
    int FStoppingCNT = 0;
    qint64 FStoppingStartTC = 0;
    tWaitPosition FWaitPosition = wpDefault;
    bool FDisableControlsOnParent = false;
    int FStopKey = 0;
    Qt::KeyboardModifiers FStopKeyShiftState;
    bool FCanStop = false;
    bool FShowWaitCursor = true;
    qint64 FThreadID = 0;
    qint64 FAttachmentID = 0;
    bool FTimerActive = true;
    std::shared_ptr<WaitLink> FLink;
};

// The live waits, in creation order (not owned).
const QList<TMyWait *> &LiveWaits();
int GetWaitFormCount();
inline int WaitFormCount() { return GetWaitFormCount(); }

// Asks every stoppable wait of the form (owned by it, or whose window sits on it or on any
// control inside it, at any depth) to stop;
// true only when the form has no wait at all, so it may close.
bool StopWaitsOnForm(QObject *form);
