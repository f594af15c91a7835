#pragma once
// What the windows below the exchange subsystem may ask of it without knowing it: the exchange
// window library installs the hooks at start-up (RegisterExchangeWindows); until then (and in a
// program without it) each call does nothing and each `…Available()` answers false, so the
// organisations list, the outgoing invoice window, the outgoing journal and the waybill window
// show their exchange items only while the hooks are installed.
//   - GetOrgImportInvoicesMethod(ID): a supplier's import method: its import script, else its
//     saved copy variant, else "CHECK_IMPORT_FROM_PELORIA_TAG" for exchange packets; empty
//     means "not configured" (also without a hook).
//   - EditExportInvoicesParams(ID) / EditImportInvoicesParams(ID): the organisation's two
//     exchange settings dialogs; true when the user accepted and the values were written.
//   - AutoExportOutInvoices(IDs): exports outgoing invoices by their organisations' settings
//     and returns the collected error lines (CR-separated), empty when all went well.
//   - ExportOutInvoiceByScript(ScriptFile, VariantName, Rows, InvoiceID): hands one outgoing
//     invoice to an export script; returns its error text. Rows may be null.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class DataSet;

// The text GetOrgImportInvoicesMethod returns for a supplier that sends exchange packets.
inline constexpr const char *CHECK_IMPORT_FROM_PELORIA_TAG = "CHECK_IMPORT_FROM_PELORIA_TAG";

using TGetOrgImportInvoicesMethodHook = std::function<QString(qint64 IDOrg)>;
using TEditInvoicesParamsHook = std::function<bool(qint64 IDOrg)>;
using TAutoExportOutInvoicesHook = std::function<QString(const QList<qint64> &IDs)>;
using TExportOutInvoiceByScriptHook =
    std::function<QString(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID)>;

// Each setter installs its hook (empty: none) and returns the previous one.
TGetOrgImportInvoicesMethodHook SetGetOrgImportInvoicesMethodHook(TGetOrgImportInvoicesMethodHook hook);
TEditInvoicesParamsHook SetEditExportInvoicesParamsHook(TEditInvoicesParamsHook hook);
TEditInvoicesParamsHook SetEditImportInvoicesParamsHook(TEditInvoicesParamsHook hook);
TAutoExportOutInvoicesHook SetAutoExportOutInvoicesHook(TAutoExportOutInvoicesHook hook);
TExportOutInvoiceByScriptHook SetExportOutInvoiceByScriptHook(TExportOutInvoiceByScriptHook hook);

bool GetOrgImportInvoicesMethodAvailable();
bool EditExportInvoicesParamsAvailable();
bool EditImportInvoicesParamsAvailable();
bool AutoExportOutInvoicesAvailable();
bool ExportOutInvoiceByScriptAvailable();

QString GetOrgImportInvoicesMethod(qint64 IDOrg);
bool EditExportInvoicesParams(qint64 IDOrg);
bool EditImportInvoicesParams(qint64 IDOrg);
QString AutoExportOutInvoices(const QList<qint64> &IDs);
QString ExportOutInvoiceByScript(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID);
