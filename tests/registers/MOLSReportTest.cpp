// The gathering of the monitoring report, its checks, flags, filters, totals and marks.
#include "MOLSFixture.h"
#include "StockService.h"

#include "Field.h"
#include "InInvoiceDocument.h"
#include "LotPriceFields.h"

namespace {

// A seeded set: two storages, a supplier, lots of vital, plain, narcotic and excluded goods.
struct MolsLots
{
    qint64 Retail = 0, Wholesale = 0, Supplier = 0, Producer = 0;
    qint64 Vital = 0, Plain = 0, Narcotic = 0, Excluded = 0, Sold = 0, NoCard = 0; // row IDs
    qint64 VitalGoods = 0, ExcludedGoods = 0;
};

} // namespace

// Seed builds the stock, Gather fills stat_curr from it for an end date, and GatheredRows gives
// back the invoice row IDs to compare with those kept in L. The tests differ in date, storage list
// and in what happens to the report afterwards.
class registers_MOLSGather : public registers_MOLS
{
protected:
    MolsLots L;
    void Seed()
    {
        LotsSeed s(db());
        L.Retail = s.Org(QStringLiteral("Аптека 1"), true);
        L.Wholesale = s.Org(QStringLiteral("Склад опт"), true);
        Exec(QStringLiteral("update orgs set is_wholesale = 1 where id = :id"), {V(L.Wholesale)});
        L.Supplier = s.Org(QStringLiteral("Поставщик"), false);
        L.Producer = Producer(QStringLiteral("Завод"));
        // Every goods gets the same 25 percent limit, so the lots differ in their prices and flags
        // but not in the allowed markup.
        auto goods = [&](const QString &name, int vital, int narcotic) {
            const qint64 g = s.Goods(name);
            Exec(QStringLiteral("update goods set isliveneed = :v, isnarcotic = :n, maxpercent = 25 where id = :id"),
                 {V(vital), V(narcotic), V(g)});
            return g;
        };
        L.VitalGoods = goods(QStringLiteral("Анальгин"), 1, 0);
        const qint64 plain = goods(QStringLiteral("Бинт"), 0, 0);
        const qint64 narc = goods(QStringLiteral("Морфин"), 1, 1);
        L.ExcludedGoods = goods(QStringLiteral("Вата"), 0, 0);
        const DateTime d = dt::EncodeDate(2024, 3, 1);
        const qint64 inA = s.Invoice(L.Retail, d, L.Supplier);
        const qint64 inW = s.Invoice(L.Wholesale, d, L.Supplier);
        // Makes a lot of 10 units and returns its invoice row ID, which is the key the report rows
        // are compared by. The producer's price is set to 80 percent of the purchase price on the
        // card, so the vital lot bought at 40 gets 32.
        auto lot = [&](qint64 inv, qint64 g, const QString &seria, const QString &barcode, double price, double out) {
            const LotsSeed::Lot l = s.NewLot(inv, g, 10, 1, out, seria, barcode, price);
            Exec(QStringLiteral("update cards set price_first = :pf, price_registry = 45, id_producers = :p where id = :c"),
                 {Variant(price * 0.8), V(L.Producer), V(l.Card)});
            return l.Row;
        };
        L.Vital = lot(inA, L.VitalGoods, QStringLiteral("A1"), QStringLiteral("4601234567890"), 40, 60);
        L.Plain = lot(inA, plain, QStringLiteral("B1"), QString(), 10, 15);
        L.Narcotic = lot(inW, narc, QStringLiteral("N1"), QString(), 100, 150);
        L.Excluded = lot(inW, L.ExcludedGoods, QStringLiteral("E1"), QString(), 5, 7);
        L.Sold = lot(inA, plain, QStringLiteral("Z1"), QString(), 5, 7);
        // Sells all 10 units one day after the invoice date, so the lot has a balance on 1 March
        // and none from 2 March on.
        s.Sell(L.Retail, dt::EncodeDate(2024, 3, 2), L.Sold, 10, 1);
        // An invoice row inserted directly, without a card, series or producer, to see what the
        // report puts in their place.
        L.NoCard = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                     "price_out) values (:i, :g, 2, 1, 12, 20) returning id"),
                      {V(inA), V(plain)});
        Exec(QStringLiteral("insert into stat_exclude (id_goods) values (:g)"), {V(L.ExcludedGoods)});
        // Has the barcode of the vital lot, so only that lot can find the price 37.5 by barcode.
        Row(QStringLiteral("4601234567890"), QStringLiteral("2024-01-01"), QStringLiteral("37.5"));
        SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(0));
        // Algorithm 2 looks the register price up by barcode; with the check above set to 0 the
        // lookup is not limited to vital goods.
        SetDbVar(QStringLiteral("registrypricesalgorithm"), V(2));
        // Comes last because the balances have to take in all the lots and the sale made above.
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    }
    // Sorted by ID, which is the order Seed inserted the lots in, so the expected lists can be
    // written in that order.
    QList<qint64> GatheredRows()
    {
        QList<qint64> r;
        for (const QString &s : Rows(QStringLiteral("select id_in_invoices_rows from stat_curr order by id_in_invoices_rows")))
            r << s.toLongLong();
        return r;
    }
};

