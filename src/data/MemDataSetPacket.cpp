// The two data-packet formats of MemDataSet.
//
// Binary: a QDataStream (Qt 6.0 encoding) of the magic "VXDP", the format version, the field
// definitions and the rows, each value with its kind.
// XML: the data packet other programs write and read, <DATAPACKET Version="2.0"> with
// METADATA/FIELDS/FIELD and ROWDATA/ROW, a missing attribute meaning Null.
#include "MemDataSet.h"

#include "DataPacketWriter.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "zvXMLEntities.h"

#include <QLocale>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr quint32 PacketMagic = 0x56584450; // "VXDP"
constexpr quint16 PacketVersion = 1;

[[noreturn]] void badPacket(const QString &detail = QString())
{
    QString m = QStringLiteral("Неверный формат пакета данных");
    if (!detail.isEmpty())
        m += QStringLiteral(": ") + detail;
    throw EDatabaseError(m);
}

// The largest size (and precision) a field of a packet may have: the XML form writes a wide
// string's width in bytes, twice its size, into a 32-bit attribute.
constexpr qint64 MaxFieldSize = INT32_MAX / 2;

// A field's size and precision as a packet gives them: from 0 to MaxFieldSize.
// What a packet keeps of a field definition: name, type, size, precision and Required.
FieldDef packetDef(const FieldDef &s)
{
    FieldDef d;
    d.Name = s.Name;
    d.DataType = s.DataType;
    d.Size = s.Size;
    d.Precision = s.Precision;
    d.Required = s.Required;
    return d;
}

void checkFieldSize(const FieldDef &d)
{
    if (d.Size < 0 || d.Size > MaxFieldSize || d.Precision < 0 || d.Precision > MaxFieldSize)
        badPacket(QStringLiteral("недопустимый размер поля %1 (%2, точность %3)").arg(d.Name).arg(d.Size).arg(d.Precision));
}

// ---- binary ----

Variant readValue(QDataStream &s)
{
    quint8 t;
    s >> t;
    switch (t) {
    case Variant::Empty:
    case Variant::Null: return Variant::null();
    case Variant::Bool: { bool b; s >> b; return Variant(b); }
    case Variant::Int32: { qint32 i; s >> i; return Variant(int(i)); }
    case Variant::Int64: { qint64 i; s >> i; return Variant(i); }
    case Variant::Double: { double d; s >> d; return Variant(d); }
    case Variant::DateTimeT: { double d; s >> d; return Variant::fromDateTime(d); }
    case Variant::CurrencyT: { qint64 r; s >> r; return Variant(Currency::fromRaw(r)); }
    case Variant::String: { QString x; s >> x; return Variant(x); }
    case Variant::Bytes: { QByteArray b; s >> b; return Variant(b); }
    default: badPacket(QStringLiteral("неизвестный тип значения %1").arg(t));
    }
}

