// Invoices built from the stock-card list: the first variant's row limit and empty invoices,
// the parameters dialog's enabling rule, the command's right, and the window with chosen
// quantities and totals for a person to look at.
#include "../NakladKartFixture.h"
#include "ActionGateCheck.h"
#include "Field.h"
#include "GetNakladFromKartUnit.h"
#include "GetParamsToGenInvoicesFromPreqUnit.h"
#include "InInvoiceDocument.h"
#include "NakladFromKart.h"
#include "NakladFromKartGeneration.h"
#include "OutInvoiceDocument.h"
#include "RegisterStockWindows.h"
#include "TreeViewHelperRef.h"
#include "AppIniFile.h"
#include "MemDataSet.h"
#include "ShowColumnProperties.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>

namespace {

// Builds invoices from lots chosen in a stock-card table and checks the documents that come out,
// then the parameters, their dialog and the window itself. In the generation tests load fills a
// MemDataSet for a filter, choose writes the wanted quantity into a lot's row, and
// TNakladFromKartGeneration takes that table with the parameters. Quantities therefore have to be
// posted before Run, and the results are read from Sales, Transfers and Incomings afterwards. An
// ActiveID of 0 marks a document that has not been saved. Messages to the user collect in port,
// which the looping generation tests clear at the start of a case.
class stock_NakladFromKartWindow : public NakladKartTest
{
protected:
    // Leaves the table standing on the lot's record with the quantity posted. It takes whole
    // packages; a fraction has to be written with MakeRational, as the marks test does.
    void choose(MemDataSet &ds, qint64 lot, qint64 q)
    {
        gotoLot(ds, lot);
        ds.Edit();
        SetNakladChosen(ds, RationalInit(q));
        ds.Post();
    }
    // Inserts a new reason on every call, so a test calls it once and reuses the id. The pair
    // invoice_type 0 and is_out 1 makes it a sale; the dialog test inserts a transfer with
    // invoice_type 1 to get the other behaviour.
    qint64 saleReason()
    {
        return id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id"));
    }
};

TEST_F(stock_NakladFromKartWindow, TheRowLimitSplitsAStoragesInvoicesAndEveryCheckedStorageGetsOne)
{
    struct Case
    {
        const char *name;
        int chosen, limit, lotsAfter;   // lotsAfter: unchosen lots of S after the chosen ones
        QList<int> rows;                // rows of the sale invoices of S, then T
    };
    // Seven rows by 3 give invoices of 3, 3 and 1, and the closing 0 is the empty invoice of T.
    // Six rows by 3 divide evenly and end on the table's last record, where one more empty invoice
    // of S could slip in: the single 0 there belongs to T. A limit of 0 means no splitting, so
    // four rows stay together.
    const Case cases[] = {
        {"7 rows by 3", 7, 3, 1, {3, 3, 1, 0}},
        {"6 rows that are the last records", 6, 3, 0, {3, 3, 0}},
        {"no limit", 4, 0, 0, {4, 0}},
    };
    const qint64 reason = saleReason();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port->Clear();
        exec(QStringLiteral("delete from in_invoices_rows_reg"));
        QList<qint64> chosen;
        // A storage of its own for each case keeps the lots of earlier cases out of the table,
        // because the filter below names this storage alone.
        const qint64 s = id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"));
        for (int i = 0; i < c.chosen; ++i)
            chosen << addLot(s, 5, 100);
        for (int i = 0; i < c.lotsAfter; ++i)
            addLot(s, 5, 100);
        TNakladFromKartFilter F;
        F.Storages = {s};
        MemDataSet table;
        ASSERT_TRUE(load(F, table));
        // Sorting by lot id puts the chosen lots first and the unchosen ones, added later, at the
        // end. With lotsAfter 0 the last chosen lot is also the last record.
        table.SetIndexFieldNames(QStringLiteral("ID_IN_INVOICES_ROWS"));
        for (qint64 l : chosen)
            choose(table, l, 2);
        TNakladGenParams P;
        P.Reason = reason;
        TNakladFromKartGeneration g(dm.get(), table, P);
        // The limit is a member of the generation and not one of the parameters, so it is set
        // between construction and Run.
        g.RowLimit = c.limit;
        // The right side is the number of invoices S alone needs, rounded up: (7 + 3 - 1) / 3 = 3
        // and (6 + 3 - 1) / 3 = 2, or 1 without a limit. A longer expected list, such as 4 against
        // 3, means that T takes part too.
        const bool emptyStorage = c.rows.size() > (c.limit ? (c.chosen + c.limit - 1) / c.limit : 1);
        // T is not in the filter, so the table holds no lot of it. Passing it to Run is what must
        // produce the invoice without rows.
        ASSERT_TRUE(g.Run(emptyStorage ? QList<qint64>{s, T} : QList<qint64>{s}));
        QList<int> rows;
        for (OutInvoiceDocument *d : g.Sales) {
            rows << d->TaThis.RecordCount();
            EXPECT_EQ(d->ActiveID(), 0);   // shown unsaved
            EXPECT_EQ(d->IDDocReason, reason);
        }
        EXPECT_EQ(rows, c.rows);
        // A finished run has to set the chosen quantities back to zero in the table, or the same
        // lots would still stand chosen for another run.
        for (table.First(); !table.Eof(); table.Next())
            EXPECT_EQ(table.FieldByName(QStringLiteral("TH_QUANTITY"))->AsLargeInt(), 0);
        // The assertion guards the next line: last() may not be called on an empty list.
        ASSERT_FALSE(port->Records(UiRecord::PrepareHint).isEmpty());
        EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Накладная создана"));
    }
}

