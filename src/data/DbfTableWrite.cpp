#include "DbfTable.h"

#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "zvDB.h"

#include <QFile>
#include <QSet>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

// Writing dBASE and FoxPro tables.

namespace {

// The byte of each character of a page (0: none), the reverse of the decoder.
struct ByteEncoder
{
    std::vector<char> bytes = std::vector<char>(0x10000, '\0');
    explicit ByteEncoder(Codepage::Page page)
    {
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(0x80 + i);
        const QString u = Codepage::toUnicode(high, page);
        for (int i = 0; i < 128 && i < u.size(); ++i)
            if (u.at(i).unicode() >= 0x80 && u.at(i) != QChar::ReplacementCharacter)
                bytes[u.at(i).unicode()] = char(0x80 + i);
    }
};

// The encoder of the two pages tables are written in; none for another page.
const ByteEncoder *EncoderOf(Codepage::Page page)
{
    static const ByteEncoder w(Codepage::Cp1251), d(Codepage::Cp866);
    return page == Codepage::Cp866 ? &d : page == Codepage::Cp1251 ? &w : nullptr;
}

} // namespace

namespace DbfTable {

QByteArray EncodeText(const QString &text, Codepage::Page page)
{
    const ByteEncoder *encoder = EncoderOf(page);
    if (!encoder)
        return Codepage::fromUnicode(text, page);
    const ByteEncoder &e = *encoder;
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    const QChar *u = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i].unicode();
        if (c < 0x80) {
            out[i] = char(c);
        } else {
            const char b = e.bytes[c];
            if (b == 0)
                return Codepage::fromUnicode(text, page);
            out[i] = b;
        }
    }
    return out;
}

namespace {

void put16(QByteArray &b, int pos, int v)
{
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray &b, int pos, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}

struct OutColumn
{
    Field *field;
    QByteArray name;
    char type;
    int length;
    int decimals;
};

// Right-aligns n bytes in a blank field of the given length; false, writing nothing, when they
// do not fit.
bool putRight(char *field, int length, const char *t, int n)
{
    if (n > length)
        return false;
    std::memcpy(field + length - n, t, size_t(n));
    return true;
}

void putLE32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// A number with the given decimals as QByteArray::number(v, 'f', decimals) writes it. Finite
// nonzero values go through std::to_chars, which rounds the exact binary value as Qt does; only
// exact halves (an odd multiple of 1/128 at six decimals, of 1/32 at four) round differently
// there, and they, zero and the non-finite take Qt's own path.
bool putFixedDecimals(char *field, int length, double v, int decimals)
{
    const double halves = decimals == 4 ? 32.0 : decimals == 6 ? 128.0 : 0.0;
    const double t = v * halves;
    const bool tie = halves == 0 || (std::fabs(t) < 9e15 && t == std::floor(t) && std::fmod(t, 2.0) != 0);
    if (!tie && v != 0 && std::isfinite(v)) {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        if (r.ec == std::errc())
            return putRight(field, length, buf, int(r.ptr - buf));
    }
    const QByteArray q = QByteArray::number(v, 'f', decimals);
    return putRight(field, length, q.constData(), int(q.size()));
}

// A number too wide for its column at the column's decimals is written with as many as fit,
// and one whose whole part does not fit with an exponent and as many digits as fit (at most
// the 15 a double keeps). False when even that does not fit.
bool putFixed(char *field, int length, double v, int decimals)
{
    for (int d = decimals; d >= 0; --d)
        if (putFixedDecimals(field, length, v, d))
            return true;
    if (!std::isfinite(v))
        return false;
    for (int digits = 14; digits >= 0; --digits) {
        const QByteArray e = QByteArray::number(v, 'E', digits);
        if (putRight(field, length, e.constData(), int(e.size())))
            return true;
    }
    return false;
}

// Currency with four decimals straight from its scaled integer where that gives the text of
// its double (below 10^11 the double is far nearer than half the last digit); larger sums as
// their double, as before.
bool putCurrency(char *field, int length, Currency c)
{
    const qint64 raw = c.raw();
    if (raw > -100000000000000LL * 10 && raw < 100000000000000LL * 10) {
        char buf[32];
        char *e = buf + sizeof buf;
        char *p = e;
        quint64 u = quint64(raw < 0 ? -raw : raw);
        for (int i = 0; i < 4; ++i, u /= 10)
            *--p = char('0' + u % 10);
        *--p = '.';
        do {
            *--p = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (raw < 0)
            *--p = '-';
        if (putRight(field, length, p, int(e - p)))
            return true;
    }
    return putFixed(field, length, c.toDouble(), 4);
}

void putDigits(char *p, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
}

// Texts in the table's page written into their field, cut to its width.
void putText(char *field, int length, const QString &text, Codepage::Page page, const ByteEncoder *encoder)
{
    const qsizetype n = text.size();
    if (encoder) {
        const QChar *u = text.constData();
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = u[i].unicode();
            plain = c < 0x80 || encoder->bytes[c] != 0;
        }
        if (plain) {
            const qsizetype m = qMin<qsizetype>(n, length);
            for (qsizetype i = 0; i < m; ++i) {
                const char16_t c = u[i].unicode();
                field[i] = c < 0x80 ? char(c) : encoder->bytes[c];
            }
            return;
        }
    }
    const QByteArray b = EncodeText(text, page);
    std::memcpy(field, b.constData(), size_t(qMin<qsizetype>(b.size(), length)));
}

} // namespace