TEST_F(registers_MOLSGather, GathersPositiveBalancesOfIncludedGoodsAndStorages)
{
    Seed();
    // The point list empty: every storage.
    Ui->PushAnswer(1);
    ASSERT_TRUE(MOLSCheckStorageList(dm()));
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 31)));
    EXPECT_TRUE(Completed) << Error.toStdString();
    // Excluded is missing because its goods is in stat_exclude, Sold because nothing was left of
    // it by 31 March. Lots of both storages are there.
    EXPECT_EQ(GatheredRows(), (QList<qint64>{L.Vital, L.Plain, L.Narcotic, L.NoCard}));
    // The row without a card gets "-" as its series, is selected, has no producer and shows its
    // whole quantity of 2 as the first balance.
    EXPECT_EQ(Rows(QStringLiteral("select series, isselected, iif(id_producers is null, 1, 0), first_balance from stat_curr "
                                  "where id_in_invoices_rows = :r"),
                   {V(L.NoCard)}),
              QStringList{QStringLiteral("-|1|1|2")});
    EXPECT_EQ(Value(QStringLiteral("select price_rp from stat_curr where id_in_invoices_rows = :r"), {V(L.Vital)}).toDouble(), 37.5);
    // Only the checked point's storage once the list has rows.
    Exec(QStringLiteral("insert into stat_storages (name, ischecked, id_orgs, id_stat) values ('Т1', 1, :o, 77)"), {V(L.Wholesale)});
    Exec(QStringLiteral("insert into stat_storages (name, ischecked, id_orgs) values ('Т2', 0, :o)"), {V(L.Retail)});
    // No answer is pushed this time: the question comes up only while the list has no rows.
    ASSERT_TRUE(MOLSCheckStorageList(dm()));
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 31)));
    // The wholesale storage also holds the excluded lot, so of its two lots just the narcotic one
    // remains. The retail point is in the list but not checked.
    EXPECT_EQ(GatheredRows(), (QList<qint64>{L.Narcotic}));
    // Before the sale the sold lot is there too.
    Exec(QStringLiteral("delete from stat_storages"));
    // The sale is dated 2 March, so with 1 March as the end date the sold lot still has its 10
    // units.
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 1)));
    EXPECT_TRUE(GatheredRows().contains(L.Sold));
}

// The report calculates its price limits apart from the lot picker, and both have to show the user
// the same numbers for a lot. The test runs the picker's query and calculation and compares four
// columns with the gathered row of the same invoice row ID.
TEST_F(registers_MOLSGather, PricesEqualTheLotPickerColumns)
{
    Seed();
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 31)));
    for (const qint64 goods : {L.VitalGoods}) {
        MemDataSet lots;
        GetCardsQuery(&lots, QString::number(goods), ctID_GOODS, nullptr, 0, false, 0, 0);
        int compared = 0;
        for (lots.First(); !lots.Eof(); lots.Next()) {
            // The picker's own computation of its columns.
            lots.Edit();
            // Writes the calculated columns into the current record, which is why the call stands
            // between Edit and Post.
            CalcLotPriceFields(lots, TLotPriceDefaults::Read());
            lots.Post();
            const qint64 row = lots.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const QStringList got = Rows(QStringLiteral("select percent_first, max_percent, max_price_out, max_price_out_registry "
                                                        "from stat_curr where id_in_invoices_rows = :r"),
                                         {V(row)});
            // The picker may list lots the report does not hold; those have nothing to be compared
            // with.
            if (got.isEmpty())
                continue;
            ++compared;
            MemDataSet sc;
            dm()->ReadQuery(&sc, QStringLiteral("select * from stat_curr where id_in_invoices_rows = :r"), {V(row)});
            auto f = [&lots](const char *n) { return lots.FieldByName(QString::fromLatin1(n))->AsFloat(); };
            auto g = [&sc](const char *n) { return sc.FieldByName(QString::fromLatin1(n))->AsFloat(); };
            EXPECT_DOUBLE_EQ(g("PERCENT_FIRST"), f("PERCENT_FIRST"));
            EXPECT_DOUBLE_EQ(g("MAX_PERCENT"), f("MAXPERCENT"));
            EXPECT_DOUBLE_EQ(g("MAX_PRICE_OUT"), f("MAXPRICE_OUT"));
            EXPECT_DOUBLE_EQ(g("MAX_PRICE_OUT_REGISTRY"), f("MAXPRICE_OUT_REG"));
            // Without this, a limit of zero on both sides would pass as equal.
            EXPECT_GT(g("MAX_PRICE_OUT"), 0.0);
        }
        // The vital goods has one lot. The count proves that the loop did compare something and
        // did not skip every row.
        EXPECT_EQ(compared, 1);
    }
}

