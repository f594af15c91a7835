// The distribution of goods between storages: the checks before loading, the rows of the
// loading statement against hand-computed figures, the order inside a block, the three row
// filters, clearing and the totals of typed quantities.
#include "DistributionFixture.h"
#include "Field.h"
#include "InternalTransferStorages.h"

#include <gtest/gtest.h>

namespace {

// One input for CheckTransferInput and the answer expected. warning holds a key (donor, receivers
// or days) that the test turns into the full message; an empty key means the input is accepted,
// and only then is n compared.
struct DistributionCheckCase
{
    const char *name;
    bool donor;
    bool donorAmongReceivers;
    bool receivers;
    int days, daysOut, formula;
    const char *warning;
    int n;
};

} // namespace

class stock_Distribution : public DistributionTest
{
protected:
    TTransferInput input(int days, int daysOut, int formula)
    {
        TTransferInput in;
        in.Donor = S0;
        in.Receivers = {S1, S2, S3};
        in.Days = days;
        in.DaysOut = daysOut;
        in.SpeedFormula = formula;
        return in;
    }
    // Loads the table as the window does.
    void load(TTransferInput in)
    {
        // The check strikes the donor off the receivers and so changes its argument; load works on
        // its own copy, and the caller's input stays as it was.
        const TTransferCheck c = CheckTransferInput(in);
        ASSERT_TRUE(c.Warning.isEmpty()) << c.Warning.toStdString();
        TTransferQuery q = BuildTransferQuery(in, c.N, dt::Now());
        auto *t = new TDBThread(true, enUIB);
        t->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            t->SetParam(p.first, p.second);
        // The thread gets the address of a list inside the local q. That works because runThread
        // waits for OnTerminate before it returns, so q is still alive while the statement runs.
        t->IDArr().Add(&q.IDArr);
        runThread(t, table);
        ASSERT_TRUE(table.Active());
    }
    bool locate(qint64 goods, qint64 storage)
    {
        // A row is one goods at one receiver, so both ids are needed to find it. Locate leaves the
        // table on the row found, which is where f and num then read.
        return table.Locate(QStringLiteral("ID_GOODS;ID_STORAGE1"), Variant::arrayOf({Variant(goods), Variant(storage)}));
    }
    Variant f(const char *name) { return table.FieldByName(QLatin1String(name))->Value(); }
    // Null becomes -1, which lets a table of plain doubles say that no figure is expected; the
    // quantities and speeds read this way are not negative.
    double num(const char *name) { return f(name).isNullOrEmpty() ? -1 : f(name).toDouble(); }

    MemDataSet table;
};

