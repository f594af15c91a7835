/*
 * Decodes the bytes of a dBase or FoxPro table into rows of an in-memory dataset, either as typed
 * values or as display text. ParseHeader checks the header and yields the offsets, lengths and
 * null bits that the record loops of ReadBytes and ReadBytesAsText then rely on. Both loops skip
 * deleted records, test the null flags before a column's bytes and share the helpers that parse
 * numbers and dates. ReadFile and ReadFileWithMemo load whole files and choose the memo file by
 * the version byte before the header is parsed. A fault found in the data ends in Fail, which
 * throws.
 */
#include "DbfTable.h"

#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "MemDataSet.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include "zvDB.h"
#include <array>
#include <charconv>
#include <cmath>

#include <cstring>

namespace {

const QString kPrefix = QStringLiteral("Таблица DBF повреждена: ");

// Being [[noreturn]], it lets value-returning functions such as NumberOf and PageOfDriver end in a
// call to it with no return after it.
[[noreturn]] void Fail(const QString &what)
{
    throw Exception(kPrefix + what);
}

// Lowest byte first, whatever the host's byte order or the pointer's alignment: 10 27 00 00 gives
// 10000. The unsigned view matters, since a plain char of 0x80 or more can be negative and would
// spread its sign over the higher bytes.
quint32 U32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
// Highest byte first, as the length in a FoxPro memo block is stored: 00 00 01 02 gives 258.
quint32 U32BE(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[3]) | quint32(u[2]) << 8 | quint32(u[1]) << 16 | quint32(u[0]) << 24;
}
quint16 U16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

// Version bytes of dBase III, IV, 5 and FoxPro tables (with or without memo files).
bool KnownVersion(unsigned char v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x8C: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xE5: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

// The answer steers later steps: ParseHeader reads column flags and null bits only for these
// versions, MemoValue takes the big-endian block layout, and the memo file is looked for as .FPT.
bool FoxProVersion(unsigned char v)
{
    return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
}

// The text of a single-byte code page, decoded through a table made once per page; texts go
// into the row as UTF-8 without a QString in between.
struct ByteDecoder
{
    // Indexed by the byte minus 0x80, with the used length in len. Three bytes are enough because
    // each entry comes from a single UTF-16 unit.
    std::array<std::array<char, 3>, 128> utf8{};
    std::array<quint8, 128> len{};
    explicit ByteDecoder(Codepage::Page page)
    {
        // The upper half of the page is converted in one call, so the result must hold one UTF-16
        // unit per byte for the index i to match; a position past its end becomes a question mark.
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(0x80 + i);
        const QString u = Codepage::toUnicode(high, page);
        for (int i = 0; i < 128; ++i) {
            const QByteArray b = i < u.size() ? QString(u.at(i)).toUtf8() : QByteArray("?");
            len[size_t(i)] = quint8(qMin<qsizetype>(b.size(), 3));
            std::memcpy(utf8[size_t(i)].data(), b.constData(), len[size_t(i)]);
        }
    }
    // Appends the UTF-8 form of n bytes at p to out (cleared first).
    void decode(const char *p, int n, std::vector<char> &out) const
    {
        out.clear();
        for (int i = 0; i < n; ++i) {
            const auto c = quint8(p[i]);
            if (c < 0x80) {
                out.push_back(char(c));
            } else {
                // In CP1251 the byte 0xC0 gives k = 64, the entry for the Cyrillic capital А,
                // whose two bytes D0 90 are appended.
                const size_t k = c - 0x80;
                out.insert(out.end(), utf8[k].data(), utf8[k].data() + len[k]);
            }
        }
    }
};


// Both tables are built on the first call and kept until the program ends. A page other than CP866
// gets the CP1251 table, which suits PageOfDriver, as it returns just these two.
const ByteDecoder &DecoderOf(Codepage::Page page)
{
    static const ByteDecoder w(Codepage::Cp1251), d(Codepage::Cp866);
    return page == Codepage::Cp866 ? d : w;
}

using DbfTable::Column;

// Narrows the caller's own pointer and length, cutting blanks and zero bytes from both ends while
// the bytes stay in place. A field of nothing else ends with n = 0, which callers take as no
// value.
void Trim(const char *&p, int &n)
{
    while (n > 0 && (*p == ' ' || *p == '\0'))
        ++p, --n;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
}

// A number written as text: optional sign, digits, optional point (or comma) and digits, and
// an exponent after them (a number wider than its column).
// Up to 18 significant digits the value is exact before one division by a power of ten, so
// it is the correctly rounded double; longer texts go through strtod. isInteger: no point.
bool ParseNumber(const char *p, int n, qint64 &asInt, double &asDouble, bool &isInteger)
{
    bool neg = false;
    int i = 0;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        neg = p[i++] == '-';
    quint64 mant = 0;
    int digits = 0, scale = 0;
    bool point = false, any = false, exact = true;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (digits >= 18) {
                exact = false;
                continue;
            }
            mant = mant * 10 + quint64(c - '0');
            // Leading zeros leave mant at 0 and do not count against the 18, while digits after
            // the point still raise scale: 0.05 ends as mant 5, scale 2.
            if (mant)
                ++digits;
            if (point)
                ++scale;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if ((c == 'E' || c == 'e') && any) {
            // a number too wide for its column written with an exponent
            QByteArray s(p, n);
            s.replace(',', '.');
            bool ok = false;
            asDouble = s.toDouble(&ok);
            isInteger = false;
            return ok && std::isfinite(asDouble);
        } else {
            return false;
        }
    }
    // Refuses an empty text, a lone sign or a lone point.
    if (!any)
        return false;
    isInteger = !point && exact;
    if (isInteger) {
        asInt = neg ? -qint64(mant) : qint64(mant);
        asDouble = double(asInt);
        return true;
    }
    if (!exact || scale > 22 || mant > (quint64(1) << 53)) {
        QByteArray s(p, n);
        s.replace(',', '.');
        bool ok = false;
        asDouble = s.toDouble(&ok);
        return ok;
    }
    static const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // -12.50 arrives as mant 1250 and scale 2, giving 1250 / 100 = 12.5; the sign is put on last.
    const double v = double(mant) / pow10[scale];
    asDouble = neg ? -v : v;
    return true;
}

