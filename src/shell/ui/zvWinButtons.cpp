/*
 * Keeps a bar of buttons for document windows and a menu that minimizes, maximizes, restores or
 * closes a button's window. CheckWinButtons does the work: its first call on a bar adds the menu
 * and hands the bar to the shared TabstrClass watcher, and each call drops buttons of vanished
 * windows, adds one for the current window if it has none, and lays out the rest. The watcher
 * calls it again on focus changes, MDI activation and resizes. The bar's child widgets are the
 * only list of buttons, so nothing else has to be kept in step.
 */
#include "zvWinButtons.h"

#include "Exceptions.h"
#include "zvControls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Dynamic property that marks a bar as set up once it holds WinButtonsTag.
const char *const kTagProperty = "Tag";
constexpr int kGlyphSize = 16;

// Null for a form that is no QMainWindow and for one whose central widget is no QMdiArea.
QMdiArea *mdiAreaOf(QWidget *form)
{
    auto *mw = qobject_cast<QMainWindow *>(form);
    return mw ? qobject_cast<QMdiArea *>(mw->centralWidget()) : nullptr;
}

// Follows the active window and the resizes of every set-up bar's window.
class TabstrClass : public QObject
{
public:
    static TabstrClass &Instance()
    {
        // The watcher belongs to the application object and dies with it. The QPointer then turns
        // null, so a later application in the same process gets a new watcher.
        static QPointer<TabstrClass> instance;
        if (!instance) {
            instance = new TabstrClass(qApp);
            // A change of the active window, and of the focus within the frame.
            connect(qApp, &QGuiApplication::focusWindowChanged, instance.data(), [] { Instance().ActiveFormChange(); });
            connect(qApp, &QApplication::focusChanged, instance.data(), [] { Instance().ActiveFormChange(); });
        }
        return *instance;
    }

    // Called once per bar, guarded by the tag in CheckWinButtons; a second call would connect the
    // signals again and list the bar twice. Bars destroyed later stay in the list as null
    // pointers, which the loops skip.
    void Attach(QWidget *bar)
    {
        FBars.append(bar);
        bar->installEventFilter(this);
        QWidget *owner = bar->window();
        if (owner != bar)
            owner->installEventFilter(this);
        if (QMdiArea *area = mdiAreaOf(owner))
            connect(area, &QMdiArea::subWindowActivated, this, [this] { ActiveFormChange(); });
    }

    // The main form's bar brought in line; nothing without main form or bar.
    void ActiveFormChange()
    {
        QWidget *main = MainForm();
        if (!main)
            return;
        for (const QPointer<QWidget> &bar : std::as_const(FBars))
            if (bar && bar->window() == main) {
                CheckWinButtons(bar);
                return;
            }
    }

    // A resize of the bar or of its window counts, as the button width depends on both.
    // layoutButtons sets the bar's width and can bring a resize back here; that ends because the
    // same window width yields the same bar width.
    void WinButtonsResize(QObject *sender)
    {
        for (const QPointer<QWidget> &bar : std::as_const(FBars))
            if (bar && (bar == sender || bar->window() == sender))
                CheckWinButtons(bar);
    }

    // The free-floating document window that was current last.
    QPointer<QWidget> LastDocument;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            WinButtonsResize(watched);
        // False lets the event go on to its widget; the watcher only listens.
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<QWidget>> FBars;
};

// The current document window: the active window when it is a document form, else the
// frame's current child.
QWidget *currentDocumentWindow(QWidget *owner)
{
    QWidget *active = QApplication::activeWindow();
    if (IsDocumentForm(active))
        return active;
    // A free-floating document takes precedence over the MDI child, which stays current in its
    // area even while another window is active.
    if (QMdiArea *area = mdiAreaOf(owner))
        return area->currentSubWindow();
    return nullptr;
}

// What the bar leaves to the window: the reserve, or more when the other widgets beside the bar
// (the status bar's text, the keyboard layout, the user) ask for more, so that none of them is
// covered by the buttons.
int reserveBeside(QWidget *bar)
{
    // Each sibling counts with its preferred width plus 8, and 8 more are added at the end: hints
    // of 100 and 60 need 108 + 68 + 8 = 184, used if that exceeds WinButtonsReserve. A bar placed
    // directly in its window has only the fixed reserve.
    QWidget *holder = bar->parentWidget();
    if (!holder || holder == bar->window())
        return WinButtonsReserve;
    constexpr int kSpacing = 8;
    int need = 0;
    for (QObject *o : holder->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // isHidden tells of widgets hidden explicitly, so siblings count even before the window is
        // first shown.
        if (w && w != bar && !w->isWindow() && !w->isHidden())
            need += w->sizeHint().width() + kSpacing;
    }
    return std::max(WinButtonsReserve, need + kSpacing);
}

