/*
 * Puts a grid tool's items on the popup menu of the grid it serves and takes them off again.
 * Loaded starts the build once; derived classes supply the menu, the separator and the items, and
 * RegisterItem records an added action so that removal can find it. Menu and items are held by
 * QPointer, because a form or a menu may delete them first.
 */
#include "GridPopup.h"

#include "zvDBGridControl.h"

QString GridToolCheckError(TzvDBGrid *grid)
{
    if (!grid)
        return QStringLiteral("Не определена сетка.");
    if (!grid->DataSource())
        return QStringLiteral("Не определен объект, к которому обращается сетка.");
    if (!grid->DataSource()->DataSet())
        return QStringLiteral("Не определена таблица, к которой обращается сетка.");
    if (!grid->DataSource()->DataSet()->Active())
        return QStringLiteral("Таблица не открыта.");
    return QString();
}

TzvGridTool::TzvGridTool(QObject *AOwner) : QObject(AOwner)
{
    FThisGrid = qobject_cast<TzvDBGrid *>(AOwner);
}

TzvGridTool::~TzvGridTool()
{
    // Only a tool of the grid (or of the grid's form) takes its items away.
    if (FThisGrid && (parent() == FThisGrid || (parent() && parent() == FThisGrid->parent())))
        removeMenu();
}

void TzvGridTool::Loaded()
{
    if (IsLoaded)
        return;
    IsLoaded = true;
    buildMenu();
}

QList<QAction *> TzvGridTool::MenuItems() const
{
    QList<QAction *> out;
    for (const QPointer<QAction> &a : FItems)
        if (a)
            out << a.data();
    return out;
}

void TzvGridTool::RegisterItem(QAction *a)
{
    FItems << a;
    // The grid gets the action too, so its shortcut works while the grid or a child of it has the
    // focus, without the menu being open.
    if (FThisGrid && !a->shortcut().isEmpty()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FThisGrid->addAction(a);
    }
}

void TzvGridTool::buildMenu()
{
    TzvDBGrid *grid = FThisGrid;
    if (!FAutoPopup || !grid)
        return;
    // A tool placed outside the grid gives way to the grid's own tool, otherwise the items would
    // appear twice.
    if (grid != parent() && GridToolAddsItems(grid))
        return;
    QMenu *menu = grid->PopupMenu();
    if (!menu) {
        FOwnMenu = CreateOwnMenu(grid);
        menu = FOwnMenu;
        grid->SetPopupMenu(menu);
    } else if (!qobject_cast<TzvCommonGridPopupMenu *>(menu) && !menu->actions().isEmpty()
               && !qobject_cast<TzvCommonGridMenuItem *>(menu->actions().constLast())) {
        TzvCommonGridMenuItem *sep = CreateSeparator();
        // A plain line: a separator's text would be drawn by some styles as a "-" item.
        sep->setSeparator(true);
        menu->addAction(sep);
        FItems << sep;
    }
    AddItems(menu);
}

void TzvGridTool::removeMenu()
{
    TzvDBGrid *grid = FThisGrid;
    if (FOwnMenu) {
        if (grid && grid->PopupMenu() == FOwnMenu)
            grid->SetPopupMenu(nullptr);
        delete FOwnMenu.data();
    }
    // Actions already deleted together with the own menu read as null here, and deleting null does
    // nothing.
    for (const QPointer<QAction> &a : FItems)
        delete a.data();
    FItems.clear();
}

void TzvGridTool::SetThisGrid(TzvDBGrid *grid)
{
    if (!grid) {
        FThisGrid = nullptr;
        return;
    }
    if (grid == FThisGrid || grid == parent())
        return;
    if (FAutoPopup && IsLoaded) {
        // Must run before the pointer changes: removeMenu detaches the own menu from the grid that
        // FThisGrid still names.
        removeMenu();
        FThisGrid = grid;
        buildMenu();
        return;
    }
    FThisGrid = grid;
}
