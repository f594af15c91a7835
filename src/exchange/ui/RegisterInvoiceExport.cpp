/*
 * Connects the exchange hooks, two main window actions and the script module with the functions
 * that serve them. Functions that need the data module are wrapped in lambdas, so DM() is asked at
 * each call and not at registration.
 */
#include "RegisterInvoiceExport.h"

#include "DMQueries.h"
#include "ExchangeHooks.h"
#include "ExportInvoiceScriptClasses.h"
#include "InvoiceExchangeEntries.h"
#include "ParamsExportInvoices.h"
#include "ParamsExportInvoicesUnit.h"
#include "ParamsImportInvoices.h"
#include "ParamsImportInvoicesUnit.h"
#include "Peloria1SyncUnit.h"
#include "RightsGate.h"
#include "SyncTrade.h"

void RegisterInvoiceExport()
{
    SetGetOrgImportInvoicesMethodHook([](qint64 org) { return DoGetOrgImportInvoicesMethod(DM(), org); });
    SetEditExportInvoicesParamsHook(ShowParamsExportInvoices);
    SetEditImportInvoicesParamsHook(ShowParamsImportInvoices);
    SetAutoExportOutInvoicesHook([](const QList<qint64> &ids) { return DoAutoExportOutInvoices(DM(), ids); });
    SetExportOutInvoiceByScriptHook([](const QString &file, const QString &variant, DataSet *rows, qint64 id) {
        return DoExportOutInvoiceByScript(DM(), file, variant, rows, id);
    });
    // The returned form pointer is dropped; the form is already shown and started by then.
    SetImportIntoInInvoiceHook([](const TInvoiceImportRequest &r) { OpenImportForInInvoice(r); });
    SetExportInvoiceWithDialogHook(ShowExportInvoiceDialog);
    SetExportInvoicesWithDialogHook(ShowExportInvoicesDialog);
    // These two take the alias as given: the fallback to the local setting belongs to the script
    // functions and is not applied here.
    SetPeloriaSyncPort({ShowPeloriaSyncDialog, RunPeloriaSync});
    RegisterActionHandler(QStringLiteral("ActionSyncTrade1"), [] { SyncTrade(DM(), true, true, true); });
    RegisterActionHandler(QStringLiteral("ActionExportPacketToAll"), [] { CreateDataPackets(DM(), true); });
    // Comes last, so an exception here leaves the hooks and actions above installed.
    try {
        RegisterExportInvoiceScriptClasses();
    } catch (const std::exception &) {
        // A script host exists already (a second registration in tests): the module is listed.
    }
}
