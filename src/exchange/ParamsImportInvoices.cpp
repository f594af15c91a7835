#include "ParamsImportInvoices.h"

#include "DM.h"
#include "ExchangeHooks.h"
#include "ParamsExportInvoices.h"

namespace {
const QString kImpVariant = QStringLiteral("ImportInvoicesVariant");
const QString kImpScript = QStringLiteral("ImportInvoicesScript");
const QString kPeloria = QStringLiteral("ImportInvoicesPeloriaPeloria");
const QString kAutoImport = QStringLiteral("ImportInvoicesAutoImport");
const QString kPattern = QStringLiteral("ImportInvoicesFilePattern");
QString trueFalse(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

TImportInvoicesParams ReadImportInvoicesParams(TDM *DM, qint64 IDOrg)
{
    TImportInvoicesParams p;
    p.Variant = DM->GetOrgAdvVal(IDOrg, kImpVariant, QString());
    p.Script = DM->GetOrgAdvVal(IDOrg, kImpScript, QString());
    p.PeloriaPeloria = OrgAdvBool(DM->GetOrgAdvVal(IDOrg, kPeloria, QString()), false);
    p.AutoImport = OrgAdvBool(DM->GetOrgAdvVal(IDOrg, kAutoImport, QString()), false);
    p.FilePattern = DM->GetOrgAdvVal(IDOrg, kPattern, QString());
    return p;
}

void WriteImportInvoicesParams(TDM *DM, qint64 IDOrg, const TImportInvoicesParams &Params)
{
    DM->SetOrgAdvVal(IDOrg, kImpVariant, Params.Variant);
    DM->SetOrgAdvVal(IDOrg, kImpScript, Params.Script);
    DM->SetOrgAdvVal(IDOrg, kPeloria, trueFalse(Params.PeloriaPeloria));
    DM->SetOrgAdvVal(IDOrg, kAutoImport, trueFalse(Params.AutoImport));
    DM->SetOrgAdvVal(IDOrg, kPattern, Params.FilePattern);
}

QString DoGetOrgImportInvoicesMethod(TDM *DM, qint64 IDOrg)
{
    const TImportInvoicesParams p = ReadImportInvoicesParams(DM, IDOrg);
    if (!p.Script.isEmpty())
        return p.Script;
    if (!p.Variant.isEmpty())
        return p.Variant;
    if (p.PeloriaPeloria)
        return QString::fromLatin1(CHECK_IMPORT_FROM_PELORIA_TAG);
    return QString();
}
