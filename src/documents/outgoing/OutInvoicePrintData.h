#pragma once
// What every printed form of an outgoing invoice receives (a copy of the rows and the report
// variables: the document, the customer, storage and consignee blocks, the sale total in words,
// the additional header fields), and the pieces of data the window's other print commands take
// from the document: the invoice-factura number drawn before printing, the receipt order and
// the fiscal receipt.
#include "InvoicePrintVariables.h"
#include "OutInvoiceCashReceipt.h"
#include "OutInvoicePrihOrd.h"

class OutInvoiceDocument;
class MemDataSet;
namespace fb { class Database; }

// The outgoing additional fields' table of names.
inline const char OutInvoiceAdvNamesTable[] = "out_invoices_adv_names";
// The database-wide section of the outgoing automation templates.
inline const char OutInvoiceTemplatesSection[] = "out_invoices_templates";

// The variables of the document as it stands; db is the connection the reference books are
// read from.
TPrintVariables OutInvoicePrintVariables(OutInvoiceDocument &Doc, fb::Database *db);
// CDSPrint becomes a copy of the document's rows, with the units', countries' and declarations'
// print fields (AddPrintRowDetails) read through db.
void OutInvoiceCopyPrintRows(OutInvoiceDocument &Doc, MemDataSet &CDSPrint, fb::Database *db = nullptr);

// "Создать новый номер для счет-фактуры": with ParallelFactura the document number, otherwise the
// next number of the invoice-factura kind for the header's storage and reason and today's date
// (drawn and committed at once, so it is never handed out twice). The document is marked changed.
void GetNewFactura(OutInvoiceDocument &Doc);
// With AutoGenFactura on and a blank invoice-factura number, draws one; true when drawn. A filled
// number is kept.
bool DrawFacturaIfBlank(OutInvoiceDocument &Doc);

// The receipt order's invoice values (the sale total of all rates and its VAT).
TPrihOrdInvoice OutInvoicePrihOrdData(OutInvoiceDocument &Doc);
// The fiscal receipt's values; the total before the discount is the rows at their price-list
// price (a row without one at its sale price).
TOutCashReceipt OutInvoiceCashData(OutInvoiceDocument &Doc);
