/*
 * Checks the VAT, mark-up and vital drug price rules against amounts worked out by hand, and the
 * generated SQL against exact text. The calculations take their rules from process-wide state: the
 * current TaxSettings snapshot, the band table and the default rounding mode. Tests therefore
 * change the settings through with(), call a calculation and compare, while the fixture puts the
 * defaults back before and after. Several price tests also go the reverse way, from a sale price
 * back to the percent or the producer price, to show that the two directions agree.
 */
#include "Exceptions.h"
#include "Rounding.h"
#include "StringList.h"
#include "TaxSummaryUnit.h"

#include <QMap>
#include <atomic>
#include <cfenv>
#include <climits>
#include <cmath>
#include <vector>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Amounts are held in units of 1/10,000, so a literal such as 15.2542 is turned into the currency
// value before it is compared.
Currency C(double v) { return Currency::fromDouble(v); }

// v × 10,000 in the caller's rounding mode, then rounded to the nearest whole number, ties to
// even, in the nearest mode (the volatile steps keep each operation in its mode).
[[gnu::noinline]] int64_t nearestUnits(long double v)
{
    volatile long double scaled = v * 10000.0L;
    // The caller's mode is remembered and put back after rounding, because the calling test goes
    // on to check the tested function in that same mode.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    volatile long double r = std::nearbyintl(scaled);
    std::fesetround(mode);
    return int64_t(r);
}

// Every test starts from the default settings, an empty band table and the default rounding mode.
class grids_TaxRules : public ::testing::Test
{
protected:
    // The state is reset on both sides of a test because it belongs to the process: leftovers
    // would otherwise reach tests outside this fixture.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        setTaxSettings(TaxSettings());
        setGNVLSBands({});
        setDefaultRoundMode(0);
    }
    // Copies the current snapshot, lets the caller change the copy and publishes it as a whole.
    // Fields not touched keep their present values, so changes add up during a test: a setting
    // switched on early stays on until it is changed or reset.
    static void with(const std::function<void(TaxSettings &)> &change)
    {
        TaxSettings s = *taxSettings();
        change(s);
        setTaxSettings(s);
    }
    static void bands(const QStringList &lines) { setGNVLSBands(GNVLSBandsFromLines(StringList(lines))); }
};
} // namespace

TEST_F(grids_TaxRules, SettingsSnapshotKeysAndDefaults)
{
    const TaxSettings d;
    EXPECT_FALSE(d.IsNDSOut);
    EXPECT_EQ(d.FirstNacenType, 2);
    EXPECT_EQ(d.RoundNDS, 0);

    // Read through the keys: absent settings keep their defaults.
    QMap<QString, QString> store{{"NDS/IsNDSOut", "1"},
                                 {"common/roundnds", "2"},
                                 {"common/newmaxoutpricefromreestrpriority", "1"},
                                 {"common/IsLiveNeedPercEnabled", "True"},
                                 {"common/IsliveneedNarcoticPercentOpt", "10"},
                                 {"common/NacenType", "x"}};
    // The callback answers an absent key with an empty string. The map lookup is case-sensitive,
    // so the section and ident that fromStore asks for must match the spellings above letter for
    // letter.
    const TaxSettings s = TaxSettings::fromStore([&](const QString &section, const QString &ident) {
        auto it = store.constFind(section + u'/' + ident);
        return it == store.constEnd() ? QString() : it.value();
    });
    EXPECT_TRUE(s.IsNDSOut);
    EXPECT_EQ(s.RoundNDS, 2);
    EXPECT_EQ(s.MaxOutPriceFromRegistryPriority, 1);
    // Both "1" and "True" have to read as true.
    EXPECT_TRUE(s.IsLiveNeedPercEnabled);
    EXPECT_EQ(s.IsLiveneedNarcoticPercentOpt, 10);
    EXPECT_EQ(s.NacenType, 0);      // unreadable: the default
    EXPECT_EQ(s.FirstNacenType, 2); // absent: the default
    // Pins the position of an entry in Keys, so inserting a key before it breaks this check.
    EXPECT_EQ(TaxSettings::Keys[10].Ident, std::string("goodsgroupndsin"));

    // A snapshot taken before a change stays as it was.
    auto before = taxSettings();
    setTaxSettings(s);
    EXPECT_FALSE(before->IsNDSOut);
    EXPECT_TRUE(taxSettings()->IsNDSOut);

    // A reader thread sees whole snapshots only, never a mix of two.
    TaxSettings a, b;
    // The two sets differ in two fields at once: a has false and 0, b has true and 2. In either
    // one IsNDSOut equals (RoundNDS == 2), and a mix of the two would break that equality. The
    // settings in force when the thread starts satisfy it as well.
    b.IsNDSOut = true;
    b.RoundNDS = 2;
    std::atomic<bool> stop{false}, mixed{false};
    std::thread reader([&] {
        while (!stop) {
            // The thread holds one snapshot while it reads both fields; two separate calls could
            // return different snapshots and report a false mix.
            auto s = taxSettings();
            if (s->IsNDSOut != (s->RoundNDS == 2))
                mixed = true;
        }
    });
    for (int i = 0; i < 20000; ++i)
        setTaxSettings(i % 2 ? a : b);
    // The flag must be set before join, since the reader's loop has no other end. The result is
    // read after the join, when the thread can no longer change it.
    stop = true;
    reader.join();
    EXPECT_FALSE(mixed);
}

