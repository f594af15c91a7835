// Format with its arguments and moving dates by months, with the Russian settings.
#include "Exceptions.h"
#include "Formatting.h"

#include <gtest/gtest.h>

// Checks Format and IncMonth against tables held in each test. Format is run first on cases with
// an expected text and then on cases that must raise EConvertError with an exact message. IncMonth
// gets dates built from their parts, and its result is decoded again so that day and time are
// compared as whole numbers. SCOPED_TRACE names the row in a failure, and the EXPECT checks let
// the remaining rows run.
TEST(foundation, FormatSpecifiersWidthsPrecisionsAndIndexes)
{
    const FormatSettings fs = RussianFormatSettings();
    const QString nbsp(QChar(0x00A0));
    struct Case
    {
        const char *format;
        std::vector<Variant> args;
        QString expected;
    };
    // An explicit index also moves the running position: in "%1:s-%0:s-%s" the plain %s follows
    // index 0 and so takes argument 1, giving b-a-b. A star consumes an argument before the value,
    // so "%-*.*f" reads 6, 1 and 2.25 and pads "2,3" on the right to six characters.
    const Case cases[] = {
        {"%d шт. по %.2f", {Variant(3), Variant(2.5)}, QStringLiteral("3 шт. по 2,50")},
        {"%5s|%-5s|%x", {Variant("ab"), Variant("cd"), Variant(255)}, QStringLiteral("   ab|cd   |FF")},
        {"%.3d|%-4d|%4d", {Variant(7), Variant(-5), Variant(qint64(-12))}, QStringLiteral("007|-5  | -12")},
        {"%u", {Variant(-1)}, QStringLiteral("4294967295")},
        {"%x", {Variant(-1)}, QStringLiteral("FFFFFFFF")},
        {"%.4x", {Variant(qint64(255))}, QStringLiteral("00FF")},
        {"%d", {Variant(qint64(9000000000))}, QStringLiteral("9000000000")},
        {"%f|%.0f|%.1f", {Variant(1.005), Variant(2.5), Variant(-0.25)}, QStringLiteral("1,01|3|-0,3")},
        {"%n", {Variant(1234567.891)}, QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")},
        {"%e", {Variant(1.5)}, QStringLiteral("1,50000000000000E+000")},
        {"%.3e", {Variant(-123456.0)}, QStringLiteral("-1,23E+005")},
        {"%g|%.3g", {Variant(0.1), Variant(1234.5)}, QStringLiteral("0,1|1,23E3")},
        {"%s|%.2s|%s", {Variant(true), Variant("abc"), Variant::null()}, QStringLiteral("True|ab|")},
        {"%1:s-%0:s-%s", {Variant("a"), Variant("b")}, QStringLiteral("b-a-b")},
        {"%*d|%-*.*f", {Variant(4), Variant(7), Variant(6), Variant(1), Variant(2.25)}, QStringLiteral("   7|2,3   ")},
        {"100%% %s", {Variant("x")}, QStringLiteral("100% x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, fs), c.expected);
    }

    struct Bad
    {
        const char *format;
        std::vector<Variant> args;
        const char *message;
    };
    // The message quotes only the specifier that failed, not the whole format: "%s %d" with one
    // argument names '%d'.
    const Bad bad[] = {
        {"%d", {Variant(1.5)}, "Формат '%d' неверен или несовместим с аргументом"},
        {"%f", {Variant("x")}, "Формат '%f' неверен или несовместим с аргументом"},
        {"%s %d", {Variant("x")}, "Нет аргумента для формата '%d'"},
        {"%q", {Variant(1)}, "Формат '%q' неверен или несовместим с аргументом"},
        {"abc %", {}, "Формат '%' неверен или несовместим с аргументом"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.format);
        try {
            Format(QString::fromUtf8(b.format), b.args, fs);
            // Without this line a Format that accepts a bad case would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(b.message));
        }
    }
}

TEST(foundation, IncMonthClipsTheDayAndKeepsTheTime)
{
    struct Case
    {
        int y, m, d, months;
        int ey, em, ed;
    };
    // The day is cut to the length of the target month: 31 March 2024 less 13 months falls in
    // February 2023 and becomes the 28th.
    const Case cases[] = {
        {2024, 1, 31, 1, 2024, 2, 29}, {2023, 1, 31, 1, 2023, 2, 28}, {2024, 3, 31, -13, 2023, 2, 28},
        {2024, 12, 15, 1, 2025, 1, 15}, {2024, 1, 15, -1, 2023, 12, 15}, {2024, 5, 31, 0, 2024, 5, 31},
        {2000, 2, 29, 12, 2001, 2, 28}, {1899, 12, 31, -1, 1899, 11, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3 %4").arg(c.y).arg(c.m).arg(c.d).arg(c.months).toStdString());
        const DateTime t = dt::EncodeTime(13, 5, 0, 0);
        const DateTime base = dt::EncodeDate(c.y, c.m, c.d);
        // Below zero the time is the size of the fraction, so it is subtracted: noon on day -30 is
        // -30.5, whereas adding would give -29.5.
        const DateTime r = dt::IncMonth(base >= 0 ? base + t : base - t, c.months);
        int y, m, d, h, n, s, ms;
        dt::DecodeDate(r, y, m, d);
        dt::DecodeTime(r, h, n, s, ms);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(m, c.em);
        EXPECT_EQ(d, c.ed);
        // One number holds both parts, 13 * 100 + 5.
        EXPECT_EQ(h * 100 + n, 1305);
    }
    // The result would fall in the year 10000, which must raise an error and not give a date.
    EXPECT_THROW(dt::IncMonth(dt::EncodeDate(9999, 12, 1), 1), EConvertError);
}
