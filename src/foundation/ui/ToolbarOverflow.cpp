/*
 * Fills the menu of Qt's tool-bar extension button with the commands that do not fit the bar,
 * including those of buttons embedded as widgets. An application filter attaches one part object
 * to a tool bar when it is polished. The part watches the bar, its child widgets and the extension
 * button, and queues a repair of that button after changes. The menu is rebuilt from the bar's
 * actions each time it is about to show, so its items match the current layout.
 */
#include "ToolbarOverflow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Qt's internal object name for the extension button. If no child has this name, FExt stays null
// and Mend does nothing.
const char *const kExtensionName = "qt_toolbar_ext_button";
const char *const kOverflowName = "ToolbarOverflow";

// The commands a hidden widget of the bar stands for: its action, its drop-down menu, its click.
class TToolbarOverflowPart : public QObject
{
public:
    // The bar is the parent of both this object and the menu, so they are deleted along with it.
    explicit TToolbarOverflowPart(QToolBar *bar) : QObject(bar), FBar(bar)
    {
        setObjectName(QString::fromLatin1(kOverflowName));
        FMenu = new QMenu(bar);
        FMenu->setObjectName(QStringLiteral("ToolbarOverflowMenu"));
        connect(FMenu, &QMenu::aboutToShow, this, [this] { Fill(); });
        bar->installEventFilter(this);
        FExt = bar->findChild<QToolButton *>(QString::fromLatin1(kExtensionName), Qt::FindDirectChildrenOnly);
        if (FExt)
            FExt->installEventFilter(this);
        // Watches the widgets already on the bar; later ones are picked up by the ChildAdded case
        // in eventFilter.
        for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w != FExt)
                w->installEventFilter(this);
        Schedule();
    }

    QMenu *Menu() const { return FMenu; }

    // What the width hides now, in the bar's order; a separator between groups.
    QList<QAction *> Hidden(bool withSeparators)
    {
        QList<QAction *> list;
        for (QAction *a : FBar->actions()) {
            if (!a->isVisible())
                continue;
            QWidget *w = FBar->widgetForAction(a);
            // isVisibleTo asks whether the widget would show if the bar did, so a bar in a closed
            // window does not report its whole content as hidden.
            if (!w || w->isVisibleTo(FBar))
                continue;
            if (a->isSeparator()) {
                // A separator is taken after a command and not after another separator. Hidden
                // items A, line, line, B, line come out as A, line, B once the loop below has
                // trimmed the end.
                if (withSeparators && !list.isEmpty() && !list.constLast()->isSeparator())
                    list << a;
                continue;
            }
            if (QAction *c = commandOf(a, w))
                list << c;
        }
        while (!list.isEmpty() && list.constLast()->isSeparator())
            list.removeLast();
        return list;
    }

    void Fill()
    {
        // clear() deletes just the actions the menu owns. The proxies belong to this object and
        // would pile up with each opening, so they are deleted here; pointers to them handed out
        // earlier become invalid.
        FMenu->clear();
        qDeleteAll(FProxies);
        FProxies.clear();
        FMenu->addActions(Hidden(true));
    }

    // The commands without the separators, for a look (the menu's items stay as they are).
    QList<QAction *> Commands()
    {
        Fill();
        QList<QAction *> list = FMenu->actions();
        list.removeIf([](QAction *a) { return a->isSeparator(); });
        return list;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Mend's own setEnabled can raise EnabledChange and queue one more Mend. That one finds
        // the state already right, changes nothing and the chain ends.
        if (watched == FExt) {
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
                Mend(); // the menu is ours before the button opens it
            else if (event->type() == QEvent::EnabledChange)
                Schedule();
        } else if (watched == FBar) {
            switch (event->type()) {
            case QEvent::LayoutRequest:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::ParentChange:
            case QEvent::ActionAdded:
            case QEvent::ActionChanged:
            case QEvent::ActionRemoved:
                Schedule();
                break;
            case QEvent::ChildAdded:
                // A button shown, hidden or switched by its own action changes what the bar offers.
                if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()); w && w != FExt)
                    w->installEventFilter(this);
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent
                   || event->type() == QEvent::ActionChanged) {
            Schedule();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Qt lays the bar out after its own events: the button is mended once that is done.
    void Schedule()
    {
        // One layout pass can raise many events; the flag folds them into a single queued Mend.
        if (FScheduled)
            return;
        FScheduled = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before Mend, so that a change made by Mend itself can queue another round.
            FScheduled = false;
            Mend();
        }, Qt::QueuedConnection);
    }

    void Mend()
    {
        if (!FExt)
            return;
        // The comparison leaves a menu already in place untouched and replaces any other one the
        // button holds.
        if (FExt->menu() != FMenu) {
            FExt->setMenu(FMenu);
            FExt->setPopupMode(QToolButton::InstantPopup);
        }
        // Usable while it hides a command, grey while it hides only fields.
        if (FExt->isVisibleTo(FBar))
            FExt->setEnabled(hidesCommand());
    }

    bool hidesCommand() const
    {
        // Applies the same visibility tests as Hidden but stops at the first command and creates
        // no proxies, since it runs after many events.
        for (QAction *a : FBar->actions()) {
            QWidget *w = a->isVisible() && !a->isSeparator() ? FBar->widgetForAction(a) : nullptr;
            if (w && !w->isVisibleTo(FBar) && kindOf(a, w) != None)
                return true;
        }
        return false;
    }

    // What a hidden widget of the bar offers.
    enum TKind { None, Plain, ItsAction, ItsMenu, ItsClick };
    static TKind kindOf(QAction *a, QWidget *w)
    {
        auto *wa = qobject_cast<QWidgetAction *>(a);
        if (!wa || wa->defaultWidget() != w)
            return Plain; // a plain action: Qt's own button shows it
        if (auto *tb = qobject_cast<QToolButton *>(w)) {
            // The default action takes precedence over a menu on the button. If that action is
            // invisible, the button offers nothing.
            if (QAction *d = tb->defaultAction())
                return d->isVisible() ? ItsAction : None;
            if (tb->menu())
                return ItsMenu;
        }
        return qobject_cast<QAbstractButton *>(w) ? ItsClick : None; // a field: nothing to click
    }

    // The menu item of a hidden action with its widget.
    QAction *commandOf(QAction *a, QWidget *w)
    {
        switch (kindOf(a, w)) {
        case Plain:
            return a;
        case ItsAction:
            return qobject_cast<QToolButton *>(w)->defaultAction();
        case ItsMenu: {
            auto *tb = qobject_cast<QToolButton *>(w);
            QAction *p = proxy(tb);
            // An action does not take ownership of its menu, so deleting the proxy later leaves
            // the button's menu intact.
            p->setMenu(tb->menu());
            return p;
        }
        case ItsClick: {
            auto *b = qobject_cast<QAbstractButton *>(w);
            QAction *p = proxy(b);
            // click() makes the real button act, with its own signals and check state. The button
            // as context ends the connection if it is destroyed first.
            connect(p, &QAction::triggered, b, [b] { b->click(); });
            return p;
        }
        case None:
            break;
        }
        return nullptr;
    }

    // Copies the button's state at this moment; later changes show up at the next Fill, which
    // makes new proxies.
    QAction *proxy(QAbstractButton *b)
    {
        auto *p = new QAction(b->text(), this);
        p->setObjectName(b->objectName());
        p->setToolTip(b->toolTip());
        p->setIcon(b->icon());
        p->setEnabled(b->isEnabled());
        if (b->isCheckable()) {
            p->setCheckable(true);
            p->setChecked(b->isChecked());
        }
        FProxies << p;
        return p;
    }

    QToolBar *FBar;
    // Qt owns this button, so the pointer is a guarded one and Mend tests it before use.
    QPointer<QToolButton> FExt;
    QMenu *FMenu = nullptr;
    QList<QAction *> FProxies;
    bool FScheduled = false;
};

