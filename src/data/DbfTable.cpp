#include "DbfTable.h"

#include "Codepage.h"
#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "MemDataSet.h"

#include <QFile>
#include <QSet>
#include "zvDB.h"
#include <cmath>

#include <cstring>

namespace {

const QString kPrefix = QStringLiteral("Таблица DBF повреждена: ");

[[noreturn]] void Fail(const QString &what)
{
    throw Exception(kPrefix + what);
}

quint32 U32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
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

Codepage::Page PageOfDriver(unsigned char ld)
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

struct Column
{
    QString name;
    char type = 0;
    int offset = 0; // within the record, after the deletion flag
    int length = 0;
    int decimals = 0;
    ::DataType fieldType = ftUnknown;
};

QByteArray Trimmed(const char *p, int n)
{
    int b = 0, e = n;
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    return QByteArray(p + b, e - b);
}

Variant NumberValue(const Column &c, const char *p)
{
    const QByteArray t = Trimmed(p, c.length);
    if (t.isEmpty() || t.count('*') == t.size()) // blank, or an overflow written as stars
        return Variant::null();
    bool ok = false;
    if (c.fieldType == ftInteger) {
        const int v = t.toInt(&ok);
        if (ok)
            return Variant(v);
    } else if (c.fieldType == ftLargeint) {
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            return Variant(v);
    } else {
        QByteArray s = t;
        s.replace(',', '.');
        const double v = s.toDouble(&ok);
        if (ok)
            return Variant(v);
    }
    Fail(QStringLiteral("в поле %1 не число: %2").arg(c.name, QString::fromLatin1(t)));
}

Variant DateValue(const Column &c, const char *p)
{
    const QByteArray t = Trimmed(p, c.length);
    if (t.isEmpty() || t == "00000000")
        return Variant::null();
    DateTime d = 0;
    bool ok = t.size() == 8;
    for (char ch : t)
        ok = ok && ch >= '0' && ch <= '9';
    if (ok)
        ok = dt::TryEncodeDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt(), d);
    if (!ok)
        Fail(QStringLiteral("в поле %1 не дата: %2").arg(c.name, QString::fromLatin1(t)));
    return Variant::fromDateTime(d);
}

Variant DateTimeValue(const Column &c, const char *p)
{
    const qint32 day = qint32(U32(p));
    const qint32 ms = qint32(U32(p + 4));
    if (day == 0 && ms == 0)
        return Variant::null();
    // Julian day 2415019 is 30.12.1899, day 0 of the program's dates.
    if (day < 1721426 || day > 5373484 || ms < 0 || ms >= 86400000)
        Fail(QStringLiteral("в поле %1 неверные дата и время").arg(c.name));
    return Variant::fromDateTime(DateTime(double(day - dt::JulianDayOfZero) + double(ms) / 86400000.0));
}

Variant Value(const Column &c, const char *p, Codepage::Page page)
{
    switch (c.type) {
    case 'C': {
        int n = c.length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        if (n == 0)
            return Variant::null();
        return Variant(Codepage::toUnicode(QByteArray(p, n), page));
    }
    case 'N':
    case 'F':
        return NumberValue(c, p);
    case 'I':
        return Variant(int(qint32(U32(p))));
    case 'B': {
        double d;
        std::memcpy(&d, p, sizeof d);
        return Variant(d);
    }
    case 'Y': {
        const qint64 raw = qint64(quint64(U32(p)) | quint64(U32(p + 4)) << 32);
        return Variant(Currency::fromRaw(raw));
    }
    case 'D':
        return DateValue(c, p);
    case 'T':
        return DateTimeValue(c, p);
    case 'L':
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y':
            return Variant(true);
        case 'F': case 'f': case 'N': case 'n':
            return Variant(false);
        default:
            return Variant::null();
        }
    default:
        return Variant::null();
    }
}

} // namespace

