/*
 * Finds widgets by tag, finds the form that holds a widget, lists the open forms and brings one
 * forward. MDI forms need their own handling throughout: such a form is the widget inside a
 * QMdiSubWindow, and the sub-window has to be shown and activated along with it.
 */
#include "CompHelpersUi.h"

#include "zvControls.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

QWidget *FindControlWithHelper(QWidget *Sender, const QString &pName, bool CompareValue, qint64 pValue)
{
    if (!Sender)
        return nullptr;
    // Sender itself is not tested. Only direct children are fetched because the recursion goes
    // down itself, testing a child before its descendants.
    for (QWidget *child : Sender->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (TCompHelperInt64::HasHelper(child, pName, CompareValue, pValue))
            return child;
        if (QWidget *found = FindControlWithHelper(child, pName, CompareValue, pValue))
            return found;
    }
    return nullptr;
}

QWidget *OwnerFormOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow *>(p->parentWidget()))
            return p;
    return nullptr;
}

void ShowFormInFront(QWidget *Form)
{
    if (!Form)
        return;
    Form->show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(Form->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        // A sub-window that belongs to no area has no active state to set, but it is still raised.
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
        sub->window()->raise();
        sub->window()->activateWindow();
        return;
    }
    if (Form->isMinimized())
        Form->showNormal();
    Form->raise();
    Form->activateWindow();
}

void BeepBySoundIndex(int)
{
    QApplication::beep();
}

QList<QWidget *> OpenFormsFrontToBack()
{
    QList<QWidget *> forms;
    auto open = [](QWidget *w) { return w && w->isVisible() && !w->isHidden(); };
    auto *main = qobject_cast<QMainWindow *>(MainForm());
    if (auto *area = main ? qobject_cast<QMdiArea *>(main->centralWidget()) : nullptr) {
        // A closed sub-window is hidden at once, even while its deletion is still pending.
        const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::StackingOrder);
        // StackingOrder lists the topmost sub-window last, so the walk goes backwards to put the
        // front form first.
        for (qsizetype i = subs.size() - 1; i >= 0; --i)
            if (open(subs[i]) && open(subs[i]->widget()))
                forms << subs[i]->widget();
    }
    QList<QWidget *> tops = QApplication::topLevelWidgets();
    if (QWidget *active = QApplication::activeWindow())
        if (tops.removeOne(active))
            tops.prepend(active);
    for (QWidget *w : tops)
        if (open(w) && !forms.contains(w))
            forms << w;
    return forms;
}