// Tells the callers of NumberOf which output holds the value: i64 for the two integer kinds, d for
// Double, neither for Null.
enum class NumberKind { Null, Int32, Int64, Double };

// The value of an N or F column (p and n left on its trimmed text); blank or stars give Null.
NumberKind NumberOf(const Column &c, const char *&p, int &n, qint64 &i64, double &d)
{
    n = c.Length;
    Trim(p, n);
    // Starts false for an empty text; for any other the loop stops at the first character that is
    // not a star.
    bool stars = n > 0;
    for (int i = 0; i < n && stars; ++i)
        stars = p[i] == '*';
    if (n == 0 || stars) // blank, or an overflow written as stars
        return NumberKind::Null;
    bool isInteger = false;
    const bool ok = ParseNumber(p, n, i64, d, isInteger);
    // The kind has to match the field type ParseHeader chose, because the dataset's field was made
    // with that type.
    if (ok && c.FieldType == ftInteger && isInteger && i64 >= INT32_MIN && i64 <= INT32_MAX)
        return NumberKind::Int32;
    if (ok && c.FieldType == ftLargeint && isInteger)
        return NumberKind::Int64;
    if (ok && c.FieldType == ftFloat)
        return NumberKind::Double;
    // Reached for unreadable text and also for a number that does not suit its column, such as
    // 12.5 in an integer column.
    Fail(QStringLiteral("в поле %1 не число: %2").arg(c.Name, QString::fromLatin1(p, n)));
}

void PutNumber(PackedRowBuilder &b, int slot, const Column &c, const char *p)
{
    int n = 0;
    qint64 i64 = 0;
    double d = 0;
    switch (NumberOf(c, p, n, i64, d)) {
    case NumberKind::Null: b.setNull(slot); break;
    case NumberKind::Int32: b.setInt32(slot, qint32(i64)); break;
    case NumberKind::Int64: b.setInt64(slot, i64); break;
    case NumberKind::Double: b.setDouble(slot, d); break;
    }
}

// A date column's value; false for a blank or zero date.
bool DateOf(const Column &c, const char *p, DateTime &d)
{
    // The eight digits are year, month and day. Padding is cut first, so a wider column that holds
    // just eight digits passes too.
    int n = c.Length;
    Trim(p, n);
    if (n == 0 || (n == 8 && std::memcmp(p, "00000000", 8) == 0))
        return false;
    // Digits are checked before num subtracts '0' from them. 20240229 splits into 2024, 2 and 29,
    // and TryEncodeDate then decides whether such a day exists.
    bool ok = n == 8;
    for (int i = 0; i < n && ok; ++i)
        ok = p[i] >= '0' && p[i] <= '9';
    if (ok) {
        auto num = [p](int from, int len) {
            int v = 0;
            for (int i = 0; i < len; ++i)
                v = v * 10 + (p[from + i] - '0');
            return v;
        };
        ok = dt::TryEncodeDate(num(0, 4), num(4, 2), num(6, 2), d);
    }
    if (!ok)
        Fail(QStringLiteral("в поле %1 не дата: %2").arg(c.Name, QString::fromLatin1(p, n)));
    return true;
}

void PutDate(PackedRowBuilder &b, int slot, const Column &c, const char *p)
{
    DateTime d = 0;
    if (DateOf(c, p, d))
        b.setDateTime(slot, d);
    else
        b.setNull(slot);
}

