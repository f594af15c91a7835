// Row entry in the outgoing invoice window: scanned and typed codes, deleting rows, the goods
// book key, and a picture after goods, weight and drug-mark scans for a person to look at.
#include "OutInvoiceWindowFixture.h"
#include "StockService.h"
#include "TestDirs.h"

#include "LotPicker.h"
#include "OutInvoiceUnit.h"
#include "ScannerReceiver.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>

namespace {

// Each test begins with a new, unsaved outgoing invoice for storage S1 and buyer B1, opened in a
// real window. Goods reach the stock through Card, codes come in through the scanner or the
// window, and questions are answered from the queue in FPort.
class outgoing_RowEntryWindow : public OutInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        MainSize = QSize(1500, 760);
        OutInvoiceWindowTest::SetUp();
        // The incoming invoice must exist before the first Card call, since each lot is entered as
        // a row of it.
        In = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                "values (2, '2024-03-02', :s, :r, 1) returning id",
                {S1, R01});
        G7 = Id("insert into goods (code, name, nds) values ('G7', 'Аскорбиновая кислота драже 50мг №200', 10) returning id");
        L7 = Card(G7, 20, 40, 55, "4600000000011");
        Form = new TOutInvoiceForm;
        Form->show();
        OutInvoiceDocument &d = Form->Document();
        // Set before NewOpen so that opening the document asks nothing.
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = B1;
        // Replaces the sound signals with nothing, so the tests run silently.
        d.Sound = [](const QString &) {};
        ASSERT_TRUE(d.NewOpen());
        Form->SetIDStorage(S1);
        Form->SetIDORG(B1);
        Form->SetCaption();
    }
    void TearDown() override
    {
        // Set again because a test may have switched it off; otherwise closing the unsaved invoice
        // could stop at a question.
        Form->Document().NoDialog = true;
        OutInvoiceWindowTest::TearDown();
    }
    // Puts a lot in stock and returns the id of its incoming row, not of the card; the lot
    // comparison and the package marks need the row's id.
    qint64 Card(qint64 goods, qint64 qty, double price, double priceOut, const char *barcode)
    {
        const qint64 card = Id("insert into cards (id_goods, seria, barcode) values (:g, 'A1', :b) returning id",
                               {goods, QString::fromUtf8(barcode)});
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              "price_out, nds, nds_out) values (:i, :g, :c, :q, 1, :p, :po, 10, 10) returning id",
                              {In, goods, card, qty, price, priceOut});
        // The card and the row refer to each other, so the card is inserted first and gets its
        // link once the row has an id.
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        // Balances are worked out only after the link is in place; without this step there would
        // be no stock to scan from.
        FDM->Stock().SetGoodsBalances(In, true);
        return row;
    }
    int Rows() { return Form->Document().TaThis.RecordCount(); }
    TzvDBGrid *Grid() { return Form->findChild<TzvDBGrid *>(QStringLiteral("Grid")); }
    // Del acts on the grid only when it has the focus.
    bool FocusGrid()
    {
        FMain->activateWindow();
        QApplication::setActiveWindow(FMain);
        Grid()->setFocus(Qt::OtherFocusReason);
        // Focus may arrive through queued events, so it is given up to five passes. The result
        // tells whether it arrived, and callers assert it.
        for (int i = 0; i < 5 && !Grid()->hasFocus(); ++i)
            QCoreApplication::processEvents();
        return Grid()->hasFocus();
    }
    TOutInvoiceForm *Form = nullptr;
    qint64 In = 0, G7 = 0, L7 = 0;
};

