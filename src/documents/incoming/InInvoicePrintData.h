#pragma once
// What every printed form of an incoming invoice receives: a copy of the rows and the report
// variables (the document, the supplier, storage and consignor blocks with their default bank
// accounts, the supplier total in words, the additional header fields). The window hands the
// variables to its report manager.
#include "InvoicePrintVariables.h"

class InInvoiceDocument;
class MemDataSet;
namespace fb { class Database; }

// The variables of the document as it stands; db is the connection the reference books are
// read from. A missing reference gives an empty string or 0.
TPrintVariables InInvoicePrintVariables(InInvoiceDocument &Doc, fb::Database *db);
// CDSPrint becomes a copy of the document's rows (fields and rows as the rows dataset shows them).
void InInvoiceCopyPrintRows(InInvoiceDocument &Doc, MemDataSet &CDSPrint, fb::Database *db = nullptr);
