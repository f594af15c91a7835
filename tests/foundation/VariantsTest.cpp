/*
 * Pins down how Variant values are read, built, compared and added: the As... conversions with
 * their defaults, the markers that turn into null, date steps, string lists looked up by line
 * name, and the names of type codes. The expectations mostly stand in tables or short calls, and
 * results are checked with identical() where a null or the exact value matters. Number and date
 * texts are read by process-wide format settings which the fixture installs before its first test.
 * Tests share no values of their own, but they do share those settings and the test clock, which
 * is put back after each test.
 */
#include "Exceptions.h"
#include "FormatSettings.h"
#include "zvVariants.h"

#include <gtest/gtest.h>

namespace {
class foundation_Variants : public ::testing::Test
{
protected:
    // Expected texts such as "1,5" and "01.03.2024" depend on this: comma as decimal sign, space
    // between thousands, day before month.
    static void SetUpTestSuite() { SetProcessFormatSettings(RussianFormatSettings()); }
    // Keeps the moment fixed by DateArithmetic from leaking into whichever test runs next.
    void TearDown() override { dt::SetNowForTests(0); }
};

// Without h and n the result is midnight, so a test can compare whole days; seconds and
// milliseconds are always 0.
DateTime date(int y, int m, int d, int h = 0, int n = 0) { return dt::EncodeDateTime(y, m, d, h, n, 0, 0); }
} // namespace

TEST_F(foundation_Variants, AsConversionsGiveDefaultsAndReadText)
{
    EXPECT_EQ(AsInteger(Variant::null(), 5), 5);
    EXPECT_EQ(AsInteger(Variant(), 5), 5);
    EXPECT_EQ(AsInteger(Variant("12")), 12);
    EXPECT_EQ(AsInteger(Variant("12a"), 5), 0); // unreadable text is 0, not the default
    // Fractions are rounded, not cut off, and a tie goes to the even neighbour, so 12.7 gives 13
    // while the 2.5 below gives 2.
    EXPECT_EQ(AsInteger(Variant(12.7)), 13);
    EXPECT_EQ(AsInteger(Variant(Currency::fromDouble(2.5))), 2);
    EXPECT_EQ(AsInt64(Variant("9000000000")), 9000000000LL);
    EXPECT_EQ(AsInt64(Variant::null(), -1), -1);
    EXPECT_DOUBLE_EQ(AsFloat(Variant("1 234,5")), 1234.5);
    EXPECT_DOUBLE_EQ(AsFloat(Variant("abc"), 7), 0);
    EXPECT_DOUBLE_EQ(AsFloat(Variant(3)), 3);
    // raw() counts ten-thousandths: 12.34567 is 123456.7 of them, rounded to 123457. One whole
    // unit is therefore 10000.
    EXPECT_EQ(AsCurrency(Variant("12,34567")).raw(), 123457);
    EXPECT_EQ(AsCurrency(Variant::null(), Currency::fromInt(1)).raw(), 10000);
    EXPECT_EQ(AsCurrency(Variant(1.5)).raw(), 15000);
    EXPECT_DOUBLE_EQ(AsDateTime(Variant("01.03.2024")), date(2024, 3, 1));
    EXPECT_DOUBLE_EQ(AsDateTime(Variant("не дата")), 0);
    EXPECT_DOUBLE_EQ(AsDateTime(Variant::fromDateTime(date(2024, 5, 17))), date(2024, 5, 17));
    // Surrounding spaces are ignored when the word is read.
    EXPECT_FALSE(AsBoolean(Variant(" нет ")));
    EXPECT_TRUE(AsBoolean(Variant("да")));
    EXPECT_TRUE(AsBoolean(Variant::null(), true));
    EXPECT_TRUE(AsBoolean(Variant(-1)));
    EXPECT_EQ(AsString(Variant::null(), QStringLiteral("нет")), QStringLiteral("нет"));
    EXPECT_EQ(AsString(Variant(42)), QStringLiteral("42"));
    EXPECT_EQ(AsString(Variant(1.5)), QStringLiteral("1,5"));
    EXPECT_EQ(AsChar(Variant("xyz"), QLatin1Char('-')), QLatin1Char('x'));
    // Empty text has no first character, so the default is returned; a number goes through its
    // text first, hence '7' below.
    EXPECT_EQ(AsChar(Variant(""), QLatin1Char('-')), QLatin1Char('-'));
    EXPECT_EQ(AsChar(Variant(7), QLatin1Char('-')), QLatin1Char('7'));
    // The standard conversions are not protected.
    EXPECT_THROW(AsInteger(Variant(QByteArray("x"))), EVariantTypeCast);
    EXPECT_THROW(AsFloat(Variant::array(1)), EVariantTypeCast);
}