namespace DbfTable {

void ReadBytes(const QByteArray &bytes, MemDataSet &dest)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 33)
        Fail(QStringLiteral("файл короче заголовка"));
    const auto version = static_cast<unsigned char>(data[0]);
    if (!KnownVersion(version))
        Fail(QStringLiteral("неизвестная версия таблицы 0x%1").arg(int(version), 2, 16, QLatin1Char('0')));
    const qint64 recordCount = U32(data + 4);
    const int headerLength = U16(data + 8);
    const int recordLength = U16(data + 10);
    const Codepage::Page page = PageOfDriver(static_cast<unsigned char>(data[29]));
    if (headerLength < 33 || headerLength > size)
        Fail(QStringLiteral("неверная длина заголовка %1").arg(headerLength));

    std::vector<Column> columns;
    std::vector<int> stored; // indexes of the columns that become fields
    int offset = 0;
    // dBase 7: a 68-byte header (with the driver's name) and 48-byte field descriptors with
    // 32-character names; the others: 32 and 32 with 11-character names.
    const bool level7 = version == 0x04 || version == 0x8C;
    const int stride = level7 ? 48 : 32;
    const int nameLength = level7 ? 32 : 11;
    for (int pos = level7 ? 68 : 32; pos < headerLength && data[pos] != '\x0D'; pos += stride) {
        if (pos + stride > headerLength)
            Fail(QStringLiteral("описание полей выходит за заголовок"));
        const char *d = data + pos;
        Column c;
        c.name = Codepage::toUnicode(QByteArray(d, int(qstrnlen(d, size_t(nameLength)))), page).trimmed();
        c.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[level7 ? 32 : 11])));
        c.length = static_cast<unsigned char>(d[level7 ? 33 : 16]);
        c.decimals = static_cast<unsigned char>(d[level7 ? 34 : 17]);
        if (c.type == 'C' && c.decimals > 0 && version != 0x03 && version != 0x83)
            c.length += c.decimals << 8; // FoxPro's long text fields keep the high byte there
        c.offset = offset;
        offset += c.length;
        if (c.length == 0 || c.name.isEmpty())
            Fail(QStringLiteral("поле без имени или длины"));
        switch (c.type) {
        case 'C': c.fieldType = ftString; break;
        case 'N': c.fieldType = c.decimals > 0 ? ftFloat : c.length <= 9 ? ftInteger : c.length <= 18 ? ftLargeint : ftFloat; break;
        case 'F': c.fieldType = ftFloat; break;
        case 'I': c.fieldType = ftInteger; if (c.length != 4) Fail(QStringLiteral("неверная длина поля %1").arg(c.name)); break;
        case 'B': c.fieldType = ftFloat; if (c.length != 8) Fail(QStringLiteral("неверная длина поля %1").arg(c.name)); break;
        case 'Y': c.fieldType = ftCurrency; if (c.length != 8) Fail(QStringLiteral("неверная длина поля %1").arg(c.name)); break;
        case 'D': c.fieldType = ftDate; break;
        case 'T': c.fieldType = ftDateTime; if (c.length != 8) Fail(QStringLiteral("неверная длина поля %1").arg(c.name)); break;
        case 'L': c.fieldType = ftBoolean; break;
        case '0': break; // FoxPro's hidden null flags
        default:
            Fail(QStringLiteral("неизвестный тип поля %1: %2").arg(c.name, QString::fromLatin1(&c.type, 1)));
        }
        if (c.fieldType != ftUnknown)
            stored.push_back(int(columns.size()));
        columns.push_back(c);
    }
    if (columns.empty())
        Fail(QStringLiteral("в таблице нет полей"));
    if (recordLength < offset + 1)
        Fail(QStringLiteral("длина записи %1 меньше суммы полей").arg(recordLength));
    if (recordCount > (size - headerLength) / recordLength)
        Fail(QStringLiteral("файл короче заявленных %1 записей").arg(recordCount));

    FieldDefs defs;
    for (int i : stored) {
        const Column &c = columns[size_t(i)];
        if (defs.IndexOf(c.name) >= 0)
            Fail(QStringLiteral("повторяется поле %1").arg(c.name));
        defs.Add(c.name, c.fieldType, c.fieldType == ftString ? c.length : 0);
    }
    std::vector<std::vector<Variant>> rows;
    rows.reserve(size_t(recordCount));
    for (qint64 r = 0; r < recordCount; ++r) {
        const char *rec = data + headerLength + r * recordLength;
        if (rec[0] == '*')
            continue;
        std::vector<Variant> values;
        values.reserve(stored.size());
        for (int i : stored) {
            const Column &c = columns[size_t(i)];
            values.push_back(Value(c, rec + 1 + c.offset, page));
        }
        rows.push_back(std::move(values));
    }
    dest.Close();
    dest.ClearFields();
    dest.AssignData(defs, std::move(rows));
    dest.First();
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

