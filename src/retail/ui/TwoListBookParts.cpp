/*
 * Builds the shared window frame and read-only grids of a two-list book and tells from a focus
 * event's object which grid is current. The frame comes first, since its layout is where the
 * caller places the grids; the grids then send their events to the caller's filter, which can pass
 * the object on to FocusOnSecondGrid.
 */
#include "TwoListBookParts.h"

#include "zvDBGridControl.h"
#include "zvFormSaver.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

QToolBar *AddTwoListBookFrame(QWidget *Form, const char *Name, const QString &Caption, QVBoxLayout **Root)
{
    Form->setObjectName(QString::fromLatin1(Name));
    Form->setWindowFlag(Qt::Window, true);
    Form->setAttribute(Qt::WA_DeleteOnClose);
    Form->setWindowTitle(Caption);
    auto *saver = new TzvFormSaver(Form);
    saver->setObjectName(QStringLiteral("FormSaver"));
    saver->CheckMDI = true;
    *Root = new QVBoxLayout(Form);
    (*Root)->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(Form);
    bar->setObjectName(QStringLiteral("ToolBar"));
    (*Root)->addWidget(bar);
    return bar;
}

TzvDBGrid *AddTwoListBookGrid(QWidget *Parent, const char *Name, DataSource *DS, const TRefListColumns &Columns,
                              QObject *Watcher, const QList<QAction *> &Menu)
{
    auto *g = new TzvDBGrid(Parent);
    g->setObjectName(QString::fromLatin1(Name));
    g->SetReadOnly(true);
    g->SetDataSource(DS);
    SetRefListColumns(g, Columns);
    g->installEventFilter(Watcher);
    // Focus can land on an inner widget, such as a viewport, so the children existing now are
    // watched as well.
    for (QWidget *w : g->findChildren<QWidget *>())
        w->installEventFilter(Watcher);
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    g->addActions(Menu);
    return g;
}

bool FocusOnSecondGrid(const QObject *o, const QWidget *First, const QWidget *Second, bool Current)
{
    // Climbs through the parents, so an inner widget counts as its grid; a null object skips the
    // loop and keeps Current.
    for (const QObject *p = o; p; p = p->parent()) {
        if (p == Second)
            return true;
        if (p == First)
            return false;
    }
    return Current;
}
