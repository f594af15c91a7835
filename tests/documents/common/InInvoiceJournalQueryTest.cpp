// The incoming journal's query on a real database: per-invoice sums by VAT rate, the goods
// filter, the trees through TEMP_IDS, the date kind, typed names and the user guard.
#include "../incoming/InInvoiceFixture.h"
#include "DBCatalog.h"
#include "InInvoicesListQuery.h"
#include "JournalRun.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>


class incoming_Journal : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        Exec("insert into enums (name, fvalues) values ('nds', '10;20')");
        S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
        OBrien = Id("insert into orgs (name, is_storage) values ('O''Brien Pharma', 0) returning id");
        U8 = Id("insert into db_users (name) values ('Петров') returning id");
        // A: S1 three rows at 10, 20 and 0; B: S1 one G1 row; C: S1 shipped, from O'Brien, user 8;
        // D: S2 two rows, its lots from A's rows (purchase prices differ from D's own).
        A = Inv(1, S1, P1, 7, Today());
        a10 = Line(A, G1, 2, 100, 130, 10);
        a20 = Line(A, G2, 3, 50, 70, 20);
        a0 = Line(A, G1, 1, 40, 44, 0);
        B = Inv(2, S1, P1, 7, 0);
        Line(B, G1, 5, 10, 12, 10);
        C = Inv(3, S1, OBrien, U8, Today());
        Line(C, G2, 1, 200, 260, 20);
        D = Inv(4, S2, P1, 7, Today());
        Line(D, G1, 1, 150, 180, 10, a10);
        Line(D, G2, 2, 60, 80, 20, a20);
        // Stored header totals as the save writes them.
        Exec("update in_invoices i set summary_price = (select sum(price*quantity) from in_invoices_rows where id_in_invoices=i.id), "
             "summary_price_out = (select sum(price_out*quantity) from in_invoices_rows where id_in_invoices=i.id)");
    }

    qint64 Inv(int number, qint64 storage, qint64 org, qint64 user, DateTime shipping)
    {
        return Id("insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users) "
                  "values (:n, :d, '10:00', :s, :o, :r, :sh, :u) returning id",
                  {number, Variant::fromDateTime(Today()), storage, org, R01,
                   shipping ? Variant::fromDateTime(shipping) : Variant::null(), user});
    }
    // A row with its own lot, or drawing on the lot of row lotOf.
    qint64 Line(qint64 inv, qint64 goods, int qty, double price, double priceOut, int nds, qint64 lotOf = 0)
    {
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, "
                              "nds_out, summary_price) values (:i, :g, :q, 1, :p, :po, :n, :n, :s) returning id",
                              {inv, goods, qty, price, priceOut, nds, price * qty});
        const qint64 lot = Id("insert into cards (id_goods, id_in_invoices_rows) values (:g, :r) returning id",
                              {goods, lotOf ? lotOf : row});
        Exec("update in_invoices_rows set id_cards = :c where id = :r", {lot, row});
        return row;
    }

    JournalFilter Filter()
    {
        JournalFilter f;
        f.MinDate = f.MaxDate = Today();
        f.OtherUsers = true;
        f.CurrentUser = 7;
        f.NDSArr = FDM->Catalog().GetEnumNDSArr();
        f.HeaderColumns = InInvoiceHeaderColumns(db());
        f.Storages.Name = QStringLiteral("ListStorages");
        return f;
    }

    JournalRun Run(const JournalFilter &f) { return RunJournal(TInvoiceKind::Incoming, f, BuildInInvoicesListSQL); }

    qint64 S2 = 0, OBrien = 0, U8 = 0, A = 0, B = 0, C = 0, D = 0, a10 = 0, a20 = 0, a0 = 0;
};

