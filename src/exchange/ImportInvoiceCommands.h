#pragma once
// What the import window does with its rows besides loading, registering and generating: the
// five totals under the grid, the retail price warning, the cells drawn in the blank-row colour,
// the column filter, the scanner, duplicating a row and clearing codes.
//
// The column filter is a structured condition "upper(field) = the upper-cased value", so a value
// with a quote matches literally. While it is on, totals and walks see only the visible rows.
// A scan of at most 13 characters is a product barcode (written to the row, then looked up in
// goods and in the producers' barcode register), one of 150 or more an excise mark searched in
// the rows' marks text line by line (exact, so a line with "SGTIN:" or "SSCC:" parts does not
// match the bare code); others are ignored. A handled code is emptied for other receivers.
#include "Currency.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class DataSet;
class MemDataSet;
class TImportInvoice;

struct TImportTotals
{
    Currency Price;        // "По колонке "Цена":" PRICE × QUANTITY
    Currency PriceWoNds;   // "По колонке "Цена без НДС":" PRICE_WO_NDS × QUANTITY
    Currency Summary;      // "По колонке "Сумма":"
    Currency SummaryWoNds; // "По колонке "Сумма без НДС":"
    double Volume = 0;     // "Итого объем:"
};
// The totals of the visible rows; the current row is kept.
TImportTotals ImportTotals(DataSet &t);

// Rows with a retail price (PRICE_OUT not 0), counted on a second cursor.
int CntPricesOut(MemDataSet &t);
// The information alert when there are such rows; the count.
int CheckOutPrices(MemDataSet &t);

// Whether the cell of the field in the current row takes the blank-row font colour.
bool ColorBlankCell(const DataSet &t, const QString &fieldName);

// The field of the first (title, field) pair whose title equals the text, case ignored.
QString GetFieldByTitle(const std::vector<std::pair<QString, QString>> &columns, const QString &title);
// The value list of a column: an empty item, then the distinct upper-cased texts, sorted.
QStringList ColumnFilterValues(DataSet &t, const QString &fieldName);
// Filters on the field's upper-cased value; an empty field or value switches filtering off.
void SetColumnFilter(DataSet &t, const QString &fieldName, const QString &value);

// The scanner event of the import window.
void ImportScannerEvent(TImportInvoice &imp, QString &code);
// "Продублировать строку": a new row with every value of the current one.
void DuplicateImportRow(TImportInvoice &imp);
// After a supplier file: each header key not yet present takes the first row's value (dates
// other than 0, texts not empty; fields the dataset lacks are skipped).
void FillHeaderFromFirstRow(TImportInvoice &imp);
// The clear-codes menu: 0 all four codes, 1 goods, 2 producers, 3 certifiers, 4 analysis bodies.
void ClearImportCodes(TImportInvoice &imp, int which);
