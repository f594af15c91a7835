#pragma once
// Small pieces the ledger windows share: a tool bar action by object name and a grid's
// columns from a table of field, title and width.
#include <QKeySequence>
#include <QString>
#include <cstddef>

class QAction;
class QToolBar;
class TzvDBGrid;

QAction *AddLedgerAction(QToolBar *bar, const QString &caption, const QString &hint, const char *name, QKeySequence key = {});

struct TLedgerGridColumn
{
    const char *field;
    const char *title;
    int width;
};
void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn *columns, size_t count);
template <size_t N>
void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn (&columns)[N])
{
    AddLedgerColumns(grid, columns, N);
}
