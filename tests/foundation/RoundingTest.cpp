/*
 * Exercises decimal rounding with selectable tie rules, price rounding by numbered schemes, markup
 * percentages and small helpers for lists, base-36 text and powers of ten. The larger tests run a
 * table of inputs through one function and compare with literals. The tests share one piece of
 * program state, the default rounding mode, which is read by calls that pass no mode or pass
 * rpDefault. The fixture resets it after each test, so results do not depend on the order in which
 * tests run. A test that needs another default sets it right before the calls that rely on it.
 */
#include "Exceptions.h"
#include "Rounding.h"
#include "StringList.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Restores the program-wide default mode that a test changed.
class foundation_Rounding : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT ends the test early, so a changed mode cannot reach the next
    // test.
    void TearDown() override { setDefaultRoundMode(rpNearest); }
};

// The price and the expected value both go through this, so the tables compare two Currency values
// and not two doubles.
Currency money(double v) { return Currency::fromDouble(v); }

} // namespace

// The digit is the power of ten to round to: -2 keeps two decimals, 0 gives a whole number, 2
// rounds to hundreds. So 1250 at digit 2 is 12.5 hundreds, a tie, which rpNearest settles on the
// even 12 and rpUp on 13.
TEST_F(foundation_Rounding, ZvRoundToModesAndDigits)
{
    // The mode is a plain int so that rows can hold values outside the named modes, such as 7 and
    // -5.
    struct Case { double value; int digit; int mode; double expected; };
    // Negative rows mirror positive ones. At a tie rpUp goes away from zero, -2.5 to -3, and
    // rpDown toward zero, -2.5 to -2.
    const Case cases[] = {
        {2.675, -2, rpUp, 2.68},      // stored a hair below the tie, still treated as the tie
        {2.675, -2, rpDown, 2.67},
        {2.5, 0, rpNearest, 2},
        {3.5, 0, rpNearest, 4},
        {-2.5, 0, rpNearest, -2},
        {-3.5, 0, rpNearest, -4},
        {2.5, 0, rpDown, 2},
        {-2.5, 0, rpDown, -2},
        {2.5, 0, rpUp, 3},
        {-2.5, 0, rpUp, -3},
        {2.6, 0, rpDown, 3},          // rpDown is a tie rule, not a floor
        {2.4, 0, rpUp, 2},            // rpUp is a tie rule, not a ceiling
        {2.99, 0, rpTruncate, 2},
        {-2.99, 0, rpTruncate, -2},
        {3.0, 0, rpTruncate, 3},
        {0.3 / 0.1, 0, rpTruncate, 3}, // 2.9999999999999996 is three under the tolerance
        {1234.5, 2, rpNearest, 1200},
        {1250, 2, rpNearest, 1200},
        {1350, 2, rpNearest, 1400},
        {1250, 2, rpUp, 1300},
        {2.5, 0, 7, 2},               // an unknown mode acts as rpNearest
        {3.5, 0, -5, 4},
        {1.005, -2, rpUp, 1.01},
        {0.285, -2, rpNearest, 0.28},
        {123.456, -1, rpTruncate, 123.4},
        {0, -2, rpUp, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(zvRoundTo(c.value, c.digit, c.mode), c.expected)
            << c.value << " digit " << c.digit << " mode " << c.mode;
}

TEST_F(foundation_Rounding, ZvRoundToPassesThroughWhatItCannotScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN does not compare equal to itself, so the result is tested with isnan and not with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(zvRoundTo(std::nan(""), -2, rpUp)));
    EXPECT_EQ(zvRoundTo(inf, -2, rpUp), inf);
    EXPECT_EQ(zvRoundTo(-inf, 0, rpTruncate), -inf);
    // 10^17 to four decimals: the scaled value is beyond 64 bits, the value comes back unchanged.
    EXPECT_EQ(zvRoundTo(1e17 + 16, -4, rpNearest), 1e17 + 16);
    // Near 10^17 a double moves in steps of 16, hence the +16 above; the extended type can still
    // hold +1, so this shows that not even the last unit is lost.
    EXPECT_EQ(RoundToExtended(1e17L + 1, -4, rpNearest), 1e17L + 1);
    // Rounding to a power beyond the range gives zero rather than a NaN.
    EXPECT_EQ(zvRoundTo(5.0, 400, rpNearest), 0.0);
}

TEST_F(foundation_Rounding, RoundToExtendedKeepsExtendedPrecision)
{
    // Eighteen decimals of a third fit only the extended type's 64-bit mantissa.
    const long double v = 1.0L / 3.0L;
    // Both integers are held exactly in 64 bits, so the expected value has just the one rounding
    // of its division and can be compared for equality.
    EXPECT_EQ(RoundToExtended(v, -18, rpNearest), 333333333333333333.0L / 1e18L);
    EXPECT_EQ(RoundToExtended(2.675L, -2, rpUp), 2.68L);
    EXPECT_EQ(RoundToExtended(2.675L, -2, rpDown), 2.67L);
    EXPECT_EQ(RoundToExtended(-2.5L, 0, rpTruncate), -2.0L);
    EXPECT_EQ(RoundToExtended(2.5L, 0, rpNearest), 2.0L);
}

TEST_F(foundation_Rounding, DefaultModeIsProcessWide)
{
    // Holds whether this test runs first or after another one, thanks to the reset in TearDown.
    EXPECT_EQ(defaultRoundMode(), rpNearest);
    // 0.125 is exact in binary, so 12.5 hundredths is a real tie: the even rule gives 12, rpUp
    // gives 13.
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.12);
    setDefaultRoundMode(rpUp);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.13);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2, rpDefault), 0.13);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2, rpNearest), 0.12); // an explicit mode wins
    // The default is seen by other threads too.
    double fromThread = 0;
    // join() ends the thread within this statement, so fromThread is written before it is read.
    std::thread([&] { fromThread = zvRoundTo(0.125, -2); }).join();
    EXPECT_DOUBLE_EQ(fromThread, 0.13);
    setDefaultRoundMode(rpDefault); // 100 in the default means rpNearest
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.12);
    // 37.5 hundredths goes to the even 38. Together with 0.12 above this tells the even rule from
    // one that drops each tie.
    EXPECT_DOUBLE_EQ(zvRoundTo(0.375, -2), 0.38);
    setDefaultRoundMode(rpTruncate);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.129, -2), 0.12);
    setDefaultRoundMode(100000); // no mode at all
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.12);
    setDefaultRoundMode(rpNearest);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.12);
}

