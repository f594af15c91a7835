// Marking codes as scanners send them: with and without group separators, behind a symbology
// prefix, in the short forms; every form of one pack gives one stored code.
#include "MarkScanCode.h"

#include "ScanKeys.h"

#include <gtest/gtest.h>

namespace {
const QString kScanGS = QString(QChar(29));
const QString kScanGtin = QStringLiteral("04607001000044");
// 13 characters, the serial length of a drug pack; the lengths 31 and 27 expected further down
// rest on it.
const QString kScanSerial = QStringLiteral("5S4F3Q2W1E0R9");
const QString kScanKey = QStringLiteral("EE06");
// A crypto tail of 44 characters with the signs a base-64 tail carries.
const QString kScanCrypto = QStringLiteral("a+b/C=91d93e0123456789ABCDEFghijklmnopqrstuv");
// The stored form of the drug pack.
const QString kScanPack = "01" + kScanGtin + "21" + kScanSerial + kScanGS + "91" + kScanKey + kScanGS + "92" + kScanCrypto;
} // namespace

// Checks that a scan's parts and its stored code come out the same however the scanner sent it,
// and that anything not recognised as a mark is kept as its own code.
TEST(marking_client_scans, EveryFormOfAPackGivesItsPartsAndOneCode)
{
    // The forms without separators are told apart by length, so a tail of another size would make
    // the cases below meaningless.
    ASSERT_EQ(kScanCrypto.size(), 44);
    // The prefix is the configured one, not what the scan contains. An empty gtin marks a scan
    // that must not count as a mark, and crypto also holds the value of identifier 93 where the
    // code has no 92.
    struct Case
    {
        const char *name;
        QString scan;
        QString prefix;
        QString gtin, serial, key, crypto;
        QString code;
    };
    const QString bare = "01" + kScanGtin + "21" + kScanSerial + "91" + kScanKey + "92" + kScanCrypto;
    // Without separators the parser must place them itself: 01, 14 digits, 21, 13 characters, 91,
    // 4 characters, 92, 44 characters add up to 83. A dairy code has a serial of 6 and a 93 value
    // of 4, so ABC12393dGf1 after 21 splits into ABC123 and dGf1, and a weight group 3103 gets a
    // separator before it. The 27-character form gains its 01 and 21. Here a code with only a GTIN
    // yields no GTIN at all, unlike in MDLPDecodeMarkMed.
    const std::vector<Case> cases = {
        {"separators as character 29", kScanGS + kScanPack, {}, kScanGtin, kScanSerial, kScanKey, kScanCrypto, kScanPack},
        {"no separators (83 characters)", bare, {}, kScanGtin, kScanSerial, kScanKey, kScanCrypto, kScanPack},
        {"only the first separator", "01" + kScanGtin + "21" + kScanSerial + kScanGS + "91" + kScanKey + "92" + kScanCrypto, {}, kScanGtin, kScanSerial, kScanKey,
         kScanCrypto, kScanPack},
        {"only the second separator", "01" + kScanGtin + "21" + kScanSerial + "91" + kScanKey + kScanGS + "92" + kScanCrypto, {}, kScanGtin, kScanSerial, kScanKey,
         kScanCrypto, kScanPack},
        {"symbology prefix set", "]d2" + bare, "]d2", kScanGtin, kScanSerial, kScanKey, kScanCrypto, kScanPack},
        {"GS1-128 prefix set, separators", "]C1" + kScanPack, "]C1", kScanGtin, kScanSerial, kScanKey, kScanCrypto, kScanPack},
        {"line end and blanks around", " " + kScanPack + "\r\n", {}, kScanGtin, kScanSerial, kScanKey, kScanCrypto, kScanPack},
        // Without the setting a prefix is part of the code: no mark is made up from it.
        {"prefix not set", "]d2" + bare, {}, {}, {}, {}, {}, "]d2" + bare},
        {"other prefix set", "]d2" + bare, "]C1", {}, {}, {}, {}, "]d2" + bare},
        {"short code (31)", "01" + kScanGtin + "21" + kScanSerial, {}, kScanGtin, kScanSerial, {}, {}, "01" + kScanGtin + "21" + kScanSerial},
        {"kScanGtin and serial alone (27)", kScanGtin + kScanSerial, {}, kScanGtin, kScanSerial, {}, {}, "01" + kScanGtin + "21" + kScanSerial},
        // A serial that holds the identifiers' digits is still the pack's 13 characters.
        {"serial with 91 and 93 inside", "01" + kScanGtin + "21" + "9193919391939" + "91" + kScanKey + "92" + kScanCrypto, {}, kScanGtin,
         "9193919391939", kScanKey, kScanCrypto, "01" + kScanGtin + "21" + "9193919391939" + kScanGS + "91" + kScanKey + kScanGS + "92" + kScanCrypto},
        {"supplement without separator", "01" + kScanGtin + "21" + kScanSerial + "93" + "Ab12", {}, kScanGtin, kScanSerial, {}, "Ab12",
         "01" + kScanGtin + "21" + kScanSerial + kScanGS + "93" + "Ab12"},
        {"dairy with separator", "01" + kScanGtin + "21" + "ABC123" + kScanGS + "93" + "dGf1", {}, kScanGtin, "ABC123", {}, "dGf1",
         "01" + kScanGtin + "21" + "ABC123" + kScanGS + "93" + "dGf1"},
        {"dairy without separator", "01" + kScanGtin + "21" + "ABC123" + "93" + "dGf1", {}, kScanGtin, "ABC123", {}, "dGf1",
         "01" + kScanGtin + "21" + "ABC123" + kScanGS + "93" + "dGf1"},
        {"dairy with its weight", "01" + kScanGtin + "21" + "ABC123" + "93" + "dGf1" + "3103" + "000353", {}, kScanGtin, "ABC123",
         {}, "dGf1", "01" + kScanGtin + "21" + "ABC123" + kScanGS + "93" + "dGf1" + kScanGS + "3103000353"},
        {"EAN-13", QStringLiteral("4607001000044"), {}, {}, {}, {}, {}, QStringLiteral("4607001000044")},
        {"coupon GUID", QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), {}, {}, {}, {}, {},
         QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
        {"kScanGtin not digits", "01" + QStringLiteral("0460700100004X") + "21" + kScanSerial, {}, {}, {}, {}, {},
         "01" + QStringLiteral("0460700100004X") + "21" + kScanSerial},
        {"only the kScanGtin", "01" + kScanGtin, {}, {}, {}, {}, {}, "01" + kScanGtin},
        {"empty", QString(), {}, {}, {}, {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TMarkScanCode r = MarkScanParse(c.scan, c.prefix);
        EXPECT_EQ(r.GTIN, c.gtin);
        EXPECT_EQ(r.Serial, c.serial);
        EXPECT_EQ(r.Key, c.key);
        EXPECT_EQ(r.Crypto, c.crypto);
        EXPECT_EQ(r.Code, c.code);
        // Both expectations follow from the gtin column: a scan without GTIN is no mark and has an
        // empty SGTIN.
        EXPECT_EQ(r.IsMark(), !c.gtin.isEmpty());
        EXPECT_EQ(r.SGTIN(), c.gtin.isEmpty() ? QString() : c.gtin + c.serial);
    }
}

// The short code keeps identifiers, GTIN and serial: 2 + 14 + 2 + 13 = 31 characters; the SGTIN
// drops the two identifiers and has 27. Parsing either again must give a short mark, as key and
// crypto tail are gone.
TEST(marking_client_scans, ShortCodeAndBarcodeOfAPack)
{
    const TMarkScanCode full = MarkScanParse(kScanPack);
    EXPECT_EQ(full.ShortCode(), "01" + kScanGtin + "21" + kScanSerial);
    EXPECT_EQ(full.ShortCode().size(), 31);
    EXPECT_EQ(full.SGTIN().size(), 27);
    EXPECT_EQ(full.Barcode(), QStringLiteral("4607001000044"));
    EXPECT_FALSE(full.IsShort());
    EXPECT_TRUE(MarkScanParse(full.ShortCode()).IsShort());
    EXPECT_TRUE(MarkScanParse(full.SGTIN()).IsShort());
    // A plain EAN-13 is no mark, so it has no barcode to derive even though the scan is one
    // itself.
    EXPECT_TRUE(MarkScanParse(QStringLiteral("4607001000044")).Barcode().isEmpty());
}

// On a keyboard Ctrl+] stands for control character 29, and a scanner acting as a keyboard may
// send the separator that way, with or without the character in the event's text.
TEST(marking_client_scans, TheSeparatorKeystrokeIsCharacter29)
{
    // Here text is what the key event carries and typed is what must be added to the scan.
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString typed;
    };
    // Ctrl decides: with it the bracket key gives the separator even when the text is empty, and
    // Shift on top changes nothing. Without Ctrl the event's own text passes through, so ] stays ]
    // and Alt+] with no text adds nothing. Character 29 arriving with key 0 is kept as well.
    const std::vector<Case> cases = {
        {"Ctrl+] with the character 29", Qt::Key_BracketRight, Qt::ControlModifier, kScanGS, kScanGS},
        {"Ctrl+] with empty text", Qt::Key_BracketRight, Qt::ControlModifier, QString(), kScanGS},
        {"Ctrl+Shift+]", Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier, QString(), kScanGS},
        {"character 29 without a key", 0, Qt::NoModifier, kScanGS, kScanGS},
        {"] alone", Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]"), QStringLiteral("]")},
        {"Alt+] is no separator", Qt::Key_BracketRight, Qt::AltModifier, QString(), QString()},
        {"a digit", Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScanKeyText(c.key, c.modifiers, c.text), c.typed);
    }
}
