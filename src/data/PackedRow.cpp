// The stored rows of a dataset: the packed row (one buffer of fixed cells and the texts and
// bytes after them), its builder that a fetch writes into, and the row store.
#include "DataSet.h"

#include "Exceptions.h"

#include <cstring>

// ---- PackedRow ----
//
// Buffer: quint32 cell count, quint32 flags (1: some cell holds a boxed Variant), quint32 bytes
// of the whole buffer, then a cell of 9 bytes per value (kind, 8 bytes of payload), then the
// texts and bytes the cells point to (payload: quint32 offset from the buffer's start, quint32
// length).

namespace {

enum CellKind : quint8 {
    ckEmpty, ckNull, ckBool, ckInt32, ckInt64, ckDouble, ckCurrency, ckDateTime,
    ckLatin1, // offset, characters (one byte each)
    ckUtf8,   // offset, bytes
    ckUtf16,  // offset, characters (two bytes each)
    ckBytes,  // offset, bytes
    ckBoxed,  // a Variant* owned by the row (arrays and values carrying a platform type code)
};

constexpr size_t HeaderSize = 12;
constexpr size_t CellSize = 9;
constexpr quint32 FlagBoxed = 1;

inline quint32 rd32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline const char *cellAt(const char *data, int i) { return data + HeaderSize + CellSize * size_t(i); }

Variant cellValue(const char *data, int i)
{
    const char *c = cellAt(data, i);
    const char *p = c + 1;
    switch (quint8(*c)) {
    case ckEmpty: return Variant();
    case ckNull: return Variant::null();
    case ckBool: return Variant(*p != 0);
    case ckInt32: {
        qint32 v;
        std::memcpy(&v, p, 4);
        return Variant(int(v));
    }
    case ckInt64: {
        qint64 v;
        std::memcpy(&v, p, 8);
        return Variant(v);
    }
    case ckDouble: {
        double v;
        std::memcpy(&v, p, 8);
        return Variant(v);
    }
    case ckCurrency: {
        qint64 v;
        std::memcpy(&v, p, 8);
        return Variant(Currency::fromRaw(v));
    }
    case ckDateTime: {
        double v;
        std::memcpy(&v, p, 8);
        return Variant::fromDateTime(v);
    }
    case ckLatin1: return Variant(QString::fromLatin1(data + rd32(p), qsizetype(rd32(p + 4))));
    case ckUtf8: return Variant(QString::fromUtf8(data + rd32(p), qsizetype(rd32(p + 4))));
    case ckUtf16: {
        const qsizetype n = qsizetype(rd32(p + 4));
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), data + rd32(p), size_t(n) * 2);
        return Variant(s);
    }
    case ckBytes: return Variant(QByteArray(data + rd32(p), qsizetype(rd32(p + 4))));
    case ckBoxed: {
        const Variant *v;
        std::memcpy(&v, p, sizeof v);
        return *v;
    }
    }
    return Variant::null();
}

} // namespace

PackedRow::PackedRow(const PackedRow &o)
{
    if (!o.FData)
        return;
    const size_t n = o.byteSize();
    FData = new char[n];
    std::memcpy(FData, o.FData, n);
    if (rd32(FData + 4) & FlagBoxed)
        for (int i = 0, c = int(size()); i < c; ++i) {
            char *cell = FData + HeaderSize + CellSize * size_t(i);
            if (quint8(*cell) != ckBoxed)
                continue;
            const Variant *v;
            std::memcpy(&v, cell + 1, sizeof v);
            Variant *copy = new Variant(*v);
            std::memcpy(cell + 1, &copy, sizeof copy);
        }
}

PackedRow &PackedRow::operator=(const PackedRow &o)
{
    if (this != &o) {
        PackedRow tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}

PackedRow &PackedRow::operator=(PackedRow &&o) noexcept
{
    if (this != &o) {
        freeData();
        FData = o.FData;
        o.FData = nullptr;
    }
    return *this;
}

PackedRow::~PackedRow() { freeData(); }

void PackedRow::freeData()
{
    if (!FData)
        return;
    if (rd32(FData + 4) & FlagBoxed)
        for (int i = 0, c = int(size()); i < c; ++i) {
            const char *cell = cellAt(FData, i);
            if (quint8(*cell) != ckBoxed)
                continue;
            Variant *v;
            std::memcpy(&v, cell + 1, sizeof v);
            delete v;
        }
    delete[] FData;
    FData = nullptr;
}

size_t PackedRow::size() const { return FData ? rd32(FData) : 0; }

size_t PackedRow::byteSize() const { return FData ? rd32(FData + 8) : 0; }

Variant PackedRow::at(int i) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return Variant::null();
    return cellValue(FData, i);
}