TEST_F(foundation_Rounding, RoundingIgnoresTheCallersFloatingPointMode)
{
    // Results are collected first and checked after the old mode is back, so the assertions run in
    // the usual mode and a failure does not leave the thread rounding upward.
    const int old = std::fegetround();
    // Upward would expose a dependence on the current mode: an rint-style call would turn both 2.5
    // and 2.4 into 3 instead of 2.
    std::fesetround(FE_UPWARD);
    const double r1 = zvRoundTo(2.5, 0, rpNearest);
    const double r2 = zvRoundTo(2.4, 0, rpDown);
    const int during = std::fegetround();
    std::fesetround(old);
    EXPECT_DOUBLE_EQ(r1, 2);
    EXPECT_DOUBLE_EQ(r2, 2);
    EXPECT_EQ(during, FE_UPWARD); // and the caller's mode is left as it was
}

TEST_F(foundation_Rounding, RoundToIntegerChecksTheRange)
{
    EXPECT_EQ(RoundToInteger(2.5, rpUp), 3);
    EXPECT_EQ(RoundToInteger(-2.5, rpNearest), -2);
    // The range applies to the rounded result, not to the input: 2147483647.4 exceeds the largest
    // int but rounds back onto it, while 2147483647.5 with rpUp becomes 2147483648 and throws.
    EXPECT_EQ(RoundToInteger(2147483647.4, rpNearest), 2147483647);
    EXPECT_EQ(RoundToInteger(-2147483648.0, rpNearest), INT32_MIN);
    EXPECT_THROW(RoundToInteger(2147483647.5, rpUp), ERangeError);
    EXPECT_THROW(RoundToInteger(-3e9, rpNearest), ERangeError);
    // 1e20 does not fit even 64 bits, so the check has to come before a conversion to an integer
    // could wrap; the same goes for NaN.
    EXPECT_THROW(RoundToInteger(1e20, rpNearest), ERangeError);
    EXPECT_THROW(RoundToInteger(std::nan(""), rpNearest), ERangeError);
}