// A value read from a binary packet, as its field holds it: the kinds a field of that type
// stores (numbers of another width are taken when they fit); anything else refuses the packet,
// so that nothing the dataset could not hold itself comes in.
Variant fieldValue(const FieldDef &d, const Variant &v)
{
    const Variant::Type t = v.type();
    if (t == Variant::Null || t == Variant::Empty)
        return Variant::null();
    auto wrong = [&]() -> Variant {
        badPacket(QStringLiteral("значение вида %1 в поле %2 типа %3").arg(int(t)).arg(d.Name, DataTypeName(d.DataType)));
    };
    const bool integer = t == Variant::Int32 || t == Variant::Int64;
    switch (d.DataType) {
    case ftString:
    case ftWideString:
        return t == Variant::String ? v : wrong();
    case ftMemo:
    case ftWideMemo:
        if (t == Variant::Bytes)
            return Variant(QString::fromUtf8(v.toBytes()));
        return t == Variant::String ? v : wrong();
    case ftSmallint:
    case ftInteger:
    case ftAutoInc: {
        if (!integer)
            return wrong();
        const qint64 x = v.toInt64();
        const qint64 lo = d.DataType == ftSmallint ? -32768 : INT32_MIN, hi = d.DataType == ftSmallint ? 32767 : INT32_MAX;
        if (x < lo || x > hi)
            badPacket(QStringLiteral("значение %1 вне допустимого диапазона поля %2").arg(x).arg(d.Name));
        return Variant(int(x));
    }
    case ftLargeint:
        return integer ? Variant(v.toInt64()) : wrong();
    case ftFloat:
        return integer || t == Variant::Double || t == Variant::CurrencyT ? Variant(v.toDouble()) : wrong();
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        if (t == Variant::CurrencyT)
            return v;
        if (integer || t == Variant::Double) {
            const double x = v.toDouble();
            if (!(std::fabs(x) < 922337203685477.0))
                badPacket(QStringLiteral("значение %1 вне допустимого диапазона поля %2").arg(x).arg(d.Name));
            return Variant(Currency::fromDouble(x));
        }
        return wrong();
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (t != Variant::DateTimeT && t != Variant::Double)
            return wrong();
        // Days of the years 1 to 9999.
        if (!(v.toDouble() >= -693593 && v.toDouble() < 2958466))
            badPacket(QStringLiteral("недопустимая дата в поле %1").arg(d.Name));
        return Variant::fromDateTime(v.toDouble());
    case ftBoolean:
        return t == Variant::Bool ? v : wrong();
    case ftBlob:
    case ftBytes:
        if (t == Variant::String)
            return Variant(v.toString().toUtf8());
        return t == Variant::Bytes ? v : wrong();
    case ftUnknown:
        break;
    }
    return wrong();
}

// The rows' values, as readValue reads them: the kind (quint8), then the value in QDataStream's
// big-endian Qt 6.0 encoding (a null text or byte array as length 0xFFFFFFFF). They are encoded
// straight into the packet: a stream write a value costs more than the value.
class PacketSink
{
public:
    explicit PacketSink(QByteArray &out) : FOut(out) {}
    void value(const Variant &v)
    {
        u8(quint8(v.type()));
        switch (v.type()) {
        case Variant::Empty:
        case Variant::Null: break;
        case Variant::Bool: u8(v.toBool() ? 1 : 0); break;
        case Variant::Int32: be(quint32(qint32(v.toInt()))); break;
        case Variant::Int64: be(quint64(v.toInt64())); break;
        case Variant::Double:
        case Variant::DateTimeT: be(bitsOf(v.toDouble())); break;
        case Variant::CurrencyT: be(quint64(v.toCurrency().raw())); break;
        case Variant::String: string(v.toString()); break;
        case Variant::Bytes: bytes(v.toBytes()); break;
        case Variant::Array: throw EDatabaseError(QStringLiteral("Массив не может быть значением поля"));
        }
    }

private:
    QByteArray &FOut;
    static quint64 bitsOf(double d)
    {
        quint64 u;
        std::memcpy(&u, &d, 8);
        return u;
    }
    // Room for n more bytes, the buffer doubling as it grows.
    void room(qsizetype n)
    {
        if (FOut.size() + n > FOut.capacity())
            FOut.reserve(std::max(FOut.size() + n, FOut.capacity() * 2));
    }
    void u8(quint8 b)
    {
        room(1);
        FOut.append(char(b));
    }
    template <class T>
    void be(T v)
    {
        const T b = qToBigEndian(v);
        room(qsizetype(sizeof b));
        FOut.append(reinterpret_cast<const char *>(&b), qsizetype(sizeof b));
    }
    void string(const QString &s)
    {
        if (s.isNull()) {
            be(quint32(0xFFFFFFFFu));
            return;
        }
        be(quint32(s.size() * 2));
        const qsizetype at = FOut.size();
        room(s.size() * 2);
        FOut.resize(at + s.size() * 2);
        qToBigEndian<char16_t>(s.utf16(), s.size(), FOut.data() + at);
    }
    void bytes(const QByteArray &b)
    {
        if (b.isNull()) {
            be(quint32(0xFFFFFFFFu));
            return;
        }
        be(quint32(b.size()));
        room(b.size());
        FOut.append(b);
    }
};

