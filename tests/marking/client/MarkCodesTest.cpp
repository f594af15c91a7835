// Marking codes taken apart, the code texts and their SQL forms.
#include "MarkingFixture.h"

#include "MDLPMarkCodes.h"
#include "TestDirs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Code fragments are joined with + from left to right, so one of the first two operands must be a
// QString; two plain literals cannot be added. That is why some GTINs below are wrapped in
// QStringLiteral.
const QString GS = QString(QChar(MDLPGroupSeparator));
const QString GTIN = QStringLiteral("04601234567893");
} // namespace

// Covers the decoder's result together with its four outputs, because a refused code may still
// hand over the parts read before the failure. The helpers that turn a mark into SGTIN, GTIN,
// barcode or SSCC are checked after it.
TEST(marking_client_codes, DataMatrixCodesAreTakenApart)
{
    struct Case
    {
        const char *name;
        QString mark;
        bool ok;
        QString gtin, serial, batch, expiry;
    };
    // Exactly 13 characters, the length the decoder demands of a serial; the cases with left(12)
    // and left(11) fall short of it.
    const QString serial = QStringLiteral("ABC123def4567");
    // Expiry (17) has a fixed six characters, while batch (10) runs to a separator or the end: 17
    // 260131 10 AB12 gives expiry 260131 and batch AB12. That code is accepted without any serial,
    // so a true result does not promise one. An unknown identifier is passed over only if a
    // separator ends it: 99zzz before a separator is skipped, 99zzz at the end fails the decode
    // but leaves GTIN and serial filled.
    const std::vector<Case> cases = {
        {"crypto tail", GS + "01" + GTIN + "21" + serial + GS + "91" + "EE06" + GS + "92" + QString(44, QLatin1Char('x')),
         true, GTIN, serial, {}, {}},
        {"expiry and batch at the end", "01" + GTIN + "17" + "260131" + "10" + "AB12", true, GTIN, {}, "AB12", "260131"},
        {"batch ended by a separator", "01" + GTIN + "17" + "260131" + "10" + "AB12" + GS + "21" + serial, true, GTIN,
         serial, "AB12", "260131"},
        // A serial is whole or the code is no mark: a truncated scan must not join a row.
        {"12 serial characters", "01" + GTIN + "21" + serial.left(12), false, GTIN, {}, {}, {}},
        {"11 serial characters", "01" + GTIN + "21" + serial.left(11), false, GTIN, {}, {}, {}},
        {"serial cut by a separator", "01" + GTIN + "21" + serial.left(12) + GS + "17260131", false, GTIN, {}, {}, {}},
        {"groups in another order", "01" + GTIN + "10" + "B-7" + GS + "17" + "260131" + "21" + serial, true, GTIN,
         serial, "B-7", "260131"},
        {"15 characters", ("01" + GTIN).left(15), false, {}, {}, {}, {}},
        {"begins 02", GS + "02" + GTIN + "21" + serial, false, {}, {}, {}, {}},
        {"GTIN not a number", "01" + QStringLiteral("0460123456789X") + "21" + serial, false, {}, {}, {}, {}},
        // Only fourteen ASCII digits make a GTIN.
        {"GTIN with a sign", "01" + QStringLiteral("+4601234567893") + "21" + serial, false, {}, {}, {}, {}},
        {"GTIN in hex", "01" + QStringLiteral("$0000000000ABC") + "21" + serial, false, {}, {}, {}, {}},
        {"GTIN of blanks", "01" + QString(14, QLatin1Char(' ')) + "21" + serial, false, {}, {}, {}, {}},
        {"GTIN with a leading blank", "01" + QStringLiteral(" 460123456789") + "21" + serial, false, {}, {}, {}, {}},
        {"GTIN of Arabic-Indic digits", "01" + QString(14, QChar(0x0663)) + "21" + serial, false, {}, {}, {}, {}},
        {"unknown identifier without separator", "01" + GTIN + "21" + serial + "99" + "zzz", false, GTIN, serial, {}, {}},
        {"unknown identifier with separator", "01" + GTIN + "99" + "zzz" + GS + "21" + serial, true, GTIN, serial, {}, {}},
        {"production date skipped", "01" + GTIN + "11" + "240101" + "21" + serial, true, GTIN, serial, {}, {}},
        {"only the GTIN", "01" + GTIN, false, GTIN, {}, {}, {}},
        {"empty", QString(), false, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start as x so that a part the decoder leaves untouched shows up as a
        // mismatch; parts not found must come back empty.
        QString g = "x", s = "x", b = "x", e = "x";
        EXPECT_EQ(MDLPDecodeMarkMed(c.mark, g, s, b, e), c.ok);
        EXPECT_EQ(g, c.gtin);
        EXPECT_EQ(s, c.serial);
        EXPECT_EQ(b, c.batch);
        EXPECT_EQ(e, c.expiry);
    }

    // The SGTIN is still given when the decoder failed after GTIN and serial.
    const QString broken = "01" + GTIN + "21" + serial + "99" + "zzz";
    // The barcode is the GTIN without its leading zero, 14 digits down to 13.
    EXPECT_EQ(MDLPMarkToSGTIN(broken), GTIN + serial);
    EXPECT_EQ(MDLPMarkToGTIN(broken), GTIN);
    EXPECT_EQ(MDLPMarkToBarcode(broken), QStringLiteral("4601234567893"));
    // A code accepted without a serial has no SGTIN, and a GTIN standing alone gives no barcode
    // although the decoder reports the GTIN.
    EXPECT_EQ(MDLPMarkToSGTIN("01" + GTIN + "17" + "260131"), QString());
    EXPECT_EQ(MDLPMarkToBarcode("01" + GTIN), QString());

    // The scans that used to pass as marks, beside a good one.
    struct FileCase
    {
        const char *file;
        QString sgtin;
    };
    // An empty sgtin means the scan must be refused, and that holds for the file whose name ends
    // in "accepted" too. The good one is GTIN 04607028394287 followed by the 13-character serial
    // 12345ABCDEFGH.
    const FileCase files[] = {
        {"mark_ok_reference.txt", QStringLiteral("0460702839428712345ABCDEFGH")},
        {"mark_gtin_with_plus_sign.txt", {}},
        {"mark_gtin_hex.txt", {}},
        {"mark_gtin_blank.txt", {}},
        {"mark_serial_11_chars_accepted.txt", {}},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.file);
        QFile f(vex::test::SourceDir(u"/tests/marking/client/data/") + QLatin1String(c.file));
        // A missing data file ends the whole test here, so the files after it and the SSCC checks
        // below do not run.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Latin-1 turns each byte into one character, which keeps separator bytes. Nothing is
        // trimmed, so a line end saved in a data file would become part of the mark.
        const QString mark = QString::fromLatin1(f.readAll());
        QString g, s, b, e;
        EXPECT_EQ(MDLPDecodeMarkMed(mark, g, s, b, e), !c.sgtin.isEmpty());
        EXPECT_EQ(MDLPMarkToSGTIN(mark), c.sgtin);
        EXPECT_EQ(MDLPMarkToBarcode(mark), c.sgtin.isEmpty() ? QString() : QStringLiteral("4607028394287"));
    }

    // Accepted are the bare 18 digits, the same behind identifier 00, and that form behind the
    // scanner prefix ]C1. With a single extra 0 (19 characters) or another identifier the result
    // is empty.
    const QString sscc = QStringLiteral("046012345678901234");
    EXPECT_EQ(MDLPExtractSSCC(sscc), sscc);
    EXPECT_EQ(MDLPExtractSSCC("00" + sscc), sscc);
    EXPECT_EQ(MDLPExtractSSCC("]C100" + sscc), sscc);
    EXPECT_EQ(MDLPExtractSSCC("0" + sscc), QString());
    EXPECT_EQ(MDLPExtractSSCC("11" + sscc), QString());
}

