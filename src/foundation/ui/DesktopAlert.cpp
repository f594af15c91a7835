#include "DesktopAlert.h"

#include "Formatting.h"
#include "MainThread.h"
#include "Pictures.h"
#include "WaitForm.h"
#include "WidgetPictures.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {
bool gAnimations = true;
constexpr qreal PeakOpacity = 240.0 / 255.0;
constexpr int FadeMs = 30 * 10; // 30 steps of 10 ms

// Our own pin pictures: 0 = pin, 1 = pinned.
QIcon pinIcon(bool pinned)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    if (pinned) {
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(4, 2, 8, 8));
        p.drawLine(QPointF(8, 10), QPointF(8, 15));
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 4, 8, 8));
        p.drawLine(QPointF(10, 8), QPointF(15, 8));
    }
    return QIcon(pm);
}

TmyDesktopAlertStack *gStack = nullptr;

// The lowest edge of the title-bar buttons of the active window (the main form when no other
// is active) where that window reaches the alerts' column: its own buttons sit above its client
// area; in a main window those of a maximised document window sit in its menu bar, those of
// another document window on that window's title bar. The area's top when none is in the way.
// The widgets no alert may cover, and the screen rectangles of those now visible.
QList<QPointer<QWidget>> &keptClear()
{
    static QList<QPointer<QWidget>> list;
    return list;
}
QList<QRect> keptClearRects()
{
    QList<QRect> rects;
    QList<QPointer<QWidget>> &list = keptClear();
    list.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget> &w : std::as_const(list))
        if (w->isVisible() && !w->window()->isMinimized())
            rects << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    return rects;
}
// The top (moving down) or the bottom (moving up) of an alert of the size that covers none of
// the rectangles, from the wanted place on.
int pastKeptClear(const QList<QRect> &rects, int left, int top, QSize size, bool up)
{
    for (int guard = 0; guard <= rects.size(); ++guard) {
        const QRect place(QPoint(left, top), size);
        const QRect *hit = nullptr;
        for (const QRect &r : rects)
            if (place.intersects(r)) {
                hit = &r;
                break;
            }
        if (!hit)
            break;
        top = up ? hit->top() - 10 - size.height() : hit->bottom() + 1 + 10;
    }
    return top;
}

// The screen rectangles of the visible tool bars of a window (a document window's own among
// them): no alert covers the buttons a person works with.
QList<QRect> toolBarRects(QWidget *window)
{
    QList<QRect> rects;
    if (!window || !window->isVisible() || window->isMinimized())
        return rects;
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (bar->isVisible() && !bar->window()->isMinimized())
            rects << QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    return rects;
}

// The windows that keep their alerts inside (HostAlerts).
QList<QPointer<QWidget>> &alertHosts()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

// The host window the user works in now: the one holding the focus, else the main window's
// active document window when the main window (or nothing, or a modal box over it) is active.
QWidget *alertHostNow()
{
    QList<QPointer<QWidget>> &hosts = alertHosts();
    hosts.removeAll(QPointer<QWidget>());
    if (hosts.isEmpty())
        return nullptr;
    auto holding = [&hosts](QWidget *w) -> QWidget * {
        if (w)
            for (const QPointer<QWidget> &h : std::as_const(hosts))
                if (h->isVisible() && (h == w || h->isAncestorOf(w)))
                    return h.data();
        return nullptr;
    };
    if (QWidget *h = holding(QApplication::focusWidget()))
        return h;
    QWidget *active = QApplication::activeWindow();
    QWidget *main = MainForm();
    if (QWidget *h = holding(active))
        return h;
    if (active && active != main && !QApplication::activeModalWidget())
        return nullptr;
    auto *mainWindow = qobject_cast<QMainWindow *>(main);
    auto *mdi = mainWindow ? qobject_cast<QMdiArea *>(mainWindow->centralWidget()) : nullptr;
    QMdiSubWindow *sub = mdi ? mdi->activeSubWindow() : nullptr;
    if (!sub || !sub->widget() || sub->isMinimized())
        return nullptr;
    for (const QPointer<QWidget> &h : std::as_const(hosts))
        if (h->isVisible() && (h == sub->widget() || sub->widget()->isAncestorOf(h)))
            return h.data();
    return nullptr;
}

