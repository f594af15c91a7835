#pragma once
// The row commands both invoice grids share, over a document's rows dataset and its selection
// (the IDPRIMARY keys of the marked rows): the row order, what opening the rows resets, bulk
// selection and the filter to the selection, duplicating a row, the next column left empty,
// "Повторить", the cascade of a new window and deleting rows.
#include "InvoiceGridRules.h"
#include "SelectionType.h"

#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class DataSet;
struct DataRow;
class MemDataSet;

namespace invoicerows {

// The row orders 0..5 ("Без сортировки", "По коду", "По карточке", "По наименованию", "По НДС",
// "№ ящика") and the index of each (name, fields).
const QStringList &SortCaptions();
// Sets the order of the open rows: 0 removes the index; 1..5 add the index when missing (no
// index active meanwhile) and make it current, an index already current is left alone; a value
// outside 0..5 changes nothing.
void SetSortedIndex(MemDataSet &rows, int value);
// Rows opened: change log off, the selection cleared, the indexes "KeyField" (IDPRIMARY,
// unique) and "ID" (ID) added, and the order applied again.
void AfterOpenRows(MemDataSet &rows, QSet<qint64> &selected, int sortedIndex);

// A pending edit is posted, then every row is marked, unmarked or toggled by IDPRIMARY.
void SelectAll(MemDataSet &rows, QSet<qint64> &selected, TSelectionType type);
// Adds every weight-goods row (isfloatbarcode 1) to the selection; the others keep theirs.
void SelectFloatBarcodes(MemDataSet &rows, QSet<qint64> &selected);
// Toggles the current row's mark.
void ToggleSelected(MemDataSet &rows, QSet<qint64> &selected);
// The record filter of "Фильтровать таблицу": a row passes when its IDPRIMARY is selected.
bool PassesSelection(const DataSet &rows, const DataRow &row, const QSet<qint64> &selected);
// "Фильтровать таблицу" on or off: while on, only the rows selected at each refresh show
// (the set is read live; RefreshFilter after it changes). With rejected-series types ticked,
// only rows of those types show as well.
void SetSelectionFilter(MemDataSet &rows, const QSet<qint64> *selected, bool on, const QSet<int> &badSeriesTypes = {});

// "Продублировать строку": a new row with the values of the current one (its field handlers
// silent), posted under its own IDPRIMARY. Incoming clears ID, BarCode, GTIN and ID_CARDS (the
// copy becomes a new lot); outgoing clears ID and keeps MARKS_COUNT (the marks stay with the
// original). False when the rows are closed or empty.
bool DuplicateRow(TInvoiceProfile profile, MemDataSet &rows);

// The fields NextField looks for (upper case).
const QSet<QString> &RequiredFields(TInvoiceProfile profile);
// The index of the leftmost column (field name, field empty) that must be filled and is empty;
// -1 when none.
int NextField(TInvoiceProfile profile, const std::vector<std::pair<QString, bool>> &columns);

// "Повторить" is offered on these columns.
bool CanRepeat(const QString &column);
// "Повторить" on a column: the producer, certifying or analysing body of the last row; the
// row is posted and put into edit again. False on another column.
bool RepeatLast(MemDataSet &rows, const QString &column, qint64 lastProducer, qint64 lastSertif, qint64 lastAnalize);

// The place of a window cascaded from one at (left, top): 40 px right and down, 40 px smaller
// each way, then cut so that it ends within the screen.
QRect IncPos(const QRect &window, const QRect &screen, int left, int top);

// Deleting rows: the selected ones, or the current one, after the question "Удалить запись?"
// ("Удалить записи?" for a selection). Marks (when given) go with their rows; failures show
// "Не могу удалить строку!". The totals follow.
struct TDelRecordHost
{
    MemDataSet *Rows = nullptr;
    MemDataSet *Marks = nullptr;   // null: the rows' own BeforeDelete takes the marks
    QSet<qint64> *Selected = nullptr;
    int *CalcFieldsDisabled = nullptr;
    std::function<bool()> Allowed;                       // the BODY right
    std::function<bool(const QString &question)> Confirm;
    std::function<void()> Changed;
    std::function<void()> ShowSummary;
};
void DelRecord(const TDelRecordHost &host);

} // namespace invoicerows
