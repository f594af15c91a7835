#pragma once
// A marking code as scanners hand it over, taken apart once for every window that takes scans
// (the cash desk, the invoices, the marks lists, the inventory).
//
// A scanner sends the GS1 DataMatrix of a pack in one of several forms: with the group separator
// as the character 29 (as a keyboard layout turns the keystroke Ctrl+] into it; see ScanKeys.h
// for the keystroke), without any group separator (many keyboard-wedge scanners drop it), with
// a symbology identifier in front ("]d2" for DataMatrix, "]C1" for GS1-128) when the scanner is
// set to send one, or only as the short code: "01" + GTIN + "21" + serial (31 characters), or
// the GTIN and serial alone (27 characters).
//
// The parse:
// 1. The scanner's prefix (the set characters of PrefixCode1..3 in that order, as
//    TBarcodeSettings::Prefix gives them) is removed from the start when the code begins with
//    it; surrounding blanks, CR and LF, and leading group separators are removed.
// 2. A code beginning "01" + 14 ASCII digits is read by its application identifiers: "21"
//    serial, "91" verification key, "92" crypto tail, "93" the short crypto tail of other goods,
//    "17" expiry (6), "10" batch, "11"..."16" dates (6, skipped), "24" (5, skipped), "3103"
//    net weight (6, skipped). A group separator ends a variable element where the scanner sent
//    one. Where it was dropped, the fixed lengths of the marked goods' codes decide: the serial
//    is 13 characters when "91", "93" or the end of the code follows them (a drug pack: serial
//    13, key 4 after "91", crypto 44 after "92"; devices, supplements, antiseptics, water:
//    serial 13, "93" + 4), otherwise the shortest serial of 6 to 13 characters followed by
//    "93" + 4 characters (dairy: serial 6); the key after "91" is 4 characters; "92" and "93"
//    run to the next group separator or the end.
// 3. A code of 27 characters that begins with 14 digits is the GTIN and the serial as they are.
// A code that does not read so has no GTIN and serial (IsMark false); nothing raises.
//
// Code is the code in its stored form: prefix removed, a group separator (character 29) after
// each variable element that another element follows, so the forms a scanner may send of one
// pack give one Code. A code that is no GS1 code is kept as it came (prefix removed, trimmed).
#include <QString>

struct TMarkScanCode
{
    QString Code;   // the stored form, see above
    QString GTIN;   // 14 digits, empty when the code is no GS1 code
    QString Serial; // AI 21
    QString Key;    // AI 91, the verification key
    QString Crypto; // AI 92 (or 93 for the short tails), the crypto tail
    QString Batch;  // AI 10
    QString Expiry; // AI 17, YYMMDD as written

    // GTIN and serial both read.
    bool IsMark() const { return !GTIN.isEmpty() && !Serial.isEmpty(); }
    // GTIN + serial (27 characters for a drug pack); empty unless IsMark.
    QString SGTIN() const { return IsMark() ? GTIN + Serial : QString(); }
    // "01" + GTIN + "21" + serial (31 characters for a drug pack); empty unless IsMark.
    QString ShortCode() const;
    // The code carried nothing but GTIN and serial (the 27- and 31-character forms).
    bool IsShort() const { return IsMark() && Key.isEmpty() && Crypto.isEmpty() && Batch.isEmpty() && Expiry.isEmpty(); }
    // The 13-digit barcode of the pack: the GTIN without its first digit, leading zeroes
    // removed (as CorrectBarCode gives it); empty without a GTIN.
    QString Barcode() const;
};

// Step 1 alone: the code without the scanner's prefix, blanks, CR, LF and leading separators.
QString MarkScanStripPrefix(const QString &Raw, const QString &Prefix);

// The whole parse (steps 1 to 3).
TMarkScanCode MarkScanParse(const QString &Raw, const QString &Prefix = QString());

// The scanner's prefix as its settings page sets it: the set characters of the local settings'
// prefix codes 1 to 3, in that order (as the driver's TBarcodeSettings::Prefix); empty without
// local settings.
QString MarkScanScannerPrefix();

// MarkScanParse with the scanner's prefix: for codes typed into a box or a grid, where the
// driver did not take the prefix off.
TMarkScanCode MarkScanParseScanned(const QString &Raw);
