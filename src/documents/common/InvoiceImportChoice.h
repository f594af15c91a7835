#pragma once
// The automatic import of a supplier's invoice into the open incoming invoice: refused without a
// supplier or without its import method (GetOrgImportInvoicesMethod); otherwise the exchange's
// import window starts by the supplier's own settings (TInvoiceImportKind::Auto). A refusal
// gives the warning text.
#include "ExchangeHooks.h"

struct TAutoImportChoice
{
    QString Warning;
    TInvoiceImportRequest Request;
};

TAutoImportChoice ChooseAutoImport(qint64 IDOrg);
