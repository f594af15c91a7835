// Totals per VAT rate.
#include "DataModule.h"
#include "Exceptions.h"
#include "TaxSummary.h"
#include "MemDataSet.h"
#include "TaxSummaryUnit.h"

#include <gtest/gtest.h>

namespace {
// Checks how TSummary sorts goods rows into totals by sale and purchase VAT rate, with the rate
// list fixed at 0, 10 and 20. A row goes in by filling the Curr fields and calling Add; totals
// come out through getters taking a sale rate and a purchase rate, where -1 takes in every rate.
// The same totals are also read as table lines after FillSummaryDataSet. Each test creates a
// SettingsGuard before its TSummary, so the summary is built under known settings.
Currency money(double v) { return Currency::fromDouble(v); }

struct SettingsGuard
{
    // Initialised before the constructor body runs, so this copy holds the settings as they were
    // before setTaxSettings replaces them.
    TaxSettings old = *taxSettings();
    explicit SettingsGuard(int goodsGroupNDS = 0)
    {
        SetEnumArrValues(QStringLiteral("nds"), {"0", "10", "20"});
        TaxSettings s;
        s.GoodsGroupNDS = int16_t(goodsGroupNDS);
        setTaxSettings(s);
    }
    ~SettingsGuard() { setTaxSettings(old); }
};

// A zero sum makes Add work out the amount from quantity and price. The purchase sum is left
// alone, so these rows add nothing to the purchase total.
void addRow(TSummary &s, TRational q, double sum, int out, int sup, double priceOut = 0)
{
    s.CurrQuantity = q;
    s.CurrSummaryOut = money(sum);
    s.CurrPriceOut = money(priceOut);
    s.CurrNDSOut = out;
    s.CurrNDSSup = sup;
    s.Add();
}
} // namespace

TEST(grids, SummaryBucketsAndRowAmounts)
{
    SettingsGuard g;
    TSummary s(nullptr, QStringLiteral("x"));
    // Three listed rates plus OtherRate, which takes the last index, 3.
    EXPECT_EQ(s.GetIndexCount(), 4);
    EXPECT_EQ(s.GetValue(3), TSummary::OtherRate);
    EXPECT_EQ(s.GetIndex(10), 1);
    EXPECT_EQ(s.GetIndex(18), -1);
    try {
        s.GetValue(7);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8("Неверный индекс \"7\" для массива значений ставок НДС (Функция TSummary.GetValue)"));
    }
    // No sum is given, so the amount is 3/2 × 10.00 = 15.00. VAT is contained in it: 15.00 ×
    // 10/110 = 1.3636.
    addRow(s, TRational{3, 2}, 0, 10, 10, 10.00);
    EXPECT_EQ(s.GetSummaryOut(-1, -1), money(15.00));
    EXPECT_EQ(s.GetSummaryOut(10, -1), money(15.00));
    EXPECT_EQ(s.GetSummaryNDSOUT(10, -1), money(1.3636));
    // a rate outside the list lands in "ДРУГИЕ", its VAT at its own rate
    addRow(s, TRational{1, 1}, 120.00, 18, 18);
    EXPECT_EQ(s.GetSummaryOut(TSummary::OtherRate, -1), money(120.00));
    // 120.00 × 18/118 = 18.3051.
    EXPECT_EQ(s.GetSummaryNDSOUT(TSummary::OtherRate, -1), money(18.3051));
    EXPECT_EQ(s.GetSummaryOut(18, -1), Currency()); // no bucket of its own
    EXPECT_EQ(s.GetRecordCount(), 2);
    // Cross-multiplied, so 5/2 passes whether or not the fraction is reduced.
    EXPECT_EQ(s.GetQuantity().Numerator * 2, s.GetQuantity().Denominator * 5); // 3/2 + 1
    EXPECT_EQ(s.GetSummaryPercent(), Currency::fromInt(100)); // no purchase total
    EXPECT_EQ(s.CurrNDSOut, 0); // the row is cleared after Add

    TSummary copy(nullptr, QStringLiteral("y"));
    s.AssignTo(copy);
    EXPECT_EQ(copy.GetSummaryOut(), money(135.00));
    s.Clear();
    EXPECT_EQ(s.GetSummaryOut(), Currency());
    EXPECT_EQ(s.GetRecordCount(), 0);
    // A rate added later goes after OtherRate and does not shift the existing indexes.
    EXPECT_EQ(s.AddIndex(18), 4);
    EXPECT_EQ(s.GetIndexCount(), 5);
}