TEST_F(foundation_Variants, AsVarNullMakesNullOfMarkers)
{
    EXPECT_TRUE(AsVarNull_Integer(0).isNull());
    // The second argument replaces 0 as the value that stands for null.
    EXPECT_TRUE(AsVarNull_Integer(-1, -1).isNull());
    EXPECT_TRUE(AsVarNull_Integer(5).identical(Variant(5)));
    EXPECT_TRUE(AsVarNull_Int64(0).isNull());
    EXPECT_TRUE(AsVarNull_Int64(9000000000LL).identical(Variant(qint64(9000000000LL))));
    EXPECT_TRUE(AsVarNull_Double(0.0).isNull());
    // The marker is compared exactly, without a tolerance, so a tiny non-zero number survives.
    EXPECT_TRUE(AsVarNull_Double(1e-300).identical(Variant(1e-300)));
    EXPECT_TRUE(AsVarNull_DT(0).isNull());
    EXPECT_EQ(AsVarNull_DT(date(2024, 1, 1)).type(), Variant::DateTimeT);
    EXPECT_TRUE(AsVarNull_Bool(false).isNull());
    // True is stored as the integer 1 here, although Variant(true) itself converts to -1, as
    // StandardConversionsRoundHalfToEven shows.
    EXPECT_TRUE(AsVarNull_Bool(true).identical(Variant(1)));
    EXPECT_TRUE(AsVarNull_String(QStringLiteral("  "), true).isNull());
    EXPECT_TRUE(AsVarNull_String(QStringLiteral("  "), false).identical(Variant(QStringLiteral("  "))));
    // The flag trims for the comparison alone; text that is kept retains its spaces. With a marker
    // of "-", the text " - " therefore still becomes null.
    EXPECT_TRUE(AsVarNull_String(QStringLiteral(" a "), true).identical(Variant(QStringLiteral(" a "))));
    EXPECT_TRUE(AsVarNull_String(QString()).isNull());
    EXPECT_TRUE(AsVarNull_String(QStringLiteral(" - "), true, QStringLiteral("-")).isNull());
}

