// Money in words, word forms, byte counts, the tolerant parsers and the fixed formats.
#include "Exceptions.h"
#include "MoneyText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {
// The expected texts are narrow UTF-8 literals, so they are converted before comparison.
QString u(const char *s) { return QString::fromUtf8(s); }

// Sets the process time zone for one test and puts the old one back.
class TimeZoneGuard
{
public:
    // Whether TZ was set is kept apart from its value, because an unset variable and an empty one
    // both read as an empty array but mean different things to the C library.
    explicit TimeZoneGuard(const char *zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so it must be told to look at TZ again, here
        // and in the destructor.
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool FHad;
    QByteArray FOld;
};

struct MoneyCase
{
    double value;
    // okDigits writes the kopecks as digits rather than words, okNullKop shows them even when they
    // are zero, and okCurrText adds the names of the currency.
    bool okDigits, okNullKop, okCurrText;
    // Gender of the counted thing, which picks the words for one and two: with 2, the number 21
    // ends in "одна". Thousands are feminine whatever is given here.
    int pol;
    const char *expected;
};
} // namespace

TEST(foundation, MoneyTextReadsAmounts)
{
    // Amounts are rounded to whole kopecks first: 3.999 becomes four rubles, 0.1 + 0.2 gives 30
    // kopecks, and -0.001 becomes zero and loses its minus. The doubled blanks between groups are
    // part of the expected text.
    const MoneyCase cases[] = {
        {1234.50, true, false, true, 1, "Одна тысяча  двести тридцать четыре рубля 50 копеек."},
        {1234.05, true, false, true, 1, "Одна тысяча  двести тридцать четыре рубля 05 копеек."},
        {15.05, false, false, true, 1, "Пятнадцать рублей  пять копеек."}, // words of kopecks bring their own blank too
        {0.1 + 0.2, true, false, true, 1, "30 копеек."},
        {1000000, true, false, true, 1, "Один миллион  рублей."},
        {5.01, true, false, true, 1, "Пять рублей 01 копейка."},
        {2, false, false, true, 1, "Два рубля."},
        {21, true, false, false, 2, "Двадцать одна."},
        {0.07, true, false, true, 1, "07 копеек."},
        {0, true, false, true, 1, "."},
        {0, true, true, true, 1, "00 копеек."},
        {0, false, true, true, 1, "Копеек."},
        {0.5, true, false, false, 1, "50."},
        {0.21, false, false, true, 1, "Двадцать одна копейка."},
        {112, true, false, true, 1, "Сто двенадцать рублей."},
        {2002002, true, false, true, 1, "Два миллиона  две тысячи  два рубля."},
        {1001001001001.0, true, false, true, 1, "Один триллион  один миллиард  один миллион  одна тысяча  один рубль."},
        {3.999, true, false, true, 1, "Четыре рубля."},
        {-1234.5, true, false, true, 1, "Минус одна тысяча  двести тридцать четыре рубля 50 копеек."},
        {-0.001, true, false, true, 1, "."},
        {2, true, false, true, 3, "Два рубля."},
        {1, true, false, true, 0, "Рубль."}, // no word for one outside the three genders
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyText(c.value, true, c.okDigits, c.okNullKop, c.okCurrText, c.pol), u(c.expected)) << c.value;
    // False as the second argument leaves out the closing full stop.
    EXPECT_EQ(MoneyText(5.01, false), u("Пять рублей 01 копейка"));
    // A value that is not a number has no wording and raises an error.
    EXPECT_THROW(MoneyText(std::nan("")), EConvertError);
    // The last argument goes straight after the rubles, before the blank that precedes the
    // kopecks.
    EXPECT_EQ(MoneyText(5.01, true, true, false, true, 1, QStringLiteral(",")), u("Пять рублей, 01 копейка."));
}

