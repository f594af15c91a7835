/*
 * Exercises TRational: arithmetic, comparison, overflow, and conversion to and from text, Variant
 * and floating point. Most tests walk a table of inputs, build values with R and check results
 * with sameFields, since == compares by value and would let 5/12 pass for 10/24. The fixture sets
 * Russian format settings before each test and restores rpNearest afterwards, because the default
 * rounding mode is shared state that one test changes.
 */
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Rational.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Stores both parts as given, a zero denominator included; later checks rely on seeing that 0
// unchanged. The numerator has 64 bits, the denominator only 32.
TRational R(int64_t n, int32_t d) { return MakeRational(n, d); }

// Exact fields, not value equality: fractions are never reduced.
::testing::AssertionResult sameFields(const TRational &actual, const TRational &expected)
{
    if (actual.Numerator == expected.Numerator && actual.Denominator == expected.Denominator)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.Numerator << "/" << actual.Denominator
                                         << ", expected " << expected.Numerator << "/"
                                         << expected.Denominator;
}

class foundation_Rational : public ::testing::Test
{
protected:
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
    void TearDown() override { setDefaultRoundMode(rpNearest); }
};

} // namespace

TEST_F(foundation_Rational, ArithmeticKeepsDenominators)
{
    struct Case { char op; TRational a, b, expected; };
    // Sums over unrelated denominators multiply across: 1/4 + 1/6 is (1*6 + 1*4)/(4*6) = 10/24. If
    // one denominator is a multiple of the other, the larger serves: 1/10 + 5/100 is 10/100 +
    // 5/100 = 15/100, which keeps decimal fractions decimal. Division multiplies by the inverse,
    // so 1/2 by 3/4 gives 4/6, and -1/2 by -3/0 gives -1/-6, stored as 1/6.
    const Case cases[] = {
        {'+', R(1, 4), R(1, 6), R(10, 24)},   // not reduced
        {'+', R(1, 2), R(1, 4), R(3, 4)},     // one denominator a multiple of the other
        {'+', R(1, 4), R(1, 2), R(3, 4)},
        {'+', R(1, 10), R(5, 100), R(15, 100)},
        {'+', R(5, 10), R(5, 10), R(10, 10)},
        {'+', R(5, 0), R(1, 1), R(6, 1)},     // 0 reads as 1
        {'+', R(0, 0), R(0, 0), R(0, 1)},
        {'-', R(3, 4), R(1, 2), R(1, 4)},
        {'-', R(1, 3), R(1, 2), R(-1, 6)},
        {'*', R(5, 0), R(1, 3), R(5, 3)},
        {'*', R(-2, 5), R(3, 4), R(-6, 20)},
        {'/', R(1, 2), R(0, 1), R(0, 0)},     // division by zero gives 0/0
        {'/', R(1, 2), R(3, 4), R(4, 6)},
        {'/', R(1, 2), R(-3, 4), R(-4, 6)},   // the sign moves to the numerator
        {'/', R(-1, 2), R(-3, 0), R(1, 6)},
    };
    for (const Case &c : cases) {
        TRational got;
        switch (c.op) {
        case '+': got = c.a + c.b; break;
        case '-': got = c.a - c.b; break;
        case '*': got = c.a * c.b; break;
        default: got = c.a / c.b; break;
        }
        EXPECT_TRUE(sameFields(got, c.expected))
            << c.a.Numerator << "/" << c.a.Denominator << " " << c.op << " " << c.b.Numerator << "/"
            << c.b.Denominator;
    }
    // Negation touches the numerator only: the 0 denominator stays, whereas adding 1/1 to 5/0 gave
    // 6/1.
    EXPECT_TRUE(sameFields(-R(3, 0), R(-3, 0)));
    EXPECT_TRUE(sameFields(TRational::Add(R(1, 4), R(1, 6)), R(10, 24)));
}

TEST_F(foundation_Rational, ComparisonsByValue)
{
    // Equal because the cross products agree: 10*12 and 5*24 are both 120.
    EXPECT_TRUE(R(10, 24) == R(5, 12));
    EXPECT_TRUE(R(1, 2) == R(5, 10));
    EXPECT_TRUE(R(5, 0) == R(5, 1));
    // Zero equals zero whatever the denominators, and a denominator of 0 reads as 1.
    EXPECT_TRUE(R(0, 0) == R(0, 7));
    EXPECT_FALSE(R(1, 2) != R(2, 4));
    EXPECT_TRUE(R(1, 3) != R(1, 2));
    EXPECT_TRUE(R(1, 3) < R(1, 2));
    // Over the common denominator 6 this is -3 < -2.
    EXPECT_TRUE(R(-1, 2) < R(-1, 3));
    EXPECT_TRUE(R(1, 2) <= R(5, 10));
    EXPECT_TRUE(R(3, 2) > R(1, 1));
    EXPECT_TRUE(R(3, 2) >= R(15, 10));
    EXPECT_FALSE(R(2, 3) > R(3, 4));
    EXPECT_TRUE(TRational::LessThan(R(1, 3), R(1, 2)));
}