TEST_F(stock_Distribution, ChecksBeforeLoading)
{
    const QString noDonor = QStringLiteral("Необходимо указать склад-донор (закладка \"Склады\")");
    const QString noReceivers = QStringLiteral("Необходимо указать склады-получатели товара (закладка \"Склады\")");
    const QString noDays = QStringLiteral("Указано, что надо брать скорость продаж из движения, но не указано количество дней, "
                                          "за которое нужно это движение рассчитывать (закладка \"Общие\")");
    // Days is taken before DaysOut: 7 and 30 give N 7, while 0 and 30 give 30. With both at 0 the
    // input is refused under formula 1, which needs a period, and accepted under formula 0, which
    // takes the speed from the register.
    const DistributionCheckCase cases[] = {
        {"no donor", false, false, true, 30, 0, 1, "donor", 0},
        {"donor only receiver", true, true, false, 30, 0, 1, "receivers", 0},
        {"no receiver", true, false, false, 30, 0, 1, "receivers", 0},
        {"N 0, division", true, false, true, 0, 0, 1, "days", 0},
        {"N 0, registry", true, false, true, 0, 0, 0, "", 0},
        {"days first", true, true, true, 7, 30, 1, "", 7},
        {"days out", true, false, true, 0, 30, 1, "", 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTransferInput in;
        in.Donor = c.donor ? S0 : 0;
        if (c.receivers)
            in.Receivers = {S1, S2};
        if (c.donorAmongReceivers)
            in.Receivers << S0;
        in.Days = c.days;
        in.DaysOut = c.daysOut;
        in.SpeedFormula = c.formula;
        const TTransferCheck r = CheckTransferInput(in);
        const QString w = QLatin1String(c.warning);
        EXPECT_EQ(r.Warning, w == QLatin1String("donor") ? noDonor : w == QLatin1String("receivers") ? noReceivers
                                                              : w == QLatin1String("days")      ? noDays
                                                                                                 : QString());
        // The flag tells that the donor was struck off the receivers. In "donor only receiver"
        // this empties the list, so the flag comes together with a warning; in "days first" S1 and
        // S2 remain and the input passes.
        EXPECT_EQ(r.DonorUnchecked, c.donor && c.donorAmongReceivers);
        EXPECT_FALSE(in.Receivers.contains(S0));
        if (r.Warning.isEmpty())
            EXPECT_EQ(r.N, c.n);
    }
}

TEST_F(stock_Distribution, RowsMatchHandComputation)
{
    // Fields ending in 1 are the receiver's figures, the others the donor's. In the first row the
    // donor sold 6 + 3 in the period: 9 / 30 = 0.3 a day, and 100 / 0.3 gives 333 days. S1 sold 9
    // on the period's first day, and 10 / 0.3 gives 33. The 4 sold 40 days ago and the 2 sold 30
    // days ago fall outside.
    struct Row
    {
        const char *name;
        int days, daysOut, formula;
        QList<qint64> reasons;
        qint64 storage;
        double out, speed, out1, speed1;
        qint64 balanceDays, balanceDays1;
        const char *abc1;
    };
    // -1: Null. Period 30 days: from 2024-02-10 to 2024-03-10.
    const Row rows[] = {
        {"S1, all reasons", 0, 30, 1, {}, S1, 9, 0.3, 9, 0.3, 333, 33, ""},
        {"S2 without stock or sales", 0, 30, 1, {}, S2, 9, 0.3, -1, -1, 333, 1000000, ""},
        {"S3 sold today", 0, 30, 1, {}, S3, 9, 0.3, 15, 0.5, 333, 10, ""},
        {"S1, reason R1", 0, 30, 1, {R1}, S1, 6, 0.2, 9, 0.3, 500, 33, ""},
        {"S3, reason R1", 0, 30, 1, {R1}, S3, 6, 0.2, -1, -1, 500, 1000000, ""},
        {"S1 from the register", 0, 0, 0, {}, S1, -1, 0.5, -1, 0.25, 1000000, 40, "B"},
        {"S3 from the register", 0, 0, 0, {}, S3, -1, 0.5, -1, 2, 1000000, 3, "C"},
        {"S2 without a register row", 0, 0, 0, {}, S2, -1, 0.5, -1, -1, 1000000, 1000000, ""},
    };
    // A receiver with no speed to divide by has 1000000 days. By the register S1 has 10 / 0.25 =
    // 40 and S3 has 5 / 2 = 2.5, rounded to 3; the donor's own count is expected at 1000000 in
    // those rows although its speed is 0.5.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTransferInput in = input(r.days, r.daysOut, r.formula);
        in.Reasons = r.reasons;
        table.Close();
        load(in);
        EXPECT_EQ(table.RecordCount(), 33); // 11 goods with a donor balance × 3 receivers
        // G11 came in as 2 and left as 2, so its donor balance is 0 and it gets no rows.
        EXPECT_FALSE(table.Locate(QStringLiteral("ID_GOODS"), Variant(G[11])));
        ASSERT_TRUE(locate(G[0], r.storage));
        EXPECT_DOUBLE_EQ(num("QUANTITY_OUT"), r.out);
        EXPECT_NEAR(num("SPEED"), r.speed, 1e-9);
        EXPECT_DOUBLE_EQ(num("QUANTITY_OUT1"), r.out1);
        EXPECT_NEAR(num("SPEED1"), r.speed1, 1e-9);
        EXPECT_EQ(f("BALANCE_DAYS").toInt64(), r.balanceDays);
        EXPECT_EQ(f("BALANCE_DAYS1").toInt64(), r.balanceDays1);
        EXPECT_EQ(f("ABC1").toString(), QLatin1String(r.abc1));
        EXPECT_EQ(f("BALANCE").toInt64(), 100);
        EXPECT_EQ(f("PRICE").toCurrency(), Currency::fromInt(10));
        EXPECT_TRUE(f("QUANTITY").isNull());
        EXPECT_EQ(f("TAG_ORDER").toInt(), 0);
    }
    EXPECT_EQ(TransferDaysText(Variant(qint64(1000000))), QStringLiteral("X"));
    EXPECT_EQ(TransferDaysText(Variant(qint64(33))), QStringLiteral("33"));
}

