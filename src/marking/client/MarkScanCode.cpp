#include "MarkScanCode.h"

#include "AppIniFile.h"
#include "Identifiers.h"
#include "MDLPMarkCodes.h"

#include <QList>

namespace {

const QChar kGS(MDLPGroupSeparator);

// The serial of a drug pack and of most marked goods.
constexpr int kSerialLength = 13;
// The shortest serial a marked code carries (dairy).
constexpr int kShortestSerial = 6;
// The longest GS1 serial.
constexpr int kLongestSerial = 20;
// The verification key after "91" and the short crypto tail after "93".
constexpr int kKeyLength = 4;
constexpr int kShortCryptoLength = 4;

bool scanDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// One element read: its identifier, value and whether it runs to a separator (then the stored
// form puts a separator after it when another element follows).
struct ScanElement
{
    QString Ai;
    QString Value;
    bool Variable;
};

// The identifiers that may follow a serial in the codes of marked goods.
bool followsSerial(const QString &rest, int at)
{
    if (at == rest.size() || rest.at(at) == kGS)
        return true;
    const QString ai = rest.mid(at, 2);
    return ai == QLatin1String("91") || ai == QLatin1String("92") || ai == QLatin1String("93")
           || ai == QLatin1String("17") || ai == QLatin1String("10") || ai == QLatin1String("24")
           || (ai >= QLatin1String("11") && ai <= QLatin1String("16"));
}

// The short crypto tail ("93" + 4) at n, ending the code or followed by the net weight
// ("3103" + 6) of a dairy code.
bool shortTailAt(const QString &rest, int n)
{
    if (rest.mid(n, 2) != QLatin1String("93"))
        return false;
    const int end = n + 2 + kShortCryptoLength;
    return rest.size() == end || (rest.size() == end + 10 && rest.mid(end, 4) == QLatin1String("3103"));
}

// The length of the serial at the start of rest (the characters after "21").
int serialLength(const QString &rest)
{
    const int gs = rest.indexOf(kGS);
    // A separator within a drug pack's serial length ends a shorter serial where it stands.
    if (gs >= 0 && gs < kSerialLength)
        return gs;
    // A drug pack's serial length that ends the code is the serial, whatever it holds.
    if (rest.size() == kSerialLength)
        return kSerialLength;
    // The separators dropped: the layouts of the marked goods by their fixed lengths. A drug
    // pack (key and crypto tail), then a short tail after a serial of 6 to 13 characters.
    if (rest.mid(kSerialLength, 2) == QLatin1String("91") && rest.mid(kSerialLength + 2 + kKeyLength, 2) == QLatin1String("92"))
        return kSerialLength;
    if (gs < 0)
        for (int n = kShortestSerial; n <= kSerialLength; ++n)
            if (shortTailAt(rest, n))
                return n;
    if (rest.size() >= kSerialLength && followsSerial(rest, kSerialLength))
        return kSerialLength;
    if (gs >= 0 && gs <= kLongestSerial)
        return gs;
    return qMin(int(rest.size()), kLongestSerial);
}

// The value of a variable element at the start of s: up to the separator, or at most limit
// characters when none comes first (limit -1: the whole rest).
int variableLength(const QString &s, int limit)
{
    const int gs = s.indexOf(kGS);
    if (gs >= 0 && (limit < 0 || gs <= limit))
        return gs;
    return limit < 0 ? int(s.size()) : qMin(int(s.size()), limit);
}

// Reads the elements after the GTIN; false at a piece that cannot be read (what was read stays).
bool readElements(QString s, TMarkScanCode &r, QList<ScanElement> &elements)
{
    auto dropSeparator = [&s] {
        if (s.startsWith(kGS))
            s.remove(0, 1);
    };
    auto take = [&](const QString &ai, int aiLength, int length, bool variable) {
        const QString value = s.mid(aiLength, length);
        s.remove(0, aiLength + length);
        dropSeparator();
        elements.append({ai, value, variable});
        return value;
    };
    while (!s.isEmpty()) {
        dropSeparator();
        if (s.isEmpty())
            break;
        if (s.size() < 2)
            return false;
        const QString ai = s.left(2);
        const QString rest = s.mid(2);
        if (ai == QLatin1String("21")) {
            r.Serial = take(ai, 2, serialLength(rest), true);
        } else if (ai == QLatin1String("91")) {
            r.Key = take(ai, 2, variableLength(rest, kKeyLength), true);
        } else if (ai == QLatin1String("92")) {
            r.Crypto = take(ai, 2, variableLength(rest, -1), true);
        } else if (ai == QLatin1String("93")) {
            // A dairy code may go on with its net weight ("3103" + 6) without a separator.
            const bool weight = rest.indexOf(kGS) < 0 && rest.mid(kShortCryptoLength, 4) == QLatin1String("3103");
            r.Crypto = take(ai, 2, weight ? kShortCryptoLength : variableLength(rest, -1), true);
        } else if (ai == QLatin1String("17")) {
            if (rest.size() < 6)
                return false;
            r.Expiry = take(ai, 2, 6, false);
        } else if (ai == QLatin1String("10")) {
            r.Batch = take(ai, 2, variableLength(rest, -1), true);
        } else if (ai >= QLatin1String("11") && ai <= QLatin1String("16")) {
            if (rest.size() < 6)
                return false;
            take(ai, 2, 6, false);
        } else if (ai == QLatin1String("24")) {
            take(ai, 2, variableLength(rest, 5), true);
        } else if (s.startsWith(QLatin1String("3103")) && s.size() >= 10) {
            take(s.left(4), 4, 6, false);
        } else {
            // An identifier the marked goods do not carry: its element runs to the separator.
            const int gs = s.indexOf(kGS);
            if (gs < 0)
                return false;
            elements.append({QString(), s.left(gs), true});
            s.remove(0, gs + 1);
        }
    }
    return true;
}

QString storedForm(const QString &gtin, const QList<ScanElement> &elements)
{
    QString code = QStringLiteral("01") + gtin;
    for (int k = 0; k < elements.size(); ++k) {
        code += elements[k].Ai + elements[k].Value;
        if (elements[k].Variable && k + 1 < elements.size())
            code += kGS;
    }
    return code;
}

} // namespace

