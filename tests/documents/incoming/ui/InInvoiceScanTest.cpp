// The incoming invoice window's row sources: the scanner on the window, the compare-mode row
// picker, the series menu and the goods-list command, and a picture of a saved invoice after
// four marks were scanned into it.
#include "InInvoiceWindowFixture.h"
#include "TestDirs.h"

#include "DocDialogs.h"
#include "MDLPMarkCodes.h"
#include "ModalSteps.h"
#include "ScannerReceiver.h"
#include "zvComboEdit.h"
#include "ThrowsWithText.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Seeds goods, lots, invoices and contracts straight into the database, then drives the window and
// its dialogs, checking the current row of TaThis, the stored tables and the alerts raised. Codes
// come in through InjectScannedCode, SetBarcode or the BarCode field of a row. Steps for a modal
// dialog are given to OnModal before the call that opens it, because that call returns only once
// the dialog has closed. MedMark supplies the marks: 01 with a 14-digit GTIN, 21 with the serial,
// a separator because a serial has no fixed length in GS1, then 17 with the expiry date.
QString MedMark(const QString &serial13)
{
    return QStringLiteral("0104601234567890") + QStringLiteral("21") + serial13 + QChar(MDLPGroupSeparator)
           + QStringLiteral("17260101");
}

class incoming_Scan : public InInvoiceWindowTest
{
protected:
    // A saved invoice: a row of G3 on a lot with the barcode "4601234567890" and rows of G1, G2.
    qint64 SavedInvoice()
    {
        // The barcode is MedMark's GTIN without its leading 0, so a scanned mark and this goods
        // meet on the same code.
        G3 = Id("insert into goods (code, name, nds, barcode) values ('G3', 'Товар 3', 10, '4601234567890') returning id");
        const qint64 inv = Invoice();
        const qint64 lot = Lot(G3);
        const qint64 r = Row(inv, G3, 6, 45.2, 10, lot);
        // The row needs the lot's id and the lot needs the row's id, so the link back can only be
        // written once both exist. Of the invoice's lots only this one gets ismarking here, which
        // is why the marking labels later count one row and its quantity of 6.
        Exec("update cards set id_in_invoices_rows = :r, barcode = '4601234567890', ismarking = 1 where id = :l", {r, lot});
        // Even i gives G1 at 10 % and odd i gives G2 at 20 %: i = 1 is a quantity of 4 at 12.50, i
        // = 4 a quantity of 7 at 15.50. With the row of G3 the invoice has six rows, a number the
        // picker test relies on.
        for (int i = 0; i < 5; ++i) {
            const qint64 x = Row(inv, i % 2 ? G2 : G1, 3 + i, 11.5 + i, i % 2 ? 20 : 10);
            Exec("update in_invoices_rows set price_out = price * 1.25, nds_out = nds where id = :r", {x});
        }
        // The loop prices only its own rows, so the row of G3 gets its sale price here: 45.20 *
        // 1.25 = 56.50.
        Exec("update in_invoices_rows set price_out = price * 1.25, nds_out = nds where id = :r", {r});
        return inv;
    }
    // Stays 0 until SavedInvoice has run; a test that compares with it must build the invoice
    // first.
    qint64 G3 = 0;
};