TEST_F(incoming_Journal, SumsPerInvoiceSplitByRateAndTotals)
{
    const JournalRun r = Run(Filter());
    EXPECT_EQ(r.numbers(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.col("ROW_CNT"), (std::map<int, double>{{1, 3}, {2, 1}, {3, 1}, {4, 2}}));
    // Sale sums of the rows at 10 %; the rate-0 row lands in the X bucket only.
    EXPECT_EQ(r.col("SUMMARY_GOODS_NDS10_OUT"), (std::map<int, double>{{1, 260}, {2, 60}, {3, 0}, {4, 180}}));
    EXPECT_EQ(r.col("SUMMARY_GOODS_NDS20_OUT"), (std::map<int, double>{{1, 210}, {2, 0}, {3, 260}, {4, 160}}));
    EXPECT_EQ(r.col("SUMMARY_GOODS_NDSX_OUT"), (std::map<int, double>{{1, 44}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_NEAR(r.col("SUMMARY_NDS10_OUT")[1], 260.0 * 10 / 110, 0.01);
    // Purchase sums come from the lots: D's rows draw on A's lots (100 and 50).
    EXPECT_EQ(r.col("SUMMARY_PRICE_SUP"), (std::map<int, double>{{1, 390}, {2, 50}, {3, 200}, {4, 200}}));
    EXPECT_EQ(r.col("SUMMARY_GOODS_NDS20_SUP")[4], 100.0);
    // Without a goods filter the sums are the stored totals.
    EXPECT_EQ(r.col("SUMMARY_PRICE_OUT"), (std::map<int, double>{{1, 514}, {2, 60}, {3, 260}, {4, 340}}));
    EXPECT_NEAR(r.col("SUMMARY_MARGIN")[4], 140.0, 0.01);
    EXPECT_NEAR(r.col("PERCENT")[4], 70.0, 0.01);
    EXPECT_EQ(r.docs, 4);
    EXPECT_EQ(r.out, Currency::fromDouble(514 + 60 + 260 + 340));
    EXPECT_EQ(r.sup, Currency::fromDouble(390 + 50 + 200 + 200));

    JournalFilter f = Filter();
    f.Storage.ID = S1;
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 2, 3}));

    // No rates listed: no per-rate columns, the X bucket holds every row.
    f = Filter();
    f.NDSArr.clear();
    const JournalRun x = Run(f);
    EXPECT_EQ(x.result->FindField(QStringLiteral("SUMMARY_GOODS_NDS10_OUT")), nullptr);
    EXPECT_EQ(x.col("SUMMARY_GOODS_NDSX_OUT"), (std::map<int, double>{{1, 514}, {2, 60}, {3, 260}, {4, 340}}));
    EXPECT_EQ(x.out, r.out);
}

TEST_F(incoming_Journal, RateSumsEqualTheOneStepStatementUnderEveryTaxSetting)
{
    // Rows where the rate columns part and rounding shows: thirds of a package at prices of four
    // decimals with a sale rate (20) other than its own (10), a sale rate outside the list, a row
    // without a sale price, a row drawing on another row's lot.
    for (const char *price : {"11.1111", "22.2223", "5.5557"})
        Exec(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, "
                            "nds, nds_out) values (:i, :g, (select id_cards from in_invoices_rows where id = :l), 1, 3, %1, %1 + 2, 10, 20)")
                 .arg(QLatin1String(price))
                 .toUtf8()
                 .constData(),
             {B, G1, a20});
    Exec("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
         "values (:i, :g, 5, 7, 3.3333, 4.4444, 18, 18)",
         {C, G2});
    Exec("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, nds, nds_out) "
         "values (:i, :g, 2, 1, 7.77, 10, 10)",
         {D, G1});
    ForEachRateSetting([&] {
        const JournalFilter f = Filter();
        const JournalRun r = Run(f);
        ASSERT_EQ(r.numbers(), (QList<int>{1, 2, 3, 4}));
        ExpectRateSumsOfOneStepStatement(db(), TInvoiceKind::Incoming, f, r);
    });
}

TEST_F(incoming_Journal, GoodsFilterSumsOnlyItsRowsAndNamesEachColumnOnce)
{
    JournalFilter f = Filter();
    f.Goods.ID = G1;
    const JournalRun r = Run(f);
    EXPECT_EQ(r.numbers(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(r.col("SUMMARY_PRICE"), (std::map<int, double>{{1, 240}, {2, 50}, {4, 150}}));
    EXPECT_EQ(r.col("SUMMARY_PRICE_OUT"), (std::map<int, double>{{1, 304}, {2, 60}, {4, 180}}));
    EXPECT_EQ(r.col("SUMMARY_PRICE_SUP"), (std::map<int, double>{{1, 240}, {2, 50}, {4, 100}}));
    EXPECT_NEAR(r.col("SUMMARY_MARGIN")[4], 80.0, 0.01);
    EXPECT_NEAR(r.col("PERCENT")[4], 80.0, 0.01);
    QSet<QString> names;
    for (int i = 0; i < r.result->FieldCount(); ++i) {
        const QString n = r.result->Fields(i)->FieldName().toUpper();
        EXPECT_FALSE(names.contains(n)) << n.toStdString();
        names.insert(n);
    }
    // A typed goods name filters by containing.
    f = Filter();
    f.Goods.Text = QStringLiteral("вар 2");
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 3, 4}));
}

