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
//   - ImportIntoInInvoice(Request): opens the import window of supplier invoices for an incoming
//     invoice window (the generation fills that window's document) and starts it: File reads a
//     new file (Variant, when set, is the file-import variant to use), Peloria reads an exchange
//     packet, Script runs an import script with VarName as the run's variable name, Auto follows
//     the supplier's own import settings (its script, else its file variant, else its packets).
//     File, Peloria and Auto take the supplier as the window's organisation and, when set, as its
//     session name.
//   - ExportInvoiceWithDialog(Kind, IsInputDoc, ID): the export window of one invoice, the
//     exchange packet's (Packet) or the 1C table's (OneC); true when the user accepted it and the
//     export was done; refusals raise.
//   - ExportInvoicesWithDialog(Kind, IsInputDoc, IDs, Selected): the export window shown once,
//     then the invoices exported one by one with its settings (Selected: the IDs are a selection
//     of a list, which dials up as the settings say); the alerts tell the outcome.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class DataSet;
class QObject;

// The text GetOrgImportInvoicesMethod returns for a supplier that sends exchange packets.
inline constexpr const char *CHECK_IMPORT_FROM_PELORIA_TAG = "CHECK_IMPORT_FROM_PELORIA_TAG";

enum class TInvoiceImportKind { File, Peloria, Script, Auto };
struct TInvoiceImportRequest
{
    QObject *InInvoiceForm = nullptr;
    TInvoiceImportKind Kind = TInvoiceImportKind::File;
    qint64 IDOrg = 0;
    QString Variant;
    QString Script, VarName;
};
enum class TInvoiceExportDialog { Packet, OneC };

using TGetOrgImportInvoicesMethodHook = std::function<QString(qint64 IDOrg)>;
using TEditInvoicesParamsHook = std::function<bool(qint64 IDOrg)>;
using TAutoExportOutInvoicesHook = std::function<QString(const QList<qint64> &IDs)>;
using TExportOutInvoiceByScriptHook =
    std::function<QString(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID)>;
using TImportIntoInInvoiceHook = std::function<void(const TInvoiceImportRequest &Request)>;
using TExportInvoiceWithDialogHook = std::function<bool(TInvoiceExportDialog Kind, bool IsInputDoc, qint64 ID)>;
using TExportInvoicesWithDialogHook =
    std::function<void(TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs, bool Selected)>;

// Each setter installs its hook (empty: none) and returns the previous one.
TGetOrgImportInvoicesMethodHook SetGetOrgImportInvoicesMethodHook(TGetOrgImportInvoicesMethodHook hook);
TEditInvoicesParamsHook SetEditExportInvoicesParamsHook(TEditInvoicesParamsHook hook);
TEditInvoicesParamsHook SetEditImportInvoicesParamsHook(TEditInvoicesParamsHook hook);
TAutoExportOutInvoicesHook SetAutoExportOutInvoicesHook(TAutoExportOutInvoicesHook hook);
TExportOutInvoiceByScriptHook SetExportOutInvoiceByScriptHook(TExportOutInvoiceByScriptHook hook);
TImportIntoInInvoiceHook SetImportIntoInInvoiceHook(TImportIntoInInvoiceHook hook);
TExportInvoiceWithDialogHook SetExportInvoiceWithDialogHook(TExportInvoiceWithDialogHook hook);
TExportInvoicesWithDialogHook SetExportInvoicesWithDialogHook(TExportInvoicesWithDialogHook hook);

bool GetOrgImportInvoicesMethodAvailable();
bool EditExportInvoicesParamsAvailable();
bool EditImportInvoicesParamsAvailable();
bool AutoExportOutInvoicesAvailable();
bool ExportOutInvoiceByScriptAvailable();
bool ImportIntoInInvoiceAvailable();
bool ExportInvoiceWithDialogAvailable();
bool ExportInvoicesWithDialogAvailable();

QString GetOrgImportInvoicesMethod(qint64 IDOrg);
bool EditExportInvoicesParams(qint64 IDOrg);
bool EditImportInvoicesParams(qint64 IDOrg);
QString AutoExportOutInvoices(const QList<qint64> &IDs);
QString ExportOutInvoiceByScript(const QString &ScriptFile, const QString &VariantName, DataSet *Rows, qint64 InvoiceID);
void ImportIntoInInvoice(const TInvoiceImportRequest &Request);
bool ExportInvoiceWithDialog(TInvoiceExportDialog Kind, bool IsInputDoc, qint64 ID);
void ExportInvoicesWithDialog(TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs, bool Selected);