QByteArray writeBinary(const FieldDefs &defs, const std::vector<DataRowPtr> &rows)
{
    DataPacketWriter w(defs);
    std::vector<Variant> values;
    for (const DataRowPtr &r : rows) {
        values.clear();
        for (int i = 0; i < defs.Count(); ++i)
            values.push_back(i < int(r->Values.size()) ? r->Values[i] : Variant::null());
        w.AddRow(values);
    }
    return w.Finish();
}

RowStorePtr readBinary(const QByteArray &bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic;
    quint16 version;
    qint32 count;
    s >> magic >> version >> count;
    if (magic != PacketMagic)
        badPacket();
    if (version > PacketVersion)
        badPacket(QStringLiteral("версия %1 не поддерживается").arg(version));
    // Counts are checked against the bytes that remain: a field definition takes at least 17
    // bytes, a value at least one.
    auto remaining = [&] { return qint64(bytes.size()) - s.device()->pos(); };
    if (count < 0 || count > 100000 || count > remaining() / 17)
        badPacket(QStringLiteral("число полей %1 не соответствует размеру пакета").arg(count));
    auto store = std::make_shared<RowStore>();
    for (int i = 0; i < count; ++i) {
        FieldDef d;
        qint32 type, size, precision;
        s >> d.Name >> type >> size >> precision >> d.Required;
        if (type <= ftUnknown || type > ftWideMemo)
            badPacket(QStringLiteral("неизвестный тип поля %1").arg(type));
        d.DataType = DataType(type);
        d.Size = size;
        d.Precision = precision;
        checkFieldSize(d);
        store->Defs.Add(d);
    }
    qint64 rows;
    s >> rows;
    if (s.status() != QDataStream::Ok)
        badPacket(QStringLiteral("пакет обрезан"));
    if (rows < 0 || (count == 0 ? rows > 0 : rows > remaining() / count))
        badPacket(QStringLiteral("число строк %1 не соответствует размеру пакета").arg(rows));
    for (qint64 r = 0; r < rows; ++r) {
        std::vector<Variant> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.push_back(fieldValue(store->Defs[i], readValue(s)));
        if (s.status() != QDataStream::Ok)
            badPacket(QStringLiteral("пакет обрезан"));
        store->Rows.push_back(store->NewRow(std::move(values)));
    }
    return store;
}

// ---- XML ----

struct XmlType
{
    const char *fieldType;
    const char *subType;
};

XmlType xmlTypeOf(DataType t)
{
    switch (t) {
    case ftString: return {"string", nullptr};
    case ftWideString: return {"string.uni", nullptr};
    case ftSmallint: return {"i2", nullptr};
    case ftInteger: return {"i4", nullptr};
    case ftAutoInc: return {"i4", "Autoinc"};
    case ftLargeint: return {"i8", nullptr};
    case ftFloat: return {"r8", nullptr};
    case ftCurrency: return {"r8", "Money"};
    case ftBCD: return {"fixed", nullptr};
    case ftFMTBcd: return {"fixedFMT", nullptr};
    case ftDate: return {"date", nullptr};
    case ftTime: return {"time", nullptr};
    case ftDateTime: return {"dateTime", nullptr};
    case ftBoolean: return {"boolean", nullptr};
    case ftMemo: return {"bin.hex", "Text"};
    case ftWideMemo: return {"bin.hex", "WideText"};
    case ftBlob: return {"bin.hex", "Binary"};
    case ftBytes: return {"bin.hex", nullptr};
    case ftUnknown: break;
    }
    return {"string", nullptr};
}