TEST(foundation, WordFormsByNumber)
{
    const QString many = u("много"), one = u("один"), few = u("несколько");
    for (qint64 n : {1, 21, 101, 121, 1001})
        EXPECT_EQ(WordFormByNumber(n, many, one, few), one) << n;
    for (qint64 n : {2, 3, 4, 22, 104})
        EXPECT_EQ(WordFormByNumber(n, many, one, few), few) << n;
    // The last two digits decide before the last one: 111 ends in 11 and takes the form for many
    // although it ends in 1. A negative number takes that form as well.
    for (qint64 n : {0, 5, 11, 12, 14, 20, 100, 111, 112, -1})
        EXPECT_EQ(WordFormByNumber(n, many, one, few), many) << n;

    // DaysToText chooses the form without regard to the sign, so -2 gives "дня", unlike a direct
    // call of WordFormByNumber with a negative number.
    const std::pair<qint64, const char *> days[] = {
        {1, "1 день"}, {3, "3 дня"}, {11, "11 дней"}, {21, "21 день"}, {-2, "-2 дня"}, {0, "0 дней"},
    };
    for (const auto &[n, s] : days)
        EXPECT_EQ(DaysToText(n), u(s));

    // The second argument picks the form: 1 gives the genitive "марта", 0 the nominative "март".
    // The third sets capitals for the first letter and the fourth for the rest, which explains
    // "мАЯ".
    EXPECT_EQ(GetMonthName(3, 1, true, false), u("Марта"));
    EXPECT_EQ(GetMonthName(3, 0, false, false), u("март"));
    EXPECT_EQ(GetMonthName(5, 1, false, true), u("мАЯ"));
    EXPECT_EQ(GetMonthNameOfDate(dt::EncodeDate(2024, 12, 31), 0, true, true), u("ДЕКАБРЬ"));
    EXPECT_THROW(GetMonthName(13), ERangeError);
}

TEST(foundation, BitesToStrGOSTUsesDecimalUnits)
{
    const FormatSettings fs = RussianFormatSettings();
    // Each unit is 1000 of the one before, and three significant digits are kept: 1536 gives 1,54K
    // and 15300000 gives 15,3M. Negative values are not scaled.
    const std::pair<qint64, const char *> cases[] = {
        {1536, "1,54K"}, {250000000, "250M"}, {999, "999"}, {1000, "1K"}, {0, "0"}, {-5000, "-5000"},
        {15300000, "15,3M"}, {1000000000000000000LL, "1E"}, {123456789012LL, "123G"},
    };
    for (const auto &[v, s] : cases)
        EXPECT_EQ(BitesToStrGOST(v, fs), u(s)) << v;
}

TEST(foundation, StrToFloatProtectedReadsAnyNotation)
{
    const FormatSettings fs = RussianFormatSettings();
    // When several separators occur, the last kind is the decimal sign and the others are dropped,
    // so 1.234.567,5 reads as 1234567.5. Letters between two groups of digits act as a decimal
    // sign too: 12руб50коп is 12.5.
    const std::pair<const char *, double> cases[] = {
        {"1 234,56", 1234.56}, {"1,234.56", 1234.56}, {"1234.56 руб", 1234.56}, {"12руб50коп", 12.5},
        {"-1,5e2", -150}, {"12.", 12}, {"1\u00A0234", 1234}, {"  7  ", 7}, {"1.234.567,5", 1234567.5},
    };
    for (const auto &[s, v] : cases)
        EXPECT_DOUBLE_EQ(StrToFloatProtected(u(s), 0, fs), v) << s;
    // Text without digits, empty text and an unfinished exponent all give the default.
    EXPECT_EQ(StrToFloatProtected(u("abc"), 7, fs), 7);
    EXPECT_EQ(StrToFloatProtected(u(""), 3, fs), 3);
    EXPECT_EQ(StrToFloatProtected(u("1e"), 3, fs), 3);

    EXPECT_EQ(StrToIntProtected(u("12")), 12);
    // The integer parsers are strict: a trailing letter spoils the whole number instead of being
    // cut off, and the result is 0.
    EXPECT_EQ(StrToIntProtected(u("12a")), 0);
    EXPECT_EQ(StrToInt64Protected(u("9000000000")), 9000000000LL);
}

