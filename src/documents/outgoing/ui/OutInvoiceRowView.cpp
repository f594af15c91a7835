// The outgoing invoice window's rows grid: the shared row menu, marks, order and colours
// (InvoiceGridCommands), the cell editor and the barcode editor.
#include "OutInvoiceUnit.h"

#include "DM.h"
#include "DocFormTools.h"
#include "InvoiceBadSeriesMenu.h"
#include "InvoiceCellEditor.h"
#include "InvoiceGridCommands.h"
#include "KnownForms.h"
#include "SelectionRowsHelper.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

// Wires the rows grid to the shared grid commands and the cell editor by filling two host
// structures with callbacks, then hands each host to the object that works from it. The callbacks
// capture the form and read its members when they run, so they may name objects built later, such
// as the cell editor and the bad-series menu. Selection calls pass straight to FCommands, which
// therefore has to exist before they are used. Deleting runs through the document first, then the
// marks, then the totals.
void TOutInvoiceForm::buildGridCommands()
{
    PopupMenuNaklForm = new QMenu(this);
    PopupMenuNaklForm->setObjectName(QStringLiteral("PopupMenuNaklForm"));
    FGrid->SetPopupMenu(PopupMenuNaklForm);

    TInvoiceGridHost h;
    BindInvoiceDocument(h, TInvoiceProfile::Outgoing, this, FGrid, PopupMenuNaklForm, *FDoc);
    h.DelRecord = [this] { DelRecord(); };
    h.ShowSummary = [this] {
        FDoc->ShowSummary();
        ShowSummary();
    };
    h.TotalLabels = [this] {
        // Looked up at call time because the constructor creates these labels after the grid; a
        // name without a label is skipped.
        std::vector<QLabel *> r;
        for (const char *n : {"LabSumma", "LabSummaIn", "LabSummaTov", "LabSummaTovIn", "LabSummaNDS", "LabSummaKol",
                              "LabSummaUpa", "LabSummaNacen", "LabSummaNacenPerc"})
            if (QLabel *l = findChild<QLabel *>(QLatin1String(n)))
                r.push_back(l);
        return r;
    };
    h.EditField = [this] {
        QChar key;
        return FCellEditor->EditGridField(key);
    };
    // This assignment replaces the whole map, so the other columns' handlers have to be added
    // after it.
    h.EditButtons = {
        {QStringLiteral("NAME"), [this] { ActionSpTovar->trigger(); }},
    };
    // The barcode editor.
    h.EditButtons[QStringLiteral("BARCODE")] = [this] { docform::EditBarcode(this, FDoc->TaThis, nullptr); };
    h.DoubleClickEdits.insert(QStringLiteral("BARCODE"));
    // Searched once, here: if the action does not exist yet, the two marking columns get no
    // handler from this loop.
    if (QAction *a = findChild<QAction *>(QStringLiteral("ActionMarks")))
        for (const QString &c : {QStringLiteral("MARKS_COUNT"), QStringLiteral("ISMARKING")})
            h.EditButtons[c] = [a] {
                if (a->isEnabled())
                    a->trigger();
            };
    // "Поиск в браке по выбранной серии" of the bad-series menu (built after the grid).
    h.EditButtons[QStringLiteral("SERIA")] = [this] { InvoiceBadSeriesBySeria(BadSeries); };
    FCommands = new TInvoiceGridCommands(h, this);
    ActionDelete = FCommands->ActionDelete;
    NDelRecord = FCommands->NDelRecord;

    TInvoiceCellEditorHost e = CellEditorHost(TInvoiceProfile::Outgoing, this, FGrid, FDoc->TaThis);
    e.Settings = [this] {
        return celledit::TCellEditSettings::FromDatabase(*FDoc->DM()->Ini(), FDoc->FIsWHSStorage, FDoc->FFirstNacenType,
                                                         FDoc->FFirstPercentFormulaGNVLS);
    };
    // A warning becomes a hint and the totals are still refreshed; another exception passes
    // through and skips the refresh. The callbacks below copy this wrapper because they outlive
    // the function, while their inner lambdas may take references since they run at once.
    auto guarded = [this](const std::function<void()> &run) {
        try {
            run();
        } catch (const ExceptionWarning &ex) {
            CreateHintW(ex.message());
        }
        ShowSummary();
    };
    e.SetCODEGoods = [this, guarded](const QString &code) { guarded([&] { FDoc->SetCODEGoods(code); }); };
    e.SetIDGoods = [this, guarded](qint64 id) { guarded([&] { FDoc->SetIDGoods(id); }); };
    e.SetNameLike = [this, guarded](const QString &text) { guarded([&] { FDoc->SetNameLike(text); }); };
    e.AddRowByLotNumber = [this, guarded](const QString &text) { guarded([&] { FDoc->AddRowByLotNumber(text); }); };
    e.BarcodeButton = [this](QString &text) { docform::EditBarcode(this, FDoc->TaThis, &text); };
    e.NextField = [this] { FCommands->NextField(); };
    e.AfterChange = [this] { ShowSummary(); };
    FCellEditor = new TInvoiceCellEditor(e, this);
}

TSelectionRowsHelper *TOutInvoiceForm::Selection() const { return FCommands->Selection(); }

void TOutInvoiceForm::SetRowSelected(qint64 IDPRIMARY, bool Value) { FCommands->SetRowSelected(IDPRIMARY, Value); }

int TOutInvoiceForm::SelectedCount() const { return FCommands->SelectedCount(); }

void TOutInvoiceForm::ClearSelection() { FCommands->ClearSelection(); }

void TOutInvoiceForm::DelRecord()
{
    FDoc->DelRecord();
    // The marks go with the rows they marked; a declined question keeps them.
    FCommands->RowsOpened();
    ShowSummary();
}
