// The platform-compatible formatters and parsers, always with the Russian settings.
#include "Exceptions.h"
#include "Formatting.h"
#include "FormattingPrivate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {
// The Russian settings group thousands with this character, not with a plain space, and the two
// look the same in a failure message.
const QString NBSP = QString(QChar(0x00A0));

// Every underscore is replaced, so an expected text passed through here cannot contain a real one.
QString ru(const char *s) { return QString::fromUtf8(s).replace(QStringLiteral("_"), NBSP); }

// Shared by the section table, which expects a decimal comma, and the plain fixed table, which
// expects a point.
struct FloatCase
{
    const char *format;
    double value;
    const char *expected; // "_" stands for the no-break space
};

// Awkward doubles appended to Values, the same for a seed: cents, money-like values (with tenths
// of a cent when Jitter), cents scaled by powers of ten up to MaxPower either way, and raw bit
// patterns (the non-finite ones left out).
void appendAwkwardDoubles(std::vector<double> &Values, quint64 Seed, int MaxPower, bool Jitter)
{
    // A fixed seed makes a failure repeatable. The distributions are used in turn on one
    // generator, so adding or removing a draw changes all the values after it.
    std::mt19937_64 random(Seed);
    std::uniform_int_distribution<qint64> cents(-100000000, 100000000);
    std::uniform_int_distribution<int> power(-MaxPower, MaxPower);
    for (int i = 0; i < 200000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: v = double(cents(random)) / 100; break;
        // Without Jitter the values are multiples of 1.25 from 10 to 1230 with few digits, such as
        // 16.25 for i = 5. In that case no random number is drawn, so the two settings of Jitter
        // give different sequences from the same seed.
        case 1: v = 10 + double(i % 977) * 1.25 + (Jitter ? double(cents(random)) / 1000 : 0.0); break;
        case 2: v = double(cents(random)) * std::pow(10.0, power(random)); break;
        default: {
            // Copying the bytes gives the double with exactly these bits; a numeric conversion
            // would give only whole numbers, and reading through a cast pointer is undefined
            // behaviour.
            const quint64 bits = random();
            std::memcpy(&v, &bits, sizeof v);
        }
        }
        // NaN and the infinities have no decimal digits to compare. About one raw pattern in 2048
        // is dropped here, so slightly fewer than 200000 values are appended.
        if (std::isfinite(v))
            Values.push_back(v);
    }
}
} // namespace

TEST(foundation, FormatFloatSectionsPlaceholdersAndLiterals)
{
    const FormatSettings fs = RussianFormatSettings();
    // The section is chosen after rounding: -0.001 under "0.00;(0.00);'ноль'" becomes zero and
    // takes the third section. Digits beyond the placeholders go in front of the first one, so
    // 1234567 under "#-##-##" is 123-45-67. With an exponent, the whole placeholders set how many
    // digits stand before the separator: 12345 under "##0.0E+0" is 123,45E+2, rounded to 123,5E+2.
    const FloatCase cases[] = {
        {",0.00##", 1234.5, "1_234,50"},
        {"0000", 7, "0007"},
        {"#.#", 12.34, "12,3"},
        {"#.#", 12.0, "12"},
        {"0.00", 2.675, "2,68"},          // rounded on the 15 significant digits
        {"0.00", 1.005, "1,01"},
        {"0.00", -0.001, "0,00"},         // rounds to zero: no sign
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00)", 5, "5,00"},
        {"0.00;", -5, "-5,00"},           // empty negative section uses the first
        {"0.00;;'ноль'", 0, "ноль"},
        {"0.00;(0.00);'ноль'", -0.001, "ноль"},
        {"#,##0", 1234567, "1_234_567"},
        {"#,##0.00", -1234.567, "-1_234,57"},
        {"#", 0, ""},
        {"0", 0, "0"},
        {"0", 1e15, "1000000000000000"},
        {"'Итого: '0.00\" руб.\"", 5, "Итого: 5,00 руб."},
        {"#-##-##", 1234567, "123-45-67"},
        {"00.##", 1, "01"},
        {"0.##", 0.999, "1"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.0e-0", 0.00012, "1,2e-4"},
        {"0.0E-00", 12345, "1,2E04"},
        {"##0.0E+0", 12345, "123,5E+2"},
        {"0.000", 0.0005, "0,001"},
        {"", 1.5, "1,5"},
        {"'Да';;'Нет'", 3, "Да"},           // sections without placeholders show only their text
        {"'Да';;'Нет'", 0, "Нет"},
        {"'-'; ;'+';", 1, "-"},
        {"'-'; ;'+';", -1, " "},
        {"'-'; ;'+';", 0, "+"},
        {"ЖНВЛС; ; ;", 1, "ЖНВЛС"},
        {"'Да'", -2, "-Да"},                // the first section for a negative keeps its sign
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, fs), ru(c.expected))
            << c.format << " " << c.value;
}