// The amount without VAT of a sum is the nearest 1/10,000 of sum / (1 + rate/100), ties to even
// (rate 100 halves the sum: an odd last unit is an exact tie), in every rounding mode the caller
// may have set, and the caller's mode stays.
TEST_F(grids_TaxRules, AmountsWithoutVatAreTheNearestUnitInEveryMode)
{
    // Small amounts around zero hit the ties: at rate 100 a raw 1 gives 0.5 and goes to 0, 3 gives
    // 1.5 and goes to 2, 5 gives 2.5 and goes to 2.
    std::vector<qint64> raws;
    for (qint64 r = -40; r <= 40; ++r)
        raws.push_back(r);
    // A fixed start value makes the generator repeat the same sequence on each run, so a failing
    // amount can be found again.
    unsigned seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const qint64 magnitude = qint64(1) << (seed % 50);
        seed = seed * 1103515245u + 12345u;
        raws.push_back(qint64(seed % 1000003) * magnitude / 1000003 * ((seed >> 3) % 2 ? 1 : -1) + qint64(seed % 7));
    }
    // These amounts need more than the 53 bits of a double's mantissa, so a calculation that
    // passes through double would lose their last units.
    raws.push_back(INT64_MAX / 3);
    raws.push_back(-(INT64_MAX / 3));
    const int old = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (int rate : {100, 10, 20, 18, 0, -100}) {
            for (qint64 raw : raws) {
                // The mode is set again for each amount, right before the expected value is
                // computed, so both sides start from the mode under test.
                std::fesetround(mode);
                const Currency sum = Currency::fromRaw(raw);
                // Rate -100 stands for goods without VAT and is replaced by 0; put into the
                // formula as it is, it would make the divisor 1 - 1 = 0. The volatile variable
                // keeps the computed value out of the compiler's rearrangement across the mode
                // changes.
                volatile long double value = sum.toLongDouble() / (1.0L + (long double)(rate == -100 ? 0 : rate) / 100.0L);
                const int64_t want = nearestUnits(value);
                const Currency got = GetGetSummary(stSummaryNoNDS, sum, rate);
                // The function must leave the caller's rounding mode as it found it, whatever it
                // uses inside.
                ASSERT_EQ(std::fegetround(), mode);
                EXPECT_EQ(got.raw(), raw == 0 ? 0 : want) << raw << " at " << rate << " in mode " << mode;
            }
        }
    }
    // The mode belongs to the thread, so it is put back for the tests that run later.
    std::fesetround(old);
}