TEST_F(foundation_Rational, OverflowIsRaised)
{
    EXPECT_THROW(R(INT64_MAX, 1) + R(1, 1), EIntOverflow);
    // (INT64_MAX / 2) * 2 is INT64_MAX - 1 and still fits; adding 1*3 takes the sum past the
    // limit.
    EXPECT_THROW(R(INT64_MAX / 2, 3) + R(1, 2), EIntOverflow);     // numerator product
    EXPECT_THROW(R(INT64_MAX / 2, 1) * R(3, 1), EIntOverflow);
    // 65537 squared is 4295098369, too large for a 32-bit denominator.
    EXPECT_THROW(R(1, 65537) * R(1, 65537), EIntOverflow);         // denominator product
    EXPECT_THROW(R(1, 65537) + R(1, 65539), EIntOverflow);
    // INT64_MIN has no positive counterpart in 64 bits. Dividing by it below fails for the same
    // reason, as the sign has to leave the denominator.
    EXPECT_THROW(-R(INT64_MIN, 1), EIntOverflow);
    // Comparing can raise as well, since it needs INT64_MAX * 2. The cast to void marks the unused
    // result as intended.
    EXPECT_THROW((void)(R(INT64_MAX, 1) < R(1, 2)), EIntOverflow);
    // 1000 * 5000000 fits in 64 bits but not in the denominator's 32, so this is a range error and
    // not an integer overflow.
    EXPECT_THROW(R(1, 1000) / R(5000000, 1), ERangeError);        // 5e9 as a denominator
    EXPECT_THROW(R(1, 1) / R(INT64_MIN, 1), EIntOverflow);
}

TEST_F(foundation_Rational, SmallQueriesAndNullHelpers)
{
    EXPECT_TRUE(sameFields(RationalInit(7), R(7, 1)));
    // What counts is the remainder: 10/5 divides evenly, 11/5 leaves 1. A denominator of 0 or 1
    // never makes a fraction.
    EXPECT_FALSE(RationalHasFraction(R(10, 5)));
    EXPECT_TRUE(RationalHasFraction(R(11, 5)));
    EXPECT_FALSE(RationalHasFraction(R(7, 1)));
    EXPECT_FALSE(RationalHasFraction(R(0, 5)));
    EXPECT_FALSE(RationalHasFraction(R(1, 0)));

    // A zero numerator becomes null, and so does a denominator of 0 or 1, so a null denominator
    // stands for a whole number. Other denominators pass through, even -2.
    EXPECT_TRUE(RationalNumeratorToVar(R(0, 5)).isNull());
    const Variant n = RationalNumeratorToVar(R(5000000000LL, 1));
    EXPECT_EQ(n.type(), Variant::Int64);
    EXPECT_EQ(n.toInt64(), 5000000000LL);
    EXPECT_TRUE(RationalDenominatorToVar(R(3, 0)).isNull());
    EXPECT_TRUE(RationalDenominatorToVar(R(3, 1)).isNull());
    const Variant d = RationalDenominatorToVar(R(3, 10));
    EXPECT_EQ(d.type(), Variant::Int32);
    EXPECT_EQ(d.toInt(), 10);
    EXPECT_EQ(RationalDenominatorToVar(R(3, -2)).toInt(), -2);
}