DataType typeOfXml(const QString &fieldType, const QString &subType)
{
    const QString ft = fieldType.toLower(), st = subType.toLower();
    if (ft == QLatin1String("string") || ft == QLatin1String("string.ansi"))
        return ftString;
    if (ft == QLatin1String("string.uni"))
        return ftWideString;
    if (ft == QLatin1String("i1") || ft == QLatin1String("i2") || ft == QLatin1String("ui1") || ft == QLatin1String("ui2"))
        return ftSmallint;
    if (ft == QLatin1String("i4") || ft == QLatin1String("ui4"))
        return st == QLatin1String("autoinc") ? ftAutoInc : ftInteger;
    if (ft == QLatin1String("i8") || ft == QLatin1String("ui8"))
        return ftLargeint;
    if (ft == QLatin1String("r8") || ft == QLatin1String("r4"))
        return st == QLatin1String("money") ? ftCurrency : ftFloat;
    if (ft == QLatin1String("fixed"))
        return ftBCD;
    if (ft == QLatin1String("fixedfmt"))
        return ftFMTBcd;
    if (ft == QLatin1String("date"))
        return ftDate;
    if (ft == QLatin1String("time"))
        return ftTime;
    if (ft == QLatin1String("datetime") || ft == QLatin1String("sqldatetime"))
        return ftDateTime;
    if (ft == QLatin1String("boolean"))
        return ftBoolean;
    if (ft == QLatin1String("bin.hex")) {
        if (st == QLatin1String("text"))
            return ftMemo;
        if (st == QLatin1String("widetext"))
            return ftWideMemo;
        if (st.isEmpty())
            return ftBytes;
        return ftBlob;
    }
    badPacket(QStringLiteral("неизвестный тип поля \"%1\"").arg(fieldType));
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString xmlDate(DateTime d)
{
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    return QStringLiteral("%1%2%3").arg(y, 4, 10, QLatin1Char('0')).arg(two(m), two(day));
}

QString xmlTime(DateTime d)
{
    int h, n, s, ms;
    dt::DecodeTime(d, h, n, s, ms);
    return QStringLiteral("%1:%2:%3%4").arg(two(h), two(n), two(s)).arg(ms, 3, 10, QLatin1Char('0'));
}

QString xmlNumber(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // the shortest digits that read back as the same double: no "13.880000000000001"
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString xmlValue(const FieldDef &def, const Variant &v)
{
    switch (def.DataType) {
    case ftDate: return xmlDate(v.toDateTime());
    case ftTime: return xmlTime(v.toDateTime());
    case ftDateTime: return xmlDate(v.toDateTime()) + QLatin1Char('T') + xmlTime(v.toDateTime());
    case ftBoolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftFloat: return xmlNumber(v.toDouble());
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        Currency c = v.type() == Variant::CurrencyT ? v.toCurrency() : Currency::fromDouble(v.toDouble());
        qint64 raw = c.raw();
        QString sign = raw < 0 ? QStringLiteral("-") : QString();
        quint64 a = raw < 0 ? quint64(-(raw + 1)) + 1 : quint64(raw);
        QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        return sign + QString::number(a / 10000) + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
    }
    case ftBlob:
    case ftBytes: return QString::fromLatin1(v.toBytes().toBase64());
    default: return v.toString();
    }
}

bool parseXmlDate(const QString &s, DateTime &out)
{
    QString t = s.trimmed();
    t.remove(QLatin1Char('-'));
    if (t.size() < 8)
        return false;
    bool ok1, ok2, ok3;
    int y = t.left(4).toInt(&ok1), m = t.mid(4, 2).toInt(&ok2), d = t.mid(6, 2).toInt(&ok3);
    return ok1 && ok2 && ok3 && dt::TryEncodeDate(y, m, d, out);
}

bool parseXmlTime(const QString &s, DateTime &out)
{
    QStringList p = s.trimmed().split(QLatin1Char(':'));
    if (p.size() < 2)
        return false;
    int h = p[0].toInt(), n = p[1].toInt(), sec = 0, ms = 0;
    if (p.size() > 2) {
        QString rest = p[2];
        rest.replace(QLatin1Char('.'), QString());
        sec = rest.left(2).toInt();
        ms = rest.mid(2, 3).toInt();
    }
    return dt::TryEncodeTime(h, n, sec, ms, out);
}

Variant parseXmlValue(const FieldDef &def, const QString &text)
{
    auto fail = [&]() -> Variant {
        badPacket(QStringLiteral("значение \"%1\" поля %2").arg(text, def.Name));
    };
    switch (def.DataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return Variant(text);
    case ftSmallint:
    case ftInteger:
    case ftAutoInc: {
        bool ok;
        int i = text.trimmed().toInt(&ok);
        if (def.DataType == ftSmallint && (i < -32768 || i > 32767))
            ok = false;
        return ok ? Variant(i) : fail();
    }
    case ftLargeint: {
        bool ok;
        qint64 i = text.trimmed().toLongLong(&ok);
        return ok ? Variant(i) : fail();
    }
    case ftFloat: {
        bool ok;
        double d = text.trimmed().toDouble(&ok);
        return ok ? Variant(d) : fail();
    }
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        QString t = text.trimmed();
        bool neg = t.startsWith(QLatin1Char('-'));
        if (neg || t.startsWith(QLatin1Char('+')))
            t.remove(0, 1);
        QString ip = t.section(QLatin1Char('.'), 0, 0), fp = t.section(QLatin1Char('.'), 1);
        if (fp.size() > 4) {
            bool ok;
            double d = text.trimmed().toDouble(&ok);
            return ok ? Variant(Currency::fromDouble(d)) : fail();
        }
        bool ok1 = true, ok2 = true;
        qint64 whole = ip.isEmpty() ? 0 : ip.toLongLong(&ok1);
        qint64 part = fp.isEmpty() ? 0 : fp.leftJustified(4, QLatin1Char('0')).toLongLong(&ok2);
        if (!ok1 || !ok2 || whole > 922337203685477LL)
            return fail();
        qint64 raw = whole * 10000 + part;
        return Variant(Currency::fromRaw(neg ? -raw : raw));
    }
    case ftDate: {
        DateTime d;
        return parseXmlDate(text, d) ? Variant::fromDateTime(d) : fail();
    }
    case ftTime: {
        DateTime d;
        return parseXmlTime(text, d) ? Variant::fromDateTime(d) : fail();
    }
    case ftDateTime: {
        QString t = text.trimmed();
        int sep = t.indexOf(QLatin1Char('T'));
        DateTime d, tm = 0;
        if (!parseXmlDate(sep < 0 ? t : t.left(sep), d))
            return fail();
        if (sep >= 0 && !parseXmlTime(t.mid(sep + 1), tm))
            return fail();
        return Variant::fromDateTime(dt::DateWithTime(d, tm));
    }
    case ftBoolean: {
        QString t = text.trimmed().toUpper();
        if (t == QLatin1String("TRUE") || t == QLatin1String("1") || t == QLatin1String("-1"))
            return Variant(true);
        if (t == QLatin1String("FALSE") || t == QLatin1String("0"))
            return Variant(false);
        return fail();
    }
    case ftBlob:
    case ftBytes: return Variant(QByteArray::fromBase64(text.toLatin1()));
    case ftUnknown: break;
    }
    return Variant(text);
}

