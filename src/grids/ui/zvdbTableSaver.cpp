/*
 * Offers the grid's data for export: an item on the grid's popup menu hands the grid, with a name
 * built for it, to the save dialog.
 */
#include "zvdbTableSaver.h"

#include "GridLayoutList.h"
#include "SaveTableWithDialog.h"
#include "zvDBGridControl.h"
#include "zvFinder.h"
#include "zvMessageUnit.h"

#include <QMenu>

TDBTableSaver::TDBTableSaver(QObject *AOwner) : TzvGridTool(AOwner) {}

void TDBTableSaver::Loaded()
{
    if (IsLoaded)
        return;
    // Marking the tool loaded here makes the refusal last: if it is enabled later, another call
    // stops at the check above and adds no item.
    if (!FEnabled || !TableExportAllowed) {
        IsLoaded = true;
        return;
    }
    TzvGridTool::Loaded();
}

void TDBTableSaver::SaveTable(const QString &pFileName, bool WithDialogFileName)
{
    TzvDBGrid *grid = ThisGrid();
    if (!grid) {
        zvMessage(QStringLiteral("Не определена сетка."), QStringLiteral("!"));
        return;
    }
    QString name = grid->objectName();
    // The parent's class name goes in front, so "Grid1" inside a TOrders form becomes
    // "TOrders.Grid1"; a grid without a parent keeps its bare object name.
    if (grid->parent())
        name = QString::fromLatin1(grid->parent()->metaObject()->className()) + QLatin1Char('.') + name;
    SaveTableWithDialog(grid, name, pFileName, WithDialogFileName);
}

TzvCommonGridPopupMenu *TDBTableSaver::CreateOwnMenu(QWidget *parent) { return new TzvTabSaverPopupMenu(parent); }

TzvCommonGridMenuItem *TDBTableSaver::CreateSeparator() { return new TzvTabSaverMenuItem(this); }

bool TDBTableSaver::GridToolAddsItems(TzvDBGrid *grid) const
{
    // A grid without a finder counts as one that adds no items.
    return grid->Finder() && grid->Finder()->AutoPopup();
}

void TDBTableSaver::AddItems(QMenu *menu)
{
    auto *item = new TzvTabSaverMenuItem(this);
    item->setText(QStringLiteral("Сохранить в файле"));
    item->setObjectName(QStringLiteral("TableSaverItem"));
    item->setProperty(HelpContextProperty, 10200);
    connect(item, &QAction::triggered, this, [this] { SaveTable(QString(), true); });
    menu->addAction(item);
    RegisterItem(item);
}