TEST_F(outgoing_RowEntryWindow, CodesFromTheScannerAndByHand)
{
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("4600000000011")));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Form->Document().TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), L7);

    // Typed by hand: the port answers the question with the code.
    FPort->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("4600000000011")});
    Form->findChild<QAction *>(QStringLiteral("NScan"))->trigger();
    ASSERT_EQ(FPort->Records(UiRecord::Query).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Query)[0].Caption, QStringLiteral("Ввести марку или штрихкод вручную"));
    ASSERT_EQ(Rows(), 1);
    // The same lot again raises the quantity from 1 to 2 instead of adding a row.
    EXPECT_EQ(Form->Document().TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 2);

    // An organisation's internal code sets the recipient.
    Exec("update orgs set barcode = '2990000000019' where id = :o", {C1});
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("2990000000019")));
    // The recipient changes from B1 to C1, and the code is not treated as goods, so the row count
    // stays the same.
    EXPECT_EQ(Form->GetIDORG(), C1);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(outgoing_RowEntryWindow, DeleteKeyAndGoodsBook)
{
    InjectScannedCode(QStringLiteral("4600000000011"));
    ASSERT_EQ(Rows(), 1);
    QAction *del = Form->findChild<QAction *>(QStringLiteral("ActionDelete"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    ASSERT_TRUE(FocusGrid());
    FPort->PushAnswer(1);
    del->trigger();
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(Rows(), 0);

    QAction *book = Form->findChild<QAction *>(QStringLiteral("ActionSpTovar"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->shortcut(), QKeySequence(Qt::Key_F6));
    std::vector<qint64> opened;
    // Takes the place of opening the book and notes the storage it was asked for; the comparison
    // also shows that it was called once.
    Form->OpenGoodsBook = [&](qint64 storage) { opened.push_back(storage); };
    book->trigger();
    EXPECT_EQ(opened, std::vector<qint64>{S1});
    // The goods book's choice comes back as rows of the goods.
    Form->Document().ChooseLots = [&](TLotPicker &p) {
        p.TaThis.First();
        p.TaThis.DisableControls();
        p.TaThis.Edit();
        p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(3);
        p.TaThis.Post();
        p.TaThis.EnableControls();
        return true;
    };
    EXPECT_EQ(Form->AddFromRefGoods(G7), G7);
    // The scanned row was deleted above, so this one row comes from the book.
    EXPECT_EQ(Rows(), 1);
}

TEST_F(outgoing_RowEntryWindow, PictureAfterScans)
{
    // These settings must be in place before the weighed code is read. In 2212345001250 the prefix
    // 22 is followed by the five digits 12345, which is the barcode of the weighed lot below.
    Setting("floatbarcodepredicate", QStringLiteral("22"));
    Setting("floatbarcodelength", QStringLiteral("5"));
    const char *names[] = {"Анальгин таблетки 500мг №10", "Парацетамол таблетки 200мг №10", "Бинт стерильный 7м х 14см",
                           "Валидол таблетки 60мг №10", "Йод раствор 5% 10мл", "Пластырь бактерицидный 2,5х7,2см",
                           "Цитрамон П таблетки №10"};
    std::vector<QString> codes{QStringLiteral("4600000000011")};
    for (int i = 0; i < 7; ++i) {
        // Two digits from 10 to 16 complete a 13-digit code, such as 4600000000110, so none of
        // them matches the first lot's.
        const QString barcode = QStringLiteral("46000000001%1").arg(i + 10);
        const qint64 g = Id("insert into goods (code, name, nds) values (:c, :n, 10) returning id",
                            {QStringLiteral("P%1").arg(i), QString::fromUtf8(names[i])});
        Card(g, 10, 20 + i * 5, 28 + i * 6.5, barcode.toUtf8().constData());
        codes.push_back(barcode);
    }
    const qint64 w = Id("insert into goods (code, name, nds, isfloatbarcode) values ('W', 'Сбор ромашки (весовой), кг', 10, 1) returning id");
    Card(w, 5, 300, 420, "12345");
    const qint64 d = Id("insert into goods (code, name, nds) values ('D', 'Нурофен таблетки 200мг №20 (маркированный)', 10) returning id");
    const qint64 ld = Card(d, 10, 150, 210, "4607654321098");
    // The drug's four packages came with the lot, which is shipped in.
    Exec("update in_invoices set date_shipping = '2024-03-02' where id = :i", {In});
    for (int i = 0; i < 4; ++i)
        Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, :s)",
             {ld, QStringLiteral("04607654321098SERIALNUMBER%1").arg(i)});
    for (const QString &c : codes)
        Form->SetBarcode(c);
    Form->SetBarcode(QStringLiteral("2212345001250"));
    // Four scans of the plain barcode bring the quantity to four packages, one for each mark
    // scanned next.
    for (int i = 0; i < 4; ++i)
        Form->SetBarcode(QStringLiteral("4607654321098"));
    // Character 29 is the GS1 group separator. It ends the serial number, which has no fixed
    // length; without it the following 17270101 would be read as part of the serial.
    const QChar gs(29);
    for (int i = 0; i < 4; ++i)
        Form->SetBarcode(QStringLiteral("0104607654321098") + QStringLiteral("21SERIALNUMBER%1").arg(i) + gs + QStringLiteral("17270101"));
    // Eight piece goods, the weighed one and the drug make 8 + 1 + 1 = 10 rows; the marks attach
    // to the drug's row and add none.
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(Form->Document().CDSMarks.RecordCount(), 4);
    EXPECT_EQ(Form->findChild<QLabel *>(QStringLiteral("LabCntMarks"))->text(), QStringLiteral("4"));
    // Inside a parent window the size is set on the parent, which in turn lays out the form.
    if (Form->parentWidget())
        Form->parentWidget()->resize(1480, 720);
    else
        Form->resize(1480, 720);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("out_invoice_scans.png"));
    EXPECT_TRUE(Form->grab().save(file));
}

