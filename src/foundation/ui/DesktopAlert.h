#pragma once
// The desktop alert window and the stack that places the alerts at a corner of the main
// window's monitor.
#include "UiPort.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QMenu;
class QPropertyAnimation;
class QToolButton;

class TDesktopAlert : public QWidget
{
    Q_OBJECT
public:
    enum State { Prepared, Showing, Displaying, Hiding, Closed };
    static constexpr int AlertWidth = 400;
    static constexpr int AlertHeight = 75;

    explicit TDesktopAlert(const HintSpec &spec);
    ~TDesktopAlert() override;

    // Shows the alert: joins the stack, show phase, display phase.
    void Execute();
    // Replaces header, text and display time and restarts the display phase (RefreshHint).
    void Refresh(const QString &header, const QString &msg, int displayTimeMs);
    // Starts the hide phase (then closes).
    void StartHide();
    // Closes at once.
    void CloseNow();

    QString Header() const { return FHeaderText; }
    QString Message() const { return FMsg; }
    TMsgDlgType Kind() const { return FKind; }
    QString CommandLine() const { return FCommandLine; }
    // What the alert waits for (HintSpec::Cause); a refreshed alert takes the new one.
    QString Cause() const { return FCause; }
    void SetCause(const QString &cause) { FCause = cause; }
    int DisplayTime() const { return FDisplayTime; }
    int SavedDisplayTime() const { return FSavedDisplayTime; }
    State AlertState() const { return FState; }
    bool IsPinned() const { return FPinned; }
    bool HasCustomLocation() const { return FCustomLocation; }
    bool HeaderCollapsed() const;
    QColor FrameColor() const { return FFrame; }
    QColor BodyFrom() const { return FBodyFrom; }
    QColor BodyTo() const { return FBodyTo; }
    QLabel *MessageLabel() const { return FText; }
    // The window the alert is shown inside (see HostAlerts); nullptr for a desktop alert.
    QWidget *Host() const { return FHost; }
    DateTime PreparedAt() const { return FPrepared; }

    // The stack's off-screen rule.
    void SuspendDisplay();
    void ResumeDisplay();

    // The display timer's end (public so tests can drive time).
    void DisplayTimeElapsed();
    // The user actions.
    void DoMouseLeave();
    void DoPinButtonClick();
    void DoCopy();
    void DoCloseAll();
    void DoMessageClick();
    // A click on the alert: its command when it has one (DoMessageClick), else it goes (a pinned
    // alert stays until its close button).
    void DoClick();

    // Fades on or off (tests switch them off to make the phases immediate).
    static void SetAnimationsEnabled(bool on);

protected:
    void paintEvent(QPaintEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyKind();
    void fitText();
    void startDisplayPhase();
    void fadeTo(qreal opacity, std::function<void()> done);

    QString FMsg, FHeaderText, FCommandLine, FCause;
    TMsgDlgType FKind;
    DateTime FPrepared;
    int FDisplayTime = 0;
    int FSavedDisplayTime = 0;
    bool FPinned = false;
    bool FCustomLocation = false;
    State FState = Prepared;
    QColor FFrame, FCaptionFrom, FCaptionTo, FBodyFrom, FBodyTo;
    QLabel *FIcon = nullptr;
    QLabel *FHeader = nullptr;
    QLabel *FText = nullptr;
    QToolButton *FPin = nullptr;
    QToolButton *FClose = nullptr;
    QMenu *FMenu = nullptr;
    QTimer FDisplayTimer;
    QPropertyAnimation *FAnim = nullptr;
    QPoint FDragStart;
    bool FDragging = false;
    // Where the pointer was when the alert last took its place, and whether the pointer is over
    // the alert because the alert came under it.
    QPoint FPointerAtPlace;
    bool FCameUnderPointer = false;
    QPointer<QWidget> FHost;
};

// The process-wide stack of alerts: placing them, the off-screen rule, and removals
// collapsed into one re-layout by a 310 ms timer. At the top right the stack starts below the
// title-bar buttons of the active window (its own and those of its active document window),
// so that alerts never cover them; an alert that would cover a field the user works in (see
// KeepAlertsClearOf) or a tool bar of the window the user works in (inside a host window: of
// the host) goes past it. An alert shown with the kind, header and text of one already
// in the stack takes that one's place: a repeated message shows once.
class TmyDesktopAlertStack : public QObject
{
    Q_OBJECT
public:
    TmyDesktopAlertStack();
    ~TmyDesktopAlertStack() override;

    void Add(TDesktopAlert *alert);
    // Moves an alert about to be shown to the place it takes when added, the others left where
    // they are (and also while a removal waits for its re-layout).
    void Place(TDesktopAlert *alert);
    void Remove(TDesktopAlert *alert);
    bool Contains(TDesktopAlert *alert) const { return FItems.contains(alert); }
    int Count() const { return int(FItems.size()); }
    // Oldest first.
    QList<TDesktopAlert *> Items() const;
    void Relayout();
    // The removal timer's end (public so tests can drive time).
    void RemovalTimerFired();
    bool RemovalPending() const { return FRemove; }
    int RelayoutCount() const { return FRelayoutCount; }
    // Closes every alert, the last first.
    void CloseAll();

private:
    void layout(QList<TDesktopAlert *> order, TDesktopAlert *only);

    QList<QPointer<TDesktopAlert>> FItems;
    bool FRemove = false;
    QTimer FTimer;
    int FRelayoutCount = 0;
};

// The stack, created on first use (after the application object).
TmyDesktopAlertStack &AlertStack();

// A widget the stack places no alert over while it is visible (a receipt's total, an entry
// field); forgotten when the widget goes.
void KeepAlertsClearOf(QWidget *w);

// A window whose alerts stay inside it: an alert shown while the user works in the window
// (the focus is in it, or it is the main window's active document window) is placed at the
// window's own top right corner (bottom right with the bottom switch), moves and clips with it
// and is covered by the windows over it, instead of floating over the desktop.
void HostAlerts(QWidget *window);
// Closes the alerts of the kind shown inside the window that were prepared up to the moment
// (their cause is gone: a receipt saved, a register switched off); later ones stay.
void CloseHintsIn(QWidget *window, TMsgDlgType kind, DateTime preparedUpTo);
