#pragma once
// The rejected-series commands of both invoice windows, without widgets: the scan of the whole
// document, the closing text of the scan, the rows filter of the ticked types and the rows a
// document places into the register of detected series.
//
// The scan searches every row (find_in_bad_series with its goods, producer, series, name,
// barcode and GTIN); a row with a lot whose finding differs from the row's gets it saved
// (save_cards_bs, committed at once) and the row is filled from its lot again.
#include "BadSeriesScan.h"
#include "DateTime.h"
#include "GoodsHooks.h"
#include "InvoiceGridRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class DataSet;
struct DataRow;
class MemDataSet;
namespace fb {
class Database;
}

// The invoice's rows as the scan reads them.
TBadSeriesScanColumns InvoiceBadSeriesColumns();

// Lines "<type name>, Всего : n позиций." for the types with hits, joined by carriage returns;
// empty when nothing was found.
QString InvoiceBadSeriesHits(const TBadSeriesScanResult &Result, const std::function<QString(int type)> &TypeName);

// Whether the current row of a rows filter passes the ticked types (none ticked: every row).
bool PassesBadSeriesTypes(const DataSet &Rows, const DataRow &Row, const QSet<int> &Types);

// What the report of detected series takes from the document besides its rows.
struct TInvoiceBadSeriesHeader
{
    qint64 IDStorage = 0;
    QString NumberDoc, ReasonText;
    DateTime DateDoc = 0;
};

// The report row of the current row: the incoming invoice gives its quantity as the quantity
// in and the supplier's as the quantity out, the outgoing one the other way round; the chosen
// date or the invoice's; the comment typed or "Накладная № n от d, осн: reason"; the letter
// "DESCR_BS от DATE_DOC_BSL".
TBadSeriesReportRow InvoiceBadSeriesReportRow(TInvoiceProfile Profile, DataSet &Rows, const TInvoiceBadSeriesHeader &Header,
                                              const TBadSeriesReportParams &Params);