TEST_F(grids_TaxRules, VatParts)
{
    // VAT is contained in the sum: 120 × 20/120 = 20. The last argument in the next calls filters
    // by rate: with 10 the amount at rate 20 counts as 0, with 20 it stays. A group of -1 means
    // none is given, so the rate itself is compared.
    EXPECT_EQ(GetGetSummary(stNDS, C(120), 20), C(20));
    EXPECT_EQ(GetGetSummary(stNDS, C(120), 20, -1, 10), C(0));
    EXPECT_EQ(GetGetSummary(stNDS, C(120), 20, -1, 20), C(20));
    EXPECT_EQ(GetGetSummary(stSummaryNoNDS, C(110), 10), C(100));
    EXPECT_EQ(GetGetSummary(stSummaryFull, C(110), 10), C(110));
    EXPECT_EQ(GetGetSummary(stNDS, C(100), 18), C(15.2542)); // 15.254237… to a unit
    // -100 marks goods without VAT: none is contained, none is added.
    EXPECT_EQ(GetGetSummary(stNDS, C(120), -100), C(0));
    EXPECT_EQ(GetGetSummary(stSummaryNoNDS, C(120), -100), C(120));
    EXPECT_EQ(GetSummaryP(stNDS, C(12.5), 3, -100), C(0));
    EXPECT_EQ(GetSummaryP(stSummaryFull, C(12.5), 3, -100), C(37.5));
    // The group filter: NDSGroup counts unless GoodsGroupNDS is 1.
    EXPECT_EQ(GetGetSummary(stNDS, C(120), 20, 10, 10), C(20));
    // From here the rate is compared and not the group: rate 20 does not match the filter 10, so
    // the same call now gives 0.
    with([](TaxSettings &s) { s.GoodsGroupNDS = 1; });
    EXPECT_EQ(GetGetSummary(stNDS, C(120), 20, 10, 10), C(0));

    // Clears GoodsGroupNDS, which with() would otherwise carry into the cases below.
    setTaxSettings(TaxSettings());
    // RoundNDS 1 rounds the VAT of the whole amount to kopecks, while 2 rounds the VAT of one unit
    // before multiplying. That is why 3 units at 10.00 with rate 20 give 5.00 under 0 but 5.01
    // under 2.
    struct Case
    {
        int16_t roundNds;
        bool ndsOut;
        TSummaryType type;
        double price, qty;
        int rate;
        double expected;
    } cases[] = {
        {2, false, stNDS, 10.00, 3, 20, 5.01},      // 3 × 1.67
        {0, false, stNDS, 10.00, 3, 20, 5.0},       // 30 × 20/120
        {0, false, stNDS, 10.00, 1, 20, 1.6667},
        {1, false, stNDS, 10.00, 1, 20, 1.67},
        {0, true, stNDS, 10.00, 3, 20, 6.0},         // VAT on top: 30 × 20/100
        {0, false, stSummaryFull, 10.00, 1.5, 20, 18.0}, // the price gets the VAT unless IsNDSOut
        {0, true, stSummaryFull, 10.00, 1.5, 20, 15.0},
        {0, false, stSummaryNoNDS, 10.00, 3, 20, 30.0}, // inside the price: nothing taken off
        {0, true, stSummaryNoNDS, 10.00, 3, 20, 24.9999}, // 10/1.2 = 8.3333, × 3
        {2, true, stSummaryNoNDS, 10.00, 3, 20, 24.99}, // 8.33 × 3
        {0, false, stNDS, 0.00, 3, 20, 0.0},
        {0, false, stNDS, 10.00, 0, 20, 0.0},
    };
    for (const Case &c : cases) {
        // Both fields are set in every case, so a case does not depend on the one before it.
        with([&](TaxSettings &s) {
            s.RoundNDS = c.roundNds;
            s.IsNDSOut = c.ndsOut;
        });
        EXPECT_EQ(GetSummaryP(c.type, C(c.price), c.qty, c.rate).raw(), C(c.expected).raw())
            << "RoundNDS " << c.roundNds << " IsNDSOut " << c.ndsOut << " type " << c.type << " qty " << c.qty;
    }
    with([](TaxSettings &s) {
        s.RoundNDS = 2;
        s.IsNDSOut = false;
    });
    // The quantity is given as a fraction here. 3/2 means 1.5, so the full amount is 10 × 1.2 ×
    // 1.5 = 18; 3/0 is taken as 3/1 and gives 12 × 3 = 36.
    EXPECT_EQ(GetSummaryP1(stNDS, C(10), MakeRational(3, 1), 20), C(5.01));
    EXPECT_EQ(GetSummaryP1(stSummaryFull, C(10), MakeRational(3, 2), 20), C(18));
    EXPECT_EQ(GetSummaryP1(stSummaryFull, C(10), MakeRational(3, 0), 20), C(36)); // denominator 0 reads as 1
}

