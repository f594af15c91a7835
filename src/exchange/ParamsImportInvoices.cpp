/*
 * Loads and saves an organisation's import settings and derives from them the one text that names
 * the import method. DoGetOrgImportInvoicesMethod reads the settings through
 * ReadImportInvoicesParams on each call and checks them in a fixed order.
 */
#include "ParamsImportInvoices.h"

#include "DM.h"
#include "RefLookups.h"
#include "ExchangeHooks.h"
#include "ParamsExportInvoices.h"

namespace {
const QString kImpVariant = QStringLiteral("ImportInvoicesVariant");
const QString kImpScript = QStringLiteral("ImportInvoicesScript");
const QString kPeloria = QStringLiteral("ImportInvoicesPeloriaPeloria");
const QString kAutoImport = QStringLiteral("ImportInvoicesAutoImport");
const QString kPattern = QStringLiteral("ImportInvoicesFilePattern");
// OrgAdvBool lower-cases its input, so these words read back as the same flags although the export
// settings write "-1" and "0".
QString trueFalse(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

TImportInvoicesParams ReadImportInvoicesParams(TDM *DM, qint64 IDOrg)
{
    TImportInvoicesParams p;
    p.Variant = DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, kImpVariant, QString());
    p.Script = DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, kImpScript, QString());
    p.PeloriaPeloria = OrgAdvBool(DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, kPeloria, QString()), false);
    p.AutoImport = OrgAdvBool(DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, kAutoImport, QString()), false);
    p.FilePattern = DM->RefLookups().Orgs.GetOrgAdvVal(IDOrg, kPattern, QString());
    return p;
}

void WriteImportInvoicesParams(TDM *DM, qint64 IDOrg, const TImportInvoicesParams &Params)
{
    DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, kImpVariant, Params.Variant);
    DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, kImpScript, Params.Script);
    DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, kPeloria, trueFalse(Params.PeloriaPeloria));
    DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, kAutoImport, trueFalse(Params.AutoImport));
    DM->RefLookups().Orgs.SetOrgAdvVal(IDOrg, kPattern, Params.FilePattern);
}

QString DoGetOrgImportInvoicesMethod(TDM *DM, qint64 IDOrg)
{
    const TImportInvoicesParams p = ReadImportInvoicesParams(DM, IDOrg);
    // The first filled setting wins: with a script and a variant both stored, the variant is
    // ignored, and the packet flag counts just when both texts are empty.
    if (!p.Script.isEmpty())
        return p.Script;
    if (!p.Variant.isEmpty())
        return p.Variant;
    if (p.PeloriaPeloria)
        return QString::fromLatin1(CHECK_IMPORT_FROM_PELORIA_TAG);
    return QString();
}