TEST_F(stock_NakladFromKartWindow, MarkedLotsCarryTheirFreeMarksAndNoMoreThanThePackagesTaken)
{
    const qint64 reason = saleReason();
    // Two lots of five marked packages with three marks each; two marks of the first already
    // went out in an earlier sale of that lot.
    auto markedLot = [&](const QString &prefix) {
        // Five packages but three marks, so marks can run out before packages do. The prefix keeps
        // the barcodes of the two lots apart and lets the cases name them, for example MA3.
        const qint64 lot = addLot(S, 5, 100, 0, 80, QStringLiteral("Марк ") + prefix);
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin) values (:r, :b, :s)"),
                 {Variant(lot), Variant(prefix + QString::number(i)), Variant(QStringLiteral("SG") + prefix + QString::number(i))});
        return lot;
    };
    const qint64 partlyOut = markedLot(QStringLiteral("MA"));
    const qint64 allFree = markedLot(QStringLiteral("MB"));
    // The earlier sale supplies the outgoing row that the two used marks hang on. The lot is new
    // in this test, so the query by lot finds just this row.
    sell(S, dt::EncodeDate(2024, 3, 5), partlyOut, 2, 1);
    const qint64 outRow = value(QStringLiteral("select id from out_invoices_rows where id_in_invoices_rows = :l"), {Variant(partlyOut)}).toInt64();
    // With MA1 and MA2 recorded as gone out, MA3 is the one free mark left on the first lot.
    for (const char *code : {"MA1", "MA2"})
        exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, :b)"),
             {Variant(outRow), Variant(QString::fromLatin1(code))});
    updateRegister();

    struct Case
    {
        const char *name;
        qint64 lot;
        qint64 num;
        int den;
        qint64 quantity;         // the row's quantity after the run
        QStringList marks;       // the marks the row carries
        bool warned;
    };
    // Asking for 2 with one free mark cuts the row to 1 and warns. Half a package still carries
    // one whole mark. The last case expects MB1 again although the case before it took MB1 and
    // MB2: generated sales that stay unsaved use up no marks in the database.
    const Case cases[] = {
        {"wants 2, one mark free", partlyOut, 2, 1, 1, {QStringLiteral("MA3")}, true},
        {"wants 2 of three free marks", allFree, 2, 1, 2, {QStringLiteral("MB1"), QStringLiteral("MB2")}, false},
        {"wants half a package", allFree, 1, 2, 1, {QStringLiteral("MB1")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port->Clear();
        TNakladFromKartFilter F;
        F.Storages = {S};
        MemDataSet table;
        ASSERT_TRUE(load(F, table));
        gotoLot(table, c.lot);
        table.Edit();
        SetNakladChosen(table, MakeRational(c.num, c.den));
        table.Post();
        TNakladGenParams P;
        P.Reason = reason;
        // Marks are asked for through the parameters, which go to the constructor, so the flag is
        // set before the generation is made.
        P.IncludeMarks = true;
        TNakladFromKartGeneration g(dm.get(), table, P);
        ASSERT_TRUE(g.Run({S}));
        ASSERT_EQ(g.Sales.size(), 1);
        OutInvoiceDocument &d = *g.Sales[0];
        // One lot was given a quantity, so one row is expected; the other lots of S in the table
        // must not add rows.
        ASSERT_EQ(d.TaThis.RecordCount(), 1);
        d.TaThis.First();
        EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), c.quantity);
        EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("MARKS_COUNT"))->AsInteger(), c.marks.size());
        QStringList marks;
        // A mark belongs to its row through IDPRIMARY, which has to be equal in both data sets.
        // The barcodes are gathered in the order of CDSMarks, and the comparison below depends on
        // that order.
        for (d.CDSMarks.First(); !d.CDSMarks.Eof(); d.CDSMarks.Next()) {
            EXPECT_EQ(d.CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(),
                      d.TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt());
            marks << d.CDSMarks.FieldByName(QStringLiteral("BARCODE"))->AsString();
        }
        EXPECT_EQ(marks, c.marks);
        // The run leaves other hints as well, so the whole list is searched for a fragment of the
        // warning instead of looking at the last hint.
        bool warned = false;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            warned = warned || r.Text.contains(QStringLiteral("отгружен не в полном объеме"));
        EXPECT_EQ(warned, c.warned);
    }
}