TEST_F(incoming_Scan, FourScannedMarksAreSavedAndPictured)
{
    const qint64 inv = SavedInvoice();
    TInInvoiceForm *form = NewForm();
    EXPECT_FALSE(InjectScannedCode(QStringLiteral("4601234567890"))) << "no document: the code is not taken";
    FMain->resize(1500, 700);
    form->parentWidget()->resize(1450, 620);
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    // Starts from the last row, one of G1, so that finding G3 current after the scans proves the
    // marks moved the cursor to their row.
    form->Document().TaThis.Last();
    // The number is padded to two digits after eleven zeros, so m = 3 gives the 13-character
    // serial 0000000000003. The four serials differ, hence four separate marks on one row.
    for (int m = 1; m <= 4; ++m)
        EXPECT_TRUE(InjectScannedCode(MedMark(QStringLiteral("00000000000%1").arg(m, 2, 10, QLatin1Char('0')))));
    EXPECT_EQ(form->GetIDGoods(), G3) << "the marks went to the row of their barcode";
    EXPECT_EQ(form->Document().TaThis.FieldByName(QStringLiteral("MARKS_COUNT"))->AsInteger(), 4);
    EXPECT_TRUE(form->Document().DocIsChanged());
    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    EXPECT_FALSE(form->Document().DocIsChanged());
    // Counts in the database and not in the window: the marks must hang on the row of G3 and keep
    // the full 14-digit GTIN at the start of sgtin.
    EXPECT_EQ(Value("select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                    "where r.id_in_invoices = :i and r.id_goods = :g and m.sgtin starting with '04601234567890'",
                    {inv, G3})
                  .toInt64(),
              4);
    // Four marks scanned, against a quantity of 6 on the single row whose lot is marked.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabCntMarks"))->text(), QStringLiteral("4"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabCntMarking"))->text(), QStringLiteral("6"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LabCNTMarkingRows"))->text(), QStringLiteral("1"));
    // Back to the first row before the window is grabbed. Only the writing of the picture is
    // checked, not what it shows.
    form->Document().TaThis.First();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("in_invoice_scanned_marks.png"));
    EXPECT_TRUE(form->grab().save(file));

    // An organisation's internal code makes it the supplier.
    const qint64 p2 = Id("insert into orgs (name, is_storage, barcode) values ('Поставщик 2', 0, '2990000000013') returning id");
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("2990000000013")));
    EXPECT_EQ(form->GetIDORG(), p2);
    EXPECT_EQ(form->findChild<TzvComboEdit *>(QStringLiteral("EditOrg"))->text(), QStringLiteral("Поставщик 2"));
}

TEST_F(incoming_Scan, ComparePickerListsRowsNotCountedYet)
{
    const qint64 inv = SavedInvoice();
    TInInvoiceForm *form = NewForm();
    form->Open(inv, 0);
    ASSERT_TRUE(form->IsOpened());
    InInvoiceDocument &d = form->Document();
    // Gives one row a counted quantity, so the picker has exactly one row to leave out.
    d.TaThis.First();
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("QUANTITY_CHECK"))->SetAsLargeInt(1);
    d.TaThis.Post();
    {
        // The picker is built on the stack and never executed, so its rows are counted by their
        // hidden flag and not by what is on the screen.
        TSelectInvoiceRowForm picker(&d, form);
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Позиция не найдена!"));
        auto visible = [&] {
            int n = 0;
            for (int r = 0; r < picker.Grid->rowCount(); ++r)
                n += picker.Grid->isRowHidden(r) ? 0 : 1;
            return n;
        };
        // Six rows less the one counted above; clearing the box brings that one back.
        EXPECT_EQ(visible(), 5);
        picker.CheckFilter->setChecked(false);
        EXPECT_EQ(visible(), 6);
        EXPECT_EQ(picker.Grid->currentRow(), 0) << "each change of the box goes to the first row";
        // Without a document the picker can still be built, but accepting it only raises the
        // warning.
        TSelectInvoiceRowForm foreign(nullptr, form);
        foreign.Accept();
        EXPECT_EQ(Alerts(mtWarning).value(0),
                  QStringLiteral("Внимание|Предок формы не является накладной. Обратитесь в техподдержку!"));
    }

    // In compare mode an unknown barcode opens the picker; the row chosen takes the code.
    form->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(true);
    qint64 chosen = 0;
    // Remembers the IDPRIMARY of the picker's third table row before accepting, as the picker is
    // gone when SetBarcode returns. If no picker opens, chosen stays 0 and the assertion after the
    // call stops the test.
    OnModal<TSelectInvoiceRowForm>([&](TSelectInvoiceRowForm *w) {
        w->Grid->setCurrentCell(2, 0);
        chosen = w->IDPrimary();
        w->Accept();
    });
    form->SetBarcode(QStringLiteral("4609999999999"));
    ASSERT_NE(chosen, 0);
    ASSERT_TRUE(d.TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(chosen)));
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("BarCode"))->AsString(), QStringLiteral("4609999999999"));
    // The scan does two things to the chosen row: it stores the code and counts one.
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt(), 1);
    form->findChild<QAction *>(QStringLiteral("ActionCheckQNT"))->setChecked(false);
}