// The plain fixed formats ("0.00") take a short path; its text must be the general formatter's
// for every value, ties, carries, signs and magnitudes at the edges of the path included.
TEST(foundation, FormatFloatPlainFixedFormatsMatchTheGeneralPath)
{
    using formatting_detail::decimalOf;
    using formatting_detail::formatDecimal;
    // Ties round away from zero, as 0.5 to 1 and -2.5 to -3, and a carry may lengthen the whole
    // part, as 99.995 to 100.00.
    const FloatCase cases[] = {
        {"0.00", 2.675, "2.68"},     // 2.67499999… in binary, 2.675 in fifteen digits
        {"0.00", 1.005, "1.01"},     {"0.00", -0.004, "0.00"}, {"0.00", -0.005, "-0.01"},
        {"0.00", 99.995, "100.00"},  {"0", 0.5, "1"},          {"0", -2.5, "-3"},
        {"0.0000", 0.75, "0.7500"},  {"#0.00", 0.1, "0.10"},   {"00.0", 3.04, "03.0"},
        {"0.00", -0.0, "0.00"},      {"0.00", 1e-300, "0.00"}, {"0.00", 123456789012.345, "123456789012.35"},
        {"0.00", 999999999999999.9, "1000000000000000.00"},    // sixteen digits: the general path
    };
    // The base is the current settings, not the Russian ones. The formats in the table have no
    // grouping, so the decimal separator is the setting that must be fixed for the expected texts
    // to hold.
    FormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, fs), ru(c.expected)) << c.format << " " << c.value;

    // The short path is taken for ordinary prices, and refuses what it cannot serve exactly.
    int whole = 0, decimals = 0;
    // plainFixedFormat fills whole and decimals from the format, and plainFixedText then needs
    // them to write the value.
    QString text;
    // ASSERT ends the test here, because the two calls below would have no valid counts to work
    // with.
    ASSERT_TRUE(formatting_detail::plainFixedFormat(QStringLiteral("0.00"), whole, decimals));
    EXPECT_TRUE(formatting_detail::plainFixedText(249.5, whole, decimals, fs, text));
    EXPECT_FALSE(formatting_detail::plainFixedText(0.1 + 0.2, whole, decimals, fs, text)); // 17 digits
    // Each of these asks for something other than required digits around one point: no digits
    // after the point, optional digits, grouping, a second section, an exponent, literal text, or
    // no whole digit. The counts are not used after this loop, so it may reuse the variables.
    for (const char *f : {"0.", "#", "0.0#", "#,##0.00", "0.00;-0.00", "0.00E+00", "0.00'р'", ".00"})
        EXPECT_FALSE(formatting_detail::plainFixedFormat(QString::fromUtf8(f), whole, decimals)) << f;

    // Random values of every kind against the general formatter, with both separators.
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<qint64> cents(-100000000, 100000000);
    // The powers reach far enough to pass 1e18, where the expected text below switches to
    // FloatToStr: 1e8 times 1e16 is 1e24.
    std::uniform_int_distribution<int> power(-20, 16);
    const char *formats[] = {"0", "0.0", "0.00", "0.000", "0.0000", "#0.00", "000.00", "0.000000000000000"};
    FormatSettings comma = fs;
    comma.DecimalSeparator = QLatin1Char(',');
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: v = double(cents(random)) / 100; break;                     // money
        // The shift puts a 5 in the fourth decimal: 1.234 becomes 1.2345, halfway between two
        // texts of "0.000".
        case 1: v = double(cents(random)) / 1000 + 0.0005; break;           // ties a place further
        case 2: v = double(cents(random)) * std::pow(10.0, power(random)); break;
        default: {
            const quint64 bits = random();
            std::memcpy(&v, &bits, sizeof v); // any double, NaN and infinities included
        }
        }
        for (const char *f : formats) {
            const QString format = QString::fromLatin1(f);
            // The parity of i is tied to i % 4, so money and scaled values are written with a
            // point, ties and raw bit patterns with a comma.
            const FormatSettings &settings = i % 2 ? comma : fs;
            // From 1e18 up, and for NaN and infinities, FormatFloat must ignore the format and
            // give the text of FloatToStr. The finiteness test comes first so that decimalOf gets
            // only numbers with digits.
            const QString general = std::isfinite(v) && std::fabs(v) < 1e18 ? formatDecimal(format, decimalOf(v, 15), settings)
                                                                           : FloatToStr(v, settings);
            // The counter grows only on a mismatch, since && skips it otherwise. The first nine
            // are printed in full and the rest only counted, which keeps a broken formatter from
            // flooding the log.
            if (FormatFloat(format, v, settings) != general && ++mismatches < 10)
                ADD_FAILURE() << f << " " << qPrintable(QString::number(v, 'g', 17)) << ": "
                              << qPrintable(FormatFloat(format, v, settings)) << " != " << qPrintable(general);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Fifteen-digit decimals of a double take their digits from its shortest text where that has at
// most fifteen digits; they must be the digits of the value printed to fifteen places, for any
// double (subnormals, sixteen- and seventeen-digit values and the ends of the range included).
TEST(foundation, FifteenDigitDecimalsAreThePrintedOnes)
{
    using formatting_detail::decimalOf;
    using formatting_detail::decimalOfPrinted;
    // 5e-324 shows why a short text is not always enough: its shortest form has the single digit
    // 5, but printed to fifteen digits it is 4.94065645841247e-324. The two values near 2.225e-308
    // lie on either side of the border between subnormal and normal numbers.
    std::vector<double> values = {2.675, 1.005, 0.1 + 0.2, 1e15, 1e16, 1e23, 999999999999999.9, 9.99999999999999e14,
                                  123456789012345.6, 1e-300, 5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
                                  1.7976931348623157e308, -0.5, 1.0 / 3, 0.1, -1e-7, 4.35, 1e22, 8.41e21};
    appendAwkwardDoubles(values, 20261217, 30, true);
    int mismatches = 0;
    for (double v : values) {
        // At precision 7 many values that fit in fifteen digits must be rounded as well, which
        // tests the cut and its carry.
        for (int precision : {15, 7}) {
            const auto fast = decimalOf(v, precision), printed = decimalOfPrinted(v, precision);
            // The parts are compared as stored, so the same number with different trailing zeros
            // or a shifted exponent also counts as a mismatch.
            if ((fast.digits != printed.digits || fast.exp != printed.exp || fast.negative != printed.negative)
                && ++mismatches < 10)
                ADD_FAILURE() << qPrintable(QString::number(v, 'g', 17)) << " to " << precision << ": "
                              << qPrintable(fast.digits) << "e" << fast.exp << " != " << qPrintable(printed.digits) << "e"
                              << printed.exp;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(foundation, FormatCurrIsExact)
{
    const FormatSettings fs = RussianFormatSettings();
    // The raw value counts ten-thousandths, so this is 922337203685477.5807. Its nineteen digits
    // do not fit in a double, and a formatter that went through one could not be exact here.
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), Currency::fromRaw(9223372036854775807LL), fs),
              ru("922_337_203_685_477,58"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.0000"), Currency::fromRaw(-12345), fs), QStringLiteral("-1,2345"));
}

TEST(foundation, FloatToStrGeneralFifteenDigits)
{
    const FormatSettings fs = RussianFormatSettings();
    // The plain form holds for up to fifteen whole digits: 999999999999999 is written out, while
    // 1e15 has sixteen and turns into 1E15. On the small side 0.0001 is still plain and 1e-5 is
    // not. A sixteenth digit is rounded away, so 100000000000000.5 ends in 001, and negative zero
    // loses its sign.
    const std::pair<double, const char *> cases[] = {
        {0.1, "0,1"}, {100, "100"}, {-2.5, "-2,5"}, {1e20, "1E20"}, {1.5e-7, "1,5E-7"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {0.0001, "0,0001"}, {1e-5, "1E-5"},
        {1.0 / 3, "0,333333333333333"}, {0.0, "0"}, {-0.0, "0"}, {2.675, "2,675"},
        {1234500.0, "1234500"}, {-12.0, "-12"}, {-1234.5678, "-1234,5678"}, {100000000000000.5, "100000000000001"},
        // the edges of the plain and exponent forms, sixteen- and seventeen-digit values,
        // subnormals and the ends of the range
        {999999999999999.0, "999999999999999"}, {-999999999999999.0, "-999999999999999"},
        {9999999999999999.0, "1E16"}, {9007199254740992.0, "9,00719925474099E15"},
        {123456789012345678.0, "1,23456789012346E17"}, {0.1 + 0.2, "0,3"}, {-0.00012345, "-0,00012345"},
        {0.001, "0,001"}, {9.999e-5, "9,999E-5"}, {-1.5e-5, "-1,5E-5"}, {1e-300, "1E-300"}, {-1e100, "-1E100"},
        {5e-324, "4,94065645841247E-324"}, {1.7976931348623157e308, "1,79769313486232E308"},
        {12345678901234.5, "12345678901234,5"}, {1e14, "100000000000000"}, {7.0, "7"}, {0.5, "0,5"},
        {1.25e21, "1,25E21"}, {-123.0e-3, "-0,123"},
    };
    for (const auto &[v, s] : cases)
        EXPECT_EQ(FloatToStr(v, fs), QString::fromUtf8(s)) << v;
    // Values that are not finite get fixed words, with the sign kept for an infinity.
    EXPECT_EQ(FloatToStr(std::nan(""), fs), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-HUGE_VAL, fs), QStringLiteral("-INF"));
    // 12345000 ten-thousandths are 1234.5; the general form drops the trailing zeros of the four
    // decimals.
    EXPECT_EQ(CurrToStr(Currency::fromRaw(12345000), fs), QStringLiteral("1234,5"));
}

// FloatToStr writes most values straight from their shortest digits; every text must be the
// general text of the value's fifteen printed digits, whatever the decimal separator (a null
// one included), for any double.
TEST(foundation, FloatToStrIsTheGeneralTextOfTheFifteenPrintedDigits)
{
    using formatting_detail::decimalOfPrinted;
    using formatting_detail::generalText;
    // 1e-4 and 1e-5 stand on either side of the change from the plain to the exponent form, and
    // 1e15 is the first power of ten past it at the large end.
    std::vector<double> values = {2.675, 1e15, 1e16, 1e-4, 1e-5, 999999999999999.9, 5e-324, 2.2250738585072014e-308,
                                  -0.0, 0.0, 1.7976931348623157e308, -2.5e-4, 65536.0, 1e22};
    appendAwkwardDoubles(values, 20261216, 25, false);
    FormatSettings fs = RussianFormatSettings();
    int mismatches = 0;
    // U+066B lies outside Latin-1, so code that built the text from eight-bit characters would
    // fail on it.
    for (QChar sep : {QChar(u','), QChar(u'.'), QChar(), QChar(0x066B)}) {
        fs.DecimalSeparator = sep;
        for (double v : values) {
            // The expected text starts from the printed digits and not from the shortest ones, so
            // an error in the shortcut cannot appear on both sides.
            const QString text = FloatToStr(v, fs), general = generalText(decimalOfPrinted(v, 15), 15, sep);
            if (text != general && ++mismatches < 10)
                ADD_FAILURE() << qPrintable(QString::number(v, 'g', 17)) << ": " << qPrintable(text)
                              << " != " << qPrintable(general);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(foundation, CurrToStrFPlacesTheCurrencyString)
{
    FormatSettings fs = RussianFormatSettings();
    // These settings put the currency string after the number, with a no-break space between. The
    // sign is decided after rounding: -0.004 with two decimals is a plain zero.
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(1234.5), 2, fs), ru("1_234,50 ₽"));
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(-1234.5), 2, fs), ru("-1_234,50 ₽"));
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(0.005), 2, fs), ru("0,01 ₽"));
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(-0.004), 2, fs), ru("0,00 ₽"));
    fs.CurrencyString = QStringLiteral("$");
    // With both layouts at 0 the currency string stands directly before the number, and a negative
    // amount is put in parentheses instead of getting a minus.
    fs.CurrencyFormat = 0;
    fs.NegCurrFormat = 0;
    // A null separator turns grouping off, hence $1234,5 with no gap after the 1.
    fs.ThousandSeparator = QChar();
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(1234.5), 1, fs), QStringLiteral("$1234,5"));
    EXPECT_EQ(CurrToStrF(Currency::fromDouble(-1234.5), 0, fs), QStringLiteral("($1235)"));
}