// Compares the generated SQL character by character, so spaces count too, such as the one before
// zvroundto. The reports' amounts rest on this text.
TEST_F(grids_TaxRules, VatSqlFragments)
{
    const QString P = QStringLiteral("iir.price_out"), Q = QStringLiteral("q"), N = QStringLiteral("oir.nds");
    struct Case
    {
        // The field shows where rounding goes: with a quantity, 1 wraps the whole VAT product in
        // zvroundto and 2 wraps just the VAT of one unit. The cases without a quantity contain no
        // zvroundto under any of the three values. A list adds a factor of 1 or 0, which turns the
        // amounts of other rates into 0 instead of removing rows.
        int16_t roundNds;
        TSummaryType mode;
        QString quantity, group, inList, notInList, expected;
    } cases[] = {
        {0, stNDS, Q, "", "", "", "cast(q*iir.price_out*oir.nds/(oir.nds+100) as tmoney_null)"},
        {1, stNDS, Q, "", "", "", "cast( zvroundto(q*iir.price_out*oir.nds/(oir.nds+100),-2,100) as tmoney_null)"},
        {2, stNDS, Q, "", "", "", "cast(q* zvroundto(iir.price_out*oir.nds/(oir.nds+100),-2,100) as tmoney_null)"},
        {0, stSummaryNoNDS, Q, "", "", "",
         "cast((q*iir.price_out-coalesce(q*iir.price_out*oir.nds/(oir.nds+100),0)) as tmoney_null)"},
        {0, stSummaryNoNDS, "", "", "", "", "cast(iir.price_out*(1-oir.nds/(oir.nds+100)) as tmoney_null)"},
        {1, stSummaryNoNDS, "", "", "", "", "cast(iir.price_out*(1-oir.nds/(oir.nds+100)) as tmoney_null)"},
        {2, stSummaryNoNDS, "", "", "", "", "cast(iir.price_out*(1-oir.nds/(oir.nds+100)) as tmoney_null)"},
        {2, stNDS, "", "", "", "", "cast(iir.price_out*oir.nds/(oir.nds+100) as tmoney_null)"},
        {0, stSummaryFull, Q, "", "", "", "cast(q*iir.price_out as tmoney_null)"},
        {0, stSummaryFull, "", "", "", "", "cast(iir.price_out as tmoney_null)"},
        {0, stNDS, Q, "", "10,20", "",
         "cast(q*iir.price_out*oir.nds/(oir.nds+100)*iif(oir.nds in (10,20),1,0) as tmoney_null)"},
        {0, stSummaryFull, Q, "g.nds", " 10 , 20 ", "0",
         "cast(q*iir.price_out*iif(g.nds in ( 10 , 20 ),1,0)*iif(g.nds not in (0),1,0) as tmoney_null)"},
    };
    for (const Case &c : cases) {
        with([&](TaxSettings &s) { s.RoundNDS = c.roundNds; });
        EXPECT_EQ(GenVATSQL(c.mode, P, c.quantity, N, c.group, c.inList, c.notInList), c.expected);
    }
    // With GoodsGroupNDS 1 the rate field filters, whatever group field is given.
    with([](TaxSettings &s) {
        s.RoundNDS = 0;
        s.GoodsGroupNDS = 1;
    });
    // The group field g.nds is passed but does not appear in the result: the condition is put on
    // oir.nds.
    EXPECT_EQ(GenVATSQL(stSummaryFull, P, "", N, "g.nds", "10", ""),
              QStringLiteral("cast(iir.price_out*iif(oir.nds in (10),1,0) as tmoney_null)"));

    // The lists become part of the SQL text with their spaces kept, so malformed ones must raise
    // EConvertError before any text is built: foreign SQL, a trailing comma, letters, a semicolon,
    // or a space inside a number. Each is tried in both list positions.
    for (const QString &bad : {QStringLiteral("1);drop table x--"), QStringLiteral("10,"), QStringLiteral("a"),
                               QStringLiteral("10;20"), QStringLiteral("1 0")}) {
        EXPECT_THROW(GenVATSQL(stNDS, P, Q, N, "", bad, ""), EConvertError) << bad.toStdString();
        EXPECT_THROW(GenVATSQL(stNDS, P, Q, N, "", "", bad), EConvertError) << bad.toStdString();
    }

    EXPECT_EQ(zvRoundToSQL("x", -2, 100), QStringLiteral(" zvroundto(x,-2,100)"));

    // Under the default NacenType 0 the margin is sale minus purchase, and the VAT arguments leave
    // no trace in the text. Coalesce makes a missing side count as 0.
    EXPECT_EQ(GenMarginSQL("SUMMARY", "SUMMARY_SUP", "SUMMARY_NDS", "SUMMARY_NDS_SUP"),
              QStringLiteral("(coalesce(SUMMARY,0)-coalesce(SUMMARY_SUP,0))"));
    EXPECT_EQ(GenMarginWithoutVATSQL("coalesce(SUMMARY_OUT,0)", "coalesce(SUMMARY_SUP,0)", "NDS_OUT", "NDS_SUP"),
              QStringLiteral("(coalesce(coalesce(SUMMARY_OUT,0),0)-coalesce(coalesce(SUMMARY_SUP,0),0))"));
    // With NacenType 2 the sale side loses its VAT, while the purchase side stays as given.
    // GenMarginSQL subtracts a VAT amount; GenMarginWithoutVATSQL divides by 1 + rate/100, because
    // its third argument is a rate.
    with([](TaxSettings &s) { s.NacenType = 2; });
    EXPECT_EQ(GenMarginSQL("SUMMARY", "SUMMARY_SUP", "SUMMARY_NDS", "SUMMARY_NDS_SUP"),
              QStringLiteral("(coalesce(coalesce(SUMMARY,0)-coalesce(SUMMARY_NDS,0),0)-coalesce(SUMMARY_SUP,0))"));
    EXPECT_EQ(GenMarginWithoutVATSQL("coalesce(SUMMARY_OUT,0)", "coalesce(SUMMARY_SUP,0)", "NDS_OUT", "NDS_SUP"),
              QStringLiteral("(coalesce(coalesce(SUMMARY_OUT,0) / (1+NDS_OUT/cast(100 as tdbl)),0)-coalesce(coalesce(SUMMARY_SUP,0),0))"));
}

