/*
 * Tests the basic value types: money, code pages, string lists, exceptions and dates. Most tests
 * compare results with literal values, but some use a second source: a separate rounding routine
 * for money, a byte-by-byte decoder and the iconv program for code pages. The tests pass nothing
 * to each other, yet two touch settings of the whole process. The rounding test changes the
 * floating-point mode and puts it back, and the memory test sets its limit in a child process.
 */
#include "Codepage.h"
#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "StringList.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

TEST(foundation, CurrencyArithmeticIsExactAndChecked)
{
    EXPECT_EQ((Currency::fromDouble(1.2345) * 3).raw(), 37035);
    // Both factors carry the scale of 10,000, so the product has to be divided by it once: 12,345
    // × 30,000 / 10,000 = 37,035.
    EXPECT_EQ((Currency::fromDouble(1.2345) * Currency::fromInt(3)).raw(), 37035);
    EXPECT_EQ(Currency::fromDouble(1.2345).toPlainString(), QStringLiteral("1.2345"));
    // Half to even at the fourth decimal (1/32 and 3/32 are exact binary ties).
    EXPECT_EQ(Currency::fromDouble(0.03125).raw(), 312);
    // 937.5 units round up to the even 938. Rounding halves away from zero would give 938 too, so
    // it is 312.5 going down to 312 that tells the two rules apart.
    EXPECT_EQ(Currency::fromDouble(0.09375).raw(), 938);
    EXPECT_EQ(Currency::fromDouble(-0.03125).raw(), -312);
    EXPECT_EQ(Currency::fromDouble(-2.5).raw(), -25000);

    const Currency max = Currency::fromRaw(INT64_MAX), min = Currency::fromRaw(INT64_MIN);
    EXPECT_THROW(max + Currency::fromRaw(1), EIntOverflow);
    EXPECT_THROW(min - Currency::fromRaw(1), EIntOverflow);
    // The lowest 64-bit value has no positive counterpart, so even a change of sign can overflow.
    EXPECT_THROW(-min, EIntOverflow);
    EXPECT_THROW(Currency::fromRaw(INT64_MAX / 2) * Currency::fromInt(3), EIntOverflow);
    EXPECT_THROW(Currency::fromRaw(INT64_MAX / 2) * 3, EIntOverflow);
    // The amount fits 64 bits as a whole number but not once scaled by 10,000, which makes it
    // about ten times the limit.
    EXPECT_THROW(Currency::fromInt(INT64_MAX / 1000), EIntOverflow);
    EXPECT_THROW(Currency::fromDouble(1e16), EIntOverflow);
    // Arriving exactly at the largest value is allowed; only a step beyond it raises.
    EXPECT_EQ((max - Currency::fromRaw(1) + Currency::fromRaw(1)).raw(), INT64_MAX);
}

// Money from a double is the nearest 1/10,000, ties to even, whatever rounding mode the caller
// has set, and the caller's mode stays: compared with the product rounded by nearbyintl in the
// nearest mode, over exact binary ties (k/32 of every parity and sign), values a hair on either
// side of a tie, fractions of every size and the largest amounts on both sides of the limits.
namespace {
// v × 10,000 in the caller's rounding mode, then rounded to the nearest whole number, ties to
// even, in the nearest mode (the volatile steps keep each operation in its mode).
[[gnu::noinline]] int64_t nearestUnits(double v)
{
    // A double has 53 significant bits and 10,000 is 625 × 16, where 625 needs 10 bits. The
    // product fits in 63 bits, so with the 64-bit mantissa of an x86 long double it is exact in
    // every rounding mode.
    volatile long double scaled = (long double)v * (long double)Currency::Scale;
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    volatile long double r = std::nearbyintl(scaled);
    std::fesetround(mode);
    // The caller must have checked that the scaled value fits, since converting one out of range
    // is undefined.
    return int64_t(r);
}
} // namespace

