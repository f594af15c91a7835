#pragma once
// Pieces the turnover windows share: filter pages and trees, a picker kept in step with its tree,
// the transfer and return colours of the result columns and of the totals rows, the ID of a
// picker's element.
#include <QtGlobal>

#include <QString>

class CheckTreeView;
class Field;
class MemDataSet;
class QTabWidget;
class QWidget;
class TzvComboEdit;
class TzvDBGrid;
struct CellFont;

// A page with a vertical layout, appended to the pager.
QWidget *TurnoverPage(QTabWidget *pager, const QString &caption);
// A filter tree named name filling the page.
CheckTreeView *TurnoverTree(QWidget *page, const char *name);
// Binds the picker to the organisations element with the filter; a chosen element checks it
// alone in the tree, and a check in the tree chooses its single checked element (or none).
void BindTurnoverPicker(TzvComboEdit *edit, CheckTreeView *list, const QString &filter);
// The ID of the picker's element as a 64-bit integer, 0 when none.
qint64 TurnoverPickedID(TzvComboEdit *edit);
// Result cells: "_TR_" columns navy, "_RET_" columns maroon.
void TurnoverColumnColour(Field *field, CellFont &font);
// Totals rows: IN_TR and OUT_TR navy, IN_RET and OUT_RET maroon.
void ColourTurnoverTotals(TzvDBGrid *grid, MemDataSet *totals);