// A price of 0 means there is none, so whichever price exists is taken and two zeros give 0. The
// priority matters when both are present: 0 gives 130, the second argument, and 1 gives 120, the
// first.
TEST_F(grids_TaxRules, RegistryPriceByPriority)
{
    for (int16_t priority : {0, 1}) {
        with([&](TaxSettings &s) { s.MaxOutPriceFromRegistryPriority = priority; });
        EXPECT_EQ(GetRegistryPriceByPriority(C(120), C(0)), C(120)) << priority;
        EXPECT_EQ(GetRegistryPriceByPriority(C(0), C(130)), C(130)) << priority;
        EXPECT_EQ(GetRegistryPriceByPriority(C(0), C(0)), C(0)) << priority;
        EXPECT_EQ(GetRegistryPriceByPriority(C(120), C(130)), priority == 0 ? C(130) : C(120)) << priority;
    }
}

TEST_F(grids_TaxRules, SalePriceAndMarkupPercent)
{
    // Ordinary goods, formula 0, tax type 1: producer price plus mark-up, then the sale VAT.
    EXPECT_EQ(GetOutPriceFromFirstPercent(25, C(0), C(100), C(0), C(0), 10, 0, 0, 0, 0, 1, 0), C(137.50));
    // The reverse way removes the sale VAT first: 137.50 / 1.1 = 125, which is 25 % above 100.
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(137.50), C(0), C(100), C(0), C(0), 10, 0, 0, 0, 1, 0), 25);
    // Tax type 2: the base gets the purchase VAT first.
    EXPECT_EQ(GetOutPriceFromFirstPercent(25, C(0), C(100), C(0), C(0), 10, 10, 0, 0, 0, 2, 0), C(137.50));
    // Here the base grows by the purchase VAT: 100 × 1.1 = 110, and 137.50 is 25 % above 110.
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(137.50), C(0), C(100), C(0), C(0), 10, 10, 0, 0, 2, 0), 25);
    // The result is cut to kopecks: 100 + 12.3456 % gives 112.3456 → 112.34.
    EXPECT_EQ(GetOutPriceFromFirstPercent(12.3456, C(0), C(100), C(0), C(0), 0, 0, 0, 0, 0, 0, 0), C(112.34));
    // For ordinary goods a percent of 0 gives the price 0, not the base price without a mark-up.
    EXPECT_EQ(GetOutPriceFromFirstPercent(0, C(0), C(100), C(0), C(0), 0, 0, 0, 0, 0, 0, 0), C(0));

    // The formulas differ in the price they start from and the price the percent applies to. With
    // producer price 100 and 10 %, formula 2 gives 100 + 8 = 108 for a register price of 80, but
    // 100 + 10 = 110 for 120, as the smaller price is the base. Formula 5 works from the purchase
    // price: 123.4567 is cut to 123.45, not rounded to 123.46.
    struct Case
    {
        int formula;
        double percent, priceIn, priceFirst, registry, expected;
    } cases[] = {
        {1, 10, 0, 100, 80, 108.00},  // producer price + register price × %
        {2, 10, 0, 100, 80, 108.00},  // min(ЦП, ЦР) as the base
        {2, 10, 0, 100, 120, 110.00},
        {3, 10, 90, 100, 0, 100.00},  // purchase price + producer price × %
        {4, 10, 0, 100, 80, 88.00},   // min(ЦП, ЦР) + %
        {5, 23.4567, 100, 0, 0, 123.45},
        {5, 0, 100, 0, 0, 0},
        {6, 10, 90, 100, 80, 98.00},  // purchase price + base × %
    };
    for (const Case &c : cases) {
        with([&](TaxSettings &s) { s.FirstPercentFormula = c.formula; });
        EXPECT_EQ(GetOutPriceFromFirstPercent(c.percent, C(c.priceIn), C(c.priceFirst), C(c.registry), C(0), 0, 0, 0,
                                              0, 0, 0, 0)
                      .raw(),
                  C(c.expected).raw())
            << "formula " << c.formula;
    }
    // Formula 3 going back: the mark-up 100 - 90 = 10 is measured against the producer price 100,
    // not the purchase price.
    with([](TaxSettings &s) { s.FirstPercentFormula = 3; });
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(100), C(90), C(100), C(0), C(0), 0, 0, 0, 0, 0, 0), 10);
    with([](TaxSettings &s) { s.FirstPercentFormula = 5; });
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(125), C(100), C(0), C(0), C(0), 0, 0, 0, 0, 0, 0), 25);
    // Without a purchase price there is nothing to divide by, and the percent is given as 100.
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(125), C(0), C(0), C(0), C(0), 0, 0, 0, 0, 0, 0), 100);
    with([](TaxSettings &s) { s.FirstPercentFormula = 0; });
    EXPECT_DOUBLE_EQ(GetFirstPercent(C(125), C(0), C(0), C(0), C(0), 0, 0, 0, 0, 0, 0), 100); // no base

    // The maximum sale price from the register: both percents on the base, added.
    EXPECT_EQ(CalcSalePrice(0, 10, 1, 20, 10, C(100), C(0), 0, 0), C(141.00));
    EXPECT_EQ(CalcSalePrice(10, 0, 1, 20, 10, C(100), C(0), 0, 1), C(143.00)); // (110 + 20) × 1.1
    EXPECT_EQ(CalcSalePrice(0, 10, 1, 20, 10, C(100), C(0), 0, 2), C(143.00)); // 110 × 1.1 + 110 × 0.2
    EXPECT_EQ(CalcSalePrice(0, 10, 1, 20, 10, C(0), C(0), 0, 0), C(0));
    // The purchase VAT gives 33.33 × 1.1 = 36.663, and 15.5555 % of 33.33 adds about 5.1847.
    EXPECT_EQ(CalcSalePrice(0, 10, 1, 15.5555, 0, C(33.33), C(0), 0, 0), C(41.84)); // 41.8476… cut

    // The producer price back from a sale price.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 0, 25, C(125), C(0), C(0), C(0), 0, 0), C(100));
    // Undoes the steps in reverse order: 137.50 / 1.25 = 110, then the purchase VAT comes off, 110
    // / 1.1 = 100.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 10, 0, 25, C(137.50), C(0), C(0), C(0), 0, 2), C(100));
    with([](TaxSettings &s) { s.FirstPercentFormula = 1; });
    // Formula 1 takes its mark-up from the register price, so the way back is a subtraction: 108 -
    // 80 × 10 % = 100.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 0, 10, C(108), C(0), C(80), C(0), 0, 0), C(100));
    with([](TaxSettings &s) { s.FirstPercentFormula = 3; });
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 0, 10, C(100), C(90), C(0), C(0), 0, 0), C(100));
    // Formula 3 divides the difference between sale and purchase price by the percent; with a
    // percent of 0 that is impossible and the result is 0.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 0, 0, C(100), C(90), C(0), C(0), 0, 0), C(0));

    // Mark-up percent by the margin type.
    EXPECT_DOUBLE_EQ(CalcMarkupPercentByNacenType(10, 10, C(125), C(0)), 100);
    // Type 0 compares the prices as they stand: (125 - 100) / 100 is 25 %. A purchase price of 0,
    // as in the line before, gives 100.
    EXPECT_DOUBLE_EQ(CalcMarkupPercentByNacenType(10, 10, C(125), C(100)), 25);
    with([](TaxSettings &s) { s.NacenType = 1; });
    EXPECT_DOUBLE_EQ(CalcMarkupPercentByNacenType(10, 10, C(121), C(100)), 10); // purchase 110 with VAT
    with([](TaxSettings &s) { s.NacenType = 2; });
    EXPECT_DOUBLE_EQ(CalcMarkupPercentByNacenType(10, 10, C(121), C(100)), 10); // VAT inside: sale stays
    // The third argument rounds the percent to two decimals: (1 - 3) / 3 gives -66.67 with -2 and
    // stays unrounded without it. A base of 0 gives 100 instead of a division by zero.
    EXPECT_DOUBLE_EQ(GetPercent(110, 100, -2), 10.00);
    EXPECT_DOUBLE_EQ(GetPercent(5, 0), 100);
    EXPECT_DOUBLE_EQ(GetPercent(1, 3, -2), -66.67);
    EXPECT_NEAR(GetPercent(1, 3), -66.666666666, 1e-6);
}