TEST_F(stock_NakladFromKartWindow, GatheringSavesTheTransferAndItsReceiptAndSellsFromTheGatheringStorage)
{
    const qint64 sale = saleReason();
    const qint64 inReason = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_in) values ('10', 'Приход', 0, 1) returning id"));
    const qint64 supplier = id(QStringLiteral("insert into orgs (name) values ('Поставщик') returning id"));
    TNakladFromKartFilter F;
    F.Storages = {S, T};
    MemDataSet table;
    ASSERT_TRUE(load(F, table));
    // The chosen lot lies at T while the gathering storage is S, so it has to travel: a transfer
    // out of T, a receipt at S, then the sale from S.
    choose(table, LT, 2);
    TNakladGenParams P;
    // Turning Variant1 off selects the gathering variant; PrimaryStorage, ReasonOut, ReasonIn,
    // Supplier and Percent describe its transfer and receipt.
    P.Variant1 = false;
    P.Reason = sale;
    P.PrimaryStorage = S;
    P.ReasonOut = sale;
    P.ReasonIn = inReason;
    P.Supplier = supplier;
    P.Percent = 10;
    TNakladFromKartGeneration g(dm.get(), table, P);
    ASSERT_TRUE(g.Run(NakladGenStorageOrder(P, {S, T})));
    ASSERT_EQ(g.Transfers.size(), 1);
    ASSERT_EQ(g.Incomings.size(), 1);
    // The transfer has to be in the database, since its price is read back by this id. The
    // expected 110.55 equals 100.50 raised by the 10 of Percent.
    EXPECT_NE(g.Transfers[0]->ActiveID(), 0);
    EXPECT_EQ(value(QStringLiteral("select price from out_invoices_rows where id_out_invoices = :id"), {Variant(g.Transfers[0]->ActiveID())})
                  .toCurrency(),
              Currency::fromDouble(110.55));
    const qint64 in = g.Incomings[0]->ActiveID();
    EXPECT_NE(in, 0);
    EXPECT_EQ(value(QStringLiteral("select id_storage from in_invoices where id = :id"), {Variant(in)}).toInt64(), S);
    // The receipt's row must be tied to its source through in_invoices_rows_join. One chosen lot
    // gives one row and so one link.
    EXPECT_EQ(value(QStringLiteral("select count(*) from in_invoices_rows_join j join in_invoices_rows r on r.id = j.id_in_invoices_rows "
                                   "where r.id_in_invoices = :id"),
                    {Variant(in)}).toInt64(),
              1);
    ASSERT_EQ(g.Sales.size(), 1);   // the sale from the gathering storage, shown last and unsaved
    OutInvoiceDocument &main = *g.Sales[0];
    EXPECT_EQ(main.IDStorage, S);
    EXPECT_EQ(main.ActiveID(), 0);
    ASSERT_EQ(main.TaThis.RecordCount(), 1);
    main.TaThis.First();
    EXPECT_EQ(main.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 2);
    // The sale must point at the lot the receipt created at S, not at LT, which belongs to T.
    EXPECT_EQ(main.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(),
              value(QStringLiteral("select id from in_invoices_rows where id_in_invoices = :id"), {Variant(in)}).toInt64());
    // The sale shows its rows' balances once the run is over.
    EXPECT_EQ(main.CalcFieldsDisabled, 0);
    EXPECT_FALSE(main.TaThis.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString().isEmpty());
}