void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options)
{
    const Codepage::Page page = PageOfDriver(quint8(options.LanguageDriver));
    const bool level7 = !options.FoxPro && options.Level >= 7;
    std::vector<OutColumn> columns;
    QSet<QByteArray> used;
    for (int i = 0; i < source.FieldCount(); ++i) {
        Field *f = source.Fields(i);
        QByteArray base = Codepage::fromUnicode(f->FieldName().trimmed(), page);
        if (base.isEmpty())
            base = "FIELD";
        QByteArray name = base.left(10);
        for (int k = 1; used.contains(name.toUpper()); ++k) {
            const QByteArray suffix = QByteArray::number(k);
            name = base.left(10 - suffix.size()) + suffix;
        }
        used.insert(name.toUpper());
        OutColumn c{f, name, 'C', 1, 0};
        switch (f->DataType()) {
        case ftSmallint: case ftInteger: case ftAutoInc: c.type = 'N'; c.length = 11; break;
        case ftLargeint: c.type = 'N'; c.length = 20; break; // every 64-bit integer with its sign
        case ftFloat: case ftBCD: case ftFMTBcd: c.type = 'N'; c.length = 20; c.decimals = 6; break;
        case ftCurrency:
            if (options.FoxPro) { c.type = 'Y'; c.length = 8; }
            else { c.type = 'N'; c.length = 20; c.decimals = 4; }
            break;
        case ftDate: c.type = 'D'; c.length = 8; break;
        case ftDateTime:
            if (options.FoxPro) { c.type = 'T'; c.length = 8; }
            else { c.type = 'D'; c.length = 8; }
            break;
        // neither format has a time of day alone: a date-time would carry the day 30.12.1899
        case ftTime: c.type = 'C'; c.length = 8; break;
        case ftBoolean: c.type = 'L'; c.length = 1; break;
        default: c.type = 'C'; c.length = qBound(1, f->Size() > 0 ? f->Size() : 254, 254); break;
        }
        columns.push_back(c);
    }
    if (columns.empty())
        throw Exception(QStringLiteral("В таблице нет полей"));
    const int stride = level7 ? 48 : 32;
    const int start = level7 ? 68 : 32;
    const int headerLength = start + stride * int(columns.size()) + 1 + (options.FoxPro ? 263 : 0);
    int recordLength = 1;
    for (const OutColumn &c : columns)
        recordLength += c.length;
    QByteArray header(headerLength, '\0');
    header[0] = char(options.FoxPro ? 0x30 : level7 ? 0x04 : 0x03);
    header[1] = char(options.Year % 100);
    header[2] = char(options.Month);
    header[3] = char(options.Day);
    put16(header, 8, headerLength);
    put16(header, 10, recordLength);
    header[29] = char(options.LanguageDriver);
    int pos = start;
    for (const OutColumn &c : columns) {
        header.replace(pos, int(c.name.size()), c.name);
        header[pos + (level7 ? 32 : 11)] = c.type;
        header[pos + (level7 ? 33 : 16)] = char(c.length);
        header[pos + (level7 ? 34 : 17)] = char(c.decimals);
        pos += stride;
    }
    header[pos] = '\x0D';

    // The whole file in one buffer sized once by the source's row count (grown only when the
    // source brings more rows than it said); each record is blanked and its fields written in place.
    const ByteEncoder *encoder = EncoderOf(page);
    OpenScope open(&source);
    const qint64 expected = qMax(0, source.RecordCount());
    QByteArray out;
    out.reserve(headerLength + expected * recordLength + 1);
    out.append(header);
    quint32 count = 0;
    for (source.First(); !source.Eof(); source.Next(), ++count) {
        const qsizetype at = out.size();
        out.resize(at + recordLength);
        char *rec = out.data() + at;
        std::memset(rec, ' ', size_t(recordLength));
        char *p = rec + 1;
        for (const OutColumn &c : columns) {
            const Field *f = c.field;
            if (f->IsNull()) {
                if (c.type == 'Y' || c.type == 'T')
                    std::memset(p, 0, 8);
            } else {
                switch (c.type) {
                case 'N': {
                    bool fits;
                    if (c.decimals == 0) {
                        char buf[24];
                        const auto r = std::to_chars(buf, buf + sizeof buf, f->AsLargeInt());
                        fits = putRight(p, c.length, buf, int(r.ptr - buf));
                    } else if (f->DataType() == ftCurrency) {
                        fits = putCurrency(p, c.length, f->AsCurrency());
                    } else {
                        fits = putFixed(p, c.length, f->AsFloat(), c.decimals);
                    }
                    if (!fits)
                        throw Exception(QStringLiteral("Число %1 не помещается в поле %2 таблицы DBF (N %3,%4)")
                                            .arg(f->AsString(), QString::fromLatin1(c.name))
                                            .arg(c.length)
                                            .arg(c.decimals));
                    break;
                }
                case 'Y': {
                    const qint64 raw = f->AsCurrency().raw();
                    putLE32(p, quint32(quint64(raw) & 0xFFFFFFFFu));
                    putLE32(p + 4, quint32(quint64(raw) >> 32));
                    break;
                }
                case 'D': {
                    int y = 0, m = 0, d = 0;
                    dt::DecodeDate(f->AsDateTime(), y, m, d);
                    if (y >= 0 && y <= 9999) {
                        putDigits(p, y, 4);
                        putDigits(p + 4, m, 2);
                        putDigits(p + 6, d, 2);
                    } else { // a year of five digits or before the era: its text, cut to the field
                        const QByteArray v = QByteArray::number(y).rightJustified(4, '0')
                                             + QByteArray::number(m).rightJustified(2, '0')
                                             + QByteArray::number(d).rightJustified(2, '0');
                        std::memcpy(p, v.constData(), size_t(qMin<qsizetype>(v.size(), c.length)));
                    }
                    break;
                }
                case 'T': {
                    const double t = f->AsDateTime();
                    const double day = std::floor(t);
                    putLE32(p, quint32(qint32(day) + dt::JulianDayOfZero));
                    putLE32(p + 4, quint32(qRound((t - day) * 86400000.0)));
                    break;
                }
                case 'L':
                    *p = f->AsBoolean() ? 'T' : 'F';
                    break;
                default:
                    putText(p, c.length,
                            f->DataType() == ftTime ? FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime())
                                                    : f->AsString(),
                            page, encoder);
                }
            }
            p += c.length;
        }
    }
    out.append('\x1A');
    put32(out, 4, count);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ") + file.errorString());
    if (file.write(out) != out.size())
        throw Exception(QStringLiteral("Ошибка записи: ") + file.errorString());
}

} // namespace DbfTable