TEST(foundation, FormatDateTimeTokens)
{
    const FormatSettings fs = RussianFormatSettings();
    // The single-digit month, day, minute and second make padded and unpadded tokens give
    // different texts.
    const DateTime v = dt::EncodeDateTime(2024, 3, 1, 13, 5, 9, 45); // a Friday
    // An am/pm token changes the hour that stands before it: 13 is written as 1 in "h:nn am/pm",
    // so the formatter must know of the token before it writes the hour. Milliseconds are padded
    // only from three letters on, 45 for "zz" but 045 for "zzz". Quoted letters are copied and not
    // read as tokens.
    const std::pair<const char *, const char *> cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "01.03.2024 13:05:09"},
        {"d/m/yy h:n:s", "1.3.24 13:5:9"},
        {"hh:mm", "13:05"}, // "m" after "h" is minutes
        {"z|zz|zzz|zzzz", "45|45|045|045"},
        {"h:nn am/pm", "1:05 pm"},
        {"h A/P", "1 P"},
        {"ddd dddd", "Пт пятница"},
        {"mmm mmmm", "мар Март"},
        {"c", "01.03.2024 13:05:09"},
        {"ddddd", "01.03.2024"},
        {"t|tt", "13:05|13:05:09"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
        {"yyyymmdd", "20240301"},
        {"Дата: dd", "Дата: 01"},
    };
    for (const auto &[f, s] : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(f), v, fs), QString::fromUtf8(s)) << f;
    // A value with no time of day is written as the date alone, without 00:00:00.
    EXPECT_EQ(DateTimeToStr(dt::EncodeDate(2024, 3, 1), fs), QStringLiteral("01.03.2024"));
    EXPECT_EQ(DateTimeToStr(v, fs), QStringLiteral("01.03.2024 13:05:09"));
    // Midnight is hour 12 on the twelve-hour clock. AMPM adds no text under these settings, so the
    // blank before it stays at the end.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh AMPM"), dt::EncodeTime(0, 0, 0, 0), fs), QStringLiteral("12 "));
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd"), std::nan(""), fs), EConvertError);
}

