#pragma once
// The rows of one invoice as the invoice exports read them: one record per invoice row, each
// column named as the exchange packet's field it fills, followed by every column of the
// invoice's header row, the lot's production release date (`date_producer_out`) and, on request,
// the lot's GTIN (`gtin`, see ExportInvoiceRowsSQL). An incoming row is its own lot's row; an outgoing row reaches its lot
// through the incoming row it was taken from (`id_pr`).
//
// Quantities are in units (numerator / denominator, an empty denominator counts as 1). `upa` is
// the quantity divided by the row's box capacity rounded half to even, `rosn` what is left over;
// a row without a box capacity (Null or 0) leaves both empty. `price_reg` is GET_REGISTRY_PRICE's
// price for the row's goods, the lot's producer, barcode and GTIN on the lot's production release
// date, else the date of the lot's first incoming invoice, else the exported invoice's date;
// `advprices` the lot card's additional purchase prices joined with ";" (at most 200 characters).
// Rows come in the order of their IDs, or by goods name when ExportInvoicesOrder is 1.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "Field.h"

class MemDataSet;
class TDM;

// One field of the packet's rows table: its type and width (0: the width of the rows data's
// column of that name, 100 when there is none).
struct TPacketField
{
    const char *Name;
    ::DataType Type;
    int Width;
};
// The 41 fields of the packet's rows table, in their order.
const std::vector<TPacketField> &ExportPacketFields();

// The statement of the rows data of one document kind (one :ID parameter).
// ForScript adds the lot's GTIN (`gtin`) and gives an outgoing row's own ID as `id_pr`.
QString ExportInvoiceRowsSQL(bool IsInputDoc, int Order, bool ForScript);
// Reads the rows of invoice ID into Rows (replaced; change log off; on its first record).
void ReadExportInvoiceRows(TDM *DM, MemDataSet &Rows, bool IsInputDoc, qint64 ID, bool ForScript = false);