// A null of a Visual FoxPro table is its column's bit in the record's null flags, whatever the
// column's bytes hold (nullFlags: the record's flags field, or null for a table without one).
bool NullByFlags(const char *nullFlags, const Column &c)
{
    // With NullBit 10 the flag is bit 2 of the second flags byte (10 / 8 = 1, 10 % 8 = 2).
    // ParseHeader has checked that the flags column is long enough for the bits it handed out.
    return nullFlags && c.NullBit >= 0 && (quint8(nullFlags[c.NullBit / 8]) >> (c.NullBit % 8) & 1);
}

// A FoxPro date-and-time column's value; false for zero.
bool DateTimeOf(const Column &c, const char *p, DateTime &d)
{
    // Two little-endian 32-bit numbers: the Julian day, then the milliseconds since midnight.
    const qint32 day = qint32(U32(p));
    const qint32 ms = qint32(U32(p + 4));
    if (day == 0 && ms == 0)
        return false;
    // Julian day 2415019 is 30.12.1899, day 0 of the program's dates.
    if (day < 1721426 || day > 5373484 || ms < 0 || ms >= 86400000)
        Fail(QStringLiteral("в поле %1 неверные дата и время").arg(c.Name));
    // Days become the whole part and the time the fraction: day 2415021 with 43200000 ms gives 2 +
    // 0.5 = 2.5.
    d = DateTime(double(day - dt::JulianDayOfZero) + double(ms) / 86400000.0);
    return true;
}

void PutDateTime(PackedRowBuilder &b, int slot, const Column &c, const char *p)
{
    DateTime d = 0;
    if (DateTimeOf(c, p, d))
        b.setDateTime(slot, d);
    else
        b.setNull(slot);
}

// The text FloatToStr gives the double of a decimal text of at most 15 significant digits, made
// from the digits themselves (sep: the decimal separator in UTF-8): such a decimal comes back
// unchanged from its nearest double at 15 digits. Written to out (room for kFloatText bytes);
// gives its length, or -1 for longer texts and for those FloatToStr writes with an exponent.
constexpr int kFloatText = 64;
int FloatTextOfDigits(const char *p, int n, const QByteArray &sep, char *out)
{
    // Bounds the separator so that the longest result (a sign, a zero, the separator, three zeros
    // and 15 digits) fits kFloatText.
    if (sep.size() > 8)
        return -1;
    bool neg = false;
    int i = 0;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        neg = p[i++] == '-';
    // digits holds the number without leading zeros, and exp says where the point stands relative
    // to its first digit: 12.5 gives 125 with exp 2, 0.05 gives 5 with exp -1.
    char digits[32];
    int count = 0, exp = 0, significant = 0; // significant: the digits up to the last nonzero one
    bool point = false;
    for (; i < n; ++i) {
        const char ch = p[i];
        if (ch == '.' || ch == ',') {
            point = true;
            continue;
        }
        if (count == 0 && ch == '0') { // a leading zero moves the point left after it
            if (point)
                --exp;
            continue;
        }
        if (count == int(sizeof digits))
            return -1;
        digits[count++] = ch;
        if (ch != '0')
            significant = count;
        if (!point)
            ++exp;
    }
    // Drops trailing zeros, so 12.50 comes out as 12.5. Zeros before the point are restored by the
    // loop over exp: 1000 is held as the digit 1 with exp 4.
    count = significant;
    char *o = out;
    // All digits were zero. The sign is dropped as well, so -0.00 gives 0.
    if (count == 0) {
        *o = '0';
        return 1;
    }
    // 0.0001 has exp -3 and is still written here; 0.00001 has exp -4 and is left to FloatToStr.
    if (count > 15 || exp > 15 || exp < -3)
        return -1;
    if (neg)
        *o++ = '-';
    const auto put = [&o](const char *from, int len) {
        std::memcpy(o, from, size_t(len));
        o += len;
    };
    // 0.05, with exp -1, is put together from 0, the separator, one zero and 5.
    if (exp <= 0) {
        *o++ = '0';
        put(sep.constData(), int(sep.size()));
        std::memset(o, '0', size_t(-exp));
        o += -exp;
        put(digits, count);
        return int(o - out);
    }
    for (int k = 0; k < exp; ++k)
        *o++ = k < count ? digits[k] : '0';
    if (count > exp) {
        put(sep.constData(), int(sep.size()));
        put(digits + exp, count - exp);
    }
    return int(o - out);
}