TEST(foundation, CurrencyFromDoubleRoundsToTheNearestUnitInEveryMode)
{
    // Near 922,337,203,685,477 doubles lie 0.125 apart, so the amount ending in .58 is stored as
    // .625. Scaled, that is 9,223,372,036,854,776,250, past the limit, while the one ending in .5
    // still fits.
    std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 0.00004, 0.00005, 0.00006, 1.2345, 922337203685477.5,
                                  -922337203685477.5, 922337203685477.0, -922337203685477.0, 922337203685477.58,
                                  -922337203685477.58, 4503599627370495.5 / 10000, 1e15 / 3, -1e15 / 7};
    for (int k = -200; k <= 200; ++k) {
        // k / 32 is exact in binary and scales to k × 312.5 units, so each odd k is a true tie.
        // The next two values are the closest doubles on either side of it.
        values.push_back(k / 32.0);
        values.push_back(std::nextafter(k / 32.0, 1e300));
        values.push_back(std::nextafter(k / 32.0, -1e300));
        // This is k × 32,768 + 1/32, again a tie at half a unit but with a much larger whole part.
        values.push_back((k * 1048576.0 + 1) / 32.0);
        values.push_back(k * 0.1 + k * 0.00001);
    }
    // The fixed seed gives the same values on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, which the generator relies on.
    unsigned seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The exponent runs from -40 to 49. With a factor between -0.5 and 0.5 the largest amounts
        // stay near 2.8e14, inside the range of Currency.
        const double magnitude = std::ldexp(1.0, int(seed % 90) - 40);
        seed = seed * 1103515245u + 12345u;
        values.push_back((double(seed) / 4294967296.0 - 0.5) * magnitude);
    }
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int old = std::fegetround();
    int checked = 0;
    for (int mode : modes) {
        std::fesetround(mode);
        for (double v : values) {
            volatile long double scaled = (long double)v * (long double)Currency::Scale;
            // Both comparisons are strict, so a product equal to the lowest 64-bit value would
            // count as not fitting.
            const bool fits = scaled < 9223372036854775807.0L && scaled > -9223372036854775808.0L;
            if (!fits) {
                EXPECT_THROW(Currency::fromDouble(v), EIntOverflow) << v;
                continue;
            }
            const int64_t raw = Currency::fromDouble(v).raw();
            // Checked before the reference value is computed, so a mode changed by fromDouble is
            // not mistaken for a rounding difference.
            ASSERT_EQ(std::fegetround(), mode);
            EXPECT_EQ(raw, nearestUnits(v)) << "value " << v << " mode " << mode;
            ++checked;
        }
    }
    std::fesetround(old);
    // Keeps the test from passing on skipped values. The list has 6022 entries, of which the two
    // ending in .58 don't fit, so four modes give 24,080 checks.
    EXPECT_GT(checked, 4 * 5000);
}

TEST(foundation, CodepageRoundTripsEveryDefinedByte)
{
    for (int b = 1; b < 256; ++b) {
        const QByteArray one(1, char(b));
        // CP1251 assigns no character to 0x98, so a round trip is not required of it.
        if (b != 0x98) {
            EXPECT_EQ(Codepage::fromUnicode(Codepage::toUnicode(one, Codepage::Cp1251), Codepage::Cp1251), one)
                << "CP1251 byte " << b;
        }
        EXPECT_EQ(Codepage::fromUnicode(Codepage::toUnicode(one, Codepage::Cp866), Codepage::Cp866), one)
            << "CP866 byte " << b;
    }
    EXPECT_EQ(Codepage::toUnicode("\xC0\xFF\xA8\xB9", Codepage::Cp1251), QStringLiteral("АяЁ№"));
    EXPECT_EQ(Codepage::toUnicode("\x80\xEF\xF0", Codepage::Cp866), QStringLiteral("АяЁ"));
    EXPECT_EQ(Codepage::fromUnicode(QStringLiteral("a中b"), Codepage::Cp1251), QByteArray("a?b"));
    EXPECT_EQ(Codepage::fromUnicode(QStringLiteral("中"), Codepage::Cp866), QByteArray("?"));
    // This character takes two UTF-16 units but has to come out as a single question mark.
    EXPECT_EQ(Codepage::fromUnicode(QString::fromUcs4(U"\U0001F600"), Codepage::Koi8r), QByteArray("?"));
}