TEST(grids, SummaryOfGoodsWithoutVat)
{
    // -100 marks goods without VAT: their rows count in "ДРУГИЕ" with no VAT part.
    SettingsGuard g;
    TSummary s(nullptr, QStringLiteral("x"));
    addRow(s, TRational{2, 1}, 50.00, -100, -100);
    addRow(s, TRational{1, 1}, 0, -100, -100, 12.50);
    EXPECT_EQ(s.GetSummaryOut(TSummary::OtherRate, -1), money(62.50));
    EXPECT_EQ(s.GetSummaryNDSOUT(TSummary::OtherRate, -1), Currency());
    EXPECT_EQ(s.GetSummaryNDSOUT(-1, -1), Currency());
}

TEST(grids, SummaryMatrixSumsFollowGoodsGroupNDS)
{
    for (int groupNDS : {0, 1}) {
        SettingsGuard g(groupNDS);
        TSummary s;
        s.CurrQuantity = TRational{1, 1};
        s.CurrSummaryOut = money(110.00);
        s.CurrSummarySup = money(100.00);
        s.CurrNDSOut = 10;
        s.CurrNDSSup = 20;
        s.Add();
        addRow(s, TRational{1, 1}, 50.00, 10, 0);
        // With 0 the cell holds only the row matching both rates, 110. With 1 the purchase rate
        // does not split the sum, so both rows count: 110 + 50 = 160.
        EXPECT_EQ(s.GetSummaryOut(10, 20), money(groupNDS ? 160.00 : 110.00)) << groupNDS;
        EXPECT_EQ(s.GetSummaryOut(10, 20), groupNDS ? s.GetSummaryOut(10, -1) : money(110.00));
        EXPECT_EQ(s.GetSummaryOut(-1, 0), money(groupNDS ? 160.00 : 50.00));
        // Sales of 160 less purchases of 100 give 60, which is also 60 percent of the purchases.
        EXPECT_EQ(s.GetSummaryMargin(10, -1), money(60.00));
        EXPECT_EQ(s.GetSummaryPercent(10, -1), money(60.00));
        EXPECT_EQ(s.GetSummaryOut(20, -1), Currency());
    }
}

TEST(grids, SummaryTableLinesPerRate)
{
    SettingsGuard g;
    TSummary s;
    s.CurrQuantity = TRational{1, 1};
    s.CurrSummaryOut = money(110.00);
    s.CurrSummarySup = money(100.00);
    s.CurrNDSOut = 10;
    s.CurrNDSSup = 20;
    s.Add();
    MemDataSet cds;
    s.FillSummaryDataSet(cds);
    // Moves the cursor to the end, so call First again before reading fields.
    auto names = [&] {
        QStringList out;
        for (cds.First(); !cds.Eof(); cds.Next())
            out << cds.FieldByName("name")->AsString();
        return out;
    };
    // The line for other rates is left out while it has no rows.
    EXPECT_EQ(names(), QStringList({QString::fromUtf8("НДС : 0%"), QString::fromUtf8("НДС : 10%"),
                                    QString::fromUtf8("НДС : 20%"), QString::fromUtf8("ИТОГО:")}));
    cds.First();
    cds.Next();
    // The line gives the sale rate, the field suffix the purchase rate.
    EXPECT_EQ(cds.FieldByName("SummaryOut_20")->AsCurrency(), money(110.00));
    EXPECT_EQ(cds.FieldByName("SummaryMargin")->AsCurrency(), money(10.00));
    EXPECT_TRUE(cds.FieldByName("SummaryOutWoNDS_20")->IsNull());
    EXPECT_EQ(cds.FieldByName("SummaryOutWoNDS")->AsCurrency(), money(100.00));

    addRow(s, TRational{1, 1}, 120.00, 18, 18);
    // Refilling the same data set replaces the earlier lines: five names are expected, not nine.
    s.FillSummaryDataSet(cds);
    EXPECT_EQ(names(), QStringList({QString::fromUtf8("НДС : 0%"), QString::fromUtf8("НДС : 10%"),
                                    QString::fromUtf8("НДС : 20%"), QString::fromUtf8("НДС : ДРУГИЕ"),
                                    QString::fromUtf8("ИТОГО:")}));
    cds.Last();
    EXPECT_EQ(cds.FieldByName("SummaryOut")->AsCurrency(), money(230.00));
    // Only the second row's VAT is here; the 10.00 of the first row belongs to purchase rate 20.
    EXPECT_EQ(cds.FieldByName("SummaryNDSOut_2147483647")->AsCurrency(), money(18.3051));
}