// The text std::to_chars gives an integer that NumberOf read from the text p of length n, when
// that text is already it: no sign but a minus, no leading zero, not "-0".
bool IsIntegerText(const char *p, int n)
{
    // -5 and 0 pass; 007, +5 and -0 do not, and the caller writes them anew from the parsed
    // number.
    const int first = n > 0 && p[0] == '-' ? 1 : 0;
    if (first >= n)
        return false;
    return (p[first] >= '1' && p[first] <= '9') || (n == 1 && p[0] == '0');
}

quint32 MemoBlock(const Column &c, const char *p)
{
    // Four-byte links are binary, the others decimal digits padded with blanks. A blank link gives
    // 0, which MemoValue turns into Null.
    if (c.Length == 4)
        return U32(p);
    int n = c.Length;
    Trim(p, n);
    quint32 v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            Fail(QStringLiteral("в поле %1 неверная ссылка на мемо").arg(c.Name));
        v = v * 10 + quint32(p[i] - '0');
    }
    return v;
}

} // namespace

namespace DbfTable {


bool Header::HasMemo() const
{
    for (const Column &c : Columns)
        if (c.Type == 'M')
            return true;
    return false;
}

// An unknown byte raises instead of falling back on some page, since a wrong page would turn texts
// into other letters without notice.
Codepage::Page PageOfDriver(quint8 ld)
{
    switch (ld) {
    case 0x00: // no driver: the workstation's ANSI page
    case 0x57: // ANSI
    case 0xC9: // Russian Windows
        return Codepage::Cp1251;
    case 0x26: // Russian OEM
    case 0x65: // Russian MS-DOS
        return Codepage::Cp866;
    default:
        Fail(QStringLiteral("неизвестный байт драйвера языка 0x%1").arg(int(ld), 2, 16, QLatin1Char('0')));
    }
}

// Each value is checked before a later step depends on it, and the order of the checks matters for
// that reason. With checkRecords false, data may stop short of the records or even of the header's
// end.
Header ParseHeader(const char *data, qint64 size, bool checkRecords)
{
    // The 32 fixed bytes and at least one more, so the reads up to data[29] stay in range.
    if (size < 33)
        Fail(QStringLiteral("файл короче заголовка"));
    Header h;
    h.Version = static_cast<quint8>(data[0]);
    if (!KnownVersion(h.Version))
        Fail(QStringLiteral("неизвестная версия таблицы 0x%1").arg(int(h.Version), 2, 16, QLatin1Char('0')));
    h.FoxPro = FoxProVersion(h.Version);
    h.RecordCount = U32(data + 4);
    h.HeaderLength = U16(data + 8);
    h.RecordLength = U16(data + 10);
    h.ProductionIndex = (quint8(data[28]) & 0x01) != 0;
    h.LanguageDriver = quint8(data[29]);
    h.Page = PageOfDriver(h.LanguageDriver);
    if (h.HeaderLength < 33 || (checkRecords && h.HeaderLength > size))
        Fail(QStringLiteral("неверная длина заголовка %1").arg(h.HeaderLength));
    // dBase 7: a 68-byte header (with the driver's name) and 48-byte field descriptors with
    // 32-character names; the others: 32 and 32 with 11-character names.
    const bool level7 = h.Version == 0x04 || h.Version == 0x8C;
    h.Level = h.FoxPro ? 25 : level7 ? 7 : (h.Version == 0x8B || h.Version == 0x8E || h.Version == 0xCB) ? 4 : 3;
    const int stride = level7 ? 48 : 32;
    const int nameLength = level7 ? 32 : 11;
    // Descriptors are walked only within both the declared header and the bytes at hand.
    const qint64 limit = qMin<qint64>(h.HeaderLength, size);
    int offset = 0;
    int pos = level7 ? 68 : 32;
    // 0x0D ends the descriptors. The test of pos + stride inside the loop keeps a cut-off last
    // descriptor from being read past the limit.
    for (; pos < limit && data[pos] != '\x0D'; pos += stride) {
        if (pos + stride > limit)
            Fail(QStringLiteral("описание полей выходит за заголовок"));
        const char *d = data + pos;
        Column c;
        // A name that fills its whole width has no zero byte after it, hence the bounded length.
        c.Name = Codepage::toUnicode(QByteArray(d, int(qstrnlen(d, size_t(nameLength)))), h.Page).trimmed();
        c.Type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[level7 ? 32 : 11])));
        c.Length = static_cast<unsigned char>(d[level7 ? 33 : 16]);
        c.Decimals = static_cast<unsigned char>(d[level7 ? 34 : 17]);
        if (c.Type == 'C' && c.Decimals > 0 && h.Version != 0x03 && h.Version != 0x83) {
            // Length 44 with 1 in the decimals byte means 256 + 44 = 300 characters. This has to
            // be settled before offset moves on, or the later columns would be misplaced.
            c.Length += c.Decimals << 8; // FoxPro's long text fields keep the high byte there
            c.Decimals = 0;
        }
        // Offsets sum the lengths of the columns before this one, hidden ones included. The
        // deletion flag is not counted, which is why the record loops add 1.
        c.Offset = offset;
        offset += c.Length;
        if (h.FoxPro) {
            c.Flags = quint8(d[18]);
            c.NextAutoInc = quint32(quint8(d[19])) | quint32(quint8(d[20])) << 8 | quint32(quint8(d[21])) << 16
                            | quint32(quint8(d[22])) << 24;
            c.AutoIncStep = quint8(d[23]);
        }
        if (c.Length == 0 || c.Name.isEmpty())
            Fail(QStringLiteral("поле без имени или длины"));
        // The fixed-width binary types are read with U32 or memcpy regardless of Length, so a
        // shorter column would make those reads run into the next one or past the record.
        auto needLength = [&c](int n) {
            if (c.Length != n)
                Fail(QStringLiteral("неверная длина поля %1").arg(c.Name));
        };
        switch (c.Type) {
        case 'C': c.FieldType = ftString; break;
        // Nine digits at most (999999999) fit a 32-bit integer and eighteen fit a 64-bit one; a
        // wider column, or one with decimals, becomes a double.
        case 'N': c.FieldType = c.Decimals > 0 ? ftFloat : c.Length <= 9 ? ftInteger : c.Length <= 18 ? ftLargeint : ftFloat; break;
        case 'F': c.FieldType = ftFloat; break;
        case 'I': c.FieldType = ftInteger; needLength(4); break;
        case 'B': c.FieldType = ftFloat; needLength(8); break;
        case 'Y': c.FieldType = ftCurrency; needLength(8); break;
        case 'D': c.FieldType = ftDate; break;
        case 'T': c.FieldType = ftDateTime; needLength(8); break;
        case 'L': c.FieldType = ftBoolean; break;
        case 'M':
            c.FieldType = ftMemo;
            if (c.Length != 4 && c.Length != 10)
                Fail(QStringLiteral("неверная длина поля %1").arg(c.Name));
            break;
        // FieldType stays ftUnknown, which keeps the column out of the dataset while its bytes
        // still count in offset.
        case '0': break; // FoxPro's hidden null flags
        default:
            Fail(QStringLiteral("неизвестный тип поля %1: %2").arg(c.Name, QString::fromLatin1(&c.Type, 1)));
        }
        h.Columns.push_back(c);
    }
    if (h.Columns.empty())
        Fail(QStringLiteral("в таблице нет полей"));
    // FoxPro's null flags: one bit for each nullable column in the columns' order, from the
    // lowest bit of the flags' first byte.
    for (size_t i = 0; h.FoxPro && i < h.Columns.size(); ++i)
        if (h.Columns[i].Type == '0')
            h.NullFlags = int(i);
    // Only nullable columns take a bit, so a bit number is not a column index: if just the first
    // and third columns are nullable, the third gets bit 1. The length check keeps NullByFlags
    // inside the flags column.
    if (h.NullFlags >= 0) {
        int bit = 0;
        for (Column &c : h.Columns)
            if (c.Type != '0' && (c.Flags & 0x02))
                c.NullBit = bit++;
        if (bit > h.Columns[size_t(h.NullFlags)].Length * 8)
            Fail(QStringLiteral("неверная длина поля %1").arg(h.Columns[size_t(h.NullFlags)].Name));
    }
    // The loop ran to the header's end without meeting 0x0D. When fewer bytes than the declared
    // header were given, this check does not apply.
    if (pos >= limit && limit == h.HeaderLength && size >= h.HeaderLength)
        Fail(QStringLiteral("описание полей выходит за заголовок"));
    // The 1 is the deletion flag. As there is at least one column of nonzero length, RecordLength
    // is now 2 or more and can be divided by.
    if (h.RecordLength < offset + 1)
        Fail(QStringLiteral("длина записи %1 меньше суммы полей").arg(h.RecordLength));
    // The division rounds down: 1000 bytes after the header hold three records of 300, and the
    // bytes left over are ignored.
    if (checkRecords && qint64(h.RecordCount) > (size - h.HeaderLength) / h.RecordLength)
        Fail(QStringLiteral("файл короче заявленных %1 записей").arg(h.RecordCount));
    QSet<QString> names;
    // Names that differ only in case count as repeated. Columns that do not become fields are not
    // compared.
    for (const Column &c : h.Columns) {
        if (c.FieldType == ftUnknown)
            continue;
        if (names.contains(c.Name.toUpper()))
            Fail(QStringLiteral("повторяется поле %1").arg(c.Name));
        names.insert(c.Name.toUpper());
    }
    return h;
}