TEST(foundation, StrToDateProtectedReadsMonthNames)
{
    const FormatSettings fs = RussianFormatSettings();
    const DateTime def = dt::EncodeDate(2000, 1, 1);
    const DateTime march1 = dt::EncodeDate(2024, 3, 1);
    // Month names are understood between dots, dashes or slashes but not between blanks, hence the
    // default for "март 2024". A date without a day means the first of the month, and a day the
    // month does not have, such as 31.02, gives the default.
    const std::pair<const char *, DateTime> cases[] = {
        {"март.2024", march1}, {"1-марта-2024", march1}, {"март 2024", def}, {"01.03.2024", march1},
        {"2024-03-01", march1}, {"1-мар-2024 г.", march1}, {"1 мар 2024", def}, {"03/2024", march1}, {"", def}, {"abc", def},
        {"31.02.2024", def}, {"15/Мая/2023", dt::EncodeDate(2023, 5, 15)},
    };
    for (const auto &[s, v] : cases)
        EXPECT_EQ(StrToDateProtected(u(s), def, fs), v) << s;
    // Blanks around the time are ignored, while an hour beyond the day gives the default, 5.
    EXPECT_EQ(StrToTimeProtected(u(" 10:20 "), 0, fs), dt::EncodeTime(10, 20, 0, 0));
    EXPECT_EQ(StrToTimeProtected(u("25:00"), 5, fs), 5);
}

TEST(foundation, StrToDateTimeProtectedReadsUniversalTimeAsLocal)
{
    // Moscow is three hours ahead of universal time in these dates, so the shifts below are fixed
    // whatever zone the machine is in.
    TimeZoneGuard moscow("Europe/Moscow");
    const FormatSettings fs = RussianFormatSettings();
    const DateTime def = 1;
    // A "T" between date and time marks universal time even without a zone, so 22:30:15 moves to
    // 01:30:15 of the next day. A blank there means local time and no shift. With -05:00, 10:00 is
    // 15:00 universal and 18:00 in Moscow.
    const std::pair<const char *, DateTime> cases[] = {
        {"2024-03-01T10:00:00Z", dt::EncodeDateTime(2024, 3, 1, 13, 0, 0, 0)},
        {"2024-03-01T10:00:00+03:00", dt::EncodeDateTime(2024, 3, 1, 10, 0, 0, 0)},
        {"2024-03-01T10:00:00-05:00", dt::EncodeDateTime(2024, 3, 1, 18, 0, 0, 0)},
        {"2024-03-01T10:00:00.250+0300", dt::EncodeDateTime(2024, 3, 1, 10, 0, 0, 250)},
        {"01.03.2024T1000", dt::EncodeDateTime(2024, 3, 1, 13, 0, 0, 0)},
        {"2024-03-01T22:30:15", dt::EncodeDateTime(2024, 3, 2, 1, 30, 15, 0)},
        {"2024-00-01T10:00:00", def},
        {"2024-02-30T10:00:00", def},
        {"2024-03-01T25:00:00", def},
        {"2024-03-01T1x:00:00", def},
        {"01.03.2024 10:20:30", dt::EncodeDateTime(2024, 3, 1, 10, 20, 30, 0)},
        {"2024-03-01 10:20", dt::EncodeDateTime(2024, 3, 1, 10, 20, 0, 0)},
        {"март 2024", def},
        {"", def},
    };
    for (const auto &[s, v] : cases)
        EXPECT_DOUBLE_EQ(StrToDateTimeProtected(u(s), def, fs), v) << s;
    // The fields of the fixed form are unsigned 16-bit numbers.
    EXPECT_THROW(StrToDateTimeProtected(u("2024--1-01T10:00:00"), def, fs), ERangeError);
    // A negative field raises an error, unlike 25 hours in the table, which gives the default.
    EXPECT_THROW(StrToDateTimeProtected(u("2024-03-01T-1:00:00"), def, fs), ERangeError);

    // A text that can be read is rewritten in local time; any other comes back as it was.
    EXPECT_EQ(FormatDateText(u("2024-03-01T10:00:00Z"), fs), u("01-03-2024 13:00:00"));
    EXPECT_EQ(FormatDateText(u("не дата"), fs), u("не дата"));

    const DateTime local = dt::EncodeDateTime(2024, 3, 1, 10, 15, 0, 0);
    // By default the local time is kept and its offset added. With false it is converted: 10:15
    // becomes 07:15Z.
    EXPECT_EQ(DateTimeToUTCString(local), u("2024-03-01T10:15:00+03:00"));
    EXPECT_EQ(DateTimeToUTCString(local, false), u("2024-03-01T07:15:00Z"));
}