// Places the alerts again when the widget or its window changes (defined below).
void watchForRelayout(QWidget *w);

// One column of alerts in the area (screen or host coordinates), from the running edge on,
// past the rectangles kept clear; the off-screen rule for those wholly outside the area.
// With `only` set, the column is worked out as usual (that alert counted though not yet shown) but
// only that alert is moved: the others wait for the stack's own re-layout.
void placeColumn(const QList<TDesktopAlert *> &order, const QRect &area, int running, bool bottom,
                 const QList<QRect> &clear, TDesktopAlert *only)
{
    const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
    for (TDesktopAlert *a : order) {
        if ((!a->isVisible() && a != only) || (a->IsPinned() && a->HasCustomLocation()) || a->HasCustomLocation()
            || a->AlertState() == TDesktopAlert::Hiding || a->AlertState() == TDesktopAlert::Closed)
            continue;
        const int left = qMax(area.x(), areaRight - a->width() - 10);
        int top;
        bool outside;
        if (bottom) {
            running -= a->height();
            running = pastKeptClear(clear, left, running, a->size(), true);
            top = running;
            outside = top + a->height() <= area.y();
        } else {
            running = pastKeptClear(clear, left, running, a->size(), false);
            top = running;
            outside = top >= areaBottom;
        }
        if (!bottom)
            running += a->height();
        if (only && a != only)
            continue;
        a->move(left, top);
        if (a->Host() && a->isVisible())
            a->raise();
        if (outside)
            a->SuspendDisplay();
        else
            a->ResumeDisplay();
    }
}

int titleButtonsBottom(const QRect &area, int column)
{
    QWidget *w = QApplication::activeWindow();
    if (!w || qobject_cast<TDesktopAlert *>(w))
        w = MainForm();
    if (!w || !w->isVisible() || w->isMinimized() || w->frameGeometry().right() < column)
        return area.y();
    int bottom = w->geometry().y();
    if (auto *main = qobject_cast<QMainWindow *>(w); main && main->centralWidget()) {
        bottom = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
        if (auto *mdi = qobject_cast<QMdiArea *>(main->centralWidget()))
            if (QMdiSubWindow *sub = mdi->activeSubWindow(); sub && sub->widget()
                && sub->mapToGlobal(QPoint(sub->width(), 0)).x() >= column)
                bottom = qMax(bottom, sub->widget()->mapToGlobal(QPoint(0, 0)).y());
    }
    return bottom;
}
} // namespace

// ---------------------------------------------------------------------------------------
TDesktopAlert::TDesktopAlert(const HintSpec &spec)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FMsg(spec.Msg), FHeaderText(spec.Header), FCommandLine(spec.CommandLine), FCause(spec.Cause), FKind(spec.HintType),
      FPrepared(spec.Prepared)
{
    setObjectName(QStringLiteral("DesktopAlert"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(AlertWidth, AlertHeight);
    setWindowOpacity(gAnimations ? 0.0 : PeakOpacity);

    FIcon = new QLabel(this);
    FIcon->setObjectName(QStringLiteral("IconLabel"));
    FIcon->setGeometry(8, 8, 32, 32);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("CloseButton"));
    FClose->setAutoRaise(true);
    FClose->setText(QStringLiteral("×"));
    FClose->setGeometry(AlertWidth - 22, 4, 16, 16);
    FPin = new QToolButton(this);
    FPin->setObjectName(QStringLiteral("PinButton"));
    FPin->setAutoRaise(true);
    FPin->setIcon(pinIcon(false));
    FPin->setGeometry(AlertWidth - 40, 4, 16, 16);
    FHeader = new QLabel(this);
    FHeader->setObjectName(QStringLiteral("HeaderLabel"));
    QFont hf = FHeader->font();
    hf.setBold(true);
    FHeader->setFont(hf);
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("MessageLabel"));
    FText->setWordWrap(true);
    FText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FText->installEventFilter(this);
    if (!FCommandLine.isEmpty())
        FText->setCursor(Qt::PointingHandCursor);

    FHeader->setText(FHeaderText);
    applyKind();
    FText->setText(FMsg);
    fitText();
    // The tooltip: the message and the moment of preparing.
    setToolTip(FMsg + QStringLiteral("\r\n") + FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"), FPrepared));
    FText->setToolTip(toolTip());

    FDisplayTime = spec.Sec >= 0 ? spec.Sec * 1000 : HintDefaultSeconds * 1000;
    FDisplayTimer.setSingleShot(true);
    connect(&FDisplayTimer, &QTimer::timeout, this, [this] { DisplayTimeElapsed(); });
    connect(FClose, &QToolButton::clicked, this, [this] { CloseNow(); });
    connect(FPin, &QToolButton::clicked, this, [this] { DoPinButtonClick(); });

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("AlertMenu"));
    QAction *copy = FMenu->addAction(QStringLiteral("Скопировать"), this, [this] { DoCopy(); });
    copy->setObjectName(QStringLiteral("ActionCopy"));
    QAction *close = FMenu->addAction(QStringLiteral("Закрыть"), this, [this] { DoMouseLeave(); });
    close->setObjectName(QStringLiteral("ActionClose"));
    QAction *closeAll = FMenu->addAction(QStringLiteral("Закрыть все"), this, [this] { DoCloseAll(); });
    closeAll->setObjectName(QStringLiteral("ActionCloseAll"));
}

