#include "WaitForm.h"

#include "WidgetPictures.h"
#include "zvControls.h"
#include "zvCursorUnit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>

namespace {
quint64 gShowCounter = 0;
constexpr Qt::WindowFlags TopLevelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
} // namespace

TWaitForm::TWaitForm(TMyWait *wait, QWidget *parent)
    : QWidget(parent, parent ? Qt::Widget : TopLevelFlags), FWait(wait)
{
}

TWaitForm4::TWaitForm4(TMyWait *wait, QWidget *parent) : TWaitForm(wait, parent)
{
    setObjectName(QStringLiteral("WaitForm4"));
    resize(400, 75);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setWindowTitle(QStringLiteral("Одну минутку"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    FPanel = panel;

    ProgressPanel = new QWidget(FPanel);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    ProgressPanel->hide();
    FProgress = new QProgressBar(ProgressPanel);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    FProgress->setTextVisible(false);
    FProgress->setRange(0, 100);
    FProgress->setValue(0);

    LabelText = new QLabel(QStringLiteral("Одну минутку"), FPanel);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setAlignment(Qt::AlignCenter);
    LabelText->setWordWrap(true);

    StopButton = new QToolButton(FPanel);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setAutoRaise(true);
    StopButton->setText(QStringLiteral("х"));
    QFont bf = StopButton->font();
    bf.setBold(true);
    StopButton->setFont(bf);
    StopButton->setToolTip(QStringLiteral("Остановить процесс"));
    StopButton->setFixedSize(17, 17);
    StopButton->hide();
    connect(StopButton, &QToolButton::clicked, this, [this] { requestStop(); });

    LabelTime = new QLabel(FPanel);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    QFont tf(QStringLiteral("Arial"));
    tf.setPointSize(7);
    LabelTime->setFont(tf);
    LabelTime->setStyleSheet(QStringLiteral("color: grey"));
    LabelTime->hide();

    BottomPanel = new QWidget(FPanel);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->hide();
    LabelAdvanced = new QLabel(BottomPanel);
    LabelAdvanced->setObjectName(QStringLiteral("LabelAdvanced"));
    LabelAdvanced->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelAdvanced->setStyleSheet(QStringLiteral("color: grey"));
    LabelAdvanced->hide();

    FMenu = new QMenu(this);
    ActionStop = FMenu->addAction(QStringLiteral("Остановить"), this, [this] { requestStop(); });
    ActionStop->setObjectName(QStringLiteral("ActionStop"));
    ActionStop->setEnabled(false);

    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    FTimer.start();
    layoutChildren();
}

TWaitForm4::~TWaitForm4() = default;

void TWaitForm4::layoutChildren()
{
    FPanel->setGeometry(rect());
    const QRect inner = FPanel->contentsRect();
    int textBottom = inner.bottom() + 1;
    if (!ProgressPanel->isHidden()) {
        ProgressPanel->setGeometry(inner.left(), textBottom - 15, inner.width(), 15);
        FProgress->setGeometry(ProgressPanel->rect());
        textBottom -= 15;
    }
    const int stripHeight = 14;
    int labelBottom = textBottom;
    if (!BottomPanel->isHidden()) {
        BottomPanel->setGeometry(inner.left(), textBottom - stripHeight, inner.width(), stripHeight);
        LabelAdvanced->setGeometry(0, 0, BottomPanel->width() - 4, stripHeight);
        labelBottom -= stripHeight;
    }
    LabelText->setGeometry(inner.left() + 20, inner.top(), inner.width() - 40, labelBottom - inner.top());
    StopButton->move(inner.right() - 17, inner.top() + 1);
    LabelTime->setGeometry(inner.left() + 2, inner.top() + 1, 60, 12);
}

void TWaitForm4::ShowProgress()
{
    ProgressPanel->show();
    layoutChildren();
}

void TWaitForm4::HideProgress()
{
    ProgressPanel->hide();
    layoutChildren();
}

void TWaitForm4::RefreshData()
{
    if (INRefresh > 0 || !FWait)
        return;
    ++INRefresh;
    TMyWait *w = FWait.data();
    const bool shown = !isHidden();
    // 1. The wait cursor while the user cannot stop.
    if (!WaitC && shown && !w->CanStop() && FShowWaitCursor)
        WaitC = std::make_unique<TWaitCursor>();
    else if (WaitC && (!shown || w->CanStop() || !FShowWaitCursor))
        WaitC.reset();
    // 2. Stop controls.
    StopButton->setVisible(w->CanStop());
    ActionStop->setEnabled(w->CanStop());
    // 3./4. Placement.
    const tWaitPosition pos = w->WaitPosition();
    const bool edge = ResolveWaitPosition(pos) == wpEdge;
    int left, top;
    if (QWidget *pw = parentWidget()) {
        if (edge) {
            left = pw->width() - width() - 10;
            top = 10;
        } else {
            left = (pw->width() - width()) / 2;
            top = (pw->height() - height()) / 2;
        }
        for (QObject *o : pw->children()) {
            auto *other = qobject_cast<TWaitForm4 *>(o);
            if (!other || other->isHidden() || !WaitPositionsMatch(other->WaitPosition(), pos))
                continue;
            if (other == this)
                break;
            top = qMax(top, other->y() + other->height());
        }
    } else {
        const QRect area = GetMainMonitorWorkArea();
        if (edge) {
            left = area.x() + area.width() - width() - 10;
            top = 10;
        } else {
            left = area.x() + (area.width() - width()) / 2;
            top = area.y() + (area.height() - height()) / 2;
        }
        for (QWidget *tw : QApplication::topLevelWidgets()) {
            auto *other = qobject_cast<TWaitForm4 *>(tw);
            if (!other || other == this || other->isHidden() || other->parentWidget()
                || other->screen() != screen() || !WaitPositionsMatch(other->WaitPosition(), pos))
                continue;
            if (shown && other->FShowOrder > FShowOrder)
                continue;
            top = qMax(top, other->y() + other->height());
        }
    }
    move(left, top);
    // 5. The second text, with the stopping notice.
    QString advanced = w->AdvancedText();
    if (w->StoppingCNT() > 0)
        advanced = (w->StoppingCNT() == 1 ? QStringLiteral("О") : QStringLiteral("Немедленная о"))
                 + QStringLiteral("становка ... ") + advanced;
    if (LabelAdvanced->text() != advanced)
        LabelAdvanced->setText(advanced);
    LabelAdvanced->setVisible(!advanced.isEmpty());
    // 6. Elapsed time and the bottom strip.
    LabelTime->setVisible(w->TimerActive());
    BottomPanel->setVisible(!LabelAdvanced->isHidden() || !LabelTime->isHidden());
    // 7. Main text.
    if (LabelText->text() != w->Text())
        LabelText->setText(w->Text());
    // 8. Progress.
    const int mn = w->ProgressBarMin(), mx = qMax(w->ProgressBarMax(), mn);
    const int p = qBound(mn, w->ProgressBarPos(), mx);
    if (FProgress->minimum() != mn || FProgress->maximum() != mx)
        FProgress->setRange(mn, mx);
    if (FProgress->value() != p)
        FProgress->setValue(p);
    // 9. The progress panel.
    ProgressPanel->setVisible(w->VisibleProgress());
    // 10. Elapsed time.
    updateTime();
    layoutChildren();
    --INRefresh;
}

QString TWaitForm4::ElapsedText() const { return LabelTime->text(); }

void TWaitForm4::updateTime()
{
    const qint64 ms = FShowTime == 0 ? 0 : qint64((dt::Now() - FShowTime) * dt::MSecsPerDay + 0.5);
    const QString text = WaitElapsedText(ms);
    if (LabelTime->text() != text)
        LabelTime->setText(text);
}

void TWaitForm4::TimerTick()
{
    if (!LabelTime->isHidden())
        updateTime();
}

void TWaitForm4::requestStop()
{
    if (FWait)
        FWait->SetStopped(true);
}

void TWaitForm4::showEvent(QShowEvent *)
{
    FShowTime = dt::Now();
    FShowOrder = ++gShowCounter;
    RefreshData();
}

void TWaitForm4::hideEvent(QHideEvent *) { WaitC.reset(); }

void TWaitForm4::resizeEvent(QResizeEvent *)
{
    if (INRefresh == 0)
        RefreshData();
    layoutChildren();
}

void TWaitForm4::keyReleaseEvent(QKeyEvent *e)
{
    if (FWait)
        FWait->KeyReleased(e->key(), e->modifiers());
}

void TWaitForm4::contextMenuEvent(QContextMenuEvent *e) { FMenu->popup(e->globalPos()); }

// ---------------------------------------------------------------------------------------
TFormCloseQueryFuncHelper::TFormCloseQueryFuncHelper(QWidget *form) : QObject(form)
{
    setObjectName(QStringLiteral("FormCloseQueryFuncHelper"));
    form->installEventFilter(this);
}

bool TFormCloseQueryFuncHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Close && !StopWaitsOnForm(watched)) {
        event->ignore();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
TQtWaitView::TQtWaitView(TMyWait &wait)
{
    WF = new TWaitForm4(&wait, nullptr);
    WF->SetShowWaitCursor(wait.ShowWaitCursor());
}

TQtWaitView::~TQtWaitView()
{
    SetParentControlsDisabled(false);
    delete WF.data();
}

void TQtWaitView::RefreshData()
{
    if (WF)
        WF->RefreshData();
}

void TQtWaitView::SetVisible(bool visible, bool activate)
{
    if (!WF)
        return;
    if (visible) {
        WF->show();
        WF->raise();
        if (activate)
            WF->activateWindow();
    } else {
        WF->hide();
    }
    UpdateAllForms();
}

bool TQtWaitView::IsVisible() const { return WF && !WF->isHidden(); }

void TQtWaitView::SetParent(QObject *parent)
{
    if (!WF)
        return;
    auto *pw = qobject_cast<QWidget *>(parent);
    if (pw == WF->parentWidget())
        return;
    const bool shown = !WF->isHidden();
    if (FDisabledParent && FDisabledParent != pw)
        SetParentControlsDisabled(false);
    WF->setParent(pw, pw ? Qt::Widget : TopLevelFlags);
    // The form the window sits on (the parent itself, or the form holding that control)
    // refuses to close while the wait lives.
    QWidget *form = pw ? pw->window() : nullptr;
    if (form && !form->findChild<TFormCloseQueryFuncHelper *>(QString(), Qt::FindDirectChildrenOnly))
        new TFormCloseQueryFuncHelper(form);
    if (shown)
        WF->show();
}

QObject *TQtWaitView::Parent() const { return WF ? WF->parentWidget() : nullptr; }

void TQtWaitView::SetParentControlsDisabled(bool disabled)
{
    const TClassList waits{&TWaitForm::staticMetaObject};
    if (disabled) {
        QWidget *pw = WF ? WF->parentWidget() : nullptr;
        if (!pw || FDisabledParent == pw)
            return; // already disabled: remembering again would remember "disabled"
        EnableChildControlsExcept(pw, emRememberDisable, {}, waits, true);
        FDisabledParent = pw;
    } else if (FDisabledParent) {
        EnableChildControlsExcept(FDisabledParent, emRestore, {}, waits, true);
        FDisabledParent = nullptr;
    }
}

quintptr TQtWaitView::Handle() const { return quintptr(WF.data()); }

TWaitForm4 *WaitFormOf(TMyWait *wait)
{
    auto *view = wait ? dynamic_cast<TQtWaitView *>(wait->View()) : nullptr;
    return view ? view->Form() : nullptr;
}