TEST_F(incoming_Journal, TreesThroughTempIdsAndNamesAsParameters)
{
    // 150 checked storages go through TEMP_IDS tagged with the tree's name; the same as 3 literal IDs.
    JournalFilter f = Filter();
    f.Storages.Checked = {S2, 999999};
    for (int i = 0; i < 148; ++i)
        f.Storages.Checked << 500000 + i;
    const JournalRun many = Run(f);
    EXPECT_TRUE(many.sql.contains(QStringLiteral("ListStorages")));
    f.Storages.Checked = {S2, 999999, 500000};
    const JournalRun few = Run(f);
    EXPECT_FALSE(few.sql.contains(QStringLiteral("temp_ids"), Qt::CaseInsensitive));
    EXPECT_EQ(many.numbers(), (QList<int>{4}));
    EXPECT_EQ(few.numbers(), many.numbers());
    // Every node checked adds no condition.
    f.Storages.All = true;
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 2, 3, 4}));

    // A typed supplier name with a quote: containing, as a parameter.
    f = Filter();
    f.Supplier.Text = QStringLiteral("O'Brien");
    const JournalRun o = Run(f);
    EXPECT_EQ(o.numbers(), (QList<int>{3}));
    EXPECT_FALSE(o.sql.contains(QStringLiteral("Brien")));
    f.Supplier.Text = QStringLiteral("' or 1=1 or '");
    EXPECT_EQ(Run(f).numbers(), QList<int>());
}

TEST_F(incoming_Journal, ShippingDateKindAndUserGuard)
{
    const struct
    {
        const char *what;
        int kind, status;
        QList<int> expected;
    } cases[] = {{"by document date", 0, 0, {1, 2, 3, 4}},
                 {"by shipping date", 1, 0, {1, 3, 4}},
                 {"not shipped", 0, 2, {2}},
                 {"shipped", 0, 1, {1, 3, 4}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        JournalFilter f = Filter();
        f.DateKind = c.kind;
        f.ShippingStatus = c.status;
        EXPECT_EQ(Run(f).numbers(), c.expected);
    }
    // Without the right to other users' documents the filter's user does not matter.
    JournalFilter f = Filter();
    f.OtherUsers = false;
    f.User.ID = U8;
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 2, 4}));
    f.User = JournalRef{0, QStringLiteral("Петров")};
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 2, 4}));
    f.OtherUsers = true;
    EXPECT_EQ(Run(f).numbers(), (QList<int>{3}));
}

TEST_F(incoming_Journal, BadTimeEditStopsWithItsPrefix)
{
    const struct
    {
        JournalTime JournalFilter::*edit;
        const char *prefix;
    } cases[] = {{&JournalFilter::MinTimeInterval, "Указано мин.время в недопустимом формате.\r\nсообщение: "},
                 {&JournalFilter::MaxTimeInterval, "Указано макс.время в недопустимом формате.\r\nсообщение: "},
                 {&JournalFilter::MinTime, "Указано уточняющее мин.время в недопустимом формате.\r\nсообщение: "},
                 {&JournalFilter::MaxTime, "Указано уточняющее макс.время в недопустимом формате.\r\nсообщение: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        JournalFilter f = Filter();
        (f.*c.edit) = JournalTime{true, QStringLiteral("25:99")};
        TDBInInvoicesListThread t(true, enUIB);
        try {
            BuildInInvoicesListSQL(f, t);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.prefix))) << e.message().toStdString();
        }
        EXPECT_TRUE(t.SQLText.isEmpty());
    }
    // A valid time narrows the first day.
    JournalFilter f = Filter();
    f.MinTime = JournalTime{true, QStringLiteral("11:00")};
    EXPECT_EQ(Run(f).numbers(), QList<int>());
    f.MinTime = JournalTime{true, QStringLiteral("09:30")};
    EXPECT_EQ(Run(f).numbers(), (QList<int>{1, 2, 3, 4}));
}
