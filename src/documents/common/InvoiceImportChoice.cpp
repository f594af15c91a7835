/*
 * Tests for a supplier, then for its import method, and fills the request even on a refusal, so a
 * caller must look at Warning first.
 */
#include "InvoiceImportChoice.h"

TAutoImportChoice ChooseAutoImport(qint64 IDOrg)
{
    TAutoImportChoice c;
    if (IDOrg == 0)
        c.Warning = QStringLiteral("Необходимо сначала указать поставщика");
    else if (GetOrgImportInvoicesMethod(IDOrg).isEmpty())
        c.Warning = QStringLiteral("Необходимо сначала настроить параметры автоматического импорта данного поставщика в списке "
                                   "контрагентов");
    c.Request.Kind = TInvoiceImportKind::Auto;
    c.Request.IDOrg = IDOrg;
    return c;
}