// Field names become attribute names of the rows: a name XML cannot hold as one ("A B",
// "NA:ME", "1A") would give a packet that does not load again.
bool isXmlAttributeName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool start = c.isLetter() || c == u'_';
        if (i == 0 ? !start : !(start || c.isDigit() || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

QByteArray writeXml(const FieldDefs &defs, const std::vector<DataRowPtr> &rows)
{
    for (const FieldDef &d : defs)
        if (!isXmlAttributeName(d.Name))
            badPacket(QStringLiteral("имя поля \"%1\" нельзя записать в XML").arg(d.Name));
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const FieldDef &d : defs) {
        XmlType xt = xmlTypeOf(d.DataType);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), d.Name);
        w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(xt.fieldType));
        if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
            w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(d.Size));
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.Precision > 0 ? d.Precision : 18));
        } else if (d.DataType == ftString || d.DataType == ftBytes) {
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.Size));
        } else if (d.DataType == ftWideString) {
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(qint64(d.Size) * 2));
        }
        if (d.Required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        if (xt.subType)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(xt.subType));
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (const DataRowPtr &r : rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        for (int i = 0; i < defs.Count(); ++i) {
            if (i >= int(r->Values.size()) || r->Values[i].isNullOrEmpty())
                continue;
            w.writeAttribute(defs[i].Name, xmlValue(defs[i], r->Values[i]));
        }
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return out;
}

