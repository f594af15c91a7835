// The totals of a turnover result: layout, the eleven rows, sums per column, percentages and
// the cells left empty, over result datasets built here and over a result read by the job.
#include "TurnoverTotals.h"

#include "Currency.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using Amounts = std::map<QString, std::optional<double>>;   // column -> value (nullopt: Null)

Currency money(double v) { return Currency::fromDouble(v); }

// A result with every column the totals read (and ID, NAME); each row gives some columns,
// the others distinct values from the column's position so that a crossed wire shows.
class ResultBuilder
{
public:
    // Lays out ID, NAME and then a money column per row kind and summed field, named kind,
    // underscore, field, as in IN_TR_SUMMARY_SUP. The names come from TTurnoverTotals itself, so
    // the dataset follows its lists for the given rates. leaveOut takes full column names.
    explicit ResultBuilder(const std::vector<int> &rates, const QStringList &leaveOut = {})
    {
        FieldDefs &d = FResult.GetFieldDefs();
        d.Add(QStringLiteral("ID"), ftLargeint);
        d.Add(QStringLiteral("NAME"), ftString, 100);
        for (const TTurnoverTotals::RowKind &k : TTurnoverTotals::Rows())
            for (const QString &f : TTurnoverTotals::SummedFields(rates, k.Issue)) {
                const QString name = QLatin1String(k.DataType) + QLatin1Char('_') + f;
                if (!leaveOut.contains(name)) {
                    d.Add(name, ftCurrency);
                    FColumns << name;
                }
            }
        FResult.CreateDataSet();
    }
    // Appends a row: the given values, every other column (index + 1) * step / 10000.
    void add(const Amounts &given, int step)
    {
        FResult.Append();
        for (int i = 0; i < FColumns.size(); ++i) {
            // A column has three outcomes: absent from given, it gets the filler; present with
            // nullopt, it is left unset after Append and stays Null; present with a number, it
            // gets that number. With step 3 the tenth column is filled with raw 30, or 0.0030. A
            // name in given that matches no column is ignored.
            auto it = given.find(FColumns[i]);
            Field *f = FResult.FieldByName(FColumns[i]);
            if (it == given.end())
                f->SetAsCurrency(Currency::fromRaw(int64_t(i + 1) * step));
            else if (it->second)
                f->SetAsCurrency(money(*it->second));
        }
        FResult.Post();
    }
    MemDataSet &result() { return FResult; }
    const QStringList &columns() const { return FColumns; }

private:
    MemDataSet FResult;
    QStringList FColumns;
};

// Scans t for the row whose DATA_TYPE equals type and leaves the cursor there, because the
// returned field reads the current row. A later call moves the cursor, so a value has to be read
// before another row is looked up. With no such row it records a failure and returns nullptr.
Field *cell(MemDataSet &t, const char *type, const QString &field)
{
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QStringLiteral("DATA_TYPE"))->AsString() == QLatin1String(type))
            return t.FieldByName(field);
    ADD_FAILURE() << "no row " << type;
    return nullptr;
}

} // namespace