// Shares the room equally. A window of 1000 with 200 reserved and 4 buttons gives 200 each, or
// WinButtonMaxWidth if that is less. A reserve larger than the window gives 0 instead of a
// negative width, and without buttons the bar has no width.
void layoutButtons(QWidget *bar)
{
    const QList<TFormBtn *> buttons = WinButtonsList(bar);
    const int count = int(buttons.size());
    int width = 0;
    if (count > 0)
        width = std::clamp((bar->window()->width() - reserveBeside(bar)) / count, 0, WinButtonMaxWidth);
    bar->setFixedWidth(width * count);
    for (int i = 0; i < count; ++i) {
        buttons[i]->setGeometry(width * i, 0, width, bar->height());
        buttons[i]->update();
    }
}

// Takes a button off its bar at once; it is freed once control returns to the event loop.
void dropButton(TFormBtn *button)
{
    // Hidden first, since a widget without a parent is a window of its own. Losing the parent
    // removes it from WinButtonsList at once, while deleteLater allows the call from within the
    // button's own slots.
    button->hide();
    button->setParent(nullptr);
    button->deleteLater();
}

void showWindow(QWidget *form)
{
    // show() alone would leave a minimized window minimized.
    if (form->isMinimized())
        form->showNormal();
    form->show();
    form->raise();
    // An MDI child is made active by its area; activateWindow serves top-level windows.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form)) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        form->activateWindow();
    }
}

} // namespace

// ---- the button

TFormBtn::TFormBtn(QWidget *bar, QWidget *form) : QAbstractButton(bar), FForm(form)
{
    setObjectName(u"FormBtn"_s);
    // A click leaves the keyboard focus in the document.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The tool tip is also the caption: paintEvent draws it, and CheckWinButtons keeps it equal to
    // the window's title.
    setToolTip(form->windowTitle());
    connect(this, &QAbstractButton::clicked, this, &TFormBtn::WinButtonClick);
    // The window's end takes the button off the bar at once; the pressed state follows
    // once the frame has settled on its next window.
    connect(form, &QObject::destroyed, this, [this] {
        // Read before dropButton, which clears the parent.
        QPointer<QWidget> bar = parentWidget();
        dropButton(this);
        if (bar) {
            layoutButtons(bar);
            // The bar is the timer's context object, so the call is dropped if the bar dies first;
            // CheckWinButtons would throw on a null bar.
            QTimer::singleShot(0, bar, [bar] { CheckWinButtons(bar); });
        }
    });
}

// An MDI child is down when it is current in its area and no free-floating document is active. A
// free-floating window is down while active, and outside the MDI interface also when it was the
// last document and the main window is active.
bool TFormBtn::Down() const
{
    QWidget *form = FForm.data();
    if (!form)
        return false;
    QWidget *active = QApplication::activeWindow();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form)) {
        if (IsDocumentForm(active))
            return false;
        return sub->mdiArea() && sub->mdiArea()->currentSubWindow() == sub;
    }
    if (active == form)
        return true;
    if (IsMDIInterface())
        return false;
    // The main window is active: its last document window stays marked.
    return active && active == MainForm() && TabstrClass::Instance().LastDocument == form;
}

void TFormBtn::WinButtonClick()
{
    if (!FForm)
        return;
    showWindow(FForm);
    // Refreshes the pressed state of the buttons right away.
    if (QWidget *bar = parentWidget())
        CheckWinButtons(bar);
}

void TFormBtn::contextMenuEvent(QContextMenuEvent *event)
{
    if (TpopupMenuWind *menu = WinButtonsMenu(parentWidget()))
        menu->PopupFor(this, event->globalPos());
    // Accepted even without a menu, so the event does not travel on to the bar.
    event->accept();
}

void TFormBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    const QColor pressed = face.darker(125);
    const QColor frame = pressed.darker(125);
    const int w = width(), h = height();
    p.fillRect(rect(), face);
    int left = 1;
    const QList<TFormBtn *> buttons = parentWidget() ? WinButtonsList(parentWidget()) : QList<TFormBtn *>();
    // Every button but the first starts with a two-pixel separator, which moves its contents from
    // 1 to 3.
    if (!buttons.isEmpty() && buttons.first() != this) {
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 1, 0, h - 1);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(1, 1, 1, h - 1);
        left = 3;
    }
    const bool down = Down();
    if (down) {
        p.setPen(frame);
        // drawRect covers one pixel more than its width: with w = 100 and left = 3 the frame runs
        // from 3 to 98 and the fill below from 4 to 97.
        p.drawRect(left, 0, w - left - 2, h - 2);
        p.fillRect(QRect(QPoint(left + 1, 1), QPoint(w - 3, h - 3)), pressed);
    }
    const QIcon icon = FForm && !FForm->windowIcon().isNull() ? FForm->windowIcon()
                                                              : style()->standardIcon(QStyle::SP_TitleBarNormalButton);
    const int glyphWidth = std::min(kGlyphSize, std::max(0, w - left - 1));
    const int top = std::max(0, (h - kGlyphSize) / 2);
    if (glyphWidth > 0)
        icon.paint(&p, QRect(left + 1, top, glyphWidth, kGlyphSize));
    // The text begins behind the icon's full place and a gap of 3: at 21 on the first button and
    // at 23 on the others, even when the icon is drawn narrower.
    const int x = std::min(left + 1 + kGlyphSize + 3, w - 3);
    const QRect textRect(QPoint(x, 0), QPoint(w - 3, h - 1));
    if (textRect.width() > 0) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(toolTip(), Qt::ElideRight, textRect.width()));
    }
}