TEST(foundation, CodepageTextsDecodeAsTheirBytesOneByOne)
{
    // Texts of every length up to 50 with bytes above 0x7F at the start, the end, around every
    // sixteen-byte step and nowhere, in each page: each character is its byte's alone.
    for (Codepage::Page page : {Codepage::Cp1251, Codepage::Cp866, Codepage::Koi8r}) {
        for (int n = 0; n <= 50; ++n) {
            // -1 means no high byte at all, and n - 1 puts it at the end. Positions outside the
            // text are skipped by the range check below, so short texts may repeat a case.
            for (int high : {-1, 0, 7, 15, 16, 17, 31, 32, 33, 47, n - 1}) {
                QByteArray bytes(n, Qt::Uninitialized);
                // Gives each byte a value from 0x20 to 0x7E. The array starts uninitialized, so
                // this loop has to cover all of it.
                for (int i = 0; i < n; ++i)
                    bytes[i] = char(0x20 + (i * 7 + n) % 0x5F);
                // The first byte is 0 for odd lengths and 0x7F for even ones. A zero byte must
                // decode like any other and not end the text.
                if (n > 0)
                    bytes[0] = char(n % 2 ? 0x00 : 0x7F);
                // Comes after the first byte is set, so for position 0 the high byte wins. Its
                // values range from 0x80 to 0xFF.
                if (high >= 0 && high < n)
                    bytes[high] = char(0x80 + (high * 13 + n) % 0x80);
                const QString text = Codepage::toUnicode(bytes, page);
                ASSERT_EQ(text.size(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(text[i], Codepage::byteToChar((unsigned char)bytes[i], page))
                        << "page " << int(page) << ", length " << n << ", byte " << i;
            }
        }
    }
}

TEST(foundation, CodepageMatchesIconv)
{
    const QString known = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю! "
                                         "№5 «Ёлки» — 100 € ЯяЪъЎў");
    QProcess p;
    // The test needs an iconv program it can start, and fails if there is none.
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                      QStringLiteral("CP1251")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(known.toUtf8());
    // Tells iconv that its input is complete; without it iconv would go on reading and the wait
    // for its end would time out.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QByteArray expected = p.readAllStandardOutput();
    EXPECT_EQ(Codepage::fromUnicode(known, Codepage::Cp1251), expected);
    EXPECT_EQ(Codepage::toUnicode(expected, Codepage::Cp1251), known);
}

TEST(foundation, StringListLoadsAnsiAndMarkedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("list.ini"));
    StringList l;
    l.Add(QStringLiteral("Имя=Значение"));
    l.Add(QStringLiteral("b=2"));
    // Saving writes CP1251 with no mark at the front and CR LF after each line, the last one
    // included.
    l.SaveToFile(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xC8\xEC\xFF=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\nb=2\r\n"));
    f.close();

    // The same list in three forms: UTF-8 with its mark, UTF-16 little-endian with its mark, and
    // unmarked bytes read as CP1251, where 0xDF is Я. The second needs its length of 14 because it
    // contains zero bytes. The literals are split after the mark because a following "a" would be
    // taken as part of the hex escape.
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBF" "a=\xD0\xAF\r\nb"), QByteArray("\xFF\xFE" "a\0=\0/\x04\r\0\n\0b\0", 14),
                                    QByteArray("a=\xDF\nb")}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        StringList r;
        r.LoadFromFile(name);
        ASSERT_EQ(r.Count(), 2);
        // The file has "a" as the name, so finding it as "A" shows that names are matched without
        // regard to case.
        EXPECT_EQ(r.Values(QStringLiteral("A")), QStringLiteral("Я"));
        EXPECT_EQ(r[1], QStringLiteral("b"));
    }
}