TEST_F(foundation_Rounding, MoneyRoundingVariants)
{
    StringList items;
    items.Add(QStringLiteral("kept"));
    // Appends to the list without clearing it. With one item in front, the text for scheme n lands
    // at index n + 1: index 9 is "100 руб.", and type 8 in the table of the next test takes
    // 1234.56 up to 1300.
    GetRoundingMoneyVariants(items);
    // An ASSERT, because the index reads below need the items to exist.
    ASSERT_EQ(items.Count(), 15);
    EXPECT_EQ(items[0], QStringLiteral("kept"));
    EXPECT_EQ(items[1], QStringLiteral("Без округления"));
    EXPECT_EQ(items[5], QStringLiteral("1р"));
    EXPECT_EQ(items[9], QStringLiteral("100 руб."));
    EXPECT_EQ(items[11], QStringLiteral("<10р-5к,<50р-10к,<100р-50к,ин.-1р"));
    EXPECT_EQ(items[14], QStringLiteral("<50р-10к, <500р-50к, иначе-1р"));
}

TEST_F(foundation_Rounding, GetRoundingMoneyTable)
{
    // With a non-zero divNum the price is divided, the part is rounded and the result multiplied
    // back; 0 means no division. For 123.45 in ten parts, rounding up takes 12.345 to 13 and gives
    // 130.
    struct Case { double price; int type; bool up; int divNum; double expected; };
    // Types 10 to 13 choose the step by the size of the price. Type 12 takes 49.99 down to 49.50
    // in steps of 0.50, while 50 already falls under step 1.
    const Case cases[] = {
        {10.00, 0, false, 3, 9.9999},   // the part price 3.3333 times three
        {10.00, 0, false, 0, 10.00},
        {9.99, 10, false, 0, 9.95},
        {9.99, 10, true, 0, 10.00},
        {49.99, 12, false, 0, 49.50},
        {150, 12, false, 0, 150},
        {50, 12, false, 0, 50},          // "below 50" is strict: step 1
        {57.10, 9, false, 0, 57.00},
        {123.47, 2, false, 0, 123.40},
        {123.47, 2, true, 0, 123.50},
        {123.40, 2, true, 0, 123.40},    // already on a step: up leaves it
        {0.30, 2, false, 0, 0.30},       // 0.3 / 0.1 is a hair below 3 in binary
        {123.45, 4, false, 10, 120.00},  // 12.345 per tenth, down to 12
        {123.45, 4, true, 10, 130.00},
        {1234.56, 1, false, 0, 1234.55},
        {1234.56, 3, true, 0, 1235.00},
        {1234.56, 5, false, 0, 1230},
        {1234.56, 6, true, 0, 1240},
        {1234.56, 7, false, 0, 1200},
        {1234.56, 8, true, 0, 1300},
        {29.99, 11, false, 0, 29.50},
        {9.99, 11, false, 0, 9.90},
        {499.99, 13, false, 0, 499.50},
        {500.70, 13, false, 0, 500},
        {99.99, 9, true, 0, 100.00},
        {-123.47, 2, false, 0, -123.40}, // toward zero
        {-123.47, 2, true, 0, -123.50},  // away from zero
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetRoundingMoney(money(c.price), c.type, c.up, false, c.divNum), money(c.expected))
            << c.price << " type " << c.type << " up " << c.up << " div " << c.divNum;
    // TrimValue changes nothing.
    EXPECT_EQ(GetRoundingMoney(money(123.47), 2, false, true), money(123.40));
}

TEST_F(foundation_Rounding, MarkupPercent)
{
    // A zero base gives 100 instead of a division by zero.
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-2, 0, 55), 100);
    // The result is (second / first - 1) * 100: 100 / 80 gives 25, and 80 / 100 gives -20. The
    // first argument is the digit to round to.
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-2, 80, 100), 25);
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-2, 100, 80), -20);
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-2, 30, 40), 33.33);
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-1, 30, 40), 33.3);
    // This digit switches rounding off, so the full quotient is expected.
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(2147483647, 30, 40), (40.0 / 30 - 1) * 100);
    setDefaultRoundMode(rpTruncate);
    // CalcMarkupPercent takes no mode and follows the default: 66.666... is cut to 66.6, where
    // rpNearest would give 66.7.
    EXPECT_DOUBLE_EQ(CalcMarkupPercent(-1, 30, 50), 66.6);
}