TDesktopAlert::~TDesktopAlert()
{
    if (gStack)
        gStack->Remove(this);
}

void TDesktopAlert::applyKind()
{
    const QColor defFrame(128, 128, 128), defFrom(255, 255, 255), defTo(220, 226, 236);
    const QPalette pal = QApplication::palette();
    FFrame = defFrame;
    FCaptionFrom = FBodyFrom = defFrom;
    FCaptionTo = FBodyTo = defTo;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (FKind) {
    case mtWarning:
        FCaptionFrom = FBodyFrom = QColor(244, 241, 199);
        FCaptionTo = FBodyTo = QColor(210, 202, 61);
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case mtError:
        FFrame = QColor(255, 0, 0);
        FCaptionFrom = FBodyFrom = QColor(253, 213, 213);
        FCaptionTo = FBodyTo = QColor(226, 137, 137);
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case mtInformation:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case mtConfirmation:
        FCaptionFrom = FBodyFrom = pal.color(QPalette::Light);
        FCaptionTo = FBodyTo = pal.color(QPalette::Button);
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case mtCustom:
        FCaptionFrom = FBodyFrom = pal.color(QPalette::Light);
        FCaptionTo = FBodyTo = pal.color(QPalette::Button);
        break;
    }
    if (icon != QStyle::SP_CustomBase)
        FIcon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    else
        FIcon->clear();
}

void TDesktopAlert::fitText()
{
    const int headerHeight = FHeader->fontMetrics().height() + 2;
    const int left = 48;
    // Measured at the width the text is shown at, so that its last line is never cut.
    const int width = AlertWidth - left - 8;
    const int textHeight = qMax(CalcTextRect(FText->font(), FMsg, width, taLeftJustify, false).height(),
                                FText->heightForWidth(width));
    const bool collapse = FHeaderText.isEmpty() && headerHeight + 13 + textHeight > AlertHeight - 5;
    FHeader->setGeometry(left, 4, FPin->x() - left - 4, collapse ? 0 : headerHeight);
    FHeader->setVisible(!collapse);
    const int top = collapse ? 4 : 4 + headerHeight;
    // A longer text makes the alert taller (up to five times its usual height) to show whole.
    const int height = qBound(int(AlertHeight), top + textHeight + 6, 5 * AlertHeight);
    if (height != this->height())
        setFixedSize(AlertWidth, height);
    FText->setGeometry(left, top, width, height - top - 4);
}

bool TDesktopAlert::HeaderCollapsed() const { return FHeader->height() == 0; }

void TDesktopAlert::Execute()
{
    if (FState != Prepared)
        return;
    FState = Showing;
    // The same message shown again replaces the earlier one instead of piling up under it.
    for (TDesktopAlert *a : AlertStack().Items())
        if (a != this && a->FKind == FKind && a->FHeaderText == FHeaderText && a->FMsg == FMsg
            && (a->FState == Showing || a->FState == Displaying))
            a->CloseNow();
    // In a host window the alert becomes one of its widgets: it moves and clips with the window
    // and stays under the windows that cover it.
    if (QWidget *host = alertHostNow()) {
        FHost = host;
        setParent(host, Qt::Widget);
    }
    // It shows where it belongs, never first somewhere else (at the screen's corner, where a tool
    // bar's buttons are) to be moved away a moment later, also while the stack waits to close
    // up after a removal.
    AlertStack().Place(this);
    FPointerAtPlace = QCursor::pos();
    show();
    if (FHost)
        raise();
    AlertStack().Add(this);
    fadeTo(PeakOpacity, [this] { startDisplayPhase(); });
}

