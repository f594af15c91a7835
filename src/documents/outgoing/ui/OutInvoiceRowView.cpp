// The outgoing invoice window's rows grid: the shared row menu, marks, order and colours
// (InvoiceGridCommands), the cell editor and the barcode editor.
#include "OutInvoiceUnit.h"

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

void TOutInvoiceForm::buildGridCommands()
{
    PopupMenuNaklForm = new QMenu(this);
    PopupMenuNaklForm->setObjectName(QStringLiteral("PopupMenuNaklForm"));
    FGrid->SetPopupMenu(PopupMenuNaklForm);

    TInvoiceGridHost h;
    h.Profile = TInvoiceProfile::Outgoing;
    h.Form = this;
    h.Grid = FGrid;
    h.Menu = PopupMenuNaklForm;
    h.Rows = &FDoc->TaThis;
    h.Selected = &FDoc->SelectedRows;
    h.SortedIndex = [this] { return FDoc->SortedIndex(); };
    h.SetSortedIndex = [this](int v) { FDoc->SetSortedIndex(v); };
    h.DelRecord = [this] { DelRecord(); };
    h.ShowSummary = [this] {
        FDoc->ShowSummary();
        ShowSummary();
    };
    h.AutoShowSumma = [this] { return FDoc->AutoShowSumma(); };
    h.TotalLabels = [this] {
        std::vector<QLabel *> r;
        for (const char *n : {"LabSumma", "LabSummaIn", "LabSummaTov", "LabSummaTovIn", "LabSummaNDS", "LabSummaKol",
                              "LabSummaUpa", "LabSummaNacen", "LabSummaNacenPerc"})
            if (QLabel *l = findChild<QLabel *>(QLatin1String(n)))
                r.push_back(l);
        return r;
    };
    h.DateDoc = [this] { return FDoc->DateDoc; };
    h.EditField = [this] {
        QChar key;
        FCellEditor->EditGridField(key);
    };
    h.EditButtons = {
        {QStringLiteral("NAME"), [this] { ActionSpTovar->trigger(); }},
    };
    // The barcode editor ([K6]) when the program has it.
    if (!FindKnownForm(QStringLiteral("TBarCodeDialogForm")).isEmpty()) {
        h.EditButtons[QStringLiteral("BARCODE")] = [this] { editBarcode(nullptr); };
        h.DoubleClickEdits.insert(QStringLiteral("BARCODE"));
    }
    for (const auto &[action, columns] :
         {std::pair<const char *, QStringList>{"ActionMarks", {QStringLiteral("MARKS_COUNT"), QStringLiteral("ISMARKING")}},
          std::pair<const char *, QStringList>{"NGetBadSeries", {QStringLiteral("SERIA")}}})
        if (QAction *a = findChild<QAction *>(QLatin1String(action)))
            for (const QString &c : columns)
                h.EditButtons[c] = [a] {
                    if (a->isEnabled())
                        a->trigger();
                };
    FCommands = new TInvoiceGridCommands(h, this);
    ActionDelete = FCommands->ActionDelete;
    NDelRecord = FCommands->NDelRecord;

    TInvoiceCellEditorHost e;
    e.Profile = TInvoiceProfile::Outgoing;
    e.Form = this;
    e.Grid = FGrid;
    e.Rows = &FDoc->TaThis;
    e.Settings = [this] {
        celledit::TCellEditSettings s = celledit::TCellEditSettings::FromDatabase(*FDoc->DM()->Ini());
        s.IsWHSStorage = FDoc->FIsWHSStorage;
        s.FirstNacenType = FDoc->FFirstNacenType;
        s.FirstPercentFormulaGNVLS = FDoc->FFirstPercentFormulaGNVLS;
        return s;
    };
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
    if (!FindKnownForm(QStringLiteral("TBarCodeDialogForm")).isEmpty())
        e.BarcodeButton = [this](QString &text) { editBarcode(&text); };
    e.NextField = [this] { FCommands->NextField(); };
    e.AfterChange = [this] { ShowSummary(); };
    FCellEditor = new TInvoiceCellEditor(e, this);
}

void TOutInvoiceForm::editBarcode(QString *text)
{
    QWidget *w = CreateKnownForm(QStringLiteral("TBarCodeDialogForm"), this);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog)
        return;
    QLineEdit *edit = dialog->findChild<QLineEdit *>(QStringLiteral("EditBAR"));
    MemDataSet &rows = FDoc->TaThis;
    const QString before = text ? *text : rows.FieldByName(QStringLiteral("BarCode"))->AsString();
    if (edit)
        edit->setText(before);
    // On OK the edited barcode goes back into the calling edit or the row, as in the incoming
    // window.
    if (dialog->exec() == QDialog::Accepted && edit) {
        if (text) {
            *text = edit->text();
        } else if (rows.Active() && !rows.IsEmpty()) {
            if (rows.State() != dsEdit && rows.State() != dsInsert)
                rows.Edit();
            rows.FieldByName(QStringLiteral("BarCode"))->SetAsString(edit->text());
        }
    }
    delete dialog;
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
