// The outgoing journal's query on a real database: each filter against a hand-written
// statement over out_invoices, the sums by VAT rate against the rows, the goods filter's own
// sums, TEMP_IDS for long tree lists, the goods-group sums and the thread's totals.
#include "OutInvoicesListQuery.h"
#include "DBCatalog.h"
#include "../incoming/OutJournalFixture.h"
#include "InvoicesListTotals.h"
#include "JournalRun.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

// Runs the real query thread against the fixture's outgoing invoices. The expected values come
// from plain statements over the same tables or are worked out by hand.
class incoming_OutJournal : public OutJournalTest
{
protected:
    // The widest filter: its ten days take in all 40 invoices of the fixture. Tests change a copy,
    // so each condition is seen on its own.
    JournalFilter Filter()
    {
        JournalFilter f;
        f.MinDate = dt::EncodeDate(2024, 3, 1);
        f.MaxDate = dt::EncodeDate(2024, 3, 10);
        f.OtherUsers = true;
        // Matters once OtherUsers is off; then the journal is held to this user.
        f.CurrentUser = 7;
        // These rates decide which per-rate columns the result has. Rows with a rate outside the
        // list are summed in the X columns.
        f.NDSArr = FDM->Catalog().GetEnumNDSArr();
        f.HeaderColumns = InvoiceHeaderColumns(db(), TInvoiceKind::Outgoing);
        f.Storages.Name = QStringLiteral("ListStorages");
        return f;
    }

    JournalRun Run(const JournalFilter &f) { return RunJournal(TInvoiceKind::Outgoing, f, BuildOutInvoicesListSQL); }
};