// Takes the fixed 32 bytes first to learn the header's length, then only the rest of the header,
// so the number of records does not affect the cost.
Header ReadHeader(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + f.errorString());
    QByteArray head = f.read(32);
    if (head.size() < 32)
        Fail(QStringLiteral("файл короче заголовка"));
    const int headerLength = U16(head.constData() + 8);
    // A declared length below 32 asks for no further bytes, and ParseHeader then rejects the 32 it
    // gets.
    head += f.read(qMax(0, headerLength - 32));
    return ParseHeader(head.constData(), head.size(), false);
}

QString MemoFileName(const QString &tableFileName, bool foxPro)
{
    // completeBaseName drops only the last suffix, so a.b.dbf leads to a.b.DBT. The upper-case
    // extension is tried first.
    const QFileInfo fi(tableFileName);
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QStringList exts = foxPro ? QStringList{QStringLiteral(".FPT"), QStringLiteral(".fpt")}
                                    : QStringList{QStringLiteral(".DBT"), QStringLiteral(".dbt")};
    for (const QString &e : exts)
        if (QFileInfo::exists(base + e))
            return base + e;
    return QString();
}

Variant MemoValue(const QByteArray &memo, const Header &header, quint32 block)
{
    // Comes before the size check, so a table whose links are all 0 can be read without a memo
    // file.
    if (block == 0)
        return Variant::null();
    const char *m = memo.constData();
    const qint64 size = memo.size();
    if (size < 512)
        Fail(QStringLiteral("нет файла мемо-полей или он короче заголовка"));
    QByteArray text;
    if (header.FoxPro) {
        const quint32 blockSize = quint16((quint8(m[6]) << 8) | quint8(m[7]));
        if (blockSize == 0)
            Fail(QStringLiteral("неверный размер блока мемо"));
        // Computed in 64 bits, since a 32-bit product could wrap round to a place inside the file
        // and pass the check. With 64-byte blocks, block 9 starts at 576 and its text at 584,
        // after the type and length.
        const qint64 at = qint64(block) * blockSize;
        if (at + 8 > size)
            Fail(QStringLiteral("ссылка на мемо %1 за концом файла").arg(block));
        const quint32 length = U32BE(m + at + 4);
        if (at + 8 + qint64(length) > size)
            Fail(QStringLiteral("мемо %1 выходит за конец файла").arg(block));
        text = QByteArray(m + at + 8, int(length));
    } else if (header.Version == 0x83) {
        const qint64 at = qint64(block) * 512;
        if (at >= size)
            Fail(QStringLiteral("ссылка на мемо %1 за концом файла").arg(block));
        // These texts carry no length; without an end mark the text runs to the end of the file.
        const char *end = static_cast<const char *>(std::memchr(m + at, 0x1A, size_t(size - at)));
        text = QByteArray(m + at, int((end ? end : m + size) - (m + at)));
    } else {
        quint32 blockSize = U16(m + 20);
        if (blockSize == 0)
            blockSize = 512;
        const qint64 at = qint64(block) * blockSize;
        if (at + 8 > size)
            Fail(QStringLiteral("ссылка на мемо %1 за концом файла").arg(block));
        if (quint8(m[at]) == 0xFF && quint8(m[at + 1]) == 0xFF) {
            // This length includes the 8 bytes in front of the text, so 20 means 12 bytes of text.
            // A value below 8 would make the subtraction wrap.
            const quint32 length = U32(m + at + 4);
            if (length < 8 || at + qint64(length) > size)
                Fail(QStringLiteral("мемо %1 выходит за конец файла").arg(block));
            text = QByteArray(m + at + 8, int(length - 8));
        } else {
            const char *end = static_cast<const char *>(std::memchr(m + at, 0x1A, size_t(size - at)));
            text = QByteArray(m + at, int((end ? end : m + size) - (m + at)));
        }
    }
    return Variant(Codepage::toUnicode(text, header.Page));
}