TEST_F(incoming_Scan, CommandsOfTheRowSources)
{
    TInInvoiceForm *form = NewForm();
    QAction *goods = form->findChild<QAction *>(QStringLiteral("ActionSpTovar"));
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_FALSE(form->findChild<QToolButton *>(QStringLiteral("SpButtonRSJournal"))->isVisible())
        << "no sales journal in the program";
    QStringList items;
    for (QAction *a : form->SeriesMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Искать серию в других приходах (с учетом производителя)"),
                                  QStringLiteral("Искать серию в других приходах (без производителя)"),
                                  QStringLiteral("Открыть накладную с найденной серией"),
                                  QStringLiteral("Скопировать параметры серии из найденных карточек")}));
    // The same command is tried twice: with no document open it raises an error, and on a new,
    // empty invoice it gets further and warns that there is no matching series to go to.
    form->findChild<QAction *>(QStringLiteral("NOpenFoundSeria"))->trigger();
    EXPECT_EQ(Alerts(mtError).value(0), QStringLiteral("Ошибка|Таблица не открыта"));
    form->Document().IDStorage = S1;
    ASSERT_TRUE(form->Document().NewInvoice());
    form->findChild<QAction *>(QStringLiteral("NOpenFoundSeria"))->trigger();
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Нет серии-клона, куда требовалось бы перейти"));

    // The goods list and the sales journal reach the window through their interfaces.
    auto *dest = dynamic_cast<IInterfaceRefGoodsDestination *>(static_cast<QWidget *>(form));
    ASSERT_TRUE(dest);
    EXPECT_TRUE(dest->IsOpened());
    EXPECT_EQ(dest->AddFromRefGoods(G1), G1);
    EXPECT_EQ(form->GetIDGoods(), G1);
    auto *journal = dynamic_cast<IInterfaceOutJournalGoodsRowDestination *>(static_cast<QWidget *>(form));
    ASSERT_TRUE(journal);
    // No sale row has this ID, so the call must throw with the ID in its text instead of adding a
    // row.
    EXPECT_TRUE(ThrowsWithText([&] { journal->SetRowFromOutJournalGoods(MakeRational(1, 1), 424242); }, QStringLiteral("Не найдена строка расхода с ID = 424242")));
    auto *barcode = dynamic_cast<IInterfaceBarcode *>(static_cast<QWidget *>(form));
    ASSERT_TRUE(barcode);
    barcode->SetBarcode(QStringLiteral("4601111111116"));
    EXPECT_EQ(barcode->GetBarcode(), QStringLiteral("4601111111116"));
}