TEST_F(stock_NakladFromKartWindow, ARefusedTransferAddsNothingAtTheGatheringStorage)
{
    const qint64 sale = saleReason();
    // the lot at T was received after today: the transfer's save refuses it
    exec(QStringLiteral("update in_invoices set date_doc = '2024-03-20' where id = (select id_in_invoices from in_invoices_rows where id = :l)"),
         {Variant(LT)});
    TNakladFromKartFilter F;
    F.Storages = {S, T};
    MemDataSet table;
    ASSERT_TRUE(load(F, table));
    choose(table, LT, 2);
    // Counted before the run, because an unwanted receipt would show up as one more row in
    // in_invoices.
    const qint64 incomingBefore = value(QStringLiteral("select count(*) from in_invoices")).toInt64();
    TNakladGenParams P;
    P.Variant1 = false;
    P.Reason = sale;
    P.PrimaryStorage = S;
    P.ReasonOut = sale;
    TNakladFromKartGeneration g(dm.get(), table, P);
    // A refused save does not make the run fail: Run still returns true. The refusal shows in the
    // documents, where the transfer stays in Transfers with an ActiveID of 0.
    ASSERT_TRUE(g.Run(NakladGenStorageOrder(P, {S, T})));
    ASSERT_EQ(g.Transfers.size(), 1);
    EXPECT_EQ(g.Transfers[0]->ActiveID(), 0);
    EXPECT_TRUE(g.Incomings.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from in_invoices")).toInt64(), incomingBefore);
    // The sale from S is still made, but without rows, because the lot it would have sold did not
    // arrive there.
    ASSERT_EQ(g.Sales.size(), 1);
    EXPECT_EQ(g.Sales[0]->TaThis.RecordCount(), 0);
}

TEST_F(stock_NakladFromKartWindow, TheGatheringVariantsStorageOrderAndRefusals)
{
    TNakladGenParams P;
    // Fresh parameters stand on the first variant, which keeps the storages in the order given.
    EXPECT_EQ(NakladGenStorageOrder(P, {S, T, U}), (QList<qint64>{S, T, U}));
    P.Variant1 = false;
    // The check reports one missing value at a time, the storage before the reason. An empty
    // string means that the parameters are accepted.
    EXPECT_EQ(CheckNakladGenParams(P), QStringLiteral("Необходимо указать основной склад (\"Сбор на складе\")"));
    P.PrimaryStorage = T;
    EXPECT_EQ(CheckNakladGenParams(P), QStringLiteral("Необходимо указать основание для расхода"));
    P.ReasonOut = 1;
    EXPECT_EQ(CheckNakladGenParams(P), QString());
    // the gathering storage first and never again
    EXPECT_EQ(NakladGenStorageOrder(P, {S, T, U}), (QList<qint64>{T, S, U}));
    // the parameters survive in their file
    P.Percent = 10;
    P.CloseInvoices = false;
    SaveNakladGenParams(P);
    // Loaded into a second object, so the values compared below come from the file and not from P.
    const TNakladGenParams back = LoadNakladGenParams();
    EXPECT_EQ(back.PrimaryStorage, T);
    EXPECT_DOUBLE_EQ(back.Percent, 10);
    EXPECT_FALSE(back.CloseInvoices);
    EXPECT_FALSE(back.Variant1);
}

TEST_F(stock_NakladFromKartWindow, TheDialogEnablesTheGatheringBlockByVariantAndReason)
{
    const qint64 sale = saleReason();
    const qint64 transfer = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('05', 'Перемещение', 1, 1) "
                                              "returning id"));
    struct Case
    {
        const char *name;
        bool variant2;
        qint64 reasonOut;
        bool gathering, incoming;
    };
    // The gathering fields depend on the variant alone, the incoming fields on variant 2 together
    // with a sale reason. The first case has the sale reason too and still expects both groups
    // off.
    const Case cases[] = {
        {"variant 1", false, sale, false, false},
        {"variant 2 without a reason", true, 0, true, false},
        {"variant 2, transfer", true, transfer, true, false},
        {"variant 2, sale", true, sale, true, true},
    };
    TGetParamsForGenInvoicesFromPreqForm dlg;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (c.variant2 ? dlg.RadioBVar2 : dlg.RadioBVar1)->setChecked(true);
        dlg.ReasonOut()->SetIDInt(c.reasonOut);
        // Called directly after both inputs are set, so the result does not depend on whether
        // SetIDInt notifies the dialog.
        dlg.CheckControls();
        EXPECT_EQ(dlg.EditPrimaryStorage->isEnabled(), c.gathering);
        EXPECT_EQ(dlg.EditReasonOut->isEnabled(), c.gathering);
        EXPECT_EQ(dlg.CheckCloseInvoices->isEnabled(), c.gathering);
        EXPECT_EQ(dlg.EditREasonIn->isEnabled(), c.incoming);
        EXPECT_EQ(dlg.EditSupplier->isEnabled(), c.incoming);
        EXPECT_EQ(dlg.EditPercent->isEnabled(), c.incoming);
    }
}