RowStorePtr readXml(QXmlStreamReader &x)
{
    auto store = std::make_shared<RowStore>();
    bool sawPacket = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (XMLDeclaresEntities(x))
            badPacket(XMLEntityDeclarationsRefused());
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = x.name();
        if (name == QLatin1String("DATAPACKET")) {
            sawPacket = true;
        } else if (name == QLatin1String("FIELD") && sawPacket) {
            const QXmlStreamAttributes a = x.attributes();
            FieldDef d;
            d.Name = a.value(QLatin1String("attrname")).toString();
            if (d.Name.isEmpty())
                d.Name = a.value(QLatin1String("fieldname")).toString();
            d.DataType = typeOfXml(a.value(QLatin1String("fieldtype")).toString(), a.value(QLatin1String("SUBTYPE")).toString());
            const auto number = [&](QLatin1String attribute) {
                const QStringView text = a.value(attribute);
                bool ok = true;
                const qint64 v = text.isEmpty() ? 0 : text.toLongLong(&ok);
                if (!ok || v < 0 || v > 2 * MaxFieldSize)
                    badPacket(QStringLiteral("недопустимый размер поля %1: %2=\"%3\"").arg(d.Name, attribute, text.toString()));
                return int(v);
            };
            const int width = number(QLatin1String("WIDTH"));
            if (d.DataType == ftBCD || d.DataType == ftFMTBcd) {
                d.Size = number(QLatin1String("DECIMALS"));
                d.Precision = width;
            } else if (d.DataType == ftWideString) {
                d.Size = width / 2;
            } else if (d.DataType == ftString || d.DataType == ftBytes) {
                d.Size = width;
            }
            d.Required = a.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            checkFieldSize(d);
            store->Defs.Add(d);
            // Nested definitions (nested datasets) are not ours: skip what the FIELD holds.
            x.skipCurrentElement();
        } else if (name == QLatin1String("ROW") && sawPacket) {
            std::vector<Variant> values(store->Defs.Count(), Variant::null());
            const QXmlStreamAttributes a = x.attributes();
            for (const QXmlStreamAttribute &attr : a) {
                int i = store->Defs.IndexOf(attr.name().toString());
                if (i < 0)
                    continue; // RowState and other bookkeeping attributes
                values[i] = parseXmlValue(store->Defs[i], attr.value().toString());
            }
            store->Rows.push_back(store->NewRow(std::move(values)));
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        badPacket(x.errorString());
    if (!sawPacket)
        badPacket(QStringLiteral("нет элемента DATAPACKET"));
    // Rows without a single field hold nothing, and the binary format refuses them: a packet
    // that loads must also save and load again.
    if (store->Defs.Count() == 0 && !store->Rows.empty())
        badPacket(QStringLiteral("строки без описания полей"));
    return store;
}

RowStorePtr readXmlBytes(const QByteArray &bytes)
{
    QXmlStreamReader x(bytes);
    try {
        return readXml(x);
    } catch (const EDatabaseError &) {
        // Older writers put ANSI text into packets without declaring it: read them as CP1251.
        if (x.error() != QXmlStreamReader::NotWellFormedError || bytes.contains("encoding="))
            throw;
        QString text = Codepage::fromAnsi(bytes);
        text.replace(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")), QString());
        QXmlStreamReader y(text);
        return readXml(y);
    }
}

bool looksLikeXml(const QByteArray &bytes)
{
    int i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

} // namespace

DataPacketWriter::DataPacketWriter(const FieldDefs &defs) : FFields(defs.Count())
{
    QDataStream s(&FOut, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << PacketMagic << PacketVersion << qint32(defs.Count());
    for (const FieldDef &d : defs)
        s << d.Name << qint32(d.DataType) << qint32(d.Size) << qint32(d.Precision) << d.Required;
    FCountAt = FOut.size();
    s << qint64(0); // the row count, known at the end
}

void DataPacketWriter::AddRow(const std::vector<Variant> &values)
{
    PacketSink sink(FOut);
    for (int i = 0; i < FFields; ++i)
        sink.value(i < int(values.size()) ? values[size_t(i)] : Variant::null());
    ++FRows;
}

QByteArray DataPacketWriter::Finish()
{
    qToBigEndian(FRows, FOut.data() + FCountAt);
    FRows = 0;
    return std::move(FOut);
}

QByteArray MemDataSet::SaveToBytes(PacketFormat format) const
{
    CheckActive();
    const_cast<MemDataSet *>(this)->CheckBrowseMode();
    const RowStore &store = *Store();
    return format == PacketFormat::Xml ? writeXml(store.Defs, store.Rows) : writeBinary(store.Defs, store.Rows);
}

PacketSnapshot PacketSnapshotOf(MemDataSet &source)
{
    source.CheckBrowseMode(); // refuses a closed dataset as SaveToBytes does
    // The source's rows themselves, without a cursor over them (a scan takes one snapshot).
    struct Rows : MemDataSet
    {
        static const RowStore &of(const MemDataSet &m) { return *(m.*(&Rows::Store))(); }
    };
    const RowStore &store = Rows::of(source);
    PacketSnapshot s;
    s.Defs = store.Defs;
    s.Rows.reserve(store.Rows.size());
    for (const DataRowPtr &r : store.Rows)
        s.Rows.push_back(std::make_shared<DataRow>(*r));
    return s;
}

QByteArray PacketSnapshot::Bytes() const { return writeBinary(Defs, Rows); }

std::optional<QByteArray> MemDataSet::SaveViewToBytes() const
{
    CheckActive();
    const_cast<MemDataSet *>(this)->CheckBrowseMode();
    const FieldDefs &stored = Store()->Defs;
    const std::vector<Field *> fields = FieldList();
    if (int(fields.size()) != stored.Count())
        return std::nullopt;
    FieldDefs defs;
    for (int i = 0; i < stored.Count(); ++i) {
        const Field *f = fields[i];
        if (f->Kind() != fkData || f->DataType() != stored[i].DataType
            || f->FieldName().compare(stored[i].Name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required).Precision = f->Precision;
    }
    return writeBinary(defs, ViewRows());
}

PacketCopy PacketCopyOf(MemDataSet &source)
{
    source.CheckBrowseMode(); // refuses a closed dataset as SaveToBytes does
    // every stored row in the store's order, whatever the source's filter or index
    struct Rows : MemDataSet
    {
        using DataSet::Store;
    } rows;
    rows.CloneCursor(source);
    const RowStore &from = *rows.Store();
    const int count = from.Defs.Count();
    // What a reader of the packet would refuse (see readBinary).
    if (count > 100000)
        badPacket(QStringLiteral("число полей %1 не соответствует размеру пакета").arg(count));
    auto refuseArrays = [&](size_t fromRow) {
        for (size_t r = fromRow; r < from.Rows.size(); ++r)
            for (int i = 0; i < count && i < int(from.Rows[r]->Values.size()); ++i)
                if (from.Rows[r]->Values[i].type() == Variant::Array)
                    throw EDatabaseError(QStringLiteral("Массив не может быть значением поля"));
    };
    PacketCopy copy;
    for (const FieldDef &s : from.Defs) {
        FieldDef d = packetDef(s);
        if (d.DataType <= ftUnknown || d.DataType > ftWideMemo) {
            refuseArrays(0); // the writer stops at an array before anything is read
            badPacket(QStringLiteral("неизвестный тип поля %1").arg(int(d.DataType)));
        }
        try {
            checkFieldSize(d);
        } catch (...) {
            refuseArrays(0);
            throw;
        }
        copy.Defs.Add(d);
    }
    if (count == 0 && !from.Rows.empty()) {
        refuseArrays(0);
        badPacket(QStringLiteral("число строк %1 не соответствует размеру пакета").arg(from.Rows.size()));
    }
    copy.Rows.reserve(from.Rows.size());
    for (size_t r = 0; r < from.Rows.size(); ++r) {
        const PackedRow &row = from.Rows[r]->Values;
        std::vector<Variant> values;
        values.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const Variant v = i < int(row.size()) ? row[i] : Variant::null();
            if (v.type() == Variant::Array)
                throw EDatabaseError(QStringLiteral("Массив не может быть значением поля"));
            try {
                values.push_back(fieldValue(copy.Defs[i], v));
            } catch (...) {
                refuseArrays(r);
                throw;
            }
        }
        copy.Rows.push_back(std::move(values));
    }
    return copy;
}

bool PackedCopyOf(MemDataSet &source, FieldDefs &defs, std::vector<PackedRow> &rows)
{
    source.CheckBrowseMode();
    struct Rows : MemDataSet
    {
        using DataSet::Store;
    } all;
    all.CloneCursor(source);
    const RowStore &from = *all.Store();
    const int count = from.Defs.Count();
    if (count == 0 || count > 100000)
        return false;
    FieldDefs out;
    for (const FieldDef &s : from.Defs) {
        FieldDef d = packetDef(s);
        // an autoincrement field's next value is counted when a packet's rows are opened
        if (d.DataType <= ftUnknown || d.DataType > ftWideMemo || d.DataType == ftAutoInc)
            return false;
        try {
            checkFieldSize(d);
        } catch (...) {
            return false;
        }
        out.Add(d);
    }
    // a value the packet keeps in its own kind keeps its value too (see fieldValue)
    const auto keepsKind = [](const FieldDef &d, const Variant &v) {
        try {
            return fieldValue(d, v).type() == v.type();
        } catch (...) {
            return false;
        }
    };
    // Whether a text or a byte string keeps its kind depends on the field's type alone, so those
    // cells are answered once per field (at its first such cell), without making their values.
    std::vector<signed char> keepsText(size_t(count), -1), keepsBytes(size_t(count), -1);
    const auto keepsStrings = [&](int i, Variant::Type t) {
        signed char &known = (t == Variant::String ? keepsText : keepsBytes)[size_t(i)];
        if (known < 0)
            known = keepsKind(out[i], t == Variant::String ? Variant(QStringLiteral("x")) : Variant(QByteArrayLiteral("x")));
        return known != 0;
    };
    std::vector<PackedRow> copy;
    copy.reserve(from.Rows.size());
    for (const DataRowPtr &r : from.Rows) {
        const PackedRow &row = r->Values;
        if (int(row.size()) != count)
            return false;
        for (int i = 0; i < count; ++i) {
            const Variant::Type t = row.typeAt(i);
            if (t == Variant::Null)
                continue;
            if (t == Variant::Empty || t == Variant::Array)
                return false;
            if (t == Variant::String || t == Variant::Bytes) {
                if (!keepsStrings(i, t))
                    return false;
            } else if (!keepsKind(out[i], row.at(i))) { // a scalar costs nothing to make
                return false;
            }
        }
        copy.push_back(row);
    }
    defs = std::move(out);
    rows = std::move(copy);
    return true;
}

void MemDataSet::LoadFromBytes(const QByteArray &packet)
{
    RowStorePtr store;
    if (looksLikeXml(packet))
        store = readXmlBytes(packet);
    else
        store = readBinary(packet);
    openStore(store);
}

void MemDataSet::SaveToFile(const QString &fileName) const
{
    PacketFormat f = QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0 ? PacketFormat::Xml
                                                                                                         : PacketFormat::Binary;
    SaveToFile(fileName, f);
}

void MemDataSet::SaveToFile(const QString &fileName, PacketFormat format) const
{
    // The packet goes to a temporary file beside the old one, reaches the disk and replaces the
    // old one in one rename: a crash at any moment leaves the old packet or the new one, never
    // a short file. An existing file keeps its permissions.
    QByteArray bytes = SaveToBytes(format);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()));
}

void MemDataSet::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString()));
    LoadFromBytes(f.readAll());
}
