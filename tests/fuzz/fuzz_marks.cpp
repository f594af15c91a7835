// Drug marks and barcodes. The input is read two ways.
// 1. As a scanned code (Latin-1 and UTF-8): whatever the decoder says, a GTIN it gives is 14
//    ASCII digits, a serial 13 characters without a group separator, an SGTIN the GTIN followed
//    by the serial, a barcode of a mark 13 ASCII digits; the barcode normaliser's options keep
//    their promises (digits only, a valid EAN-13 check digit, no leading zero).
//    The scanner's parse (MarkScanParse, with and without a "]d2" prefix): a GTIN is 14 ASCII
//    digits, the SGTIN the GTIN and the serial.
// 2. As the parts of a well-formed mark: a GTIN, a serial, a batch and an expiry made from the
//    bytes, their groups written in the order the bytes choose (with or without group
//    separators where one may stand, a crypto tail or not): the decoder gives back each part, and
//    the scanner's parse gives its GTIN and serial and a stored form that reads back to itself.
#include "FuzzSupport.h"
#include "Identifiers.h"
#include "MDLPMarkCodes.h"
#include "MarkScanCode.h"

#include <QList>

#include <algorithm>

namespace {

const QChar GS(MDLPGroupSeparator);

bool asciiDigits(const QString &s, int length)
{
    if (s.size() != length)
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool validEan13(const QString &s)
{
    if (!asciiDigits(s, 13))
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (s[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    return s[12].unicode() - u'0' == (10 - sum % 10) % 10;
}

void checkScanned(const QString &mark)
{
    QString gtin, serial, batch, expiry;
    const bool ok = MDLPDecodeMarkMed(mark, gtin, serial, batch, expiry);
    if (!gtin.isEmpty() && !asciiDigits(gtin, 14))
        fuzz::Fail("a GTIN of other than 14 ASCII digits:", gtin);
    if (!serial.isEmpty() && (serial.size() != 13 || serial.contains(GS)))
        fuzz::Fail("a serial of other than 13 characters:", serial);
    if (ok && gtin.isEmpty())
        fuzz::Fail("a mark accepted without a GTIN:", mark);
    if (expiry.size() > 6 || batch.contains(GS))
        fuzz::Fail("an expiry or batch past its group:", expiry + u'|' + batch);
    const QString sgtin = MDLPMarkToSGTIN(mark);
    if (!sgtin.isEmpty() && (sgtin.size() != 27 || sgtin != gtin + serial))
        fuzz::Fail("an SGTIN other than GTIN and serial:", sgtin);
    if (sgtin.isEmpty() != MDLPMarkToGTIN(mark).isEmpty())
        fuzz::Fail("a GTIN given without its SGTIN:", mark);
    const QString barcode = MDLPMarkToBarcode(mark);
    if (!barcode.isEmpty() && (!asciiDigits(barcode, 13) || barcode != gtin.mid(1)))
        fuzz::Fail("a mark's barcode other than the GTIN's last 13 digits:", barcode);
    const QString sscc = MDLPExtractSSCC(mark);
    if (!sscc.isEmpty() && sscc.size() != 18)
        fuzz::Fail("an SSCC of other than 18 characters:", sscc);
}

void checkNormaliser(const QString &code)
{
    const QString digits = CorrectBarCode(code, false, false, true, false);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        fuzz::Fail("OnlyDigits left another character:", digits);
    const QString completed = CorrectBarCode(code, false, true, false, false);
    const QString trimmed = code.trimmed();
    const QString base = trimmed.size() == 14 && trimmed.startsWith(u'0') ? trimmed.mid(1) : trimmed;
    if (asciiDigits(base, 12) && !validEan13(completed))
        fuzz::Fail("twelve digits completed to an invalid EAN-13:", completed);
    if (CorrectBarCode(code, false, false, false, true).startsWith(u'0'))
        fuzz::Fail("TrimNullsBefore left a leading zero");
}

// A mark built from the bytes; false when the bytes are too few.
void checkWellFormed(const QByteArray &in)
{
    if (in.size() < 40)
        return;
    static const char serialChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"%&'()*+,-./_:;<=>?";
    const int charCount = int(sizeof serialChars) - 1;
    int at = 0;
    auto next = [&] { return uchar(in[at++ % in.size()]); };
    QString gtin, serial, batch, expiry;
    for (int i = 0; i < 14; ++i)
        gtin += QChar(u'0' + next() % 10);
    for (int i = 0; i < 13; ++i)
        serial += QLatin1Char(serialChars[next() % charCount]);
    const int batchLength = 1 + next() % 20;
    for (int i = 0; i < batchLength; ++i)
        batch += QLatin1Char(serialChars[next() % charCount]);
    for (int i = 0; i < 6; ++i)
        expiry += QChar(u'0' + next() % 10);

    // The groups after the GTIN in the order the bytes choose; the batch, of variable length,
    // is ended by a separator unless it comes last.
    QList<int> order{0, 1, 2};
    for (int i = 2; i > 0; --i)
        std::swap(order[i], order[next() % (i + 1)]);
    const bool tail = next() % 2;
    QString mark = next() % 2 ? QString(GS) : QString();
    mark += QStringLiteral("01") + gtin;
    for (int k = 0; k < 3; ++k) {
        const bool last = k == 2 && !tail;
        switch (order[k]) {
        case 0:
            mark += QStringLiteral("21") + serial;
            if (!last && next() % 2)
                mark += GS;
            break;
        case 1:
            mark += QStringLiteral("10") + batch;
            if (!last)
                mark += GS;
            break;
        default:
            mark += QStringLiteral("17") + expiry;
            if (!last && next() % 2)
                mark += GS;
            break;
        }
    }
    if (tail)
        mark += QStringLiteral("91EE06") + GS + QStringLiteral("92") + QString(44, QLatin1Char('x'));

    QString g, s, b, e;
    if (!MDLPDecodeMarkMed(mark, g, s, b, e) || g != gtin || s != serial || b != batch || e != expiry)
        fuzz::Fail("a well-formed mark did not decode to its parts:",
                   mark + QStringLiteral(" -> ") + g + u'|' + s + u'|' + b + u'|' + e);
    if (MDLPMarkToSGTIN(mark) != gtin + serial)
        fuzz::Fail("a well-formed mark's SGTIN:", mark);
    const TMarkScanCode scanned = MarkScanParse(mark);
    if (scanned.GTIN != gtin || scanned.Serial != serial)
        fuzz::Fail("a well-formed mark's scanner parse:", mark + QStringLiteral(" -> ") + scanned.GTIN + u'|' + scanned.Serial);
    const TMarkScanCode again = MarkScanParse(scanned.Code);
    if (again.Code != scanned.Code || again.GTIN != gtin || again.Serial != serial)
        fuzz::Fail("a well-formed mark's stored form reads back otherwise:", mark + QStringLiteral(" -> ") + scanned.Code + QStringLiteral(" -> ") + again.Code);
}

void checkScannerParse(const QString &raw)
{
    for (const QString &prefix : {QString(), QStringLiteral("]d2")}) {
        const TMarkScanCode c = MarkScanParse(raw, prefix);
        if (!c.GTIN.isEmpty() && !asciiDigits(c.GTIN, 14))
            fuzz::Fail("a scanned GTIN of other than 14 ASCII digits:", c.GTIN);
        if (c.IsMark() && c.SGTIN() != c.GTIN + c.Serial)
            fuzz::Fail("a scanned SGTIN other than GTIN and serial:", c.SGTIN());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QByteArray in = fuzz::Bytes(data, size);
    fuzz::OnlyOwnExceptions([&] {
        for (const QString &code : {QString::fromLatin1(in), QString::fromUtf8(in)}) {
            checkScanned(code);
            checkScannerParse(code);
            checkNormaliser(code);
        }
        checkWellFormed(in);
    });
    return 0;
}