TEST(foundation, StrToFloatAndCurrReadTheSettingsNotation)
{
    const FormatSettings fs = RussianFormatSettings();
    // Blanks around the number are accepted, and digits on one side of the separator are enough.
    const std::pair<const char *, double> good[] = {
        {"1,5", 1.5}, {" -1,5e2 ", -150}, {",5", 0.5}, {"5,", 5}, {"+1E3", 1000}, {"0", 0},
    };
    for (const auto &[s, v] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(s), fs), v) << s;
    // The point is refused and not taken as a second decimal separator, and so is a grouping
    // space. 1e400 exceeds the range of a double and must raise an error instead of returning
    // infinity.
    for (const char *s : {"1.5", "1 234", "", " ", "1e", "1e400", "--1", "1,5,", "abc", "1,5 x"})
        EXPECT_THROW(StrToFloat(QString::fromUtf8(s), fs), EConvertError) << s;

    // The fifth decimal is rounded half to even: 12,34565 is 123456.5 ten-thousandths and stays at
    // 123456, while 12,34575 is 123457.5 and goes to 123458. Anything above the half rounds up, as
    // 12,345651 to 123457. Both limits of int64 must come out exactly, which a detour through a
    // double would not allow.
    const std::pair<const char *, int64_t> curr[] = {
        {"12,34565", 123456}, {"12,34575", 123458}, {"12,345651", 123457}, {"5e-5", 0}, {"6e-5", 1},
        {"1,5e-4", 2}, {"-0,00015", -2}, {"922337203685477,5807", INT64_MAX}, {"-922337203685477,5808", INT64_MIN},
        {"0,1e1", 10000}, {"000012", 120000},
    };
    for (const auto &[s, raw] : curr)
        EXPECT_EQ(StrToCurr(QString::fromUtf8(s), fs).raw(), raw) << s;
    Currency c;
    // One step above the whole part of the largest Currency; the Try form reports the overflow by
    // its result and does not throw.
    EXPECT_FALSE(TryStrToCurr(QStringLiteral("922337203685478"), c, fs));
    EXPECT_FALSE(TryStrToCurr(QStringLiteral("1.5"), c, fs));
}