TEST(foundation, StringListDelimitedText)
{
    struct Case { QString text; QStringList items; };
    // Outside quotes both commas and spaces separate items, and a doubled quote inside quotes
    // stands for one. A comma at the very end opens an empty item, but a comma followed by a space
    // does not. A quote left open runs to the end of the text.
    const Case cases[] = {
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a, b c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"a, b\",c"), {QStringLiteral("a, b"), QStringLiteral("c")}},
        {QStringLiteral("\"say \"\"hi\"\"\""), {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a, "), {QStringLiteral("a")}},
        {QStringLiteral(",a"), {QString(), QStringLiteral("a")}},
        {QStringLiteral("\"open"), {QStringLiteral("open")}},
    };
    for (const Case &c : cases) {
        StringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(l.toQStringList(), c.items) << c.text.toStdString();
    }
    StringList l(QStringList{QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d\"e")});
    // Items with a space or a quote are quoted on writing, since they would otherwise split or
    // lose characters when read back; "c" needs none.
    EXPECT_EQ(l.CommaText(), QStringLiteral("\"a b\",c,\"d\"\"e\""));
    StringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.toQStringList(), l.toQStringList());
}

TEST(foundation, StringListTextSplitsAtEveryKindOfLineBreak)
{
    // A line ends at CR LF, at a lone CR or at a lone LF; a break at the very end opens no line.
    struct Case { QString text; QStringList lines; };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), e;
    // CR LF is one break, but LF CR is two. In "a\r\r\nb" the first CR ends "a" and the CR LF
    // after it ends an empty line, while "\n\r\n\r" reads as LF, CR LF, CR and gives three empty
    // lines.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {a}},
        {QStringLiteral("a\r\nb\r\n"), {a, b}},
        {QStringLiteral("a\rb\nc"), {a, b, QStringLiteral("c")}},
        {QStringLiteral("a\r\r\nb"), {a, e, b}},
        {QStringLiteral("a\n\rb"), {a, e, b}},
        {QStringLiteral("a\n\n"), {a, e}},
        {QStringLiteral("\r\n"), {e}},
        {QStringLiteral("\n\r\n\r"), {e, e, e}},
        {QStringLiteral("a\rb\rc\nd\r\ne"), {a, b, QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}},
        {QStringLiteral("long line \u042F\r\nb"), {QStringLiteral("long line \u042F"), b}},
        {QStringLiteral("12345678\r\n1234567\n\n123456789abcdef\r"),
         {QStringLiteral("12345678"), QStringLiteral("1234567"), e, QStringLiteral("123456789abcdef")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        StringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.toQStringList(), c.lines);
        // A sorted list takes the same lines, in order.
        StringList sorted;
        // Sorting is switched on while the list is empty, so the lines have to be put in order as
        // the text is loaded. Equal lines are kept: the case of three empty lines still expects
        // three.
        sorted.SetSorted(true);
        sorted.SetText(c.text);
        QStringList expected = c.lines;
        expected.sort();
        EXPECT_EQ(sorted.toQStringList(), expected);
    }
    // Lines longer than one search step, breaks of both kinds far apart.
    const QString longA(100, QLatin1Char('x')), longB(70, QLatin1Char('y'));
    StringList l;
    // The CR ends the first long line and the first LF the second. The LF right after it makes the
    // empty item, and the final line ends without a break.
    l.SetText(longA + QStringLiteral("\r") + longB + QStringLiteral("\n\n") + longA + QStringLiteral("\r\n") + longB);
    EXPECT_EQ(l.toQStringList(), (QStringList{longA, longB, e, longA, longB}));
}