// A band line reads "highest price=retail percent;wholesale percent;largest discount". The bands
// come back sorted by price whatever the order of the lines, and a price belongs to the first band
// whose bound is not below it.
TEST_F(grids_TaxRules, VitalDrugBandsAndLimits)
{
    StringList lines(QStringList{"500=20;12;5", "100=25;15"});
    const std::vector<GNVLSREC> b = GNVLSBandsFromLines(lines);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].MAXPRICE, C(100));
    EXPECT_EQ(b[0].MAXPERCENT, 25);
    EXPECT_EQ(b[0].MAXPERCENTOPT, 15);
    // A discount part that is missing altogether means no limit, written as the largest 32-bit
    // integer.
    EXPECT_EQ(b[0].MAXDISCOUNT, 2147483647);
    EXPECT_EQ(b[1].MAXPRICE, C(500));
    EXPECT_EQ(b[1].MAXDISCOUNT, 5);
    // Decimal commas and points, missing and unreadable parts.
    const std::vector<GNVLSREC> odd = GNVLSBandsFromLines(StringList(QStringList{"50,5=10,5", "x=1;2;y", "20.25=3;4;"}));
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[0].MAXPRICE, C(0));
    // The unreadable "y" becomes 0, and so does the empty part after the last semicolon in
    // "20.25=3;4;". Both differ from a part that is not there: a stray semicolon turns "no limit"
    // into a discount of 0.
    EXPECT_EQ(odd[0].MAXDISCOUNT, 0);
    EXPECT_EQ(odd[1].MAXPRICE, C(20.25));
    EXPECT_EQ(odd[1].MAXDISCOUNT, 0);
    EXPECT_EQ(odd[2].MAXPRICE, C(50.5));
    EXPECT_EQ(odd[2].MAXPERCENT, 10.5);
    EXPECT_EQ(odd[2].MAXPERCENTOPT, 0);

    // An empty table.
    EXPECT_EQ(GetGNVLSMaxDiscount(C(300)), 2147483647);
    with([](TaxSettings &s) { s.IsLiveNeedPercEnabled = true; });
    // With the check switched on but no bands loaded, a vital drug is allowed no mark-up at all,
    // while the discount stays unlimited.
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, false), 0);
    EXPECT_EQ(CheckMaxPercent(30, C(100), false, false), 30); // not a vital drug

    setGNVLSBands(b);
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, false), 25);     // inclusive bound
    // One kopeck above the bound moves the price into the next band, up to 500, where 20 %
    // applies.
    EXPECT_EQ(CheckMaxPercent(30, C(100.01), true, false), 20);
    EXPECT_EQ(CheckMaxPercent(30, C(600), true, false), 0);     // no band
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, false, true), 25); // wholesale needs the setting
    // 300 falls into the band up to 500 with its discount of 5. A price above the last band has no
    // discount limit, in contrast to the percent, which drops to 0 there.
    EXPECT_EQ(GetGNVLSMaxDiscount(C(300)), 5);
    EXPECT_EQ(GetGNVLSMaxDiscount(C(50)), 2147483647);
    EXPECT_EQ(GetGNVLSMaxDiscount(C(600)), 2147483647);
    EXPECT_EQ(GetGNVLSMaxPercentOpt(true, false, C(300)), 12);
    EXPECT_EQ(GetGNVLSMaxPercentOpt(false, false, C(300)), 0);

    // Bands keep applying to ordinary vital drugs, but narcotic ones now use the two fixed
    // percents, as one of them is not 0. A retail value of 0 then means that no mark-up is
    // allowed.
    with([](TaxSettings &s) {
        s.IsLiveNeedPercWHSStorages = true;
        s.IsLiveneedNarcoticPercent = 0;
        s.IsLiveneedNarcoticPercentOpt = 10;
    });
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, false, true), 15);
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, true, false), 0); // narcotic, retail: the fixed 0
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, true, true), 10);
    EXPECT_EQ(GetGNVLSMaxPercentOpt(true, true, C(300)), 10);
    with([](TaxSettings &s) { s.IsLiveneedNarcoticPercentOpt = 0; });
    // When both fixed percents are 0 they count as not set, and a narcotic drug falls back to the
    // band's 25 %.
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, true, false), 25); // both 0: the band
    with([](TaxSettings &s) { s.IsLiveNeedPercEnabled = false; });
    // With the main setting off the 30 % passes unchanged, although the drug is vital and narcotic
    // and the sale is wholesale.
    EXPECT_EQ(CheckMaxPercent(30, C(100), true, true, true), 30);
}