TEST_F(foundation_Variants, ChoicesAndComparisons)
{
    // Values match across numeric types, and without a third argument a match yields the integer
    // 0, not null. NullIfInArray, in contrast, yields null.
    EXPECT_TRUE(NullIf(Variant(5), Variant(5.0)).identical(Variant(0)));
    EXPECT_TRUE(NullIf(Variant(5), Variant(6)).identical(Variant(5)));
    EXPECT_TRUE(NullIf(Variant(5), Variant(5), Variant::null()).isNull());
    EXPECT_TRUE(NullIfInArray(Variant("b"), {Variant("a"), Variant("b")}).isNull());
    EXPECT_TRUE(NullIfInArray(Variant("c"), {Variant("a"), Variant("b")}).identical(Variant("c")));
    // The null in the list neither matches 0 nor ends the search; 0.0 matches next, so the given
    // default -1 comes back.
    EXPECT_TRUE(NullIfInArrayDef(Variant(0), {Variant::null(), Variant(0.0)}, Variant(-1)).identical(Variant(-1)));
    EXPECT_TRUE(Coalesce_Var({Variant::null(), Variant(), Variant(3)}).identical(Variant(3)));
    EXPECT_TRUE(Coalesce_Var({Variant::null(), Variant()}).isNull());
    EXPECT_TRUE(Coalesce(Variant(), Variant("x")).identical(Variant("x")));
    // For variants 0 is a real value and just null and empty are skipped, whereas the overloads
    // for doubles below pass over 0.0.
    EXPECT_TRUE(Coalesce(Variant(0), Variant("x")).identical(Variant(0)));
    EXPECT_DOUBLE_EQ(Coalesce(0.0, 2.5), 2.5);
    EXPECT_DOUBLE_EQ(Coalesce({0.0, 0.0, 4.0, 5.0}), 4.0);
    EXPECT_DOUBLE_EQ(Coalesce({0.0}), 0.0);
    EXPECT_DOUBLE_EQ(MaxFloat(1, 2), 2);
    EXPECT_DOUBLE_EQ(MaxFloat(3, 2), 3);
    // 0.0 and -0.0 compare equal, so the sign bit is what tells which argument was returned.
    EXPECT_TRUE(std::signbit(MaxFloat(0.0, -0.0))); // equal: the second
    EXPECT_TRUE(IfThen(true, Variant(1), Variant::null()).identical(Variant(1)));
    EXPECT_TRUE(IfThen(false, Variant(1), Variant::null()).isNull());
    EXPECT_EQ(CharIndexOf(QLatin1Char('b'), QStringLiteral("abcb")), 1);
    EXPECT_EQ(CharIndexOf(QLatin1Char('z'), QStringLiteral("abc")), -1);
}

TEST_F(foundation_Variants, DateArithmetic)
{
    // The arguments are days, months, years. A day the target month lacks is pulled back to its
    // last one: 31 January becomes 29 February.
    EXPECT_DOUBLE_EQ(IncDateYMD(date(2024, 1, 31), 0, 1, 0), date(2024, 2, 29));
    EXPECT_DOUBLE_EQ(IncDateYMD(date(2024, 1, 31), 1, 1, 0), date(2024, 3, 1));
    EXPECT_DOUBLE_EQ(IncDateYMD(date(2024, 2, 29), 0, 0, 1), date(2025, 2, 28));
    EXPECT_DOUBLE_EQ(IncDateYMD(date(2024, 3, 31, 15, 30), 0, -1, 0), date(2024, 2, 29, 15, 30));
    // Fixes the order, days last: two years less 13 months leads to 15 December 2024, and 20 days
    // back is 25 November. Taking the days first would end on 26 November.
    EXPECT_DOUBLE_EQ(IncDateYMD(date(2024, 1, 15), -20, -13, 2), date(2024, 11, 25));
    EXPECT_DOUBLE_EQ(StartOfMonthOrToday(date(2024, 5, 17, 15, 30)), date(2024, 5, 1));
    dt::SetNowForTests(date(2023, 12, 24, 10, 0));
    // A zero date stands for no date, so the month comes from the clock set above.
    EXPECT_DOUBLE_EQ(StartOfMonthOrToday(0), date(2023, 12, 1));
}

TEST_F(foundation_Variants, VarListObjectsRideInStringLists)
{
    StringList list;
    list.AddObject(QStringLiteral("PRICE=..."), std::make_shared<TVarListObject>(Variant(Currency::fromDouble(9.99))));
    list.AddObject(QStringLiteral("NAME=..."), std::make_shared<TVarListObject>(Variant::null()));
    const int i = list.IndexOfName(QStringLiteral("price"));
    ASSERT_EQ(i, 0);
    // The raw pointer is borrowed; the list's shared pointer owns the object, so the list must
    // outlive it.
    auto *o = dynamic_cast<TVarListObject *>(list.Objects(i).get());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(AsCurrency(o->Value).raw(), 99900);
    EXPECT_TRUE(static_cast<TVarListObject *>(list.Objects(1).get())->Value.isNull());
}