TEST_F(stock_NakladFromKartWindow, TheCommandNeedsItsKey)
{
    RegisterStockWindows();
    // The key is both granted and refused, because a command that ignored its key would pass one
    // of the two checks. The expected visibility is the flag itself.
    for (bool holds : {true, false}) {
        SCOPED_TRACE(holds);
        EXPECT_EQ(CommandVisibleWithKey(QStringLiteral("ActionNakladFromKart"), QStringLiteral("OPER:OUT_INVOICE_FROM_CARD"), holds), holds);
    }
}

TEST_F(stock_NakladFromKartWindow, TheWindowListsChosenLotsWithTheirTotals)
{
    const char *const names[] = {"Анальгин таб. 500мг №10", "Парацетамол таб. 500мг №20", "Нурофен таб. п/о 200мг №10",
                                 "Но-шпа таб. 40мг №24", "Цитрамон П таб. №10", "Аспирин Кардио таб. 100мг №28",
                                 "Лоратадин таб. 10мг №10", "Амоксициллин капс. 500мг №16"};
    QList<qint64> made;
    const qint64 storages[] = {S, T, U};
    // Lots go round the three storages, so the first six land on S, T, U, S, T, U. For i = 36 the
    // lot is at S with 6 packages, and its fourth argument is 50 + 126 = 176.
    for (int i = 0; i < 37; ++i)
        made << addLot(storages[i % 3], 5 + i % 7, 50 + i * 3.5, i % 5 == 0, 40 + i * 2.5, QString::fromUtf8(names[i % 8]));
    TGetNakladFromKartForm f;
    f.Storages->SetCheckedAll(mctCheck);
    f.resize(1300, 700);
    f.show();
    f.SpButtonRefreshClick();
    // The refresh loads in the background; the table may be read once Loading turns false.
    WaitProcessingEvents([&f] { return f.Loading(); });
    ASSERT_TRUE(f.Table.Active());
    // The 37 lots made here and three that were there before.
    EXPECT_EQ(f.Table.RecordCount(), 40);
    // Quantities run 1, 2, 3, 1, 2, 3, below the smallest lot of 5 packages, and each storage gets
    // two chosen lots for its total.
    for (int i = 0; i < 6; ++i)
        choose(f.Table, made[i], 1 + i % 3);
    // choose writes straight into the table and not through the grid, so the totals are requested
    // here.
    f.ShowSumma();
    const QString label = f.LabSumma->text();
    EXPECT_TRUE(label.contains(QStringLiteral("Скл:%1: ").arg(S))) << label.toStdString();
    EXPECT_TRUE(label.contains(QStringLiteral("Скл:%1: ").arg(U))) << label.toStdString();
    f.Table.First();
    QApplication::processEvents();
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Saving does not create folders, so a missing one would fail the check below.
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().toImage().save(QDir(dir).filePath(QStringLiteral("stock_naklad_from_kart.png"))));
}

