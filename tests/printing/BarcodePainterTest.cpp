#include "BarcodePainter.h"
#include "Exceptions.h"


#include <gtest/gtest.h>

namespace {

QString ean(const char *s) { return QString::fromLatin1(s); }

// Element widths (bars and spaces alternating) as digits, for the multi-width symbologies.
QString widths(const TBarcodeEncoded &e)
{
    QString s;
    for (const TBarcodeElement &el : e.Elements)
        s += QString::number(el.Modules);
    return s;
}

TBarcodeEncoded encode(TBarcodeType t, const QString &data, const QString &supp = QString(), bool check = true, int subset = 1)
{
    TBarcodeOptions o;
    o.AddCheckChar = check;
    o.Code128Subset = subset;
    return EncodeBarcode(t, data, supp, o);
}

} // namespace

// The worked examples of the EAN/UPC standard, module by module: guards, the parity sets of the
// first digit, the right-hand set and the check digit.
TEST(printing, BarcodeEanUpcWorkedExamples)
{
    struct Case
    {
        TBarcodeType type;
        const char *data, *text, *modules;
    };
    const Case cases[] = {
        {bcEAN_13, "400638133393", "4006381333931",
         "101" "0001101" "0100111" "0101111" "0111101" "0001001" "0110011" "01010"
         "1000010" "1000010" "1000010" "1110100" "1000010" "1100110" "101"},
        {bcUPC_A, "03600029145", "036000291452",
         "101" "0001101" "0111101" "0101111" "0001101" "0001101" "0001101" "01010"
         "1101100" "1110100" "1100110" "1011100" "1001110" "1101100" "101"},
        {bcEAN_8, "9638507", "96385074",
         "101" "0001011" "0101111" "0111101" "0110111" "01010" "1001110" "1110010" "1000100" "1011100" "101"},
        // UPC-E 654321 expands to 06510000432, check 7: parity EOEOEO.
        {bcUPC_E, "654321", "06543217",
         "101" "0000101" "0110001" "0011101" "0111101" "0011011" "0011001" "010101"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const TBarcodeEncoded e = encode(c.type, ean(c.data));
        EXPECT_EQ(e.Text, ean(c.text));
        EXPECT_EQ(e.ModuleString(), ean(c.modules));
        // The code given with its right check digit encodes the same symbol.
        EXPECT_EQ(encode(c.type, ean(c.text)).ModuleString(), ean(c.modules));
        EXPECT_EQ(BarcodeCheckChar(c.type, ean(c.data)), ean(c.text).right(1));
    }

    // The 2- and 5-digit add-ons: "12" (12 mod 4 = 0: LL), "52495" (checksum 1: GLGLL).
    EXPECT_EQ(encode(bcEAN_13, ean("400638133393"), ean("12")).AddOnModuleString(),
              ean("1011" "0011001" "01" "0010011"));
    EXPECT_EQ(encode(bcEAN_13, ean("400638133393"), ean("52495")).AddOnModuleString(),
              ean("1011" "0111001" "01" "0010011" "01" "0011101" "01" "0001011" "01" "0110001"));
    // Any other supplemental text adds nothing (the objects keep "1" by default).
    for (const char *s : {"", "1", "123", "1A"})
        EXPECT_TRUE(encode(bcEAN_13, ean("400638133393"), ean(s)).AddOn.empty()) << s;
}

TEST(printing, BarcodeOtherSymbologiesWorkedExamples)
{
    // Code 128 subset B "Wikipedia": start B 211214, check (104 + Σ i·v) mod 103 = 88, stop.
    const TBarcodeEncoded w = encode(bcCode128, ean("Wikipedia"));
    const QString ww = widths(w);
    EXPECT_TRUE(ww.startsWith(ean("211214")));
    EXPECT_TRUE(ww.endsWith(ean("421211" "2331112")));
    EXPECT_EQ(w.ModuleString().size(), 11 * 11 + 13);
    EXPECT_EQ(BarcodeCheckChar(bcCode128, ean("Wikipedia")), ean("x"));
    // Subset C "123456": start C, 12, 34, 56, check 44, stop.
    EXPECT_EQ(widths(encode(bcCode128, ean("123456"), {}, true, 2)),
              ean("211232" "112232" "131123" "331121" "132131" "2331112"));
    // Subset C switches to B at a letter; subset A to B at a lower-case letter.
    EXPECT_EQ(widths(encode(bcCode128, ean("12a"), {}, true, 2)).mid(12, 6), ean("114131")); // Code B
    EXPECT_EQ(widths(encode(bcCode128, ean("Aa"), {}, true, 0)).mid(12, 6), ean("114131"));

    // Code 39: "*" is n w n n w n w n n; "CODE39" takes "W" as mod 43 check only when asked.
    const TBarcodeEncoded c39 = encode(bcCode39, ean("CODE39"));
    EXPECT_EQ(c39.Text, ean("CODE39W"));
    EXPECT_EQ(c39.GuardText, ean("*CODE39W*"));
    EXPECT_TRUE(c39.ModuleString(3).startsWith(ean("100010111011101" "0")));
    EXPECT_TRUE(c39.ModuleString(3).endsWith(ean("0" "100010111011101")));
    EXPECT_EQ(encode(bcCode39, ean("CODE39"), {}, false).Text, ean("CODE39"));
    EXPECT_EQ(c39.Elements.size(), size_t(9 * 9 + 8)); // 9 characters, 8 gaps

    // Code 93 "TEST93": C "+" and K "6" are always there.
    EXPECT_EQ(BarcodeCheckChar(bcCode93, ean("TEST93")), ean("+6"));
    const TBarcodeEncoded c93 = encode(bcCode93, ean("TEST93"), {}, false);
    const QString m93 = c93.ModuleString();
    EXPECT_EQ(m93.size(), 9 * (6 + 2 + 2) + 1);
    EXPECT_TRUE(m93.startsWith(ean("101011110" "110100110"))); // start, T
    EXPECT_TRUE(m93.endsWith(ean("101110110" "100100010" "101011110" "1"))); // +, 6, stop, bar

    // Interleaved 2 of 5 "1234567": check 0, start nnnn, pair 1/2 interleaved, stop wnn.
    const TBarcodeEncoded itf = encode(bcInterleaved2of5, ean("1234567"));
    EXPECT_EQ(itf.Text, ean("12345670"));
    EXPECT_TRUE(itf.ModuleString(2).startsWith(ean("1010" "11" "0" "1" "00" "1" "0" "1" "0" "11" "00")));
    EXPECT_TRUE(itf.ModuleString(2).endsWith(ean("1101")));
    EXPECT_EQ(encode(bcInterleaved2of5, ean("123"), {}, false).Text, ean("0123")); // odd: leading 0

    // Codabar "A40156B": start A (nnwwnwn) and stop B (nwnwnnw) as given; A…B added otherwise.
    const TBarcodeEncoded cb = encode(bcCodabar, ean("A40156B"));
    EXPECT_EQ(cb.Text, ean("40156"));
    EXPECT_TRUE(cb.ModuleString(2).startsWith(ean("1011001001" "0")));
    EXPECT_TRUE(cb.ModuleString(2).endsWith(ean("0" "1001001011")));
    EXPECT_EQ(encode(bcCodabar, ean("40156")).GuardText, ean("A40156B"));
    EXPECT_EQ(BarcodeCheckChar(bcCodabar, ean("40156")), QString());

    // Code 11 "123-45": C 5; K only from ten characters on ("0123456789": C 0, K 3); start 1011001.
    const TBarcodeEncoded c11 = encode(bcCode11, ean("123-45"));
    EXPECT_EQ(c11.Text, ean("123-455"));
    EXPECT_TRUE(c11.ModuleString(2).startsWith(ean("1011001" "0" "1101011")));
    EXPECT_EQ(BarcodeCheckChar(bcCode11, ean("0123456789")), ean("03"));
    EXPECT_EQ(encode(bcCode11, ean("123-45"), {}, false).Text, ean("123-45"));
}

TEST(printing, BarcodeRefusals)
{
    struct Case
    {
        TBarcodeType type;
        QString data, message;
    };
    const Case cases[] = {
        {bcCode39, QStringLiteral("ABé"), QStringLiteral("Недопустимый символ в коде: é")},
        {bcCode39, QStringLiteral("abc"), QStringLiteral("Недопустимый символ в коде: a")},
        {bcInterleaved2of5, QStringLiteral("12A4"), QStringLiteral("Недопустимый символ в коде: A")},
        {bcEAN_13, QStringLiteral("4006381333932"), QStringLiteral("Неверная контрольная цифра: 4006381333932")},
        {bcEAN_13, QStringLiteral("12345"), QStringLiteral("Неверная длина кода: 12345")},
        {bcUPC_E, QStringLiteral("06543218"), QStringLiteral("Неверная контрольная цифра: 06543218")},
        {bcUPC_E, QStringLiteral("2654321"), QStringLiteral("Недопустимый символ в коде: 2")},
        {bcCode128, QStringLiteral("Цена"), QStringLiteral("Недопустимый символ в коде: Ц")},
        {bcCode93, QString(), QStringLiteral("Неверная длина кода: ")},
        {bcCodabar, QStringLiteral("A12C4B"), QStringLiteral("Недопустимый символ в коде: C")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        try {
            encode(c.type, c.data);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(printing, BarcodeFormatData)
{
    struct Case
    {
        TBarcodeType type;
        const char *text;
        bool check, nulls;
        const char *result;
    };
    const Case cases[] = {
        {bcEAN_13, "123456", true, false, "1234560000005"},
        {bcEAN_13, "123456", true, true, "0000001234565"},
        {bcEAN_13, "12345678901234", true, false, "1234567890128"},
        {bcEAN_13, " 123456 ", false, false, "123456"},
        {bcUPC_E, "123", true, false, "123000"},
        {bcUPC_E, "12345678", true, true, "123456"},
        {bcUPC_A, "3600029145", true, true, "036000291452"},
        {bcEAN_8, "9638507", true, false, "96385074"},
        {bcEAN_13, "", false, false, "0"},
        {bcCode128, "  ", true, false, "0"},
        {bcEAN_13, "12AB", true, false, "12AB00000000"}, // no digits: no check digit, the encoder refuses
        {bcCode39, "123456", true, true, "123456"},      // format control only for EAN/UPC
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatBarcodeData(c.type, ean(c.text), c.check, c.nulls), ean(c.result));
    }
}