QString TMarkScanCode::ShortCode() const
{
    return IsMark() ? QStringLiteral("01") + GTIN + QStringLiteral("21") + Serial : QString();
}

QString TMarkScanCode::Barcode() const
{
    return GTIN.isEmpty() ? QString() : CorrectBarCode(GTIN.mid(1, 13), false, false, false, false);
}

QString MarkScanStripPrefix(const QString &Raw, const QString &Prefix)
{
    QString s = Raw;
    // Blanks and line ends around the code, never the separators inside it.
    auto outer = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'); };
    while (!s.isEmpty() && outer(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && outer(s.back()))
        s.chop(1);
    if (!Prefix.isEmpty() && s.startsWith(Prefix))
        s.remove(0, Prefix.size());
    // Separators (and blanks after them) in front end no element: all of them go, so the code
    // left reads back to itself.
    while (!s.isEmpty() && (s.front() == kGS || outer(s.front())))
        s.remove(0, 1);
    return s;
}

TMarkScanCode MarkScanParse(const QString &Raw, const QString &Prefix)
{
    TMarkScanCode r;
    const QString s = MarkScanStripPrefix(Raw, Prefix);
    r.Code = s;
    // A code that reads by its application identifiers is read so first: its stored form (27
    // characters for a short serial) must not read back as a bare GTIN and serial.
    if (s.size() >= 16 && s.startsWith(QLatin1String("01")) && scanDigits(s.mid(2, 14))) {
        QList<ScanElement> elements;
        TMarkScanCode read;
        read.GTIN = s.mid(2, 14);
        const bool whole = readElements(s.mid(16), read, elements);
        if (!read.Serial.isEmpty()) {
            read.Code = whole ? storedForm(read.GTIN, elements) : s;
            return read;
        }
    }
    if (s.size() == 27 && !s.contains(kGS) && scanDigits(s.left(14))) {
        r.GTIN = s.left(14);
        r.Serial = s.mid(14);
        r.Code = r.ShortCode();
    }
    return r;
}

QString MarkScanScannerPrefix()
{
    const TAppIniFile *ini = GetAppIniFile();
    QString prefix;
    if (!ini)
        return prefix;
    for (int i = 1; i <= 3; ++i) {
        const qint16 c = ini->BarCodeHeader(i);
        if (c >= 0 && c <= 255)
            prefix += QChar(ushort(c));
    }
    return prefix;
}

TMarkScanCode MarkScanParseScanned(const QString &Raw) { return MarkScanParse(Raw, MarkScanScannerPrefix()); }
