#pragma once
// Typing into a cell of the incoming invoice's grid where the row's references are concerned:
// the registered price and the producer of the current row (the rest of cell typing is shared
// by both invoice kinds, InvoiceCellEdit.h).
#include <QtGlobal>

class InInvoiceDocument;

namespace celledit {

// The registered-price look-up of the current row (barcode, GTIN, vital flag, supplier date or
// the document's, producer, goods).
void LookupRegisteredPrice(InInvoiceDocument &doc);
// A producer chosen for the current row: the producer, then for a new row (ID 0) whose barcode
// is not the lot's internal one the producer barcode of the goods (GenBarcodeWithBPList), then
// the registered-price look-up; the row is posted and put into edit again.
void ApplyProducerChoice(InInvoiceDocument &doc, qint64 id);

} // namespace celledit