bool PackedRow::identicalAt(int i, const Variant &v) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return v.identical(Variant::null());
    const char *c = cellAt(FData, i);
    const char *p = c + 1;
    switch (quint8(*c)) {
    case ckLatin1:
        return v.type() == Variant::String
            && v.toString() == QLatin1StringView(FData + rd32(p), qsizetype(rd32(p + 4)));
    case ckUtf16: { // the text may start at an odd offset: compared as bytes
        if (v.type() != Variant::String)
            return false;
        const QString s = v.toString();
        const qsizetype n = qsizetype(rd32(p + 4));
        return s.size() == n && std::memcmp(s.constData(), FData + rd32(p), size_t(n) * 2) == 0;
    }
    case ckBytes:
        return v.type() == Variant::Bytes
            && QByteArrayView(v.toBytes()) == QByteArrayView(FData + rd32(p), qsizetype(rd32(p + 4)));
    default: // scalars cost nothing to make; UTF-8 and boxed values compare as read
        return cellValue(FData, i).identical(v);
    }
}

bool PackedRow::isNullOrEmpty(int i) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return true;
    const quint8 k = quint8(*cellAt(FData, i));
    if (k == ckBoxed)
        return at(i).isNullOrEmpty();
    return k == ckEmpty || k == ckNull;
}

Variant::Type PackedRow::typeAt(int i) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return Variant::Null;
    switch (quint8(*cellAt(FData, i))) {
    case ckEmpty: return Variant::Empty;
    case ckNull: return Variant::Null;
    case ckBool: return Variant::Bool;
    case ckInt32: return Variant::Int32;
    case ckInt64: return Variant::Int64;
    case ckDouble: return Variant::Double;
    case ckCurrency: return Variant::CurrencyT;
    case ckDateTime: return Variant::DateTimeT;
    case ckLatin1:
    case ckUtf8:
    case ckUtf16: return Variant::String;
    case ckBytes: return Variant::Bytes;
    default: return at(i).type(); // boxed
    }
}

QLatin1StringView PackedRow::latin1At(int i) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return {};
    const char *c = cellAt(FData, i);
    if (quint8(*c) != ckLatin1)
        return {};
    return QLatin1StringView(FData + rd32(c + 1), qsizetype(rd32(c + 5)));
}

std::vector<Variant> PackedRow::toVector() const
{
    std::vector<Variant> out;
    const int n = int(size());
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(cellValue(FData, i));
    return out;
}