// The lots' colours: each rule with its own setting's colour on its columns, in their order; a
// table of (row, column) over a private ini with a distinct value per setting.
TEST_F(stock_NakladFromKartWindow, TheColouringRulesTakeTheWorkstationsColours)
{
    TAppIniFile *ini = GetAppIniFile();
    ini->SetColorIsliveNeed(0x000001u);
    ini->SetColorIsliveNeedbg(0x000002u);
    ini->SetColorMaxPercent(0x000003u);
    ini->SetColorMaxPercentRegistry(0x000004u);
    ini->SetColorNullPriceReg(0x000005u);
    ini->SetColorNullPriceRegBg(0x000006u);
    ini->SetColorNullPriceRegAll(0x000007u);
    ini->SetColorNullPriceRegAllBg(0x000008u);
    TGetNakladFromKartForm f;
    MemDataSet &t = f.Table;
    // The window's table is rebuilt by hand with just the fields the colouring needs, so each row
    // can hold exact prices without loading any lots.
    t.Close();
    t.GetFieldDefs().Clear();
    for (const char *n : {"NAME", "PRICE_OUT_OLD", "PRICE_OUT", "PRICE", "PRICE_REGISTRY", "PRICE_RP", "PRICE_FIRST", "MAX_PRICE_OUT",
                          "MAX_PRICE_OUT_REG"})
        t.GetFieldDefs().Add(QLatin1String(n), qstrcmp(n, "NAME") == 0 ? ftString : ftCurrency, qstrcmp(n, "NAME") == 0 ? 50 : 0);
    for (const char *n : {"ISLIVENEED", "MAXPERCENT", "MAXPERCENTOPT", "PERCENT"})
        t.GetFieldDefs().Add(QLatin1String(n), ftFloat);
    t.CreateDataSet();
    // Rows: 1 a vital drug without any register price, 2 a vital drug with the supplier's register
    // price, 3 above the maximum price with a changed sale price, 4 above the register maximum.
    const struct
    {
        double live, priceOut, priceOutOld, price, registry, rp, maxPercent, maxOut, maxPercentOpt, maxOutReg;
    } rows[] = {{1, 10, 10, 8, 0, 0, 0, 0, 0, 0},
                {1, 10, 10, 8, 9, 0, 0, 0, 0, 0},
                {0, 12, 10, 8, 0, 0, 20, 11, 0, 0},
                {0, 12, 12, 8, 0, 0, 0, 0, 15, 11}};
    for (const auto &r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар"));
        // PERCENT and PRICE_FIRST are the same in the four rows, so a difference in colour comes
        // from the other values. In row 3 the sale price 12 exceeds the maximum 11 and the percent
        // 25 exceeds 20; in row 4 it is 12 over 11 and 25 over 15 in the register's fields.
        const std::pair<const char *, double> v[] = {{"ISLIVENEED", r.live},       {"PRICE_OUT", r.priceOut},
                                                     {"PRICE_OUT_OLD", r.priceOutOld}, {"PRICE", r.price},
                                                     {"PRICE_REGISTRY", r.registry}, {"PRICE_RP", r.rp},
                                                     {"MAXPERCENT", r.maxPercent},   {"MAX_PRICE_OUT", r.maxOut},
                                                     {"MAXPERCENTOPT", r.maxPercentOpt}, {"MAX_PRICE_OUT_REG", r.maxOutReg},
                                                     {"PERCENT", 25}, {"PRICE_FIRST", 7}};
        for (const auto &[n, x] : v)
            t.FieldByName(QLatin1String(n))->SetAsFloat(x);
        t.Post();
    }
    // The background handed to the handler; a cell that no rule paints must come back with it
    // unchanged.
    const TColor none = clWindow;
    // Row 1 shows rules sharing a row: NAME takes the vital drug colours, PRICE and PERCENT the
    // ones for a missing register price, and PRICE_OUT_OLD stays black. The two maximum rules set
    // bold text and leave the background alone.
    const struct
    {
        int row;
        const char *column;
        TColor text, bg;
        bool bold;
    } cells[] = {
        {1, "NAME", 0x000001u, 0x000002u, false},     {1, "PRICE", 0x000007u, 0x000008u, false},
        {1, "PERCENT", 0x000007u, 0x000008u, false},  {1, "PRICE_OUT_OLD", clBlack, none, false},
        {2, "PRICE_OUT", 0x000005u, 0x000006u, false}, {2, "PERCENT", 0x000005u, 0x000006u, false},
        {2, "PRICE_OUT_OLD", clBlack, none, false},
        {3, "PRICE_OUT", 0x000003u, none, true},      {3, "NAME", 0x000003u, none, true},
        {3, "PRICE_OUT_OLD", 0x000003u, none, true},  {4, "NAME", 0x000004u, none, true},
        {4, "PRICE_OUT", 0x000004u, none, true},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.column);
        // Record numbers start at 1, which matches the row numbers in the table of cells.
        t.SetRecNo(c.row);
        // Font and background start afresh for every cell, because the handler changes them in
        // place and a colour would otherwise carry over to the next check.
        CellFont font;
        TColor bg = none;
        Field *field = t.FindField(QLatin1String(c.column));
        ASSERT_NE(field, nullptr);
        f.Grid->OnGetCellParams(nullptr, field, font, bg, false);
        EXPECT_EQ(font.Color, c.text);
        EXPECT_EQ(bg, c.bg);
        EXPECT_EQ(font.Font.bold(), c.bold);
    }
}

} // namespace