TEST_F(registers_MOLSGather, StopBeforeTheClearingKeepsTheOldReport)
{
    Seed();
    CurrRow(QStringLiteral("старая"), 1, 2);
    // The stop is set on the wait form in the callback given to Gather. Gather still returns true,
    // so the end of the run has to be read from Completed. The old row must survive, which means
    // the table is not emptied before the stop is noticed.
    auto *wait = new TMyWait(QStringLiteral("Формирование нового отчета"), nullptr, nullptr, true);
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 31), nullptr, [wait](TDBThreadMOLS *t) {
        t->SetWaitForm(wait);
        t->FreeWaitForm = true;
        wait->SetStopped(true);
    }));
    EXPECT_FALSE(Completed);
    EXPECT_EQ(Rows(QStringLiteral("select name from stat_curr")), QStringList{QStringLiteral("старая")});
}

TEST_F(registers_MOLS, StorageListChecksStopWithTheirWarnings)
{
    const qint64 storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"));
    struct Case
    {
        // Two digits for one list row: whether it is checked and whether it is linked to our
        // storage. "1,0" is a checked point without an organisation; the empty text leaves the
        // list without rows.
        const char *Rows;
        // The button pressed in the question about an empty list: 1 goes on, 2 stops without a
        // warning. Zero means no question is expected and nothing is pushed.
        int Answer;
        bool Go;
        const char *WarningEnd;
    } cases[] = {
        {"", 2, false, nullptr},
        {"", 1, true, nullptr},
        {"0,1", 0, false, "Процедура остановлена."},
        {"1,0", 0, false, "не сопоставлены с нашей организацией.\rСогласуйте все необходимые данные\rПроцедура остановлена."},
        {"1,1", 0, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Rows);
        Exec(QStringLiteral("delete from stat_storages"));
        Ui->Clear();
        // Skipping empty parts turns the empty text into an empty list; otherwise it would give
        // one empty part and a row would be inserted.
        const QStringList p = QString::fromLatin1(c.Rows).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!p.isEmpty())
            Exec(QStringLiteral("insert into stat_storages (name, ischecked, id_orgs) values ('Т', :c, :o)"),
                 {V(p[0].toInt()), p[1] == QLatin1String("1") ? V(storage) : N()});
        if (c.Answer)
            Ui->PushAnswer(c.Answer);
        EXPECT_EQ(MOLSCheckStorageList(dm()), c.Go);
        const QStringList w = AlertTexts(mtWarning);
        // A null ending stands for no warning at all, which holds for both answers to the question
        // as well as for the correct list.
        if (c.WarningEnd) {
            ASSERT_EQ(w.size(), 1);
            EXPECT_TRUE(w[0].endsWith(QString::fromUtf8(c.WarningEnd))) << w[0].toStdString();
        } else {
            EXPECT_TRUE(w.isEmpty());
        }
    }
}

