/*
 * Shows the marks of one imported invoice row in a read-only grid and lets the user flag them as
 * refused. Menu actions, double clicks and scanned codes all go to the FMarks model, whose list
 * the grid displays through a data source. SetIDInvoiceROW loads the marks, and nothing is handed
 * to the owner until the dialog is accepted.
 */
#include "EditImpInvMarksUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "ScannerReceiver.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

TEditImpInvMarksForm::TEditImpInvMarksForm(TImportInvoice *owner, QWidget *parent) : QDialog(parent), FMarks(DM()), FOwner(owner)
{
    setObjectName(QStringLiteral("EditImpInvMarksForm"));
    setWindowTitle(QStringLiteral("Список марок:"));
    resize(700, 480);
    auto *l = new QVBoxLayout(this);
    zvDBGrid1 = new TzvDBGrid(this);
    zvDBGrid1->setObjectName(QStringLiteral("zvDBGrid1"));
    zvDBGrid1->SetReadOnly(true);
    FDS = new DataSource(this);
    zvDBGrid1->SetDataSource(FDS);
    AddGridColumn(zvDBGrid1, QStringLiteral("ISREFUSED"), QStringLiteral("Отказ"), 50, 0);
    AddGridColumn(zvDBGrid1, QStringLiteral("BARCODE"), QStringLiteral("Марка"), 420, 1);
    AddGridColumn(zvDBGrid1, QStringLiteral("BOXNUMBER"), QStringLiteral("№ бокса"), 150, 2);
    l->addWidget(zvDBGrid1, 1);
    LabelRecNo = new QLabel(this);
    l->addWidget(LabelRecNo);
    auto *menu = new QMenu(zvDBGrid1);
    NToggle = menu->addAction(QStringLiteral("Пометить в отказ/снять пометку"), this, [this] { FMarks.Toggle(); });
    NToggle->setObjectName(QStringLiteral("NToggle"));
    menu->setDefaultAction(NToggle);
    NRefuseAll = menu->addAction(QStringLiteral("Пометить в отказ все марки"), this, [this] { FMarks.SetAll(true); });
    NRefuseAll->setObjectName(QStringLiteral("NRefuseAll"));
    NRefuseNone = menu->addAction(QStringLiteral("Снять пометки об отказе со всех марок"), this, [this] { FMarks.SetAll(false); });
    NRefuseNone->setObjectName(QStringLiteral("NRefuseNone"));
    zvDBGrid1->SetPopupMenu(menu);
    zvDBGrid1->OnDblClick = [this] { FMarks.Toggle(); };
    // Refused marks get a grey background, except where the grid is already highlighting the cell.
    // The Active test covers painting while no list is open.
    zvDBGrid1->OnGetCellParams = [this](QObject *, Field *, CellFont &, TColor &bg, bool highlight) {
        const Field *f = FMarks.List.Active() ? FMarks.List.FindField(QStringLiteral("ISREFUSED")) : nullptr;
        if (!highlight && f && !f->IsNull() && f->AsInteger() != 0)
            bg = clBtnFace;
    };
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TEditImpInvMarksForm::BtnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    zvBarCodeScanerReceiver1 = new ScannerReceiver(this);
    zvBarCodeScanerReceiver1->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    connect(zvBarCodeScanerReceiver1, &ScannerReceiver::scanned, this, [this](QString &code) { ScannerEvent(code); });
    // Keeps the "current / total" label in step with the list. The handler captures this, so the
    // destructor has to remove it.
    FMarks.List.AfterScroll = [this](DataSet &) { showRecNo(); };
}

// FMarks is a member and is destroyed before QDialog deletes its child widgets. Unhooking the list
// first keeps the data source and grid from holding a destroyed dataset, and keeps a late scroll
// event from reaching a half-destroyed form.
TEditImpInvMarksForm::~TEditImpInvMarksForm()
{
    FMarks.List.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

void TEditImpInvMarksForm::showRecNo()
{
    LabelRecNo->setText(QStringLiteral("%1 / %2").arg(FMarks.List.RecNo()).arg(FMarks.List.RecordCount()));
}

void TEditImpInvMarksForm::SetIDInvoiceROW(qint64 ID)
{
    TWaitCursor wc;
    // The grid is detached during the load, so it does not follow the list while its rows are
    // being replaced, and attached again once the field format is set.
    FDS->SetDataSet(nullptr);
    FMarks.SetIDInvoiceROW(ID);
    if (Field *f = FMarks.List.FindField(QStringLiteral("ISREFUSED")))
        f->DisplayFormat = QStringLiteral("V; ; ;");
    FDS->SetDataSet(&FMarks.List);
    showRecNo();
}

void TEditImpInvMarksForm::ScannerEvent(QString &code)
{
    // code refers to the caller's string, so it is copied before being cleared. Clearing comes
    // before Scan, so the string is empty even if Scan raises.
    const QString scanned = code;
    code.clear();
    FMarks.Scan(scanned);
}

void TEditImpInvMarksForm::BtnOKClick()
{
    // If the write fails, the message is shown and the dialog stays open with its marks for
    // another try. The wait cursor lives inside the try block, so it is already gone when the hint
    // appears.
    try {
        TWaitCursor wc;
        FMarks.Accept(FOwner);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    // Reached only after the model has accepted the changes, so an accepted dialog means they were
    // written.
    accept();
}