// ---- the menu

TpopupMenuWind::TpopupMenuWind(QWidget *parent) : QMenu(parent)
{
    setObjectName(u"TpopupMenuWind"_s);
    struct Item
    {
        const char16_t *Name;
        const char16_t *Caption;
        QStyle::StandardPixmap Icon;
    };
    static const Item items[] = {
        {u"ItemMinimize", u"Свернуть", QStyle::SP_TitleBarMinButton},
        {u"ItemMaximize", u"Развернуть", QStyle::SP_TitleBarMaxButton},
        {u"ItemRestore", u"Восстановить", QStyle::SP_TitleBarNormalButton},
        {u"ItemClose", u"Закрыть", QStyle::SP_TitleBarCloseButton},
    };
    // The position in items is the command number that apply switches on, so the table and the
    // cases must keep the same order.
    int command = 0;
    for (const Item &item : items) {
        QAction *a = addAction(style()->standardIcon(item.Icon), QString::fromUtf16(item.Caption));
        a->setObjectName(QString::fromUtf16(item.Name));
        // command is captured by value, so each action keeps its own number while the counter
        // moves on.
        connect(a, &QAction::triggered, this, [this, command] { apply(command); });
        ++command;
    }
}

void TpopupMenuWind::PopupFor(TFormBtn *button, const QPoint &globalPos)
{
    FButton = button;
    if (!button)
        return;
    // Activating the window runs other code that may destroy the menu or the button, so both are
    // tested again before the menu opens.
    QPointer<TpopupMenuWind> self(this);
    button->WinButtonClick();
    if (self && FButton)
        popup(globalPos);
}

void TpopupMenuWind::apply(int command)
{
    // The window may have gone while the menu was open.
    QWidget *form = FButton ? FButton->Form() : nullptr;
    if (!form)
        return;
    switch (command) {
    case 0:
        form->showMinimized();
        break;
    case 1:
        form->showMaximized();
        break;
    case 2:
        form->showNormal();
        break;
    default:
        // The window is asked through its own close event: a document with unsaved changes
        // may refuse and stays open.
        form->close();
        break;
    }
}

// ---- the bar

QList<TFormBtn *> WinButtonsList(QWidget *WinButtons)
{
    QList<TFormBtn *> list;
    if (!WinButtons)
        return list;
    for (QObject *o : WinButtons->children())
        if (auto *b = qobject_cast<TFormBtn *>(o))
            list.append(b);
    return list;
}

// Null until CheckWinButtons has set up the bar.
TpopupMenuWind *WinButtonsMenu(QWidget *WinButtons)
{
    return WinButtons ? WinButtons->findChild<TpopupMenuWind *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CheckWinButtons(QWidget *WinButtons)
{
    if (!WinButtons)
        throw Exception(u"В функции CheckWinButtons необходимо указать непустой параметр WinButtons"_s);
    TabstrClass &tabs = TabstrClass::Instance();
    // An unset property reads as 0. Without this mark each call would add another menu and attach
    // the bar again.
    if (WinButtons->property(kTagProperty).toInt() != WinButtonsTag) {
        WinButtons->setProperty(kTagProperty, WinButtonsTag);
        new TpopupMenuWind(WinButtons);
        tabs.Attach(WinButtons);
    }
    QWidget *current = currentDocumentWindow(WinButtons->window());
    // Kept when there is no current document, so Down can still mark the last one while the main
    // window is active. MDI children are left out, as their area knows the current one.
    if (current && !qobject_cast<QMdiSubWindow *>(current))
        tabs.LastDocument = current;

    const QList<TFormBtn *> buttons = WinButtonsList(WinButtons);
    bool found = false;
    // The list is a copy of the bar's children, so dropping a button does not disturb the loop.
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        TFormBtn *b = buttons[i];
        QWidget *form = b->Form();
        if (!form) {
            dropButton(b);
            continue;
        }
        if (form == current)
            found = true;
        if (b->toolTip() != form->windowTitle())
            b->setToolTip(form->windowTitle());
    }
    if (current && !found) {
        auto *b = new TFormBtn(WinButtons, current);
        // A child added to a bar already on screen stays hidden until it is shown.
        b->show();
    }
    // Reads the children anew, so buttons dropped or added above are taken into account.
    layoutButtons(WinButtons);
    WinButtons->update();
}