TEST_F(foundation_Rational, ToString)
{
    struct Case { TRational v; bool pow10; const char *expected; };
    // With pow10 set, a power-of-ten denominator gives decimal text with one decimal per zero:
    // 120/100 is "1.20" and -5/100 is "-0.05". An even division drops the decimals, so 100/100 is
    // "1". Other denominators give a whole part with the fraction in brackets, and the sign stands
    // in front once: -7/2 is "-3 (1/2)". 1/20 stays a fraction, as 20 is no power of ten.
    const Case cases[] = {
        {R(105, 100), false, "1 (5/100)"},
        {R(105, 100), true, "1.05"},
        {R(-7, 2), true, "-3 (1/2)"},
        {R(7, 2), true, "3 (1/2)"},
        {R(-5, 100), true, "-0.05"},
        {R(5, 100), true, "0.05"},
        {R(120, 100), true, "1.20"},
        {R(15, 10), true, "1.5"},
        {R(-1234567, 1000), true, "-1234.567"},
        {R(100, 100), true, "1"},
        {R(3, 1), true, "3"},
        {R(-30, 10), true, "-3"},
        {R(0, 5), true, "0"},
        {R(1, 2), true, "1/2"},
        {R(-1, 2), true, "-1/2"},
        {R(-1, 20), true, "-1/20"},
        {R(7, -2), true, "7"},            // a negative denominator reads as 1
    };
    for (const Case &c : cases) {
        // RationalToString may write to its argument, as the 5/0 check below shows by ending with
        // 5/1, so it gets a copy of the const case.
        TRational v = c.v;
        EXPECT_EQ(RationalToString(v, c.pow10), QString::fromUtf8(c.expected))
            << c.v.Numerator << "/" << c.v.Denominator;
    }

    TRational five = R(5, 0);
    EXPECT_EQ(RationalToString(five, true), QStringLiteral("5"));
    EXPECT_TRUE(sameFields(five, R(5, 1)));

    // Zero gives an empty string whatever its denominator; other values read as in
    // RationalToString.
    TRational zero = R(0, 5);
    EXPECT_EQ(RationalToStringOrBlank(zero, true), QString());
    zero = R(0, 1);
    EXPECT_EQ(RationalToStringOrBlank(zero, false), QString());
    TRational half = R(1, 2);
    EXPECT_EQ(RationalToStringOrBlank(half, false), QStringLiteral("1/2"));

    // RationalAsString accepts a const value: it reads the 0 as 1 but does not store that. It uses
    // the decimal form, so 25/10 is "2.5".
    const TRational copy = R(7, 0);
    EXPECT_EQ(RationalAsString(copy), QStringLiteral("7"));
    EXPECT_EQ(copy.Denominator, 0);
    EXPECT_EQ(RationalAsString(R(25, 10)), QStringLiteral("2.5"));
}

TEST_F(foundation_Rational, ToFloat)
{
    TRational v = R(1, 0);
    // The argument is corrected as well as read: its denominator is 1 afterwards.
    EXPECT_DOUBLE_EQ(RationalToFloat(v), 1.0);
    EXPECT_EQ(v.Denominator, 1);
    v = R(2, 3);
    // A scale of -2 means two decimals, so 0.666... becomes 0.67.
    EXPECT_DOUBLE_EQ(RationalToFloat(v, -2), 0.67);
    v = R(1, 8);
    // 0.125 is exact in binary and lies midway between 0.12 and 0.13. The nearest mode settles the
    // tie on the even digit, 0.12, and rpUp gives 0.13.
    EXPECT_DOUBLE_EQ(RationalToFloat(v, -2), 0.12);
    EXPECT_DOUBLE_EQ(RationalToFloat(v, -2, rpUp), 0.13);
    // Calls that pass no mode use this default. Without a scale nothing is rounded, so 0.125 comes
    // back whole.
    setDefaultRoundMode(rpUp);
    EXPECT_DOUBLE_EQ(RationalToFloat(v, -2), 0.13);
    EXPECT_DOUBLE_EQ(RationalToFloat(v), 0.125);

    const TRational w = R(-3, 0);
    EXPECT_DOUBLE_EQ(RationalToDouble(w), -3.0);
    EXPECT_EQ(w.Denominator, 0);
}

