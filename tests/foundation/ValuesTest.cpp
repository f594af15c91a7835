#include "Currency.h"
#include "Exceptions.h"
#include "Variant.h"

#include <gtest/gtest.h>

TEST(foundation, CurrencyArithmeticIsExactAndChecked)
{
    EXPECT_EQ((Currency::fromDouble(1.2345) * 3).raw(), 37035);
    EXPECT_THROW(Currency::fromRaw(INT64_MAX) + Currency::fromRaw(1), EIntOverflow);
    EXPECT_THROW(Currency::fromRaw(INT64_MAX / 2) * Currency::fromInt(3), EIntOverflow);
}

TEST(foundation, VariantKindsAndAddition)
{
    EXPECT_TRUE((Variant::null() + Variant(1)).isNull());
    EXPECT_EQ((Variant("a") + Variant("b")).toString(), QStringLiteral("ab"));
    Variant s = Variant(2) + Variant(0.5);
    EXPECT_EQ(s.type(), Variant::Double);
    EXPECT_DOUBLE_EQ(s.toDouble(), 2.5);
    EXPECT_EQ(Variant(12.7).toInt(), 13);
    EXPECT_THROW(Variant(QByteArray("x")).toInt(), EVariantTypeCast);
    EXPECT_TRUE(VarSameValue(Variant(5), Variant(5.0)));
    EXPECT_FALSE(VarSameValue(Variant::null(), Variant()));
}