// Sale prices of vital drugs are built from a starting price plus a mark-up, and the percent is
// then recovered from each price to check the opposite calculation.
TEST_F(grids_TaxRules, VitalDrugSalePrice)
{
    with([](TaxSettings &s) { s.IsLiveNeedPercEnabled = true; });
    // F chooses the starting price and the base of the percent, T the tax handling. For F 4 the
    // start is the smaller of 130 and 100 × 1.1 = 110, and the mark-up is 20 % of the smaller of
    // 100 and 80: 110 + 16 = 126. T 2 puts the purchase VAT on the base: 110 + 110 × 20 % = 132.
    // Unlike ordinary goods, a percent of 0 gives the starting price and not 0.
    struct Case
    {
        int16_t F, T, whs;
        bool whsSetting;
        double percent, priceIn, priceFirst, registry;
        int ndsIn;
        double expected;
    } cases[] = {
        {0, 0, 0, false, 20, 110, 100, 0, 10, 130.00},   // ЦЗ + ЦП × %
        {1, 0, 0, false, 20, 110, 100, 80, 10, 126.00},  // ЦЗ + min(ЦП,ЦР) × %
        {2, 0, 0, false, 20, 110, 100, 80, 10, 120.00},  // ЦП × (1 + %)
        {5, 0, 0, false, 20, 110, 100, 80, 10, 120.00},  // code 5 as code 2
        {3, 0, 0, false, 20, 110, 100, 80, 10, 96.00},   // min(ЦП,ЦР) × (1 + %)
        {4, 0, 0, false, 20, 130, 100, 80, 10, 126.00},  // min(ЦЗ, ЦП×1.1) + min(ЦП,ЦР) × %
        {0, 2, 0, false, 20, 110, 100, 0, 10, 132.00},   // base with the purchase VAT
        {0, 3, 0, false, 20, 110, 100, 0, 10, 130.00},
        {2, 3, 0, false, 20, 110, 100, 0, 10, 130.00},   // C = ЦП × 1.1
        {0, 0, 1, true, 20, 110, 100, 0, 10, 130.00},    // wholesale: C = ЦП × 1.1
        {0, 0, 1, false, 20, 110, 100, 0, 10, 130.00},   // wholesale flag without the setting: ЦЗ
        {0, 0, 0, false, 0, 110, 100, 0, 10, 110.00},    // percent 0: the starting price
    };
    for (const Case &c : cases) {
        // Set anew in each case, because the wholesale flag has an effect only together with this
        // setting.
        with([&](TaxSettings &s) { s.IsLiveNeedPercWHSStorages = c.whsSetting; });
        const Currency price = GetOutPriceFromFirstPercent(c.percent, C(c.priceIn), C(c.priceFirst), C(c.registry),
                                                           C(0), 0, c.ndsIn, 1, 0, c.whs, c.T, c.F);
        EXPECT_EQ(price.raw(), C(c.expected).raw()) << "F " << c.F << " T " << c.T << " whs " << c.whs;
        // The expected prices are whole kopecks, so cutting loses nothing and the percent comes
        // back within 1e-9. The case with percent 0 is left out of the way back.
        if (c.percent != 0) {
            EXPECT_NEAR(GetFirstPercent(price, C(c.priceIn), C(c.priceFirst), C(c.registry), C(0), 0, c.ndsIn, 1,
                                        c.whs, c.T, c.F),
                        c.percent, 1e-9)
                << "F " << c.F << " T " << c.T;
        }
    }
    // Tax type 1: purchase price taken without VAT, sale VAT added at the end.
    with([](TaxSettings &s) { s.IsLiveNeedPercWHSStorages = false; });
    // The purchase price without VAT is 110 / 1.1 = 100, the mark-up of 20 % on 100 makes 120, and
    // the sale VAT makes 132.
    EXPECT_EQ(GetOutPriceFromFirstPercent(20, C(110), C(100), C(0), C(0), 10, 10, 1, 0, 0, 1, 0), C(132.00));
    EXPECT_NEAR(GetFirstPercent(C(132.00), C(110), C(100), C(0), C(0), 10, 10, 1, 0, 1, 0), 20, 1e-9);
    // The producer price back: (sale − purchase) / % × 100.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 1, 20, C(130), C(110), C(0), C(0), 0, 0), C(100));
    // With a percent of 0 the difference cannot be divided, and the result is the purchase price
    // 110, whereas formula 3 for ordinary goods gives 0.
    EXPECT_EQ(CalcPriceFirstFromSalePrice(0, 0, 1, 0, C(130), C(110), C(0), C(0), 0, 0), C(110));
}
