/*
 * Turns requests from the invoice windows into import and export windows. An automatic import
 * request is first resolved to a concrete kind from the supplier's stored settings; then a new
 * import form is tied to the incoming invoice, shown and started. The export functions choose a
 * dialog class by kind, put an invoice into its model and export only after the modal result 1.
 * For a list of invoices the first one fills the dialog, and the whole list is handed over
 * afterwards.
 */
#include "InvoiceExchangeEntries.h"
#include "InvoicesBatchExport.h"

#include "DMQueries.h"
#include "ExportInvoiceScriptClasses.h"
#include "ExportNaklToPel.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "InInvoiceUnit.h"
#include "ParamsImportInvoices.h"
#include "zvControls.h"

#include <QAction>

#include <memory>

TImportInvoiceForm *OpenImportForInInvoice(const TInvoiceImportRequest &Asked)
{
    // A working copy, because resolving an automatic request rewrites its kind, script, name or
    // variant.
    TInvoiceImportRequest Request = Asked;
    // The supplier's own settings, in the order of its import method: its script (run under the
    // name "Автоматический импорт"), else its file variant, else its exchange packets.
    if (Request.Kind == TInvoiceImportKind::Auto) {
        const TImportInvoicesParams p = ReadImportInvoicesParams(DM(), Request.IDOrg);
        if (!p.Script.isEmpty()) {
            Request.Kind = TInvoiceImportKind::Script;
            Request.Script = p.Script;
            Request.VarName = QStringLiteral("Автоматический импорт");
        } else if (!p.Variant.isEmpty()) {
            Request.Kind = TInvoiceImportKind::File;
            Request.Variant = p.Variant;
        } else if (p.PeloriaPeloria) {
            Request.Kind = TInvoiceImportKind::Peloria;
        } else {
            // Leaves before the form is created, so no empty window appears.
            return nullptr;
        }
    }
    auto *w = new TImportInvoiceForm(nullptr);
    TImportInvoice &m = *w->Model();
    // The cast gives null for a null pointer and for a window of another class; the model then
    // gets no target document.
    if (auto *target = qobject_cast<TInInvoiceForm *>(Request.InInvoiceForm))
        m.SetInInvoiceForm(&target->Document());
    AdjustFormStyleToInterface(w);
    w->show();
    if (Request.Kind == TInvoiceImportKind::Script) {
        m.ImportInvoiceFromScript(Request.Script, Request.VarName);
        return w;
    }
    m.ID_ORG = Request.IDOrg;
    // Organisation 42 gives the name "42"; with 0 the name keeps the value it had.
    if (Request.IDOrg != 0)
        m.SessionVarName = QString::number(Request.IDOrg);
    if (Request.Kind == TInvoiceImportKind::Peloria) {
        w->ImportInvoiceFromPeloriaPackage();
        return w;
    }
    // Set before the trigger, since trigger() runs directly connected handlers before it returns.
    w->CurrentFieldsVAriantName = Request.Variant;
    w->SpButtonReadFile->trigger();
    return w;
}

bool ShowExportInvoiceDialog(TInvoiceExportDialog Kind, bool IsInputDoc, qint64 ID)
{
    // The 1C dialog derives from the Peloria one, so the rest works through the base pointer; a
    // kind other than OneC gets the base dialog.
    std::unique_ptr<TExportInvoiceToPeloria> e = Kind == TInvoiceExportDialog::OneC
                                                     ? std::make_unique<TExportInvoiceTo1C>(DM())
                                                     : std::make_unique<TExportInvoiceToPeloria>(DM());
    e->Model().SetCurrentInvoice(IsInputDoc, ID);
    if (e->ShowModal() != 1)
        return false;
    e->Model().DoExport();
    return true;
}

void ShowExportInvoicesDialog(TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs, bool Selected)
{
    // IDs.first() below needs a non-empty list.
    if (IDs.isEmpty())
        return;
    std::unique_ptr<TExportInvoiceToPeloria> e = Kind == TInvoiceExportDialog::OneC
                                                     ? std::make_unique<TExportInvoiceTo1C>(DM())
                                                     : std::make_unique<TExportInvoiceToPeloria>(DM());
    // The packet's settings stay the general ones: no organisation's keys are written back.
    if (Kind == TInvoiceExportDialog::Packet)
        e->Model().RestoreCurrClientIni = false;
    e->Model().SetCurrentInvoice(IsInputDoc, IDs.first());
    if (e->ShowModal() != 1)
        return;
    // The batch works on the dialog's own model, so the dialog object must outlive this call even
    // though its window is already closed.
    ExportInvoicesBatch(e->Model(), Kind, IsInputDoc, IDs, Selected);
}