QByteArray rightAligned(const QByteArray &t, int length)
{
    if (t.size() > length)
        return QByteArray(length, '*');
    return QByteArray(length - t.size(), ' ') + t;
}

} // namespace

void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options)
{
    const Codepage::Page page = PageOfDriver(static_cast<unsigned char>(options.LanguageDriver));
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
        case ftLargeint: c.type = 'N'; c.length = 18; break;
        case ftFloat: case ftBCD: case ftFMTBcd: c.type = 'N'; c.length = 20; c.decimals = 6; break;
        case ftCurrency:
            if (options.FoxPro) { c.type = 'Y'; c.length = 8; }
            else { c.type = 'N'; c.length = 20; c.decimals = 4; }
            break;
        case ftDate: c.type = 'D'; c.length = 8; break;
        case ftDateTime: case ftTime:
            if (options.FoxPro) { c.type = 'T'; c.length = 8; }
            else { c.type = 'D'; c.length = 8; }
            break;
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

    QByteArray body;
    quint32 count = 0;
    OpenScope open(&source);
    for (source.First(); !source.Eof(); source.Next(), ++count) {
        QByteArray rec(recordLength, ' ');
        int off = 1;
        for (const OutColumn &c : columns) {
            const Field *f = c.field;
            QByteArray v;
            if (!f->IsNull()) {
                switch (c.type) {
                case 'N':
                    v = rightAligned(c.decimals > 0 ? QByteArray::number(f->DataType() == ftCurrency ? f->AsCurrency().toDouble() : f->AsFloat(), 'f', c.decimals)
                                                    : QByteArray::number(f->AsLargeInt()), c.length);
                    break;
                case 'Y': {
                    v = QByteArray(8, '\0');
                    const qint64 raw = f->AsCurrency().raw();
                    put32(v, 0, quint32(quint64(raw) & 0xFFFFFFFFu));
                    put32(v, 4, quint32(quint64(raw) >> 32));
                    break;
                }
                case 'D': {
                    int y = 0, m = 0, d = 0;
                    dt::DecodeDate(f->AsDateTime(), y, m, d);
                    v = QByteArray::number(y).rightJustified(4, '0') + QByteArray::number(m).rightJustified(2, '0')
                        + QByteArray::number(d).rightJustified(2, '0');
                    break;
                }
                case 'T': {
                    v = QByteArray(8, '\0');
                    const double t = f->AsDateTime();
                    const double day = std::floor(t);
                    put32(v, 0, quint32(qint32(day) + dt::JulianDayOfZero));
                    put32(v, 4, quint32(qRound((t - day) * 86400000.0)));
                    break;
                }
                case 'L':
                    v = f->AsBoolean() ? "T" : "F";
                    break;
                default:
                    v = Codepage::fromUnicode(f->AsString(), page).left(c.length);
                }
            } else if (c.type == 'Y' || c.type == 'T') {
                v = QByteArray(8, '\0');
            }
            rec.replace(off, int(v.size()), v);
            off += c.length;
        }
        body += rec;
    }
    put32(header, 4, count);
    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ") + out.errorString());
    body += '\x1A';
    if (out.write(header) != header.size() || out.write(body) != body.size())
        throw Exception(QStringLiteral("Ошибка записи: ") + out.errorString());
}

void ReadFile(const QString &fileName, MemDataSet &dest)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + f.errorString());
    ReadBytes(f.readAll(), dest);
}

} // namespace DbfTable