// The header is parsed before dest is touched, so a bad header leaves dest as it was; a fault in a
// record shows only after the old rows are gone.
void ReadBytes(const QByteArray &bytes, MemDataSet &dest, const ReadExtras *extras)
{
    const char *data = bytes.constData();
    const Header h = ParseHeader(data, bytes.size(), true);
    const ByteDecoder &decoder = DecoderOf(h.Page);
    // Holds pointers into h.Columns, so that vector must not change while they are in use. A
    // column's position here is also its field's index and its slot in the row.
    std::vector<const Column *> stored; // the columns that become fields
    FieldDefs defs;
    for (const Column &c : h.Columns) {
        if (c.FieldType == ftUnknown)
            continue;
        if (c.Type == 'M' && !extras)
            continue; // memos only where the memo file was asked for
        stored.push_back(&c);
        FieldDef &d = defs.Add(c.Name, c.FieldType, c.FieldType == ftString ? c.Length : 0);
        if (c.Type == 'N' || c.Type == 'F')
            d.Precision = c.Decimals;
    }
    dest.Close();
    dest.ClearFields();
    dest.GetFieldDefs() = defs;
    dest.CreateDataSet();
    dest.DisableControls();
    // Deleted records are counted too, so this is an upper bound on the rows appended.
    dest.ReserveRows(h.RecordCount);
    PackedRowBuilder b;
    std::vector<char> text;
    const int count = int(stored.size());
    for (quint32 r = 0; r < h.RecordCount; ++r) {
        const char *rec = data + h.HeaderLength + qint64(r) * h.RecordLength;
        if (rec[0] == '*')
            continue;
        b.begin(count);
        const char *nullFlags = h.NullFlags >= 0 ? rec + 1 + h.Columns[size_t(h.NullFlags)].Offset : nullptr;
        for (int k = 0; k < count; ++k) {
            const Column &c = *stored[size_t(k)];
            const char *p = rec + 1 + c.Offset;
            if (NullByFlags(nullFlags, c)) {
                b.setNull(k);
                continue;
            }
            switch (c.Type) {
            case 'C': {
                // Only the right end is cut, as leading blanks belong to the text. A text of
                // nothing but blanks becomes Null, not an empty string.
                int n = c.Length;
                while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
                    --n;
                if (n == 0) {
                    b.setNull(k);
                } else {
                    decoder.decode(p, n, text);
                    b.setUtf8(k, text.data(), int(text.size()));
                }
                break;
            }
            case 'N': case 'F': PutNumber(b, k, c, p); break;
            case 'I': b.setInt32(k, qint32(U32(p))); break;
            // Copied bytewise, because the column's offset in the record need not suit the
            // alignment of a double.
            case 'B': { double d; std::memcpy(&d, p, sizeof d); b.setDouble(k, d); break; }
            // The eight bytes go to Currency::fromRaw as one 64-bit integer, with no rounding
            // through a double.
            case 'Y': b.setCurrency(k, Currency::fromRaw(qint64(quint64(U32(p)) | quint64(U32(p + 4)) << 32))); break;
            case 'D': PutDate(b, k, c, p); break;
            case 'T': PutDateTime(b, k, c, p); break;
            case 'L':
                switch (p[0]) {
                case 'T': case 't': case 'Y': case 'y': b.setBool(k, true); break;
                case 'F': case 'f': case 'N': case 'n': b.setBool(k, false); break;
                default: b.setNull(k);
                }
                break;
            // extras is not null here, since M columns enter stored only when it is given.
            case 'M': b.setVariant(k, MemoValue(extras->Memo, h, MemoBlock(c, p))); break;
            default: b.setNull(k);
            }
        }
        dest.AppendPackedRow(b.finish());
        // r counts deleted records as well: if the first record is deleted, the first row gets
        // number 2. Numbers are appended, so anything already in the vector stays in front of
        // them.
        if (extras && extras->RecNos)
            extras->RecNos->push_back(r + 1);
    }
    dest.EnableControls();
    dest.First();
}