TEST_F(foundation_Rounding, ListHelpers)
{
    EXPECT_EQ(Coalesce(0, 7), 7);
    EXPECT_EQ(Coalesce(int64_t(5), int64_t(7)), 5);
    EXPECT_EQ(Coalesce(0.0L, 2.5L), 2.5L);
    EXPECT_EQ(Coalesce_Integer({0, 0, 3, 4}), 3);
    EXPECT_EQ(Coalesce_Integer({0, 0}), 0);
    EXPECT_EQ(Coalesce_Integer({}), 0);
    EXPECT_EQ(Coalesce_Int64({0, -5000000000LL}), -5000000000LL);
    // Negative zero compares equal to zero, so it is skipped as well.
    EXPECT_EQ(Coalesce_Float({0.0L, -0.0L, 0.5L}), 0.5L);

    // MinMoreThan picks the smallest value above the bound, FirstMoreThan the first in list order:
    // 3 against 5 here. When nothing is above it, both return the bound itself.
    EXPECT_EQ(MinMoreThan({5, 1, 3}, 2), 3);
    EXPECT_EQ(FirstMoreThan({5, 1, 3}, 2), 5);
    EXPECT_EQ(MinMoreThan({5, 1, 3}, 9), 9);
    EXPECT_EQ(FirstMoreThan({5, 1, 3}, 9), 9);
    EXPECT_EQ(MinMoreThan({}, 2), 2);
    EXPECT_EQ(MinMoreThan({2, 2.5L}, 2), 2.5L); // equal is not greater

    // With duplicates the first index wins.
    EXPECT_EQ(IndexOfInt64({7, 8, 7}, 7), 0);
    EXPECT_EQ(IndexOfInt64({7, 8, 7}, 8), 1);
    EXPECT_EQ(IndexOfInt64({7, 8}, 9), -1);
    EXPECT_TRUE(Int64InArray({1, 5000000000LL}, 5000000000LL));
    EXPECT_FALSE(Int64InArray({}, 0));
}

TEST_F(foundation_Rounding, Base36AndPowersOfTen)
{
    EXPECT_EQ(Base36ToInt64(QStringLiteral("z")), 35);
    EXPECT_EQ(Base36ToInt64(QStringLiteral("Z")), 35);
    EXPECT_EQ(Base36ToInt64(QStringLiteral("10")), 36);
    EXPECT_EQ(Base36ToInt64(QStringLiteral("")), 0);
    // Letters of either case stand for 10 to 35, so "a0" is 10 * 36 + 0.
    EXPECT_EQ(Base36ToInt64(QStringLiteral("a0")), 360);
    EXPECT_EQ(Base36ToInt64(QStringLiteral("1-")), 35); // an unknown character counts as -1
    EXPECT_EQ(Base36ToInt64(QStringLiteral("1Y2P0IJ32E8E7")), INT64_MAX);
    // Overflow is judged by value, not by length: 22 characters with leading zeros are fine, while
    // raising the last digit of the INT64_MAX text by one throws.
    EXPECT_EQ(Base36ToInt64(QStringLiteral("0000000000000000000001")), 1);
    EXPECT_THROW(Base36ToInt64(QStringLiteral("1Y2P0IJ32E8E8")), EIntOverflow);
    EXPECT_THROW(Base36ToInt64(QStringLiteral("ZZZZZZZZZZZZZZ")), EIntOverflow);

    EXPECT_TRUE(IsPowerOfTen(10));
    EXPECT_TRUE(IsPowerOfTen(1000));
    EXPECT_TRUE(IsPowerOfTen(1000000000000000000LL));
    EXPECT_FALSE(IsPowerOfTen(1));
    EXPECT_FALSE(IsPowerOfTen(0));
    EXPECT_FALSE(IsPowerOfTen(-10));
    EXPECT_FALSE(IsPowerOfTen(20));
    EXPECT_FALSE(IsPowerOfTen(999));
    // 10^18 is the largest power of ten in 64 bits. Beyond it the next one, 10^19, cannot be
    // formed, and the outcome is an exception, not false.
    EXPECT_THROW(IsPowerOfTen(2000000000000000000LL), EIntOverflow);
}

TEST_F(foundation_Rounding, RoundToHalvesToEvenAndChecksItsDigits)
{
    struct Case
    {
        double value;
        int digit;
        double expected;
    };
    // Positive digits round to the left of the point: 2500 at digit 3 is 2.5 thousands and goes to
    // the even 2000, 3500 to 4000.
    const Case cases[] = {
        {1.125, -2, 1.12}, {1.375, -2, 1.38}, {2500, 3, 2000}, {3500, 3, 4000}, {-2.5, 0, -2},
        {1.005, -2, 1.0}, // 1.005 lies below the tie in binary
        {123.456, -20, 123.456},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(RoundTo(c.value, c.digit), c.expected);
    }
    // The limit applies in both directions; -20 in the table above is still accepted.
    EXPECT_THROW(RoundTo(1.5, 21), ERangeError);
    EXPECT_THROW(RoundTo(1.5, -21), ERangeError);
}