// A line's name is what stands before its first '='; a line without '=' has none. Names are
// compared whole, in the list's case rule (Cyrillic letters fold as Latin ones do).
TEST_F(foundation_Variants, LinesAreFoundByTheNameBeforeTheirFirstEqualsSign)
{
    // Positions matter, since the table below expects indexes into this list. "PRICE" comes before
    // "price", so ignoring case finds 0 while an exact "price" finds 6.
    const QStringList lines = {QStringLiteral("PRICE=1"),  QStringLiteral("PRICE2=2"),       QStringLiteral("NOEQUALS"),
                               QStringLiteral("=empty"),   QStringLiteral("A=B=C"),          QStringLiteral("Цена=3"),
                               QStringLiteral("price=4"),  QStringLiteral(" SPACED =5"),     QStringLiteral("ЁЖ=6")};
    struct Case
    {
        const char *name;
        int insensitive, sensitive;
    };
    // An empty name finds "=empty" at 3 and not "NOEQUALS", which has no name at all. Spaces
    // belong to the name, so "SPACED" fails where " spaced " succeeds when case is ignored.
    const Case cases[] = {
        {"price", 0, 6},   {"PRICE", 0, 0},  {"PRICE2", 1, 1}, {"PRIC", -1, -1}, {"NOEQUALS", -1, -1},
        {"", 3, 3},        {"A", 4, 4},      {"A=B", -1, -1},  {"ЦЕНА", 5, -1},  {"цена", 5, -1},
        {"Цена", 5, 5},    {"SPACED", -1, -1}, {" spaced ", 7, -1}, {"ёж", 8, -1}, {"PRICE=1", -1, -1},
    };
    for (const bool sensitive : {false, true}) {
        StringList list;
        list.CaseSensitive = sensitive;
        for (const QString &l : lines)
            list.Add(l);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sensitive ? " sensitive" : " insensitive"));
            EXPECT_EQ(list.IndexOfName(QString::fromUtf8(c.name)), sensitive ? c.sensitive : c.insensitive);
        }
    }
}

TEST_F(foundation_Variants, AdditionFollowsThePlatform)
{
    struct Case { Variant a, b; Variant::Type type; Variant sum; };
    // The operand types choose the result type: INT32_MAX + 1 widens to Int64, Currency stays
    // Currency beside an integer but turns into Double beside a double, text beside a number is
    // read as a double, and empty counts as 0. One day is 1 in a date.
    const Case cases[] = {
        {Variant("a"), Variant("b"), Variant::String, Variant("ab")},
        {Variant(2), Variant(0.5), Variant::Double, Variant(2.5)},
        {Variant(2), Variant(3), Variant::Int32, Variant(5)},
        {Variant(INT32_MAX), Variant(1), Variant::Int64, Variant(qint64(INT32_MAX) + 1)},
        {Variant(qint64(5)), Variant(Currency::fromDouble(0.25)), Variant::CurrencyT, Variant(Currency::fromDouble(5.25))},
        {Variant(Currency::fromDouble(0.25)), Variant(0.5), Variant::Double, Variant(0.75)},
        {Variant("1,5"), Variant(1), Variant::Double, Variant(2.5)},
        {Variant(), Variant(7), Variant::Int32, Variant(7)},
        {Variant::fromDateTime(date(2024, 1, 1)), Variant(1), Variant::DateTimeT, Variant::fromDateTime(date(2024, 1, 2))},
    };
    for (const Case &c : cases) {
        const Variant s = c.a + c.b;
        EXPECT_EQ(s.type(), c.type) << c.a.toString().toStdString() << " + " << c.b.toString().toStdString();
        EXPECT_TRUE(s.identical(c.sum)) << s.toString().toStdString();
    }
    // Null absorbs the other operand on either side, even text or an empty value.
    for (const Variant &v : {Variant(1), Variant("a"), Variant(), Variant::null()}) {
        EXPECT_TRUE((Variant::null() + v).isNull());
        EXPECT_TRUE((v + Variant::null()).isNull());
    }
    // Unlike AsInteger, which reads such text as 0, addition throws.
    EXPECT_THROW(Variant("abc") + Variant(1), EVariantTypeCast);
    EXPECT_THROW(Variant(QByteArray("x")) + Variant(1), EVariantTypeCast);
    // Int64 has no wider integer type to move to, so the overflow is reported instead of wrapping
    // round.
    EXPECT_THROW(Variant(qint64(INT64_MAX)) + Variant(1), EIntOverflow);
}