void ReadBytesAsText(const QByteArray &bytes, const Header &h, MemDataSet &dest, int leading, bool numbered)
{
    const char *data = bytes.constData();
    // Repeats ParseHeader's check because a header may have been parsed with checkRecords false,
    // as ReadHeader does; without it the loop could run past the end of bytes.
    if (qint64(h.RecordCount) > (bytes.size() - h.HeaderLength) / qMax(1, h.RecordLength))
        Fail(QStringLiteral("файл короче заявленных %1 записей").arg(h.RecordCount));
    const ByteDecoder &decoder = DecoderOf(h.Page);
    // The same choice and order of columns as ReadBytes makes without extras, so column k belongs
    // in cell leading + k.
    std::vector<const Column *> stored;
    for (const Column &c : h.Columns)
        if (c.FieldType != ftUnknown && c.Type != 'M')
            stored.push_back(&c);
    const QByteArray separator = QString(GetFormatSettings().DecimalSeparator).toUtf8();
    dest.DisableControls();
    dest.ReserveRows(h.RecordCount);
    PackedRowBuilder b;
    std::vector<char> text;
    const int count = int(stored.size());
    int number = 0;
    auto putInteger = [&b](int slot, qint64 v) {
        // A qint64 takes at most 20 characters with its sign, so to_chars has room enough.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        b.setUtf8(slot, buf, int(r.ptr - buf));
    };
    for (quint32 r = 0; r < h.RecordCount; ++r) {
        const char *rec = data + h.HeaderLength + qint64(r) * h.RecordLength;
        if (rec[0] == '*')
            continue;
        b.begin(leading + count);
        for (int k = 0; k < leading; ++k)
            b.setNull(k);
        // Replaces the Null just put in cell 0. The number counts rows kept, not records, so a
        // deleted record leaves no gap.
        if (numbered && leading > 0)
            b.setInt32(0, ++number);
        const char *nullFlags = h.NullFlags >= 0 ? rec + 1 + h.Columns[size_t(h.NullFlags)].Offset : nullptr;
        for (int k = 0; k < count; ++k) {
            const Column &c = *stored[size_t(k)];
            const char *p = rec + 1 + c.Offset;
            const int slot = leading + k;
            if (NullByFlags(nullFlags, c)) {
                b.setNull(slot);
                continue;
            }
            // Declared ahead of the switch because a case label may not jump over an
            // initialisation; the D and T cases share it.
            DateTime d = 0;
            switch (c.Type) {
            case 'C': {
                int n = c.Length;
                while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
                    --n;
                if (n == 0) {
                    b.setNull(slot);
                } else {
                    decoder.decode(p, n, text);
                    b.setUtf8(slot, text.data(), int(text.size()));
                }
                break;
            }
            case 'N': case 'F': {
                int n = 0;
                qint64 i64 = 0;
                double v = 0;
                switch (NumberOf(c, p, n, i64, v)) {
                case NumberKind::Null: b.setNull(slot); break;
                case NumberKind::Int32:
                case NumberKind::Int64:
                    // Digits already in their final form are copied straight from the record,
                    // while 007 is written as 7 from the parsed value.
                    if (IsIntegerText(p, n))
                        b.setUtf8(slot, p, n);
                    else
                        putInteger(slot, i64);
                    break;
                case NumberKind::Double: {
                    char digits[kFloatText];
                    // The digits themselves are tried first; a negative length means the parsed
                    // double has to go through FloatToStr.
                    const int len = FloatTextOfDigits(p, n, separator, digits);
                    if (len >= 0)
                        b.setUtf8(slot, digits, len);
                    else
                        b.setString(slot, FloatToStr(v));
                    break;
                }
                }
                break;
            }
            case 'I': putInteger(slot, qint32(U32(p))); break;
            case 'B': { double v; std::memcpy(&v, p, sizeof v); b.setString(slot, FloatToStr(v)); break; }
            case 'Y': b.setString(slot, CurrToStr(Currency::fromRaw(qint64(quint64(U32(p)) | quint64(U32(p + 4)) << 32)))); break;
            case 'D':
                if (DateOf(c, p, d))
                    b.setString(slot, DateTimeToStr(d));
                else
                    b.setNull(slot);
                break;
            case 'T':
                if (DateTimeOf(c, p, d))
                    b.setString(slot, DateTimeToStr(d));
                else
                    b.setNull(slot);
                break;
            case 'L':
                switch (p[0]) {
                case 'T': case 't': case 'Y': case 'y': b.setUtf8(slot, "True", 4); break;
                case 'F': case 'f': case 'N': case 'n': b.setUtf8(slot, "False", 5); break;
                default: b.setNull(slot);
                }
                break;
            default: b.setNull(slot);
            }
        }
        dest.AppendPackedRow(b.finish());
    }
    dest.EnableControls();
    dest.First();
}