TEST(foundation, EveryExceptionReportsItsClassAndStack)
{
    using Thrower = std::function<void()>;
    // Each name is paired with code that throws that class. All are caught as Exception by
    // reference, so className has to report the type thrown and not the one caught.
    const std::pair<const char *, Thrower> cases[] = {
        {"Exception", [] { throw Exception(QStringLiteral("x")); }},
        {"EAbort", [] { Abort(); }},
        {"EConvertError", [] { throw EConvertError(QStringLiteral("x")); }},
        {"EDatabaseError", [] { throw EDatabaseError(QStringLiteral("x")); }},
        {"EFbError", [] { throw EFbError(QStringLiteral("x"), -901, 335544345); }},
        {"ERangeError", [] { throw ERangeError(QStringLiteral("x")); }},
        {"EIntOverflow", [] { throw EIntOverflow(QStringLiteral("x")); }},
        {"EVariantTypeCast", [] { throw EVariantTypeCast(QStringLiteral("x")); }},
        {"MyNumberConvError", [] { throw MyNumberConvError(QStringLiteral("x")); }},
        {"EInOutError", [] { throw EInOutError(QStringLiteral("x")); }},
    };
    for (const auto &[name, thrower] : cases) {
        try {
            thrower();
            // Reached only if the thrower returned normally, which would otherwise pass without a
            // word.
            ADD_FAILURE() << name << " not thrown";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.className(), name);
            EXPECT_FALSE(e.stack().isEmpty()) << name;
        }
    }
    // The stack names the routine that raised it, for the error report.
    try {
        Abort();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.stack().join(u'\n').contains(QStringLiteral("Abort()"))) << e.stack().join(u'\n').toStdString();
    }
    // A handler for database errors must also catch EFbError. The text has to survive both as a
    // QString and as the UTF-8 bytes that what() returns.
    try {
        throw EFbError(QStringLiteral("Ошибка"), -901, 335544345);
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка"));
        EXPECT_STREQ(e.what(), "Ошибка");
    }
}

namespace {

// In a process whose address space ends 256 MB above what it uses, 8 million empty lines need
// more than that. Exits with 0 when the list raised the program's error and gave its lines back.
[[noreturn]] void loadTextPastTheMemoryLimit()
{
    // Made before the limit is set, so its 16 MB are part of the measured use and don't eat into
    // the 256 MB allowed on top.
    const QString text(8 * 1024 * 1024, QLatin1Char('\n'));
    long pages = 0;
    // The first number in statm is the size of the address space in pages, the same quantity that
    // RLIMIT_AS restricts.
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    const rlimit rl{limit, limit};
    // Each way out has its own code: 2 when the limit could not be set, 3 for a wrong message or
    // lines left in the list, 4 for an exception of another type, 5 when nothing was thrown.
    if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
        std::_Exit(2);
    StringList list;
    try {
        list.SetText(text);
    } catch (const Exception &e) {
        std::_Exit(e.message() == QStringLiteral("Недостаточно памяти для текста из 8388608 символов") && list.Count() == 0 ? 0 : 3);
    } catch (...) {
        std::_Exit(4);
    }
    std::_Exit(5);
}

} // namespace

TEST(foundation, StringListTextTooLargeForMemoryRaisesTheProgramsError)
{
    // In this style the child starts the test program afresh and runs this test alone, so the
    // memory limit never touches the process running the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadTextPastTheMemoryLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(foundation, DatesThatAreNoDaysRaiseInsteadOfSplitting)
{
    // Besides NaN and the infinities, finite values far outside the calendar must be refused too.
    // Turning such a number into an integer day would be undefined, so the check has to come
    // before the conversion.
    for (double d : {std::nan(""), double(INFINITY), -double(INFINITY), 1e20, -1e20, 1e13}) {
        SCOPED_TRACE(d);
        int y, m, day, h, n, s, ms;
        EXPECT_THROW(dt::DecodeDate(d, y, m, day), EConvertError);
        EXPECT_THROW(dt::DecodeTime(d, h, n, s, ms), EConvertError);
        EXPECT_THROW(dt::DayOfWeek(d), EConvertError);
    }
    // The calendar's own ends still split.
    int y, m, day;
    // The added half day is noon, and a time of day must not push the last date over the end of
    // the range.
    dt::DecodeDate(dt::EncodeDate(9999, 12, 31) + 0.5, y, m, day);
    EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(day), QString("9999-12-31"));
    dt::DecodeDate(dt::EncodeDate(1, 1, 1), y, m, day);
    EXPECT_EQ(QString("%1-%2-%3").arg(y).arg(m).arg(day), QString("1-1-1"));
}