TEST_F(outgoing_RowEntryWindow, MarkedRowsAndTheDeleteKey)
{
    Card(Id("insert into goods (code, name, nds) values ('G8', 'Товар 8', 10) returning id"), 5, 10, 12, "4600000000028");
    Card(Id("insert into goods (code, name, nds) values ('G9', 'Товар 9', 10) returning id"), 5, 10, 12, "4600000000035");
    // A new row takes the grid to its first column.
    InjectScannedCode(QStringLiteral("4600000000011"));
    // Moves the selection away first, otherwise column 0 after the next scan would prove nothing.
    Grid()->SetSelectedIndex(3);
    InjectScannedCode(QStringLiteral("4600000000028"));
    EXPECT_EQ(Grid()->SelectedIndex(), 0);
    InjectScannedCode(QStringLiteral("4600000000035"));
    ASSERT_EQ(Rows(), 3);

    // The first and the last row marked: the menu item deletes exactly those.
    MemDataSet &rows = Form->Document().TaThis;
    // Rows are marked by their IDPRIMARY, not by position, so the marks do not depend on where the
    // cursor stands after the loop.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("BarCode"))->AsString() != QStringLiteral("4600000000028"))
            Form->SetRowSelected(rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(), true);
    FPort->PushAnswer(1);
    Form->findChild<QAction *>(QStringLiteral("NDelRecord"))->trigger();
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    // The question is in the plural for marked rows; a single unmarked row gets "Удалить запись?".
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Удалить записи?"));
    ASSERT_EQ(Rows(), 1);
    // The deletion may leave the cursor anywhere, so it is placed on the remaining row before the
    // field is read.
    rows.First();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("BarCode"))->AsString(), QStringLiteral("4600000000028"));
    EXPECT_EQ(Form->SelectedCount(), 0);

    // Del away from the grid, or while the row is being edited, asks nothing.
    FPort->Clear();
    Form->findChild<QLineEdit *>(QStringLiteral("EditNumberDocExt"))->setFocus();
    QCoreApplication::processEvents();
    Form->ActionDelete->trigger();
    // With the focus back on the grid, only the edit state is left to hold the deletion back.
    ASSERT_TRUE(FocusGrid());
    rows.Edit();
    Form->ActionDelete->trigger();
    rows.Post();
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(Rows(), 1);

    // A declined question keeps the marks; new rows drop them.
    Form->SetRowSelected(rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(), true);
    // Answer 2 declines, where 1 agreed above.
    FPort->PushAnswer(2);
    Form->ActionDelete->trigger();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Form->SelectedCount(), 1);
    Form->Document().CancelInvoice();
    EXPECT_EQ(Form->SelectedCount(), 0);
}

} // namespace