// Each case changes one part of the filter and names the condition that must select the same
// invoices.
TEST_F(incoming_OutJournal, FiltersSelectWhatHandWrittenStatementsSelect)
{
    using Set = void (*)(JournalFilter &, incoming_OutJournal &);
    // The setters capture nothing, so they convert to plain function pointers and reach the
    // fixture's ids through the second argument. The conditions are fixed texts, so they find the
    // same records by name or code. The cash serial contains quotes and has to be compared as a
    // plain value, which no invoice has.
    const struct
    {
        const char *what;
        Set set;
        const char *where;
    } cases[] = {
        {"everything", [](JournalFilter &, incoming_OutJournal &) {}, "1=1"},
        {"dates", [](JournalFilter &f, incoming_OutJournal &) { f.MinDate = f.MaxDate = dt::EncodeDate(2024, 3, 4); },
         "i.date_doc = '2024-03-04'"},
        {"start time on the first day",
         [](JournalFilter &f, incoming_OutJournal &) {
             // The start time trims the first day only: an invoice of 3 March at 07:00 stays, one
             // of 2 March at 07:00 goes.
             f.MinDate = dt::EncodeDate(2024, 3, 2);
             f.MinTime = {true, QStringLiteral("08:15")};
         },
         "(i.date_doc > '2024-03-02' or i.date_doc = '2024-03-02' and i.time_doc >= '08:15')"},
        {"hour interval",
         [](JournalFilter &f, incoming_OutJournal &) {
             // Unlike the start time, this interval applies to the time of every day in the range.
             f.MinTimeInterval = {true, QStringLiteral("08:10")};
             f.MaxTimeInterval = {true, QStringLiteral("08:20")};
         },
         "i.time_doc between '08:10' and '08:20'"},
        {"by shipping date", [](JournalFilter &f, incoming_OutJournal &) { f.DateKind = 1; }, "i.date_shipping is not null"},
        {"shipped only", [](JournalFilter &f, incoming_OutJournal &) { f.ShippingStatus = 1; }, "i.date_shipping is not null"},
        {"not shipped", [](JournalFilter &f, incoming_OutJournal &) { f.ShippingStatus = 2; }, "i.date_shipping is null"},
        {"user 8", [](JournalFilter &f, incoming_OutJournal &t) { f.User.ID = t.U8; }, "i.id_db_users = (select id from db_users where name = 'Петров')"},
        {"user by name", [](JournalFilter &f, incoming_OutJournal &) { f.User.Text = QStringLiteral("етро"); },
         "i.id_db_users = (select id from db_users where name = 'Петров')"},
        {"no right to other users",
         [](JournalFilter &f, incoming_OutJournal &t) {
             // User 8 is asked for without the right to see other users, so the current user 7
             // must win.
             f.OtherUsers = false;
             f.User.ID = t.U8;
         },
         "i.id_db_users = 7"},
        {"in route sheets", [](JournalFilter &f, incoming_OutJournal &) { f.WayBillFilter = 1; },
         "exists(select 1 from waybill_rows w where w.id_out_invoices = i.id)"},
        {"not sent", [](JournalFilter &f, incoming_OutJournal &) { f.WayBillFilter = 2; },
         "not exists(select 1 from waybill_rows w where w.id_out_invoices = i.id)"},
        {"with factura", [](JournalFilter &f, incoming_OutJournal &) { f.Factura = 1; }, "i.number_fact is not null"},
        {"without factura", [](JournalFilter &f, incoming_OutJournal &) { f.Factura = 2; }, "i.number_fact is null"},
        {"legal only", [](JournalFilter &f, incoming_OutJournal &) { f.Legal = 1; }, "i.id_orgs is not null"},
        {"private only", [](JournalFilter &f, incoming_OutJournal &) { f.Legal = 2; }, "i.id_orgs is null"},
        {"buyer", [](JournalFilter &f, incoming_OutJournal &t) { f.Supplier.ID = t.B2; }, "i.id_orgs = (select id from orgs where name = 'Покупатель 2')"},
        {"storage S2", [](JournalFilter &f, incoming_OutJournal &t) { f.Storage.ID = t.S2; }, "i.id_storage = (select id from orgs where name = 'Склад 2')"},
        {"goods G3", [](JournalFilter &f, incoming_OutJournal &t) { f.Goods.ID = t.G3; },
         "exists(select 1 from out_invoices_rows r where r.id_out_invoices = i.id and r.id_goods = (select id from goods where code = 'G3'))"},
        {"goods by a typed name", [](JournalFilter &f, incoming_OutJournal &) { f.Goods.Text = QStringLiteral("вар 2"); },
         "mod(i.number_doc, 2) = 0"},
        {"surcharge set (none is)", [](JournalFilter &f, incoming_OutJournal &) { f.Surcharge = 1; }, "coalesce(i.discount_percent, 0) <> 0"},
        {"no surcharge", [](JournalFilter &f, incoming_OutJournal &) { f.Surcharge = 4; }, "coalesce(i.discount_percent, 0) = 0"},
        {"cash serial (none)", [](JournalFilter &f, incoming_OutJournal &) { f.CashSerial = QStringLiteral("' or 1=1 or '"); }, "1=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        JournalFilter f = Filter();
        c.set(f, *this);
        const JournalRun r = Run(f);
        EXPECT_EQ(r.numbers(), Numbers(QString::fromUtf8(c.where)));
        // The numbers come from a map and would show an invoice returned twice just once. The
        // thread's own document count has to agree, which exposes such a repeat.
        EXPECT_EQ(r.docs, r.numbers().size());
    }
}

// Invoice 10 is worked through by hand, since it has one row in each of the columns for 10, 20 and
// X. The totals are then compared over all invoices.
TEST_F(incoming_OutJournal, SumsByRateAndTotalsMatchTheRows)
{
    const JournalRun r = Run(Filter());
    ASSERT_EQ(r.numbers().size(), 40);
    // Invoice 10: G1 2 × 11, G2 1 × 24, G3 2 × 6.
    EXPECT_EQ(r.col("ROW_CNT")[10], 3);
    EXPECT_NEAR(r.col("SUMMARY_PRICE")[10], 22 + 24 + 12, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_GOODS_NDS10")[10], 22, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_GOODS_NDS20")[10], 24, 1e-6);
    // The rate of G3 is not in the list, so its 2 × 6 lands in X.
    EXPECT_NEAR(r.col("SUMMARY_GOODS_NDSX")[10], 12, 1e-6);
    // The tax is contained in the price: 24 × 20 / 120 = 4. The next line takes it out the same
    // way, 22 × 100 / 110 = 20.
    EXPECT_NEAR(r.col("SUMMARY_NDS20")[10], 4, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_GOODS_WO_NDS10")[10], 20, 1e-6);
    // Lot prices: sale 12/25/6, accounting and purchase 10/20/5.
    EXPECT_NEAR(r.col("SUMMARY_PRICE_OUT")[10], 24 + 25 + 12, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_PRICE_IN")[10], 20 + 20 + 10, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_PRICE_SUP")[10], 20 + 20 + 10, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_GOODS_NDS20_SUP")[10], 20, 1e-6);
    // The invoice's 58 against 61 at the lots' sale prices gives -3, or about -4.92 percent.
    // Against the 50 of the accounting prices the markup below is 16 percent.
    EXPECT_NEAR(r.col("SUMMARY_SURCHARGE")[10], 58 - 61, 1e-6);
    EXPECT_NEAR(r.col("SURCHARGE_PERCENT")[10], (58.0 / 61 - 1) * 100, 1e-6);
    EXPECT_NEAR(r.col("PERCENT")[10], (58.0 / 50 - 1) * 100, 1e-6);
    // The tax in the lot's sale price less the tax in its accounting price: 4.1667 - 3.3333 =
    // 0.8333. The tolerance is wider here because both parts are repeating decimals.
    EXPECT_NEAR(r.col("SUMMARY_NDS20_DIFF")[10], 25.0 * 20 / 120 - 20.0 * 20 / 120, 1e-4);
    EXPECT_EQ(r.col("SUMMARY_ADV_GOODS_GROUPS")[10], 0);
    // Route sheet and customer names.
    r.result->Locate(QStringLiteral("NUMBER_DOC"), Variant(3));
    // Reading a column walks the whole result to its end, so the fields are read only after the
    // record of invoice 3 has been located.
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("NUMBER_DOC_WAYBILL"))->AsInteger(), 77);
    EXPECT_FALSE(r.result->FieldByName(QStringLiteral("ID_WAYBILL_ROWS"))->IsNull());
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("NAME_ORGS"))->AsString(), QStringLiteral("Покупатель 2"));
    // Totals: the stored invoice totals, and the documents by hand.
    const double total = Value("select sum(summary_price) from out_invoices").toDouble();
    // The statements for the totals carry no date condition. They match because the filter's range
    // covers every invoice in the table.
    EXPECT_EQ(r.out, Currency::fromDouble(total));
    EXPECT_EQ(r.out1, Currency::fromDouble(Value("select sum(ir.quantity * iir.price_out) from out_invoices_rows ir "
                                                 "join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows")
                                               .toDouble()));
    EXPECT_EQ(r.docs, 40);

    // No rates listed: no per-rate columns, X holds everything.
    JournalFilter f = Filter();
    f.NDSArr.clear();
    const JournalRun x = Run(f);
    EXPECT_EQ(x.result->FindField(QStringLiteral("SUMMARY_GOODS_NDS10")), nullptr);
    // With no rates to split by, 22 + 24 + 12 = 58 all falls into X, and the overall total stays
    // as it was.
    EXPECT_NEAR(x.col("SUMMARY_GOODS_NDSX")[10], 58, 1e-6);
    EXPECT_EQ(x.out, r.out);
}