TEST_F(foundation_Rational, ParseString)
{
    struct Case { const char *text; TRational expected; };
    // A whole part joins the fraction over its denominator: "2+1/4" is (2*4 + 1)/4 = 9/4, and in
    // "-1 1/2" the sign covers both parts, -(1*2 + 1)/2. Space, tab, plus or comma may separate
    // them, and a colon works as a slash. A comma without a fraction after it is a decimal mark,
    // so "1,5" is 15/10. In the "(8/10)" case the magnitude is 9223372036854775808, one above
    // INT64_MAX, so it exists only as a negative number.
    const Case cases[] = {
        {"  1   1/2 ", R(3, 2)},
        {"1\t1/2", R(3, 2)},
        {"-1 1/2", R(-3, 2)},
        {"2+1/4", R(9, 4)},
        {"+2+1/4", R(9, 4)},
        {"1,1/2", R(3, 2)},
        {"3:4", R(3, 4)},
        {"3/4", R(3, 4)},
        {"3 /4", R(3, 4)},
        {"-3/4", R(-3, 4)},
        {"1/", R(1, 0)},
        {"1 1/0", R(2, 0)},               // the whole part counts with 1, the denominator stays 0
        {"1,5", R(15, 10)},
        {"1.25", R(125, 100)},
        {"-0.5", R(-5, 10)},
        {"7", R(7, 1)},
        {"1 5", R(0, 0)},
        {"2+3", R(0, 0)},
        {"abc", R(0, 1)},
        {"", R(0, 0)},
        {"   ", R(0, 0)},
        {"a/4", R(0, 4)},                  // an unreadable part reads as 0
        {"3/4 ", R(3, 4)},
        {"1 x/2", R(2, 2)},
        {"3/99999999999", R(3, 0)},        // a denominator beyond 32 bits is unreadable
        {"3 (1/2)", R(7, 2)},              // the form RationalToString writes
        {"-1666666666 (2/3)", R(-5000000000, 3)},
        {"-922337203685477580 (8/10)", R(INT64_MIN, 10)}, // the lowest numerator, as written
        {"922337203685477580 (7/10)", R(INT64_MAX, 10)},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Both functions are run on each text, so they cannot drift apart unnoticed.
        EXPECT_TRUE(sameFields(ParseStringToRational(text), c.expected)) << c.text;
        EXPECT_TRUE(sameFields(RationalFromString(text), c.expected)) << c.text;
    }
}

// Decimal text is read digit by digit, not through a double: long whole parts and weight
// codes keep their last digit.
TEST_F(foundation_Rational, DecimalTextIsReadExactly)
{
    struct Case { const char *text; TRational expected; };
    // The digits become the numerator and the decimals set the power of ten, after trailing zeros
    // are dropped: "007,50" is 75/10. Nine decimals are the most a 32-bit denominator can hold,
    // since 10^10 exceeds 2147483647.
    const Case cases[] = {
        {"92142424.4", R(921424244, 10)},          // through a double: 92142424400000006/10^9
        {"5551304.032", R(5551304032, 1000)},      // a weight code: 5551304031999999/10^9
        {"-922337203685477580.8", R(INT64_MIN, 10)},
        {"922337203685477580.7", R(INT64_MAX, 10)},
        {"0.000000001", R(1, 1000000000)},
        {"1.500", R(15, 10)},                      // trailing zeros left out
        {"007,50", R(75, 10)},
        {"5.", R(5, 1)},
        {".5", R(5, 10)},
        {"+2.5", R(25, 10)},
        {"-0.0", R(0, 1)},
        {"0.0000000001", R(0, 1)},                 // ten decimals: rounded to nine, as before
        {"1e3", R(1000, 1)},                       // not plain decimal text: as before
    };
    for (const Case &c : cases) {
        const TRational q = ParseStringToRational(QString::fromUtf8(c.text));
        EXPECT_TRUE(sameFields(q, c.expected)) << c.text << " gives " << q.Numerator << "/" << q.Denominator;
    }
}

TEST_F(foundation_Rational, ParseFloat)
{
    struct Case { double value; int scale; TRational expected; };
    // The denominator is the smallest power of ten that holds the rounded decimals: -2.25 is
    // -225/100 and 12 is 12/1. In the first case the fraction becomes a full one, which is carried
    // into the whole part but leaves 30/10, not 3/1.
    const Case cases[] = {
        {2.9999999999999, -9, R(30, 10)},  // the fraction rounds up to one
        {0.1, -10, R(1, 10)},
        {1e-11, -10, R(0, 1)},
        {-2.25, -10, R(-225, 100)},
        {0.5, -10, R(5, 10)},
        {0.125, -10, R(125, 1000)},
        {-0.5, -10, R(-5, 10)},
        {12, -10, R(12, 1)},
        {1.23456, 2, R(123, 100)},         // a positive scale counts as negative
        {0.33333333333, -9, R(333333333, 1000000000)},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(sameFields(ParseFloatToRational(c.value, c.scale), c.expected)) << c.value;

    // The same tie as in ToFloat: 0.125 at two decimals goes to 13/100 or 12/100 depending on the
    // mode.
    EXPECT_TRUE(sameFields(ParseFloatToRational(0.125, -2, rpUp), R(13, 100)));
    EXPECT_TRUE(sameFields(ParseFloatToRational(0.125, -2, rpNearest), R(12, 100)));
    EXPECT_TRUE(sameFields(RationalFromFloat(2.9999999999999), R(30, 10)));
    EXPECT_TRUE(sameFields(RationalFromFloat(0.00000000001), R(0, 1)));
    // 1e19 is above the 64-bit limit of about 9.22e18, so the whole part cannot be stored and the
    // call raises.
    EXPECT_THROW(ParseFloatToRational(1e19), EIntOverflow);
}