TEST_F(foundation_Variants, StandardConversionsRoundHalfToEven)
{
    struct Case { Variant v; qint64 expected; };
    // Ties go to the even neighbour, so 12.5 gives 12 but 13.5 gives 14, and text follows the same
    // rule. A leading "$" marks hexadecimal: 1F is 16 + 15 = 31.
    const Case cases[] = {
        {Variant(12.7), 13}, {Variant(12.5), 12}, {Variant(13.5), 14}, {Variant(-2.5), -2}, {Variant(-2.6), -3},
        {Variant(Currency::fromDouble(3.5)), 4}, {Variant(Currency::fromDouble(-4.5)), -4},
        {Variant("7"), 7}, {Variant("2,5"), 2}, {Variant("$1F"), 31}, {Variant(true), -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.v.toInt64(), c.expected) << c.v.toString().toStdString();
        EXPECT_EQ(c.v.toInt(), int(c.expected)) << c.v.toString().toStdString();
    }
    EXPECT_THROW(Variant(QByteArray("x")).toInt(), EVariantTypeCast);
    EXPECT_THROW(Variant("abc").toInt(), EVariantTypeCast);
    EXPECT_THROW(Variant::null().toDouble(), EVariantTypeCast);
    EXPECT_THROW(Variant::array(2).toString(), EVariantTypeCast);
    // 1e10 exceeds the 32-bit maximum of 2147483647, which is a range error and not a cast error.
    EXPECT_THROW(Variant(1e10).toInt(), ERangeError);
    // Empty converts to 0, while null throws for numbers and yields empty text for toString.
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant::null().toString(), QString());
}

TEST_F(foundation_Variants, SameValueSeparatesNullAndEmpty)
{
    struct Case { Variant a, b; bool same; };
    // Numbers are compared by value across types, and "5" equals 5, but text that is no number
    // gives false without throwing. INT64_MAX beside a Currency must also give a plain false,
    // though scaling it by 10000 would overflow 64 bits.
    const Case cases[] = {
        {Variant(), Variant(), true},
        {Variant::null(), Variant::null(), true},
        {Variant::null(), Variant(), false},
        {Variant(), Variant(0), false},
        {Variant::null(), Variant(""), false},
        {Variant(5), Variant(5.0), true},
        {Variant(5), Variant(qint64(5)), true},
        {Variant(5), Variant(Currency::fromInt(5)), true},
        {Variant(qint64(INT64_MAX)), Variant(Currency::fromInt(1)), false},
        {Variant("5"), Variant(5), true},
        {Variant("abc"), Variant(5), false},
        {Variant("a"), Variant("A"), false},
        {Variant(QByteArray("x")), Variant(QByteArray("x")), true},
        {Variant::arrayOf({Variant(1)}), Variant::arrayOf({Variant(1)}), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarSameValue(c.a, c.b), c.same) << c.a.typeName().toStdString() << " / " << c.b.typeName().toStdString();
}

TEST_F(foundation_Variants, VarTypeNames)
{
    // Flag bits become a prefix to the base name: 0x4003 is 0x4000 plus 3, hence "ByRef Integer".
    // An unknown code is shown as "$" and four hexadecimal digits.
    const std::pair<int, const char *> cases[] = {
        {0, "Empty"}, {1, "Null"}, {3, "Integer"}, {7, "Date"}, {17, "Byte"}, {20, "Int64"}, {21, "UInt64"},
        {256, "String"}, {258, "UnicodeString"}, {0x200C, "Array Variant"}, {0x4003, "ByRef Integer"}, {0x77, "$0077"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarTypeAsText(c.first), QString::fromLatin1(c.second)) << c.first;
}