TEST(foundation, StrToBoolProtectedAndCheckIntegerText)
{
    // These words mean false in any letter case and with blanks around them; other texts, even
    // "x", mean true.
    for (const char *s : {" нет ", "", "0", "-", "false", "Ложь", "no", "NONE", "null"})
        EXPECT_FALSE(StrToBoolProtected(u(s))) << s;
    for (const char *s : {"да", "1", "True", "x"})
        EXPECT_TRUE(StrToBoolProtected(u(s))) << s;

    // Blanks may stand before the number but not after it, and a text of blanks alone passes. $1F
    // is accepted as hexadecimal, and the largest 64-bit value passes while the next one fails
    // below.
    for (const char *s : {" 12", "-12", "$1F", "", "   ", "9223372036854775807"})
        EXPECT_TRUE(CheckIntegerText(u(s), false)) << s;
    for (const char *s : {"12 ", "1.5", "abc", "9223372036854775808", "1 2"})
        EXPECT_FALSE(CheckIntegerText(u(s), false)) << s;
    try {
        // True as the second argument turns the false result into an exception.
        CheckIntegerText(u("12a"), true);
        FAIL() << "no exception";
    } catch (const MyNumberConvError &e) {
        EXPECT_EQ(e.message(), u("Неправильный формат целого"));
        EXPECT_STREQ(e.className(), "MyNumberConvError");
    }
}

TEST(foundation, FixedFormatsForFilesAndExchange)
{
    const FormatSettings fs = RussianFormatSettings();
    // The decimal sign is a point whatever the settings, and there is no exponent. At most 15
    // significant digits and 18 decimals appear, so 1e-18 is written out and 1e-19 becomes 0.
    const std::pair<double, const char *> floats[] = {
        {0.1, "0.1"}, {100, "100"}, {-2.5, "-2.5"}, {1.0 / 3, "0.333333333333333"}, {0, "0"},
        {1e-18, "0.000000000000000001"}, {1e-19, "0"}, {123456789.125, "123456789.125"}, {1e15, "1000000000000000"},
    };
    for (const auto &[v, s] : floats)
        EXPECT_EQ(zvFloatToStr(v), u(s)) << v;

    EXPECT_EQ(CurrToStrPoint(Currency::fromDouble(1234.5), fs), u("1234.50"));
    EXPECT_EQ(CurrToStrPoint(Currency::fromDouble(-1234.567), fs), u("-1234.57"));
    // A "?" takes the decimal sign, currency name or group separator from the settings, here a
    // comma, the ruble sign and a no-break space.
    EXPECT_EQ(zvCurrToStrF(Currency::fromDouble(1234.5), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), 2, fs),
              u("1\u00A0234,50 ₽"));
    // With no decimals 1234.5 is rounded up to 1 235.
    EXPECT_EQ(zvCurrToStrF(Currency::fromDouble(1234.5), QStringLiteral("."), QStringLiteral("руб."), QStringLiteral(" "), 0, fs),
              u("1 235 руб."));
    // Empty strings drop the currency and the grouping, and -1 takes the number of decimals from
    // the settings.
    EXPECT_EQ(zvCurrToStrF(Currency::fromDouble(1234.5), QStringLiteral("?"), QString(), QString(), -1, fs), u("1234,50"));
    // The decimal sign is a fixed point, but the group separator still comes from the settings.
    EXPECT_EQ(zvFormatFloat(QStringLiteral(",0.00"), 1234.5, fs), u("1\u00A0234.50"));

    const DateTime march1 = dt::EncodeDate(2024, 3, 1);
    // The given character replaces each "/" of the pattern; a null one, two lines below, falls
    // back to the separator of the settings.
    EXPECT_EQ(zvFormatDateTime(u("dd/mm/yyyy"), march1, QString(), QLatin1Char('.'), fs), u("01.03.2024"));
    EXPECT_EQ(zvFormatDateTime(u("dd/mm/yyyy"), march1, QString(), QLatin1Char('-'), fs), u("01-03-2024"));
    EXPECT_EQ(zvFormatDateTime(u("dd/mm/yyyy"), march1, QString(), QChar(), fs), u("01.03.2024"));
    // Zero stands for no date and gives the substitute text instead of a formatted day.
    EXPECT_EQ(zvFormatDateTime(u("dd/mm/yyyy"), 0, u("нет"), QChar(), fs), u("нет"));
}