TEST_F(stock_Distribution, PeriodStartsNMinusOneDaysBeforeToday)
{
    TTransferInput in = input(0, 30, 1);
    const TTransferQuery q = BuildTransferQuery(in, 30, dt::Now());
    ASSERT_EQ(q.Params.size(), 3u);
    // Both ends count, so 30 days run from today - 29 to today. The clock stands at noon, yet the
    // bounds are whole dates; with the hour kept, a sale dated on the first day would drop out.
    EXPECT_EQ(q.Params[0].second.toDateTime(), today - 29);
    EXPECT_EQ(q.Params[1].second.toDateTime(), today);
    EXPECT_EQ(q.Params[2].second.toInt64(), S0);
    EXPECT_TRUE(q.SQL.contains(QStringLiteral("w.q_out / 30 ")));
}

TEST_F(stock_Distribution, OverAHundredReceiversGoThroughTempIds)
{
    TTransferInput in = input(0, 30, 1);
    for (int i = 0; i < 120; ++i)
        in.Receivers << org(QStringLiteral("Точка %1").arg(i), 1);
    load(in);
    EXPECT_EQ(table.RecordCount(), 11 * 123);
    const TTransferQuery q = BuildTransferQuery(in, 30, dt::Now());
    EXPECT_TRUE(q.SQL.contains(QStringLiteral("TEMP_IDS"), Qt::CaseInsensitive));
    // The last receiver's id must not close a list in the text, as it would if the ids were
    // written out one after another.
    EXPECT_FALSE(q.SQL.contains(QStringLiteral(",") + QString::number(in.Receivers.last()) + QStringLiteral(")")));
}

TEST_F(stock_Distribution, SpeedOrderNumbersTheBlock)
{
    load(input(0, 30, 1));
    ApplyTransferOrder(table, 0);
    // G0: S3 0.5, S1 0.3, S2 none
    for (const auto &[storage, order] : {std::pair{S3, 1}, std::pair{S1, 2}, std::pair{S2, 3}}) {
        ASSERT_TRUE(locate(G[0], storage));
        EXPECT_EQ(f("TAG_ORDER").toInt(), order) << storage;
    }
    // Besides carrying the numbers, the table must be walked in that order, with G0's block first.
    table.First();
    EXPECT_EQ(f("ID_GOODS").toInt64(), G[0]);
    EXPECT_EQ(f("ID_STORAGE1").toInt64(), S3);
    table.Next();
    EXPECT_EQ(f("ID_STORAGE1").toInt64(), S1);
}

