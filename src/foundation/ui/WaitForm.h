#pragma once
// The wait window: a borderless stay-on-top panel with the main text, the second text,
// progress, the elapsed time and the Stop button, showing the state of its TMyWait.
#include "zvWaitUnit1.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class TWaitCursor;

// Base of wait windows.
class TWaitForm : public QWidget
{
    Q_OBJECT
public:
    explicit TWaitForm(TMyWait *wait, QWidget *parent = nullptr);
    bool ShowWaitCursor() const { return FShowWaitCursor; }
    void SetShowWaitCursor(bool v) { FShowWaitCursor = v; }
    tWaitPosition WaitPosition() const { return FWait ? FWait->WaitPosition() : wpDefault; }
    TMyWait *Wait() const { return FWait.data(); }
    virtual void ShowProgress() {}
    virtual void HideProgress() {}
    virtual void RefreshData() {}
    virtual QProgressBar *GetProgressControl() { return nullptr; }

protected:
    QPointer<TMyWait> FWait;
    bool FShowWaitCursor = true;
};

class TWaitForm4 : public TWaitForm
{
    Q_OBJECT
public:
    explicit TWaitForm4(TMyWait *wait, QWidget *parent = nullptr);
    ~TWaitForm4() override;

    void ShowProgress() override;
    void HideProgress() override;
    void RefreshData() override;
    QProgressBar *GetProgressControl() override { return FProgress; }

    DateTime ShowTime() const { return FShowTime; }
    quint64 ShowOrder() const { return FShowOrder; }
    bool HoldsWaitCursor() const { return WaitC != nullptr; }
    // The elapsed-time label's text as it is now.
    QString ElapsedText() const;
    // The one-second timer's tick (public so tests can drive time).
    void TimerTick();

    QLabel *LabelText = nullptr;
    QLabel *LabelAdvanced = nullptr;
    QLabel *LabelTime = nullptr;
    QToolButton *StopButton = nullptr;
    QAction *ActionStop = nullptr;
    QWidget *ProgressPanel = nullptr;
    QWidget *BottomPanel = nullptr;

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    void layoutChildren();
    void updateTime();
    void requestStop();

    int INRefresh = 0;
    DateTime FShowTime = 0;
    quint64 FShowOrder = 0;
    std::unique_ptr<TWaitCursor> WaitC;
    QWidget *FPanel = nullptr;
    QProgressBar *FProgress = nullptr;
    QMenu *FMenu = nullptr;
    QTimer FTimer;
};

// Guards a form that hosts waits: its closing is refused while waits exist, and they are
// asked to stop.
class TFormCloseQueryFuncHelper : public QObject
{
    Q_OBJECT
public:
    explicit TFormCloseQueryFuncHelper(QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The window of a TMyWait, as the port hands it out.
class TQtWaitView : public IWaitView
{
public:
    explicit TQtWaitView(TMyWait &wait);
    ~TQtWaitView() override;
    void RefreshData() override;
    void SetVisible(bool visible, bool activate) override;
    bool IsVisible() const override;
    void SetParent(QObject *parent) override;
    QObject *Parent() const override;
    void SetParentControlsDisabled(bool disabled) override;
    quintptr Handle() const override;
    TWaitForm4 *Form() const { return WF.data(); }

private:
    QPointer<TWaitForm4> WF;
    QPointer<QWidget> FDisabledParent; // the parent whose controls this window disabled
};

// The form of a wait, or nullptr (recording port, or the window is gone).
TWaitForm4 *WaitFormOf(TMyWait *wait);