// A layout is 14 leading fields, then 12 per rate, then 12 for NDSX: 26 without rates, 14 + 3 * 12
// + 12 = 62 with three, 38 with one.
TEST(turnover_storages_Totals, LayoutFollowsTheRateList)
{
    struct Case
    {
        std::vector<int> rates;
        int fields;
        QString first, last;   // the first and last per-rate field
    };
    // The widths go 26, 62, 38 on one dataset, so Build has to grow the layout and also drop the
    // columns of the wider one before it.
    const Case cases[] = {
        {{}, 26, {}, {}},
        {{0, 10, 20}, 62, QStringLiteral("SUMMARY_NDS0_SUP"), QStringLiteral("SUMMARY_G_WO_NDS20_OUT1")},
        {{20}, 38, QStringLiteral("SUMMARY_NDS20_SUP"), QStringLiteral("SUMMARY_G_WO_NDS20_OUT1")},
    };
    MemDataSet totals;   // one dataset reused: each run replaces the layout of the last
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        ResultBuilder b(c.rates);
        b.add({}, 1);
        TTurnoverTotals::Build(b.result(), c.rates, totals);
        ASSERT_EQ(totals.FieldCount(), c.fields);
        const QStringList head = {"NAME", "DATA_TYPE", "SUMMARY_SUP", "SUMMARY_IN", "SUMMARY_OUT", "SUMMARY_OUT1",
                                  "SUMMARY_MARGIN", "PERCENT_MARGIN", "SUMMARY_NDS_SUP", "SUMMARY_NDS_IN",
                                  "SUMMARY_NDS_OUT", "SUMMARY_NDS_OUT1", "OUT_SUMMARY_SURCHARGE", "OUT_PERCENT_SURCHARGE"};
        for (int i = 0; i < head.size(); ++i)
            EXPECT_EQ(totals.Fields(i)->FieldName(), head[i]);
        EXPECT_EQ(totals.FieldByName(QStringLiteral("NAME"))->Size(), 200);
        EXPECT_EQ(totals.FieldByName(QStringLiteral("DATA_TYPE"))->Size(), 10);
        EXPECT_EQ(totals.FieldByName(QStringLiteral("PERCENT_MARGIN"))->DataType(), ftFloat);
        EXPECT_EQ(totals.FieldByName(QStringLiteral("OUT_PERCENT_SURCHARGE"))->DataType(), ftCurrency);
        // Rate fields start at index 14. With three rates they end at 14 + 36 - 1 = 49 and NDSX
        // starts at 50; without rates index 14 is already the first NDSX field, so there is
        // nothing to compare here.
        if (!c.rates.empty()) {
            EXPECT_EQ(totals.Fields(14)->FieldName(), c.first);
            EXPECT_EQ(totals.Fields(14 + 12 * int(c.rates.size()) - 1)->FieldName(), c.last);
        }
        EXPECT_EQ(totals.Fields(c.fields - 12)->FieldName(), QStringLiteral("SUMMARY_NDSX_SUP"));
        EXPECT_EQ(totals.Fields(c.fields - 1)->FieldName(), QStringLiteral("SUMMARY_G_WO_NDSX_OUT1"));
        EXPECT_FALSE(totals.LogChanges());
        EXPECT_EQ(totals.RecordCount(), 11);
    }
}