void TDesktopAlert::fadeTo(qreal opacity, std::function<void()> done)
{
    if (FAnim) {
        FAnim->stop();
        delete FAnim;
        FAnim = nullptr;
    }
    if (!gAnimations) {
        setWindowOpacity(opacity);
        done();
        return;
    }
    FAnim = new QPropertyAnimation(this, "windowOpacity", this);
    FAnim->setDuration(FadeMs);
    FAnim->setStartValue(windowOpacity());
    FAnim->setEndValue(opacity);
    connect(FAnim, &QPropertyAnimation::finished, this, [done] { done(); });
    FAnim->start();
}

void TDesktopAlert::startDisplayPhase()
{
    if (FState == Closed || FState == Hiding)
        return;
    FState = Displaying;
    FDisplayTimer.stop();
    if (FDisplayTime > 0)
        FDisplayTimer.start(FDisplayTime);
}

void TDesktopAlert::DisplayTimeElapsed()
{
    if (FState == Displaying && FDisplayTime > 0)
        StartHide();
}

void TDesktopAlert::StartHide()
{
    if (FState == Closed || FState == Hiding)
        return;
    FState = Hiding;
    FDisplayTimer.stop();
    fadeTo(0.0, [this] { CloseNow(); });
}

void TDesktopAlert::CloseNow()
{
    if (FState == Closed)
        return;
    FState = Closed;
    FDisplayTimer.stop();
    if (FAnim)
        FAnim->stop();
    if (gStack)
        gStack->Remove(this);
    hide();
    deleteLater();
}

void TDesktopAlert::Refresh(const QString &header, const QString &msg, int displayTimeMs)
{
    FHeaderText = header;
    FMsg = msg;
    FHeader->setText(header);
    FText->setText(msg);
    fitText();
    FDisplayTime = displayTimeMs;
    if (FState == Hiding) { // brought back
        FState = Showing;
        fadeTo(PeakOpacity, [this] { startDisplayPhase(); });
    } else if (FState == Displaying) {
        startDisplayPhase();
    }
}

void TDesktopAlert::SuspendDisplay()
{
    if (FDisplayTime <= 0)
        return;
    FSavedDisplayTime = FDisplayTime;
    FDisplayTime = 0;
    FDisplayTimer.stop();
}

void TDesktopAlert::ResumeDisplay()
{
    // Only an alert the off-screen rule stopped starts its time again: one whose time runs goes
    // when it is over, however often the stack is laid out meanwhile.
    if (FSavedDisplayTime <= 0 || FDisplayTime > 0 || FPinned)
        return;
    FDisplayTime = FSavedDisplayTime;
    if (FState == Displaying)
        startDisplayPhase();
}

void TDesktopAlert::DoMouseLeave()
{
    if (FDisplayTime > 0)
        StartHide();
}

void TDesktopAlert::DoPinButtonClick()
{
    FPinned = true;
    FPin->setIcon(pinIcon(true));
    FDisplayTime = 0;
    FDisplayTimer.stop();
}

void TDesktopAlert::DoCopy() { QGuiApplication::clipboard()->setText(FMsg); }

void TDesktopAlert::DoCloseAll() { PostCloseHints(); }

void TDesktopAlert::DoMessageClick()
{
    if (FCommandLine.isEmpty())
        return;
    PostHintCommand(FCommandLine);
    CloseNow();
}

void TDesktopAlert::DoClick()
{
    if (!FCommandLine.isEmpty())
        DoMessageClick();
    else if (!FPinned)
        StartHide();
}

void TDesktopAlert::SetAnimationsEnabled(bool on) { gAnimations = on; }