namespace {
QByteArray ReadAll(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + f.errorString());
    return f.readAll();
}
} // namespace

// When no memo file is found the table is still read, with its M columns left out of the fields.
void ReadFile(const QString &fileName, MemDataSet &dest)
{
    const QByteArray bytes = ReadAll(fileName);
    // Guards the look at the version byte; a shorter file goes on to ParseHeader, which rejects
    // it.
    if (bytes.size() >= 32) {
        const bool foxPro = FoxProVersion(quint8(bytes[0]));
        const QString memo = MemoFileName(fileName, foxPro);
        if (!memo.isEmpty()) {
            ReadExtras extras;
            extras.Memo = ReadAll(memo);
            ReadBytes(bytes, dest, &extras);
            return;
        }
    }
    ReadBytes(bytes, dest);
}

// Passes extras even when no memo file is found, so M columns become fields in that case too. A
// nonzero link then raises in MemoValue, because the memo bytes are empty.
void ReadFileWithMemo(const QString &fileName, MemDataSet &dest, std::vector<quint32> *recNos, QByteArray *bytesOut)
{
    const QByteArray bytes = ReadAll(fileName);
    ReadExtras extras;
    extras.RecNos = recNos;
    if (bytes.size() >= 32) {
        const QString memo = MemoFileName(fileName, FoxProVersion(quint8(bytes[0])));
        if (!memo.isEmpty())
            extras.Memo = ReadAll(memo);
    }
    ReadBytes(bytes, dest, &extras);
    // Reached only after a successful read, so an exception leaves the caller's array as it was.
    // QByteArray shares its data, so no bytes are copied here.
    if (bytesOut)
        *bytesOut = bytes;
}

} // namespace DbfTable