TEST_F(registers_MOLS, FlagsFollowTheMaximumsAndTheRegisterLimit)
{
    struct Case
    {
        double MaxOut, MaxOutReg, PriceOut, PriceRegistry, PriceRP, PriceFirst;
        // A maximum of 0 means no limit, and a price equal to its limit is not over it: 120
        // against 100 sets the first flag, 100 against 100 does not. For the third flag the lower
        // of the two register prices counts: 45 is below 50 but above 40 and is flagged, and 55 is
        // below 60 but above 50 and is flagged too. With no PRICE_REGISTRY the third flag stays 0,
        // even for 45 against 40.
        const char *Flags; // max, max registry, producer over register
    } cases[] = {
        {100, 0, 120, 0, 0, 10, "1|0|0"},   {0, 0, 120, 0, 0, 10, "0|0|0"},      {130, 110, 120, 0, 0, 10, "0|1|0"},
        {100, 0, 100, 0, 0, 10, "0|0|0"},   {0, 0, 10, 50, 0, 60, "0|0|1"},      {0, 0, 10, 50, 40, 45, "0|0|1"},
        {0, 0, 10, 50, 60, 55, "0|0|1"},    {0, 0, 10, 0, 40, 45, "0|0|0"},      {0, 0, 10, 50, 0, 50, "0|0|0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.MaxOut << " " << c.PriceRegistry << " " << c.PriceRP << " " << c.PriceFirst);
        const qint64 id = Id(QStringLiteral("insert into stat_curr (max_price_out, max_price_out_registry, price_out, "
                                            "price_registry, price_rp, price_first) values (:a, :b, :c, :d, :e, :f) returning id"),
                             {Variant(c.MaxOut), Variant(c.MaxOutReg), Variant(c.PriceOut), Variant(c.PriceRegistry),
                              Variant(c.PriceRP), Variant(c.PriceFirst)});
        // Nothing here writes the flags; the database itself works them out from the inserted
        // prices.
        EXPECT_EQ(Rows(QStringLiteral("select max_price_out_flag, max_price_out_registry_flag, price_first_to_price_reg_flag "
                                      "from stat_curr where id = :id"),
                       {V(id)}),
                  QStringList{QString::fromLatin1(c.Flags)});
    }
}

TEST_F(registers_MOLS, FiltersRestrictRowsAndTotalsFollowTheirPairs)
{
    const qint64 book = Book(500, QStringLiteral("Код"));
    CurrRow(QStringLiteral("рег+отм"), 10, 20, V(book), 1, 1);
    CurrRow(QStringLiteral("нерег+отм"), 1, 2, N(), 1, 3);
    CurrRow(QStringLiteral("нерег+неотм"), 100, 200, N(), 0, 1);
    // The row's selling price of 2 is now above its maximum of 1, which sets the flag the MaxPrice
    // pair filters by. The other two rows stay unflagged.
    Exec(QStringLiteral("update stat_curr set max_price_out = 1 where name = 'нерег+отм'"));
    MemDataSet report;
    dm()->ReadQuery(&report, MOLSReportSQL());
    using P = TMOLSFilterItems;
    struct Case
    {
        P::Pair Reg, Sel, Max;
        const char *Text;
        QStringList Names;
        // Expected sum of price times quantity over the rows that the Registered and Selected
        // pairs let through. The MaxPrice pair does not narrow it: with that pair alone the sum is
        // 10 + 3 + 100 = 113, although the filtered report shows one row.
        double Summary;
    } cases[] = {
        {P::First, P::First, P::Off, "(id_stat_ext_book = null) and  isselected =1", {"нерег+отм"}, 3},
        {P::Second, P::First, P::Off, "(id_stat_ext_book <> null) and  isselected =1", {"рег+отм"}, 10},
        {P::First, P::Second, P::Off, "(id_stat_ext_book = null) and  (isselected =0 or isselected = null)", {"нерег+неотм"}, 100},
        {P::Off, P::Off, P::First, "(max_price_out_flag = 1 or max_price_out_registry_flag = 1)", {"нерег+отм"}, 113},
        {P::Off, P::First, P::Second,
         " isselected =1 and  ((max_price_out_flag = 0) and (max_price_out_registry_flag = 0))", {"рег+отм"}, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        P items;
        items.Registered = c.Reg;
        items.Selected = c.Sel;
        items.MaxPrice = c.Max;
        EXPECT_EQ(MOLSFilterText(items), QString::fromUtf8(c.Text));
        // The same data set is filtered again for each case, so a new filter has to replace the
        // one before and not add to it.
        MOLSApplyFilter(report, items, true);
        QStringList names;
        for (report.First(); !report.Eof(); report.Next())
            names << report.FieldByName(QStringLiteral("NAME"))->AsString();
        EXPECT_EQ(names, c.Names);
        EXPECT_DOUBLE_EQ(MOLSTotals(dm(), true, items).Summary, c.Summary);
    }
    // With the filter off all three rows count at their selling prices: 20 x 1, 2 x 3 and 200 x 1.
    EXPECT_DOUBLE_EQ(MOLSTotals(dm(), false, P()).SummaryOut, 20 + 6 + 200);
}

TEST_F(registers_MOLS, MarksCoverTheWholeTableAndConditionsOnlyAdd)
{
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (name) values ('Приход') returning id"));
    const qint64 a = CurrRow(QStringLiteral("а"), 1, 1, N(), 1);
    const qint64 b = CurrRow(QStringLiteral("б"), 1, 1, N(), 0);
    const qint64 c = CurrRow(QStringLiteral("в"), 1, 1, N(), 0);
    // One digit per row in the order of insertion, so "101" means that а and в are marked and б is
    // not.
    auto marks = [&] {
        return Rows(QStringLiteral("select isselected from stat_curr order by id")).join(QString());
    };
    MOLSMarkAll(dm(), TMOLSMark::Invert);
    EXPECT_EQ(marks(), QStringLiteral("011"));
    MOLSMarkAll(dm(), TMOLSMark::None);
    EXPECT_EQ(marks(), QStringLiteral("000"));
    MOLSMarkAll(dm(), TMOLSMark::All);
    EXPECT_EQ(marks(), QStringLiteral("111"));
    MOLSToggleMark(dm(), b);
    EXPECT_EQ(marks(), QStringLiteral("101"));
    MOLSMarkAll(dm(), TMOLSMark::None);
    Exec(QStringLiteral("update stat_curr set date_doc = '2024-03-05', id_doc_reasons = :r where id = :id"), {V(reason), V(b)});
    // Marked beforehand and dated outside March, so the test can see that marking by condition
    // leaves earlier marks alone.
    Exec(QStringLiteral("update stat_curr set date_doc = '2024-02-05', isselected = 1 where id = :id"), {V(a)});
    Exec(QStringLiteral("update stat_curr set date_doc = '2024-03-06' where id = :id"), {V(c)});
    MOLSMarkByCondition(dm(), dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 31), {reason});
    // Only б has both a March date and the reason. The first 1 is the mark а already had; в is in
    // March but has no reason.
    EXPECT_EQ(marks(), QStringLiteral("110"));
    // A zero end date leaves the period open and an empty reason list does not restrict, so the
    // row of 6 March is added.
    MOLSMarkByCondition(dm(), dt::EncodeDate(2024, 3, 6), 0, {});
    EXPECT_EQ(marks(), QStringLiteral("111"));
    // A long reason list goes through TEMP_IDS.
    MOLSMarkAll(dm(), TMOLSMark::None);
    QList<qint64> many{reason};
    // With the real reason the list has 151 IDs. The added ones belong to no row of the test, so
    // only б may be marked.
    for (qint64 i = 1; i <= 150; ++i)
        many << 900000 + i;
    MOLSMarkByCondition(dm(), 0, 0, many);
    EXPECT_EQ(marks(), QStringLiteral("010"));
}

// A lot in the last report can still leave its invoice: the incoming document saved without the
// row, the report row keeps its copied values with an empty link.
TEST_F(registers_MOLSGather, AnIncomingRowInTheReportCanBeDeleted)
{
    Seed();
    Ui->PushAnswer(1);
    ASSERT_TRUE(MOLSCheckStorageList(dm()));
    ASSERT_TRUE(Gather(dt::EncodeDate(2024, 3, 31)));
    ASSERT_TRUE(GatheredRows().contains(L.Plain));
    // Taken before the deletion, as the values the report row must still have once its link is
    // empty.
    const QStringList kept = Rows(QStringLiteral("select name, series, price, first_balance from stat_curr where id_in_invoices_rows = :r"),
                                  {V(L.Plain)});
    ASSERT_EQ(kept.size(), 1);
    const qint64 invoice = Value(QStringLiteral("select id_in_invoices from in_invoices_rows where id = :r"), {V(L.Plain)}).toInt64();
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id"));
    Exec(QStringLiteral("update in_invoices set id_doc_reasons = :r where id = :i"), {V(reason), V(invoice)});
    InInvoiceDocument doc(dm());
    doc.NoDialog = true;
    doc.OpenInvoice(invoice, 0);
    ASSERT_TRUE(doc.IsOpened());
    ASSERT_TRUE(doc.DeleteRecord(QStringLiteral("ID"), QString::number(L.Plain)));
    ASSERT_TRUE(doc.SaveInvoice()) << doc.MSGResult.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows where id = :r"), {V(L.Plain)}).toInt(), 0);
    // Comparing the whole list also shows that exactly one report row lost its link.
    EXPECT_EQ(Rows(QStringLiteral("select name, series, price, first_balance from stat_curr where id_in_invoices_rows is null")), kept);
}