TEST(turnover_storages_Totals, RowsSumTheirOwnColumns)
{
    const std::vector<int> rates = {0, 10, 20};
    ResultBuilder b(rates);
    // Two storages of the reports figures, the other columns distinct small amounts.
    b.add({{"BAL1_SUMMARY_SUP", 1250}, {"BAL1_SUMMARY_OUT", 1650}, {"IN_SUMMARY_SUP", 470}, {"IN_TR_SUMMARY_SUP", std::nullopt},
           {"OUT_SUMMARY_OUT", 500}, {"OUT_SUMMARY_OUT1", 505}, {"OUT_RET_SUMMARY_SUP", std::nullopt},
           {"OUT_RET_SUMMARY_OUT", std::nullopt}, {"OUT_RET_SUMMARY_OUT1", std::nullopt}},
          1);
    // Steps 1 and 3 make a filler column add up to four times its position: the tenth gets raw 10
    // and 30, together 0.0040. The given OUT sums meet at 660 (500 + 160 and 505 + 155), while
    // IN_TR_SUMMARY_SUP and three OUT_RET columns are Null in both rows.
    b.add({{"BAL1_SUMMARY_SUP", std::nullopt}, {"BAL1_SUMMARY_OUT", 0}, {"IN_SUMMARY_SUP", std::nullopt},
           {"IN_TR_SUMMARY_SUP", std::nullopt}, {"OUT_SUMMARY_OUT", 160}, {"OUT_SUMMARY_OUT1", 155},
           {"OUT_RET_SUMMARY_SUP", std::nullopt}, {"OUT_RET_SUMMARY_OUT", std::nullopt}, {"OUT_RET_SUMMARY_OUT1", std::nullopt}},
          3);
    MemDataSet totals;
    TTurnoverTotals::Build(b.result(), rates, totals);

    // The eleven rows in order.
    const char *const rows[][2] = {{"Остаток входящий", "BAL1"},   {"Остаток исходящий", "BAL2"},
                                   {"Приходы итого", "IN_ALL"},    {"Приходы первичные", "IN"},
                                   {"Приходы перебросом", "IN_TR"}, {"Приходы возвратом", "IN_RET"},
                                   {"Расходы итого", "OUT_ALL"},   {"Расходы внешние", "OUT"},
                                   {"Расходы перебросом", "OUT_TR"}, {"Расходы возвратом", "OUT_RET"},
                                   {"Расходы (дополнительно)", "OUT_ADV"}};
    totals.First();
    for (const auto &r : rows) {
        SCOPED_TRACE(r[1]);
        ASSERT_FALSE(totals.Eof());
        EXPECT_EQ(totals.FieldByName(QStringLiteral("NAME"))->AsString(), QString::fromUtf8(r[0]));
        EXPECT_EQ(totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString(), QLatin1String(r[1]));
        totals.Next();
    }
    EXPECT_TRUE(totals.Eof());

    // Every summed cell is the exact sum of its own column (Null as 0).
    for (const QString &column : b.columns()) {
        SCOPED_TRACE(column.toStdString());
        Currency sum;
        MemDataSet &res = b.result();
        for (res.First(); !res.Eof(); res.Next())
            sum += res.FieldByName(column)->AsCurrency();
        // Splits the column back into row and field at the first _SUMMARY: IN_TR_SUMMARY_SUP gives
        // row IN_TR and field SUMMARY_SUP, the + 1 below skipping the underscore.
        const int cut = column.indexOf(QLatin1String("_SUMMARY"));
        const QString type = column.left(cut);
        Field *f = cell(totals, type.toLatin1().constData(), column.mid(cut + 1));
        ASSERT_TRUE(f);
        // A column that is Null in both rows still totals 0, not Null; a result without rows
        // leaves these cells empty instead, as EmptyResultGivesElevenEmptyRows checks.
        EXPECT_FALSE(f->IsNull());
        EXPECT_EQ(f->AsCurrency(), sum);
    }

    // Percentages and the cells a kind does not sum.
    EXPECT_DOUBLE_EQ(cell(totals, "BAL1", QStringLiteral("PERCENT_MARGIN"))->AsFloat(), 32.0);
    // The BAL1 margin is (1650 / 1250 - 1) * 100 = 32. IN_TR has a purchase sum of 0, so its
    // margin has no divisor and stays Null.
    EXPECT_EQ(cell(totals, "IN_TR", QStringLiteral("SUMMARY_SUP"))->AsCurrency(), Currency());
    EXPECT_TRUE(cell(totals, "IN_TR", QStringLiteral("PERCENT_MARGIN"))->IsNull());
    // 660 - 660 gives a surcharge of 0 and a percentage of 0, not Null, because the SUMMARY_OUT1
    // sum is not zero.
    EXPECT_EQ(cell(totals, "OUT", QStringLiteral("OUT_SUMMARY_SURCHARGE"))->AsCurrency(), money(0));
    EXPECT_TRUE(cell(totals, "OUT", QStringLiteral("OUT_PERCENT_SURCHARGE"))->IsNull() == false);
    EXPECT_EQ(cell(totals, "OUT", QStringLiteral("OUT_PERCENT_SURCHARGE"))->AsCurrency(), money(0));
    EXPECT_EQ(cell(totals, "OUT_RET", QStringLiteral("OUT_SUMMARY_SURCHARGE"))->AsCurrency(), money(0));
    // OUT_RET has a SUMMARY_OUT1 sum of 0: the difference is still a plain 0, but the percentage
    // has nothing to divide by.
    EXPECT_TRUE(cell(totals, "OUT_RET", QStringLiteral("OUT_PERCENT_SURCHARGE"))->IsNull());
    // Balance and receipt rows have no OUT1 sums and no surcharge, so these cells stay Null even
    // though the result has rows.
    for (const char *type : {"BAL1", "BAL2", "IN_ALL", "IN", "IN_TR", "IN_RET"})
        for (const char *f : {"SUMMARY_OUT1", "SUMMARY_NDS_OUT1", "SUMMARY_NDS10_OUT1", "SUMMARY_G_NDSX_OUT1",
                              "OUT_SUMMARY_SURCHARGE", "OUT_PERCENT_SURCHARGE"}) {
            SCOPED_TRACE(std::string(type) + " " + f);
            EXPECT_TRUE(cell(totals, type, QLatin1String(f))->IsNull());
        }
    totals.First();
    EXPECT_EQ(totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString(), QStringLiteral("BAL1"));
}

