#pragma once
// Row edits the invoice window tests of both directions make on a document's rows.
#include "DataSet.h"

// The first row's share marked for splitting off, in whole units.
inline void MarkDivInvoice(DataSet &rows, qint64 units)
{
    rows.First();
    rows.Edit();
    rows.FieldByName(QStringLiteral("QUANTITY_DIV_INVOICE"))->SetAsLargeInt(units);
    rows.FieldByName(QStringLiteral("QUANTITY_DIV_INVOICE_DNMR"))->SetAsInteger(1);
    rows.Post();
}