TEST(marking_client_codes, CodesShowAsTheirTexts)
{
    struct Case
    {
        QString got, expected;
    };
    // The flag puts the code before a known text; an unknown code gives "4: ?" with or without it.
    // The other functions differ in their fallback: sent type 7 and status xyz come back as they
    // are, sent type -1 and IO statuses 0 and 9 give an empty text.
    const std::vector<Case> cases = {
        {MDLPEmissionTypeText("2", true), "2: Контрактное производство"},
        {MDLPEmissionTypeText("3", false), "Иностранное производство"},
        {MDLPEmissionTypeText("4", true), "4: ?"},
        {MDLPEmissionTypeText("4", false), "4: ?"},
        {MDLPWithdrawalTypeText("24", true), "24: ?"},
        {MDLPDestructionTypeText("2", true), "2: По решению Росздравнадзора"},
        {MDLPSentTypeText(-1), ""},
        {MDLPSentTypeText(0), "Прямой акцепт"},
        {MDLPSentTypeText(1), "Обратный акцепт"},
        {MDLPSentTypeText(3), "Вывод через РВ"},
        {MDLPSentTypeText(7), "7"},
        {MDLPIOStatusText(5), "Подтверждение получено"},
        {MDLPIOStatusText(8), "Извлечено из SSCC"},
        {MDLPIOStatusText(0), ""},
        {MDLPIOStatusText(9), ""},
        {MDLPSGTINStatusText("in_circulation"), "В обороте"},
        {MDLPSGTINStatusText("transfered_to_owner"), "Ожидает подтверждения получения собственником"},
        {MDLPSGTINStatusText("xyz"), "xyz"},
        {MDLPSGTINWithdrawalTypeText(3), "Выбыл через РВ"},
        {MDLPSGTINWithdrawalTypeText(6), "6"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cases[k].got, cases[k].expected);
    }
    // Every status of the register has a text of its own, and no code is listed twice.
    QSet<QString> codes;
    for (const TMDLPStatusName &row : MDLPSGTINStatusNames) {
        SCOPED_TRACE(row.Code);
        EXPECT_FALSE(codes.contains(QLatin1String(row.Code)));
        codes.insert(QLatin1String(row.Code));
        // An unknown status comes back as its own code, so a text equal to the code would mean
        // that the lookup found no name.
        EXPECT_NE(MDLPSGTINStatusText(QLatin1String(row.Code)), QLatin1String(row.Code));
    }
    // Adding or removing a status in the table means changing this number.
    EXPECT_EQ(codes.size(), 54);
}