TEST_F(stock_Distribution, TypedQuantitiesAddToTheTotals)
{
    load(input(0, 30, 1));
    ApplyTransferOrder(table, 0);
    TTransferTotals totals = TransferTotals(table);
    EXPECT_EQ(totals.Total, Currency());
    ASSERT_TRUE(locate(G[0], S1));
    // The result is the change in the amount, not the amount itself: 3/2 at 10.00 adds 15.00 to
    // nothing. Further down 1/4 turns 15.00 into 2.50 and returns -12.50, which with the 20.00 of
    // S3 leaves 22.50.
    EXPECT_EQ(SetTransferQuantity(table, QStringLiteral("3/2"), totals), Currency::fromInt(15));
    EXPECT_EQ(f("QUANTITY").toInt64(), 3);
    EXPECT_EQ(f("QUANTITY_DNMR").toInt64(), 2);
    EXPECT_EQ(totals.Total, Currency::fromInt(15));
    EXPECT_EQ(totals.PerStorage.value(S1), Currency::fromInt(15));
    // retyping replaces the amount; the full rebuild agrees with the running totals
    ASSERT_TRUE(locate(G[0], S3));
    SetTransferQuantity(table, QStringLiteral("2"), totals);
    EXPECT_TRUE(f("QUANTITY_DNMR").isNull());
    ASSERT_TRUE(locate(G[0], S1));
    EXPECT_EQ(SetTransferQuantity(table, QStringLiteral("1/4"), totals), Currency::fromDouble(-12.5));
    const TTransferTotals rebuilt = TransferTotals(table);
    EXPECT_EQ(rebuilt.Total, Currency::fromDouble(22.5));
    EXPECT_EQ(totals.Total, rebuilt.Total);
    EXPECT_EQ(totals.PerStorage, rebuilt.PerStorage);
    // a goods without a price adds nothing
    ASSERT_TRUE(locate(G[1], S1));
    EXPECT_EQ(SetTransferQuantity(table, QStringLiteral("5"), totals), Currency());

    // Three rows held a quantity: G0 at S1 and S3, and G1 at S1, which counts although it has no
    // amount. The running totals are not passed in, so the sum is rebuilt from the table.
    EXPECT_EQ(ClearTransferQuantities(table), 3);
    EXPECT_EQ(TransferTotals(table).Total, Currency());
    // a quantity written afterwards is whole: no denominator is left behind
    ASSERT_TRUE(locate(G[0], S1));
    EXPECT_TRUE(f("QUANTITY_DNMR").isNull());
}

TEST_F(stock_Distribution, RowFilters)
{
    load(input(0, 30, 1));
    TTransferTotals totals;
    // the third row of G0's block in load order gets a quantity
    table.First();
    ASSERT_EQ(f("ID_GOODS").toInt64(), G[0]);
    table.Next();
    table.Next();
    const qint64 third = f("ID_STORAGE1").toInt64();
    SetTransferQuantity(table, QStringLiteral("1"), totals);
    ApplyTransferOrder(table, 0);

    auto visible = [this] {
        QList<std::pair<qint64, qint64>> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows << std::pair{f("ID_GOODS").toInt64(), f("ID_STORAGE1").toInt64()};
        return rows;
    };
    ApplyTransferFilter(table, TTransferFilter::Quantity);
    EXPECT_EQ(visible(), (QList<std::pair<qint64, qint64>>{{G[0], third}}));
    ApplyTransferFilter(table, TTransferFilter::Block);
    // The Quantity filter left a single G0 row to stand on, so the block is G0's, with its three
    // receivers back in view.
    EXPECT_EQ(visible().size(), 3);
    for (const auto &r : visible())
        EXPECT_EQ(r.first, G[0]);
    TTransferFilter1 f1;
    // The bound is included: S3 sells exactly 0.5 a day.
    f1.MinSpeedTo = 0.5;
    ApplyTransferFilter(table, TTransferFilter::Filter1, f1);
    EXPECT_EQ(visible(), (QList<std::pair<qint64, qint64>>{{G[0], S3}}));
    // Reset first, or the speed bound of 0.5 would still hide S1 with its 0.3.
    f1 = {};
    f1.MaxBalanceDaysTo = 40;
    ApplyTransferFilter(table, TTransferFilter::Filter1, f1);
    EXPECT_EQ(visible().size(), 2); // S1 33 and S3 10 days
    ApplyTransferFilter(table, TTransferFilter::None);
    EXPECT_EQ(table.RecordCount(), 33);
}

TEST_F(stock_Distribution, HiddenRepeatList)
{
    const QString list = QStringLiteral("NN;NAME;PRICE;UNITS;BALANCE;QUANTITY_OUT;BALANCE_DAYS;SPEED;DAYS_WITHOUT_OUT;ABC");
    EXPECT_TRUE(TransferHiddenRepeat(QStringLiteral("name"), list));
    EXPECT_TRUE(TransferHiddenRepeat(QStringLiteral("SPEED"), QStringLiteral("name, speed")));
    // Whole names are compared, so SPEED in the list does not cover SPEED1. Letter case, a space
    // after the separator and the choice of comma or semicolon make no difference.
    EXPECT_FALSE(TransferHiddenRepeat(QStringLiteral("SPEED1"), list));
}