TToolbarOverflowPart *partOf(QToolBar *bar)
{
    return bar ? bar->findChild<TToolbarOverflowPart *>(QString::fromLatin1(kOverflowName), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void attach(QToolBar *bar)
{
    // A bar can be met both by the start-up loop and by a later Polish; the check keeps it to one
    // part.
    if (!partOf(bar))
        new TToolbarOverflowPart(bar);
}

class TToolbarOverflowFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *bar = qobject_cast<QToolBar *>(watched))
                attach(bar);
        return QObject::eventFilter(watched, event);
    }
};

QPointer<TToolbarOverflowFilter> &overflowFilter()
{
    static QPointer<TToolbarOverflowFilter> f;
    return f;
}

} // namespace

void InstallToolbarOverflow()
{
    if (overflowFilter() || !qApp)
        return;
    overflowFilter() = new TToolbarOverflowFilter(qApp);
    qApp->installEventFilter(overflowFilter());
    // Bars polished before the filter was installed may send no further Polish event, so existing
    // ones are attached here.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *bar = qobject_cast<QToolBar *>(w))
            attach(bar);
}

QToolButton *ToolbarOverflowButton(QToolBar *bar)
{
    return bar ? bar->findChild<QToolButton *>(QString::fromLatin1(kExtensionName), Qt::FindDirectChildrenOnly) : nullptr;
}

QMenu *ToolbarOverflowMenu(QToolBar *bar)
{
    TToolbarOverflowPart *p = partOf(bar);
    if (!p)
        return nullptr;
    // Filled at once, because a caller may read the items without the menu being opened; the menu
    // remains the bar's property.
    p->Fill();
    return p->Menu();
}

// Proxies in the result live until the next fill, for example the next opening of the menu, so
// callers should not keep them. A null bar or one without a part gives an empty list.
QList<QAction *> ToolbarOverflowActions(QToolBar *bar)
{
    TToolbarOverflowPart *p = partOf(bar);
    return p ? p->Commands() : QList<QAction *>();
}
