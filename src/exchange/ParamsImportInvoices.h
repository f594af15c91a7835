#pragma once
// An organisation's import settings for supplier invoices (ORGS_ADV, Booleans as "True"/"False")
// and the import method the importers read from them: the import script, else the saved copy
// variant, else CHECK_IMPORT_FROM_PELORIA_TAG when the supplier sends exchange packets, else "".
#include <QString>

class TDM;

struct TImportInvoicesParams
{
    QString Variant;
    QString Script;
    bool PeloriaPeloria = false;
    bool AutoImport = false;
    QString FilePattern;
};
TImportInvoicesParams ReadImportInvoicesParams(TDM *DM, qint64 IDOrg);
void WriteImportInvoicesParams(TDM *DM, qint64 IDOrg, const TImportInvoicesParams &Params);
QString DoGetOrgImportInvoicesMethod(TDM *DM, qint64 IDOrg);