TEST_F(incoming_OutJournal, GoodsFilterSumsMatchingRowsOnlyAndNamesEachColumnOnce)
{
    JournalFilter f = Filter();
    f.Goods.ID = G2;
    const JournalRun r = Run(f);
    EXPECT_EQ(r.numbers(), Numbers(QStringLiteral("mod(i.number_doc, 2) = 0")));
    // Only the row of G2 counts, 1 × 24, not the invoice's 58. The tax, margin and surcharge below
    // are likewise that row's own: 4, 24 - 20 and 24 - 25.
    EXPECT_NEAR(r.col("SUMMARY_PRICE")[10], 24, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_NDS")[10], 4, 1e-6);
    EXPECT_NEAR(r.col("SUMMARY_MARGIN")[10], 24 - 20, 1e-4);
    EXPECT_NEAR(r.col("SUMMARY_SURCHARGE")[10], -1, 1e-6);
    // Twenty invoices with 24 each make 480, so the total is also built from the matching rows and
    // not from the stored invoice sums.
    EXPECT_EQ(r.out, Currency::fromDouble(24.0 * 20));
    QSet<QString> names;
    for (int i = 0; i < r.result->FieldCount(); ++i) {
        // Names are compared in upper case because fields are looked up by name, and two that
        // differ only in case would be hard to tell apart.
        const QString n = r.result->Fields(i)->FieldName().toUpper();
        EXPECT_FALSE(names.contains(n)) << n.toStdString();
        names.insert(n);
    }
}

TEST_F(incoming_OutJournal, LongTreeListsGoThroughTempIdsAndGroupSumsFilter)
{
    JournalFilter f = Filter();
    f.Storages.Checked = {S2};
    // The added ids belong to no storage. They only make the list long, 151 entries, so the result
    // must equal that of S2 alone.
    for (int i = 0; i < 150; ++i)
        f.Storages.Checked << 700000 + i;
    const JournalRun many = Run(f);
    EXPECT_TRUE(many.sql.contains(QStringLiteral("temp_ids"), Qt::CaseInsensitive));
    EXPECT_EQ(many.numbers(), Numbers(QStringLiteral("mod(i.number_doc, 2) = 0")));

    // A goods group holding G2: its sum per invoice, and a minimum keeps the invoices reaching it.
    const qint64 cat = Id("insert into goods_groups_cat (name) values ('Категория') returning id");
    const qint64 grp = Id("insert into goods_groups (name, id_goods_groups_cat) values ('Группа', :c) returning id", {cat});
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)", {G2, grp});
    // Starts over from the plain filter, so the long storage list does not narrow the group
    // checks.
    f = Filter();
    f.GoodsGroups.Add(cat, QStringLiteral("GGCAT") + QString::number(cat), {grp});
    EXPECT_NEAR(Run(f).col("SUMMARY_ADV_GOODS_GROUPS")[10], 24, 1e-6);
    // Invoices without G2 have a group sum of 0 and fall below the minimum; those with it reach
    // 24.
    f.MinGoodsGroupSum = 1;
    EXPECT_EQ(Run(f).numbers(), Numbers(QStringLiteral("mod(i.number_doc, 2) = 0")));
    // No group checked: the sum is 0, so a positive minimum empties the list.
    f.GoodsGroups.Clear();
    // The minimum of 1 is still set from the step before.
    EXPECT_EQ(Run(f).numbers(), QList<int>());
}