// One row goes in, so each sum equals its input and the derived cells can be worked by hand:
// margin (OUT / SUP - 1) * 100, surcharge OUT - OUT1, surcharge percentage (OUT / OUT1 - 1) * 100.
// The first case gives 25, -50 and about -16.67.
TEST(turnover_storages_Totals, PercentagesFromTheRowSums)
{
    struct Case
    {
        const char *name;
        std::optional<double> sup, out, out1;
        std::optional<double> percentMargin, surcharge, percentSurcharge;
    };
    const Case cases[] = {
        {"markup and discount", 200, 250, 300, 25.0, -50, (250.0 / 300.0 - 1) * 100},
        {"purchase sum zero", 0, 40, 40, std::nullopt, 0, 0},
        {"sum without discount zero", 100, 90, 0, -10.0, 90, std::nullopt},
        {"all Null", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResultBuilder b({});
        b.add({{"OUT_ADV_SUMMARY_SUP", c.sup}, {"OUT_ADV_SUMMARY_OUT", c.out}, {"OUT_ADV_SUMMARY_OUT1", c.out1}}, 1);
        MemDataSet totals;
        TTurnoverTotals::Build(b.result(), {}, totals);
        Field *pm = cell(totals, "OUT_ADV", QStringLiteral("PERCENT_MARGIN"));
        EXPECT_EQ(pm->IsNull(), !c.percentMargin);
        if (c.percentMargin)
            EXPECT_DOUBLE_EQ(pm->AsFloat(), *c.percentMargin);
        EXPECT_EQ(cell(totals, "OUT_ADV", QStringLiteral("OUT_SUMMARY_SURCHARGE"))->AsCurrency(), money(*c.surcharge));
        Field *ps = cell(totals, "OUT_ADV", QStringLiteral("OUT_PERCENT_SURCHARGE"));
        EXPECT_EQ(ps->IsNull(), !c.percentSurcharge);
        if (c.percentSurcharge)
            EXPECT_EQ(ps->AsCurrency(), money(*c.percentSurcharge));
    }
}

TEST(turnover_storages_Totals, EmptyResultGivesElevenEmptyRows)
{
    ResultBuilder b({10});
    MemDataSet totals;
    TTurnoverTotals::Build(b.result(), {10}, totals);
    ASSERT_EQ(totals.RecordCount(), 11);
    for (totals.First(); !totals.Eof(); totals.Next()) {
        const QString type = totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString();
        SCOPED_TRACE(type.toStdString());
        for (int i = 2; i < totals.FieldCount(); ++i) {
            const QString name = totals.Fields(i)->FieldName();
            // The surcharge is the one sum written without data: 0 in the five rows whose type
            // starts with OUT. The separate IsNull check is needed because a Null also reads as 0.
            if (name == QLatin1String("OUT_SUMMARY_SURCHARGE") && type.startsWith(QLatin1String("OUT"))) {
                EXPECT_EQ(totals.Fields(i)->AsCurrency(), Currency());
                EXPECT_FALSE(totals.Fields(i)->IsNull());
            } else {
                EXPECT_TRUE(totals.Fields(i)->IsNull()) << name.toStdString();
            }
        }
    }
}

// The first Build fills totals with a known value; each later one fails on a missing column and
// has to leave that earlier content in place.
TEST(turnover_storages_Totals, MissingColumnLeavesTheTotalsAlone)
{
    MemDataSet totals;
    {
        ResultBuilder b({});
        b.add({{"BAL1_SUMMARY_SUP", 7}}, 1);
        TTurnoverTotals::Build(b.result(), {}, totals);
    }
    for (const char *missing : {"OUT_ADV_SUMMARY_NDS_OUT1", "BAL2_SUMMARY_G_WO_NDS10_IN", "IN_TR_SUMMARY_MARGIN"}) {
        SCOPED_TRACE(missing);
        ResultBuilder b({10}, {QLatin1String(missing)});
        b.add({}, 1);
        try {
            TTurnoverTotals::Build(b.result(), {10}, totals);
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QLatin1String(missing)), -1) << e.what();
        }
        // 26 fields is the layout without rates. The failed call asked for rate 10, which would
        // give 38, so this shows that the old layout stayed, and the 7 below that the rows did
        // too.
        EXPECT_EQ(totals.FieldCount(), 26);
        EXPECT_EQ(cell(totals, "BAL1", QStringLiteral("SUMMARY_SUP"))->AsCurrency(), money(7));
    }
}