TEST_F(incoming_Scan, ATypedUnknownBarcodeGoesIntoTheProducerBook)
{
    TInInvoiceForm *form = NewForm();
    form->Document().IDStorage = S1;
    ASSERT_TRUE(form->Document().NewInvoice());
    MemDataSet &t = form->Document().TaThis;
    // Without the setting nothing opens and the row stays without goods.
    t.Append();
    // Setting the field is what starts the search for the goods, just as typing into the cell
    // would; no separate call is needed.
    t.FieldByName(QStringLiteral("BarCode"))->SetAsString(QStringLiteral("4605555555555"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), 0);
    // Drops the unfinished row so that the same code can be entered afresh with the setting on.
    t.Cancel();

    Setting("AddBarCodeInProducerIfNotFound", QStringLiteral("1"));
    // One dialog covers both outcomes: the refused code leaves it open, so the second code can be
    // typed into the same window. The warning about NOPE is checked at the end of the test.
    OnModal<TProducerBarcodeInsertForm>([&](TProducerBarcodeInsertForm *w) {
        EXPECT_EQ(w->EditBarcode->text(), QStringLiteral("4605555555555"));
        w->EditGoodsCode->setText(QStringLiteral("NOPE"));
        w->Accept();
        EXPECT_TRUE(w->isVisible()) << "an unknown goods code keeps the dialog";
        w->EditGoodsCode->setText(QStringLiteral("G2"));
        EXPECT_EQ(w->LabGoodsName->text(), QStringLiteral("Товар 2"));
        w->Accept();
    });
    t.Append();
    t.FieldByName(QStringLiteral("BarCode"))->SetAsString(QStringLiteral("4605555555555"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), G2);
    t.Post();
    // The pair of barcode and goods is already in the database, although this invoice is never
    // saved.
    EXPECT_EQ(Value("select id_goods from producers_barcodes where barcode = '4605555555555'").toInt64(), G2);
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Не найден товар с кодом NOPE"));
}

TEST_F(incoming_Scan, ContractPickerFollowsItsOrganisation)
{
    const qint64 p2 = Id("insert into orgs (name, is_storage) values ('Поставщик 2', 0) returning id");
    const qint64 c1 = Id("insert into in_orgs_contracts (number_doc, date_doc, id_orgs) values (1, '2024-01-01', :o) returning id", {P1});
    Id("insert into in_orgs_contracts (number_doc, date_doc, id_orgs) values (2, '2024-02-01', :o) returning id", {P1});
    const qint64 c3 = Id("insert into in_orgs_contracts (number_doc, date_doc, id_orgs) values (3, '2024-03-01', :o) returning id", {p2});
    const qint64 p3 = Id("insert into orgs (name, is_storage) values ('Без договоров', 0) returning id");
    // Starting values that the first call must change: had the dialog not opened, -1 rows and an
    // enabled organisation field would fail the checks.
    int rows = -1;
    bool editable = true;
    // The invoice window's call: the supplier fixed, its two contracts, "Без выбора" gives 0.
    OnModal<TGetContractsInForm>([&](TGetContractsInForm *w) {
        rows = w->Grid->rowCount();
        editable = w->EditOrg->isEnabled();
        w->findChild<QPushButton *>(QStringLiteral("BtnNone"))->click();
    });
    // The first argument decides whether the organisation can be changed. The result 0 differs
    // from the c1 passed in, so "no contract" is told apart from a cancelled dialog.
    EXPECT_EQ(GetContractIn(false, P1, c1), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(editable);
    // A journal's call: organisation 0 lists all; another organisation reloads; "Выбрать".
    OnModal<TGetContractsInForm>([&](TGetContractsInForm *w) {
        rows = w->Grid->rowCount();
        editable = w->EditOrg->isEnabled();
        // Narrows the three contracts to the single one of p2, so row 0 can only be c3.
        w->SetOrg(p2);
        EXPECT_EQ(w->Grid->rowCount(), 1);
        w->Grid->setCurrentCell(0, 0);
        w->findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
    });
    EXPECT_EQ(GetContractIn(true, 0, 0), c3);
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(editable);
    // An empty list refuses "Выбрать"; "Отмена" keeps the given contract.
    OnModal<TGetContractsInForm>([&](TGetContractsInForm *w) {
        // The refusal leaves the dialog open, so it still has to be cancelled, and the call then
        // returns the c1 it was given.
        w->findChild<QPushButton *>(QStringLiteral("BtnChoose"))->click();
        EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Таблица договоров пуста"));
        w->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
    });
    EXPECT_EQ(GetContractIn(false, p3, c1), c1);
}

} // namespace