void TDesktopAlert::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient body(0, 0, 0, r.height());
    body.setColorAt(0, FBodyFrom);
    body.setColorAt(1, FBodyTo);
    p.fillRect(r, body);
    const int band = FHeader->isVisible() ? FHeader->geometry().bottom() + 2 : 0;
    if (band > 0) {
        QLinearGradient caption(0, 0, 0, band);
        caption.setColorAt(0, FCaptionFrom);
        caption.setColorAt(1, FCaptionTo);
        p.fillRect(QRect(0, 0, r.width(), band), caption);
    }
    p.setPen(FFrame);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TDesktopAlert::moveEvent(QMoveEvent *e)
{
    FPointerAtPlace = QCursor::pos();
    QWidget::moveEvent(e);
}

void TDesktopAlert::enterEvent(QEnterEvent *e)
{
    // Under a pointer that has not moved since the alert took its place, the alert came to the
    // pointer (it appeared or moved there), not the pointer to the alert.
    FCameUnderPointer = QCursor::pos() == FPointerAtPlace;
    QWidget::enterEvent(e);
}

void TDesktopAlert::leaveEvent(QEvent *)
{
    // Only a pointer the user moved onto the alert takes it away when it leaves: an alert that
    // appeared under the pointer (the one that has just clicked "Сохранить") stays its time.
    const bool cameUnder = FCameUnderPointer;
    FCameUnderPointer = false;
    if (!FMenu->isVisible() && !cameUnder)
        DoMouseLeave();
}

void TDesktopAlert::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        FDragStart = e->globalPosition().toPoint() - pos();
        FDragging = true;
    }
}

void TDesktopAlert::mouseMoveEvent(QMouseEvent *e)
{
    if (!FDragging || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint to = e->globalPosition().toPoint() - FDragStart;
    if (!FCustomLocation && (to - pos()).manhattanLength() < QApplication::startDragDistance())
        return;
    // Dragged away: it leaves the stack and stays where it is dropped.
    if (!FCustomLocation) {
        FCustomLocation = true;
        if (gStack)
            gStack->Remove(this);
    }
    move(to);
}

void TDesktopAlert::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = e->button() == Qt::LeftButton && FDragging && !FCustomLocation;
    FDragging = false;
    if (click)
        DoClick();
}

void TDesktopAlert::contextMenuEvent(QContextMenuEvent *e) { FMenu->popup(e->globalPos()); }

bool TDesktopAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FText && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !FCustomLocation) {
        FDragging = false;
        DoClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
TmyDesktopAlertStack::TmyDesktopAlertStack()
{
    FTimer.setInterval(310);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { RemovalTimerFired(); });
}

TmyDesktopAlertStack::~TmyDesktopAlertStack() { CloseAll(); }

void TmyDesktopAlertStack::Add(TDesktopAlert *alert)
{
    if (!alert || Contains(alert))
        return;
    FItems.append(alert);
    Relayout();
}

void TmyDesktopAlertStack::Remove(TDesktopAlert *alert)
{
    if (!FItems.removeAll(alert))
        return;
    FRemove = true;
    FTimer.stop();
    FTimer.start();
}

QList<TDesktopAlert *> TmyDesktopAlertStack::Items() const
{
    QList<TDesktopAlert *> list;
    for (const auto &a : FItems)
        if (a)
            list.append(a.data());
    return list;
}

void TmyDesktopAlertStack::RemovalTimerFired()
{
    FTimer.stop();
    FRemove = false;
    Relayout();
}

void TmyDesktopAlertStack::Relayout()
{
    if (FRemove || FItems.isEmpty())
        return;
    ++FRelayoutCount;
    layout(Items(), nullptr);
}

void TmyDesktopAlertStack::Place(TDesktopAlert *alert)
{
    if (!alert || Contains(alert))
        return;
    layout(Items() << alert, alert);
}

