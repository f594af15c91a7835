// The result rules of the goods balances window: the colour rule, the totals of the shown rows
// and their labels under Russian formats, the search key rule, and the record filter of the
// in-memory result (navigation, RecordCount, Locate).
#include "BalancesGoodsView.h"
#include "FormatSettings.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Each inner list gives balance, PRICE_OUT, PRICE_SUP and PRICE in that order, read by index
// without a length check, so a row needs four values. IDPRIMARY counts from 1 in list order, which
// lets a test name a row by its position.
std::unique_ptr<MemDataSet> result(const QList<QList<double>> &rows)
{
    auto ds = std::make_unique<MemDataSet>();
    for (const char *f : {"IDPRIMARY", "BALANCE_DBL", "PRICE_OUT", "PRICE_SUP", "PRICE"})
        ds->GetFieldDefs().Add(QString::fromLatin1(f), QLatin1String(f) == QLatin1String("IDPRIMARY") ? ftLargeint : ftFloat);
    ds->CreateDataSet();
    int n = 0;
    for (const auto &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(++n);
        ds->FieldByName(QStringLiteral("BALANCE_DBL"))->SetAsFloat(r[0]);
        ds->FieldByName(QStringLiteral("PRICE_OUT"))->SetAsFloat(r[1]);
        ds->FieldByName(QStringLiteral("PRICE_SUP"))->SetAsFloat(r[2]);
        ds->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(r[3]);
        ds->Post();
    }
    return ds;
}

} // namespace

TEST(cross_balances_goods_view, CellRule)
{
    // Selection wins over the balance. The limits are not symmetric: -0.0000001 already counts as
    // negative, while 0.0000004 still counts as zero and 0.000001 is the first listed value
    // without a rule.
    const struct
    {
        bool selected;
        double balance;
        const char *rule;
    } cases[] = {{false, -0.0000001, "BALANCE_NEGATIVE"}, {false, 0.0000004, "BALANCE_NULL"}, {false, 0, "BALANCE_NULL"},
                 {false, 0.000001, ""},                   {false, 3, ""},                     {true, -1, "SELECTED"},
                 {true, 0, "SELECTED"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(BalancesGoodsCellRule(c.selected, c.balance), QString::fromLatin1(c.rule));
    }
}

TEST(cross_balances_goods_view, TotalsOfTheShownRowsAndTheirLabels)
{
    // 2 × 125.5 against 2 × 100: a mark-up of 25.5 %.
    auto ds = result({{2, 125.5, 100, 110}, {1.5, 20, 20, 20}});
    const TBalancesGoodsTotals t = BalancesGoodsTotals(ds.get());
    EXPECT_EQ(t.Rows, 2);
    // The raw values carry four decimals: 2 × 125.5 + 1.5 × 20 = 281 gives 2810000. PRICE_SUP
    // gives 200 + 30 = 230 and PRICE gives 220 + 30 = 250, so swapped price columns would show up
    // here.
    EXPECT_EQ(t.Out.raw(), 2810000);
    EXPECT_EQ(t.Sup.raw(), 2300000);
    EXPECT_EQ(t.In.raw(), 2500000);
    EXPECT_DOUBLE_EQ(t.Quantity, 3.5);
    const FormatSettings ru = RussianFormatSettings();
    auto only = result({{2, 125.5, 100, 100}});
    const TBalancesGoodsLabels l = BalancesGoodsLabels(BalancesGoodsTotals(only.get()), ru);
    // The profit is 251 - 200 = 51, and 51 / 200 is 25.5 %. The comma comes from the Russian
    // settings passed in.
    EXPECT_EQ(l.Percents, QStringLiteral("(25,5%) 51,00"));
    EXPECT_EQ(l.Out, QStringLiteral("251,00"));

    // Only the rows the record filter keeps count; switched off, all count again.
    ds->OnFilterRecord = [](const DataSet &d, const DataRow &r) { return d.RowValue(r, QStringLiteral("IDPRIMARY")).toInt64() == 2; };
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 1);
    // Only row 2 is left: 1.5 × 20 = 30.
    EXPECT_EQ(BalancesGoodsTotals(ds.get()).Out.raw(), 300000);
    // Locate searches the filtered view, so a row hidden by the filter is not found although it is
    // still stored.
    EXPECT_FALSE(ds->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(1))));
    EXPECT_TRUE(ds->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(2))));
    ds->OnFilterRecord = [](const DataSet &, const DataRow &) { return false; };
    // The handler was replaced while filtering was already on, so the set is told to apply the new
    // one.
    ds->RefreshFilter();
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(BalancesGoodsTotals(ds.get()).Out.raw(), 0);
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(BalancesGoodsTotals(ds.get()).Out.raw(), 2810000);
}

TEST(cross_balances_goods_view, SearchKeys)
{
    EXPECT_EQ(BalancesGoodsSearchBuffer(QString(), QChar(u'т')), QStringLiteral("т"));
    EXPECT_EQ(BalancesGoodsSearchBuffer(QStringLiteral("т"), QChar(u'о')), QStringLiteral("то"));
    // Escape empties the buffer instead of being appended to it.
    EXPECT_EQ(BalancesGoodsSearchBuffer(QStringLiteral("то"), QChar(u'\x1b')), QString());
    EXPECT_TRUE(BalancesGoodsSearchColumn(QStringLiteral("name")));
    EXPECT_FALSE(BalancesGoodsSearchColumn(QStringLiteral("BALANCE_DBL")));
}
