#pragma once
// The exchange's answers to the invoice windows' import and export items (installed as hooks by
// RegisterInvoiceExport): an import window opened for an incoming invoice window and started by
// the kind asked, and the export window of one invoice shown modally and run on OK.
#include "ExchangeHooks.h"

class TImportInvoiceForm;

// The import window it opened (owned by the application, deleted on close); null for an
// automatic import of a supplier without import settings.
TImportInvoiceForm *OpenImportForInInvoice(const TInvoiceImportRequest &Request);
bool ShowExportInvoiceDialog(TInvoiceExportDialog Kind, bool IsInputDoc, qint64 ID);
// The export window of the kind shown once, then the invoices exported with its settings
// (InvoicesBatchExport.h); Cancel exports nothing.
void ShowExportInvoicesDialog(TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs, bool Selected);