TEST_F(incoming_OutJournal, BadTimeWritesNothing)
{
    JournalFilter f = Filter();
    f.MaxTime = {true, QStringLiteral("24:61")};
    // The thread object is only a target for the statement and is never started.
    TDBOutInvoicesListThread t(true, enUIB);
    try {
        BuildOutInvoicesListSQL(f, t);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        // Only the beginning is compared, since the converter's own message follows it.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Указано уточняющее макс.время в недопустимом формате.\r\nсообщение: ")));
    }
    // A failed build must leave no partial statement that could be run.
    EXPECT_TRUE(t.SQLText.isEmpty());
}

// "Средняя.сумма" of both journals: the total over the documents to the kopeck, never rounded
// to whole rubles.
TEST(incoming_JournalAverage, TheAverageSumIsToTheKopeck)
{
    // No documents give 0 and no division. Three sums of 109.60 give 36.5333, cut to 36.53, while
    // 0.02 over three is 0.0067 and rounds up to 0.01.
    const struct
    {
        std::vector<double> sums;
        double average;
    } cases[] = {
        {{}, 0},
        {{69.40}, 69.40},
        {{69.40, 30.20}, 49.80},
        {{69.40, 30.20, 10.00}, 36.53},
        {{0.01, 0.01, 0.00}, 0.01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sums.size());
        Currency total;
        // Summed as Currency, so binary fractions of the doubles do not pile up before the
        // division.
        for (double s : c.sums)
            total = total + Currency::fromDouble(s);
        EXPECT_EQ(JournalAverageSum(total, int(c.sums.size())), Currency::fromDouble(c.average));
    }
}

TEST_F(incoming_OutJournal, RateSumsEqualTheOneStepStatementUnderEveryTaxSetting)
{
    // Rows where the rate columns part and rounding shows: thirds of a package at prices of four
    // decimals whose own rate (10) is not its lot's (20), a row without a lot, a row without a
    // price, a rate outside the list on a lot at 20.
    for (const char *price : {"11.1111", "22.2223", "5.5557"})
        Exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, "
                            "price, nds) values (:i, :g, :l, 1, 3, %1, 10)")
                 .arg(QLatin1String(price))
                 .toUtf8()
                 .constData(),
             {Out[6], G1, L20});
    // With no lot, the values taken from the lot and its goods card are NULL for this row, while
    // its own price and rate still count.
    Exec("insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr, price, nds) values (:i, :g, 2, 1, 7.77, 10)",
         {Out[6], G1});
    // The price is left out of the insert, so this row tests how NULL passes through the sums.
    Exec("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, nds) "
         "values (:i, :g, :l, 1, 1, 0)",
         {Out[7], G3, L0});
    // Quantity 5/7 at 3.3333 is about 2.3809, which does not end within four decimals, so the
    // rounding mode can show.
    Exec("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
         "values (:i, :g, :l, 5, 7, 3.3333, 18)",
         {Out[8], G2, L20});
    // Filter, run and comparison all sit inside the callback, so both statements are built under
    // the setting in force. The callback runs six times, for two ways of splitting and three
    // roundings.
    ForEachRateSetting([&] {
        const JournalFilter f = Filter();
        const JournalRun r = Run(f);
        // The added rows went into existing invoices, so the count stays at 40.
        ASSERT_EQ(r.numbers().size(), 40);
        ExpectRateSumsOfOneStepStatement(db(), TInvoiceKind::Outgoing, f, r);
    });
}
