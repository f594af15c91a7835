// Money rounded on its raw count: the tie rules of each mode, negative values and other digits.
#include "Rounding.h"

#include <gtest/gtest.h>

TEST(settlements_MoneyRounding, TieRulesOnTheRawCount)
{
    struct Case
    {
        // The raw value counts ten-thousandths, so 25000 is 2.5. Rounded to digit 0 by rpNearest
        // it becomes 20000 and 35000 becomes 40000: a tie goes to the even neighbour.
        int64_t raw;
        int digit;
        // rpUp and rpDown decide ties only, away from zero or towards it: 12351 still becomes
        // 12400 under rpDown. rpTruncate drops the rest whatever its size.
        int mode;
        int64_t want;
    };
    const Case cases[] = {
        {1999950, -2, rpNearest, 2000000},   {1999850, -2, rpNearest, 1999800},  {1999950, -2, rpUp, 2000000},
        {1999950, -2, rpDown, 1999900},      {1999999, -2, rpTruncate, 1999900}, {-1999950, -2, rpNearest, -2000000},
        {-1999950, -2, rpDown, -1999900},    {-1999950, -2, rpUp, -2000000},     {-1999999, -2, rpTruncate, -1999900},
        {12349, -2, rpNearest, 12300},       {12351, -2, rpDown, 12400},         {25000, 0, rpNearest, 20000},
        {35000, 0, rpNearest, 40000},        {12345, -4, rpNearest, 12345},      {1999900, -2, rpUp, 1999900},
        {1500000, 2, rpNearest, 2000000}, {2500000, 2, rpNearest, 2000000}, {7, -3, rpNearest, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " digit " << c.digit << " mode " << c.mode);
        EXPECT_EQ(zvRoundToCurrency(Currency::fromRaw(c.raw), c.digit, c.mode).raw(), c.want);
    }
    setDefaultRoundMode(rpDown);
    EXPECT_EQ(zvRoundToCurrency(Currency::fromRaw(1999950)).raw(), 1999900) << "the program-wide mode";
    // The default mode is shared by the whole process, so it is put back for the tests that
    // follow.
    setDefaultRoundMode(rpNearest);
}