TEST_F(marking_client, DecodeExpressionsNameTheValuesInQueries)
{
    // Runs past both ends of the known values, 0 to 3 and 1 to 8, to reach the fallback of each
    // expression.
    for (int v = -1; v <= 9; ++v) {
        SCOPED_TRACE(v);
        // rdb$database is Firebird's one-row system table, so the subquery yields a single row
        // with the value in column f.
        const QString from = QStringLiteral(" from (select ") + QString::number(v) + QStringLiteral(" as f from rdb$database)");
        const Variant sent = uib::UIBQueryValueDB(QStringLiteral("select") + MDLPSentTypeDecodeSQL("f") + from, {}, db());
        const Variant io = uib::UIBQueryValueDB(QStringLiteral("select") + MDLPIOStatusDecodeSQL("f") + from, {}, db());
        // Outside the known values SQL gives the number itself, whereas the text functions may
        // give an empty string; hence the separate expectation.
        EXPECT_EQ(sent.toString(), v >= 0 && v <= 3 ? MDLPSentTypeText(v) : QString::number(v));
        EXPECT_EQ(io.toString(), v >= 1 && v <= 8 ? MDLPIOStatusText(v) : QString::number(v));
    }
    // Pins the exact SQL: the leading space lets callers append it straight after "select", and
    // the field stands again as the last argument to serve as the fallback.
    EXPECT_EQ(MDLPSentTypeDecodeSQL("m.sent_type"),
              " decode(m.sent_type,0,'Прямой акцепт',1,'Обратный акцепт',2,'Вывод через ККМ',3,'Вывод через РВ',m.sent_type)");
}