void PackedRow::assign(const std::vector<Variant> &values)
{
    PackedRowBuilder b;
    b.begin(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        b.setVariant(int(i), values[i]);
    *this = b.finish();
}

bool PackedRow::setScalarAt(int i, const Variant &v)
{
    if (!FData || i < 0 || size_t(i) >= size() || v.varTypeHint() != 0)
        return false;
    char *c = FData + HeaderSize + CellSize * size_t(i);
    if (quint8(*c) > ckDateTime)
        return false;
    char *p = c + 1;
    switch (v.type()) {
    case Variant::Empty: *c = char(ckEmpty); return true;
    case Variant::Null: *c = char(ckNull); return true;
    case Variant::Bool: *c = char(ckBool); *p = char(v.toBool() ? 1 : 0); return true;
    case Variant::Int32: {
        const qint32 x = v.toInt();
        *c = char(ckInt32);
        std::memcpy(p, &x, 4);
        return true;
    }
    case Variant::Int64: {
        const qint64 x = v.toInt64();
        *c = char(ckInt64);
        std::memcpy(p, &x, 8);
        return true;
    }
    case Variant::Double: {
        const double x = v.toDouble();
        *c = char(ckDouble);
        std::memcpy(p, &x, 8);
        return true;
    }
    case Variant::CurrencyT: {
        const qint64 x = v.toCurrency().raw();
        *c = char(ckCurrency);
        std::memcpy(p, &x, 8);
        return true;
    }
    case Variant::DateTimeT: {
        const double x = double(v.toDateTime());
        *c = char(ckDateTime);
        std::memcpy(p, &x, 8);
        return true;
    }
    default: return false;
    }
}

// ---- EditRecord ----

// Between records every value is empty and none is held, so beginning one costs nothing per
// value and ending one only as much as the values held.
void EditRecord::begin(const PackedRow *stored, int count)
{
    clear();
    if (stored)
        FStored = *stored;
    FValues.resize(size_t(count));
    FIsHeld.resize(size_t(count), 0);
}

void EditRecord::clear()
{
    for (int i : FHeld) {
        FValues[size_t(i)] = Variant();
        FIsHeld[size_t(i)] = 0;
    }
    FHeld.clear();
    FStored = PackedRow();
    FPosted = nullptr;
}

Variant &EditRecord::hold(int i)
{
    if (!FIsHeld.at(size_t(i))) {
        FValues[size_t(i)] = FStored.at(i);
        FIsHeld[size_t(i)] = 1;
        FHeld.push_back(i);
    }
    return FValues[size_t(i)];
}

std::vector<Variant> &EditRecord::values()
{
    for (int i = 0, n = int(FValues.size()); i < n; ++i)
        hold(i);
    return FValues;
}

PackedRow EditRecord::take()
{
    const int count = int(FValues.size());
    bool inPlace = FStored.size() == size_t(count);
    for (size_t k = 0; inPlace && k < FHeld.size(); ++k)
        inPlace = FStored.setScalarAt(FHeld[k], FValues[size_t(FHeld[k])]);
    PackedRow out;
    if (inPlace) {
        out = std::move(FStored);
    } else {
        // Cells set in place above are held ones, which are written from the values anyway.
        PackedRowBuilder b;
        b.begin(count);
        const int stored = int(FStored.size());
        for (int i = 0; i < count; ++i) {
            if (FIsHeld[size_t(i)])
                b.setVariant(i, FValues[size_t(i)]);
            else if (i < stored)
                b.copyCell(i, FStored, i);
        }
        out = b.finish();
    }
    FStored = PackedRow();
    return out;
}

// ---- PackedRowBuilder ----

PackedRowBuilder::~PackedRowBuilder()
{
    for (Variant *v : FBoxed)
        delete v;
}

void PackedRowBuilder::begin(int count)
{
    for (Variant *v : FBoxed)
        delete v;
    FBoxed.clear();
    FCount = count;
    FBuf.resize(HeaderSize + CellSize * size_t(count));
    const quint32 n = quint32(count), flags = 0;
    std::memcpy(FBuf.data(), &n, 4);
    std::memcpy(FBuf.data() + 4, &flags, 4);
    for (int i = 0; i < count; ++i)
        FBuf[HeaderSize + CellSize * size_t(i)] = char(ckNull);
}

char *PackedRowBuilder::cell(int i) { return FBuf.data() + HeaderSize + CellSize * size_t(i); }

void PackedRowBuilder::setNull(int i) { *cell(i) = char(ckNull); }

template <class T>
void PackedRowBuilder::setScalar(int i, quint8 kind, T v)
{
    char *c = cell(i);
    c[0] = char(kind);
    std::memcpy(c + 1, &v, sizeof v);
}

void PackedRowBuilder::setBool(int i, bool v) { setScalar(i, ckBool, char(v ? 1 : 0)); }
void PackedRowBuilder::setInt32(int i, qint32 v) { setScalar(i, ckInt32, v); }
void PackedRowBuilder::setInt64(int i, qint64 v) { setScalar(i, ckInt64, v); }
void PackedRowBuilder::setDouble(int i, double v) { setScalar(i, ckDouble, v); }
void PackedRowBuilder::setCurrency(int i, Currency v) { setScalar(i, ckCurrency, qint64(v.raw())); }
void PackedRowBuilder::setDateTime(int i, DateTime v) { setScalar(i, ckDateTime, double(v)); }

void PackedRowBuilder::setTail(int i, quint8 tag, const char *data, size_t bytes, quint32 len)
{
    const size_t off = FBuf.size();
    if (off + bytes > 0xFFFFFFFFu)
        throw EDatabaseError(QStringLiteral("Запись набора данных больше 4 ГБ"));
    FBuf.resize(off + bytes);
    if (bytes)
        std::memcpy(FBuf.data() + off, data, bytes);
    char *c = cell(i);
    c[0] = char(tag);
    const quint32 o = quint32(off);
    std::memcpy(c + 1, &o, 4);
    std::memcpy(c + 5, &len, 4);
}

void PackedRowBuilder::setUtf8(int i, const char *data, int len)
{
    bool ascii = true;
    for (int k = 0; k < len; ++k)
        if (quint8(data[k]) >= 0x80) {
            ascii = false;
            break;
        }
    setTail(i, ascii ? ckLatin1 : ckUtf8, data, size_t(len), quint32(len));
}

void PackedRowBuilder::setString(int i, const QString &s)
{
    const QChar *u = s.constData();
    const qsizetype n = s.size();
    bool latin1 = true;
    for (qsizetype k = 0; k < n; ++k)
        if (u[k].unicode() >= 0x100) {
            latin1 = false;
            break;
        }
    if (latin1) {
        const QByteArray b = s.toLatin1();
        setTail(i, ckLatin1, b.constData(), size_t(b.size()), quint32(b.size()));
    } else {
        setTail(i, ckUtf16, reinterpret_cast<const char *>(u), size_t(n) * 2, quint32(n));
    }
}

void PackedRowBuilder::setBytes(int i, const char *data, int len) { setTail(i, ckBytes, data, size_t(len), quint32(len)); }

void PackedRowBuilder::setVariant(int i, const Variant &v)
{
    if (v.varTypeHint() != 0 || v.type() == Variant::Array) {
        Variant *box = new Variant(v);
        FBoxed.push_back(box);
        char *c = cell(i);
        c[0] = char(ckBoxed);
        std::memcpy(c + 1, &box, sizeof box);
        return;
    }
    switch (v.type()) {
    case Variant::Empty: *cell(i) = char(ckEmpty); break;
    case Variant::Null: setNull(i); break;
    case Variant::Bool: setBool(i, v.toBool()); break;
    case Variant::Int32: setInt32(i, v.toInt()); break;
    case Variant::Int64: setInt64(i, v.toInt64()); break;
    case Variant::Double: setDouble(i, v.toDouble()); break;
    case Variant::CurrencyT: setCurrency(i, v.toCurrency()); break;
    case Variant::DateTimeT: setDateTime(i, v.toDateTime()); break;
    case Variant::String: setString(i, v.toString()); break;
    case Variant::Bytes: {
        const QByteArray b = v.toBytes();
        setBytes(i, b.constData(), int(b.size()));
        break;
    }
    case Variant::Array: break;
    }
}

void PackedRowBuilder::copyCell(int i, const PackedRow &row, int j)
{
    if (!row.FData || j < 0 || size_t(j) >= row.size()) {
        setNull(i);
        return;
    }
    const char *c = cellAt(row.FData, j);
    const quint8 k = quint8(*c);
    if (k >= ckLatin1 && k <= ckBytes) {
        const quint32 len = rd32(c + 5);
        setTail(i, k, row.FData + rd32(c + 1), size_t(len) * (k == ckUtf16 ? 2u : 1u), len);
    } else if (k == ckBoxed) {
        setVariant(i, cellValue(row.FData, j));
    } else {
        std::memcpy(cell(i), c, CellSize);
    }
}

PackedRow PackedRowBuilder::finish()
{
    if (!FBoxed.empty()) {
        const quint32 flags = FlagBoxed;
        std::memcpy(FBuf.data() + 4, &flags, 4);
    }
    const quint32 bytes = quint32(FBuf.size());
    std::memcpy(FBuf.data() + 8, &bytes, 4);
    PackedRow r;
    r.FData = new char[FBuf.size()];
    std::memcpy(r.FData, FBuf.data(), FBuf.size());
    FBoxed.clear(); // owned by the row now
    begin(FCount);
    return r;
}

// ---- RowStore ----

DataRowPtr RowStore::NewRow(const std::vector<Variant> &values)
{
    auto r = std::make_shared<DataRow>();
    r->Id = NextId++;
    r->Values.assign(values);
    return r;
}

DataRowPtr RowStore::NewRow(PackedRow values)
{
    auto r = std::make_shared<DataRow>();
    r->Id = NextId++;
    r->Values = std::move(values);
    return r;
}

int RowStore::IndexOf(quint64 id) const
{
    for (int i = int(Rows.size()) - 1; i >= 0; --i)
        if (Rows[i]->Id == id)
            return i;
    return -1;
}