TEST(foundation, StrToIntReadsDecimalAndHexadecimal)
{
    // Hexadecimal digits give the bit pattern, so sixteen F make -1 although the same number in
    // decimal would be too large. A sign may stand before the prefix.
    const std::pair<const char *, qint64> good[] = {
        {" 12", 12}, {"-12", -12}, {"+7", 7}, {"$1F", 31}, {"-$1F", -31}, {"0x1f", 31}, {"x10", 16},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"$FFFFFFFFFFFFFFFF", -1},
    };
    for (const auto &[s, v] : good) {
        qint64 out = 0;
        EXPECT_TRUE(TryStrToInt64(QString::fromUtf8(s), out)) << s;
        EXPECT_EQ(out, v) << s;
    }
    // Blanks are allowed in front but not behind. The long hexadecimal text needs 65 bits, and the
    // long decimal one is INT64_MAX + 1.
    for (const char *s : {"12 ", "", "-", "$", "1.0", "9223372036854775808", "$10000000000000000", "1 2"}) {
        qint64 out;
        EXPECT_FALSE(TryStrToInt64(QString::fromUtf8(s), out)) << s;
    }
    int i = 0;
    // The 32-bit reader has its own limits: 2147483648 is one too many, yet $FFFFFFFF fits as a
    // bit pattern and gives -1.
    EXPECT_FALSE(TryStrToInt(QStringLiteral("2147483648"), i));
    EXPECT_TRUE(TryStrToInt(QStringLiteral("-2147483648"), i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_TRUE(TryStrToInt(QStringLiteral("$FFFFFFFF"), i));
    EXPECT_EQ(i, -1);
    EXPECT_THROW(StrToInt(QStringLiteral("abc")), EConvertError);
}

TEST(foundation, StrToIntPlainDecimalTextsAtTheirLimits)
{
    // Signs, leading zeros and digit counts around both widths' limits and around 18 digits; a
    // character that is not an ASCII digit anywhere makes the text no number.
    struct Case
    {
        // UTF-16 text lets the rows hold digits from other scripts as escapes, independent of the
        // source encoding.
        const char16_t *text;
        // Each width has its own verdict, since a text can fit in 64 bits and not in 32. The value
        // beside a false verdict is a filler and is not compared.
        bool ok32;
        qint64 v32;
        bool ok64;
        qint64 v64;
    };
    // Any 18-digit number fits in 64 bits, but a 19-digit one may not, so the rows step across
    // that length. Leading zeros make a text longer without making the number larger. The
    // characters / and : are the neighbours of 0 and 9 in ASCII and catch a digit range that is
    // one too wide.
    const Case cases[] = {
        {u"0", true, 0, true, 0},
        {u"-0", true, 0, true, 0},
        {u"+00", true, 0, true, 0},
        {u"2147483647", true, INT32_MAX, true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN, true, INT32_MIN},
        {u"+2147483648", false, 0, true, 2147483648LL},
        {u"-2147483649", false, 0, true, -2147483649LL},
        {u"000000002147483647", true, INT32_MAX, true, INT32_MAX},
        {u"999999999999999999", false, 0, true, 999999999999999999LL},
        {u"-999999999999999999", false, 0, true, -999999999999999999LL},
        {u"1000000000000000000", false, 0, true, 1000000000000000000LL},
        {u"0000000000000000012", true, 12, true, 12},
        {u"-00000000000000000000042", true, -42, true, -42},
        {u"9223372036854775807", false, 0, true, INT64_MAX},
        {u"-9223372036854775809", false, 0, false, 0},
        {u"+-1", false, 0, false, 0},
        {u"1-", false, 0, false, 0},
        {u"12a", false, 0, false, 0},
        {u"1/2", false, 0, false, 0},
        {u"1:2", false, 0, false, 0},
        {u"\u0663", false, 0, false, 0},  // ARABIC-INDIC DIGIT THREE
        {u"1\uFF12", false, 0, false, 0}, // FULLWIDTH DIGIT TWO
        {u"0x10", true, 16, true, 16},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // No row expects -7, so a call that reports success without storing a value is noticed.
        int i = -7;
        EXPECT_EQ(TryStrToInt(text, i), c.ok32);
        if (c.ok32)
            EXPECT_EQ(i, c.v32);
        qint64 w = -7;
        EXPECT_EQ(TryStrToInt64(text, w), c.ok64);
        if (c.ok64)
            EXPECT_EQ(w, c.v64);
    }
}

TEST(foundation, StrToDateAndTimeFollowTheShortDateFormat)
{
    FormatSettings fs = RussianFormatSettings();
    // Years of two digits and dates without a year are completed from the current date, so it has
    // to be fixed before the first parse.
    dt::SetNowForTests(dt::EncodeDate(2026, 6, 15));
    // The window starts in 1976, so 80 is read as 1980 and 24 as 2024. Blanks around the parts and
    // one separator at the end are accepted.
    const std::pair<const char *, DateTime> dates[] = {
        {"01.03.2024", dt::EncodeDate(2024, 3, 1)},
        {" 1 . 3 . 2024 ", dt::EncodeDate(2024, 3, 1)},
        {"1.3.24", dt::EncodeDate(2024, 3, 1)},
        {"1.3.80", dt::EncodeDate(1980, 3, 1)}, // window of 50 years before 2026
        {"1.3", dt::EncodeDate(2026, 3, 1)},
        {"01.03.2024.", dt::EncodeDate(2024, 3, 1)},
    };
    for (const auto &[s, v] : dates)
        EXPECT_EQ(StrToDate(QString::fromUtf8(s), fs), v) << s;
    // A day that the month does not have is an error and is not carried into March. At least a day
    // and a month are needed, so "1" alone fails.
    for (const char *s : {"31.02.2024", "2024-03-01", "01.03.2024 x", "", "1"})
        EXPECT_THROW(StrToDate(QString::fromUtf8(s), fs), EConvertError) << s;

    EXPECT_EQ(StrToDateTime(QStringLiteral("01.03.2024 10:20:30"), fs), dt::EncodeDateTime(2024, 3, 1, 10, 20, 30, 0));
    EXPECT_EQ(StrToDateTime(QStringLiteral("01.03.2024 10:20"), fs), dt::EncodeDateTime(2024, 3, 1, 10, 20, 0, 0));
    // A text with only a time gives a bare time of day, without today's date.
    EXPECT_EQ(StrToDateTime(QStringLiteral("10:20"), fs), dt::EncodeTime(10, 20, 0, 0));
    EXPECT_THROW(StrToDateTime(QStringLiteral("01.03.2024 25:00"), fs), EConvertError);
    // The digits after the comma are a count of milliseconds, not a decimal fraction: 5 means 5
    // ms, not 500.
    EXPECT_EQ(StrToTime(QStringLiteral("10:20:30,5"), fs), dt::EncodeTime(10, 20, 30, 5));
    EXPECT_EQ(StrToTime(QStringLiteral("1:05 PM"), fs), dt::EncodeTime(13, 5, 0, 0));
    // 12 am is the start of the day, so the hour becomes 0, whereas 1 PM gains twelve.
    EXPECT_EQ(StrToTime(QStringLiteral("12:00 am"), fs), 0.0);

    // The order of the parts comes from this format, but the slash stands for the date separator
    // of the settings, which is why the text with points is accepted.
    fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(StrToDate(QStringLiteral("2024.03.01"), fs), dt::EncodeDate(2024, 3, 1));
    // The date set at the start lives outside this test; without this call later tests in the same
    // process would still see June 2026.
    dt::SetNowForTests(0);
}