void TmyDesktopAlertStack::layout(QList<TDesktopAlert *> order, TDesktopAlert *only)
{
    if (HintsDisplace())
        std::reverse(order.begin(), order.end());
    const bool bottom = HintsBottom();
    const QList<QRect> clear = keptClearRects();
    // The desktop's column passes the tool bars of the window the user works in and the main
    // window's; a host's column passes the host's own.
    QList<QRect> desktopClear = clear;
    QWidget *active = QApplication::activeWindow();
    if (active && !qobject_cast<TDesktopAlert *>(active))
        desktopClear << toolBarRects(active);
    if (MainForm() && MainForm() != active)
        desktopClear << toolBarRects(MainForm());
    // The desktop's column, and one column inside each host window.
    QList<TDesktopAlert *> desktop;
    QList<QWidget *> hosts;
    QHash<QWidget *, QList<TDesktopAlert *>> hosted;
    for (TDesktopAlert *a : std::as_const(order)) {
        if (QWidget *h = a->Host()) {
            if (!hosted.contains(h))
                hosts << h;
            hosted[h] << a;
        } else {
            desktop << a;
        }
    }
    if (!desktop.isEmpty()) {
        const QRect area = GetMainMonitorWorkArea();
        const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
        int running = bottom ? areaBottom - 10 : area.y() + 10;
        if (!bottom) {
            running = qMax(running, titleButtonsBottom(area, areaRight - TDesktopAlert::AlertWidth - 10) + 10);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *wf = qobject_cast<TWaitForm4 *>(w);
                if (wf && wf->isVisible() && ResolveWaitPosition(wf->WaitPosition()) == wpEdge)
                    running = qMax(running, wf->y() + wf->height());
            }
        }
        placeColumn(desktop, area, running, bottom, desktopClear, only);
    }
    for (QWidget *h : std::as_const(hosts)) {
        QList<QRect> local;
        for (const QRect &r : clear + toolBarRects(h))
            local << QRect(h->mapFromGlobal(r.topLeft()), r.size());
        const QRect area = h->rect();
        placeColumn(hosted.value(h), area, bottom ? area.height() - 10 : 10, bottom, local, only);
    }
}

void TmyDesktopAlertStack::CloseAll()
{
    while (!FItems.isEmpty()) {
        QPointer<TDesktopAlert> a = FItems.takeLast();
        if (a) {
            a->CloseNow();
            delete a.data();
        }
    }
}

TmyDesktopAlertStack &AlertStack()
{
    if (!gStack) {
        gStack = new TmyDesktopAlertStack;
        RegisterMainThreadTeardown([] {
            TmyDesktopAlertStack *s = gStack;
            gStack = nullptr;
            if (s) {
                // Alerts still open are closed, the last first.
                const auto items = s->Items();
                for (qsizetype i = items.size() - 1; i >= 0; --i)
                    delete items[i];
                delete s;
                // Alerts prepared and never shown go too.
                QList<QPointer<TDesktopAlert>> rest;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *a = qobject_cast<TDesktopAlert *>(w))
                        rest.append(a);
                for (const auto &a : rest)
                    delete a.data();
            }
        });
    }
    return *gStack;
}

namespace {
// Places the alerts again when a kept-clear widget or its window moves, changes size or state
// (a window restored from maximised brings its totals to where an alert stands).
class KeptClearWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            if (!FQueued) {
                FQueued = true;
                QTimer::singleShot(0, this, [this] {
                    FQueued = false;
                    if (gStack && gStack->Count() > 0)
                        gStack->Relayout();
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool FQueued = false;
};
} // namespace

namespace {
void watchForRelayout(QWidget *w)
{
    auto *watch = new KeptClearWatch(w);
    w->installEventFilter(watch);
    if (QWidget *win = w->window(); win && win != w)
        win->installEventFilter(watch);
    // A frame's child window moves inside its frame: its frame's moves count too.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(p))
            p->installEventFilter(watch);
}
} // namespace

void KeepAlertsClearOf(QWidget *w)
{
    if (!w || keptClear().contains(w))
        return;
    keptClear().append(w);
    watchForRelayout(w);
    if (gStack && gStack->Count() > 0)
        gStack->Relayout();
}

void HostAlerts(QWidget *window)
{
    if (!window || alertHosts().contains(window))
        return;
    alertHosts().append(window);
    watchForRelayout(window);
}

void CloseHintsIn(QWidget *window, TMsgDlgType kind, DateTime preparedUpTo)
{
    if (!window || !gStack)
        return;
    for (TDesktopAlert *a : gStack->Items())
        if (a->Host() == window && a->Kind() == kind && a->PreparedAt() <= preparedUpTo)
            a->CloseNow();
}
