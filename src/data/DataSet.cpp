#include "DataSet.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>

static QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// ---- PackedRow ----
//
// Buffer: quint32 cell count, quint32 flags (1: some cell holds a boxed Variant), then a cell
// of 9 bytes per value (kind, 8 bytes of payload), then the texts and bytes the cells point to
// (payload: quint32 offset from the buffer's start, quint32 length).

namespace {

enum CellKind : quint8 {
    ckEmpty, ckNull, ckBool, ckInt32, ckInt64, ckDouble, ckCurrency, ckDateTime,
    ckLatin1, // offset, characters (one byte each)
    ckUtf8,   // offset, bytes
    ckUtf16,  // offset, characters (two bytes each)
    ckBytes,  // offset, bytes
    ckBoxed,  // a Variant* owned by the row (arrays and values carrying a platform type code)
};

constexpr size_t HeaderSize = 8;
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

size_t PackedRow::byteSize() const
{
    if (!FData)
        return 0;
    // The total is the end of the last text, else the end of the cells.
    size_t end = HeaderSize + CellSize * size();
    for (int i = 0, c = int(size()); i < c; ++i) {
        const char *cell = cellAt(FData, i);
        const quint8 k = quint8(*cell);
        if (k >= ckLatin1 && k <= ckBytes) {
            size_t bytes = rd32(cell + 5) * (k == ckUtf16 ? 2u : 1u);
            end = std::max(end, size_t(rd32(cell + 1)) + bytes);
        }
    }
    return end;
}

Variant PackedRow::at(int i) const
{
    if (!FData || i < 0 || size_t(i) >= size())
        return Variant::null();
    return cellValue(FData, i);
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

PackedRow PackedRowBuilder::finish()
{
    if (!FBoxed.empty()) {
        const quint32 flags = FlagBoxed;
        std::memcpy(FBuf.data() + 4, &flags, 4);
    }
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

// ---- DataSet ----

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    auto observers = FObservers;
    for (const ObserverEntry &e : observers)
        e.observer->DataSetEvent(*this, DataEvent::Destroyed, nullptr);
}

void DataSet::CheckInactive() const
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Операция невозможна для открытого набора данных"));
}

void DataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Операция невозможна для закрытого набора данных"));
}

void DataSet::Open()
{
    if (Active())
        return;
    runEvent(BeforeOpen);
    RowStorePtr store = InternalOpen();
    if (!store)
        throw EDatabaseError(QStringLiteral("Нет данных для открытия набора"));
    FStore = store;
    try {
        bindFields();
    } catch (...) {
        FStore.reset();
        InternalClose();
        throw;
    }
    FAllFetched = false;
    FState = dsBrowse;
    FModified = false;
    resolveSlots();
    FViewVersion = 0;
    FCur = -1;
    rebuildView(false);
    if (FView.empty())
        fetchOne();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    calculate();
    DataEventOut(DataEvent::ActiveChange);
    runEvent(AfterOpen);
    runEvent(AfterScroll);
}

void DataSet::Close()
{
    if (!Active())
        return;
    runEvent(BeforeClose);
    FState = dsInactive;
    FEditBuffer.clear();
    FCalcBuffer.clear();
    InternalClose();
    FStore.reset();
    FView.clear();
    FCur = -1;
    FBof = FEof = true;
    unbindFields();
    DataEventOut(DataEvent::ActiveChange);
    runEvent(AfterClose);
}

void DataSet::bindFields()
{
    bool anyData = false;
    for (auto &f : FFields)
        if (f->FKind == fkData)
            anyData = true;
    if (!anyData) {
        // Default fields: one per definition, appended after persistent calculated ones.
        std::vector<std::unique_ptr<Field>> created;
        for (const FieldDef &d : FFieldDefs) {
            auto f = std::make_unique<Field>(d.Name, d.DataType, d.Size, fkData);
            f->Required = d.Required;
            f->Precision = d.Precision;
            f->FDefault = true;
            f->FDataSet = this;
            created.push_back(std::move(f));
        }
        for (auto &f : FFields)
            created.push_back(std::move(f));
        FFields = std::move(created);
    }
    int calc = 0;
    FHasCalc = false;
    for (auto &f : FFields) {
        if (f->FKind == fkCalculated) {
            f->FSlot = calc++;
            FHasCalc = true;
            continue;
        }
        int i = FFieldDefs.IndexOf(f->FName);
        if (i < 0) {
            QString name = f->FName;
            unbindFields();
            throw EDatabaseError(QStringLiteral("Не найдено поле ") + name);
        }
        f->FSlot = i;
    }
    FCalcBuffer.assign(calc, Variant::null());
}

void DataSet::unbindFields()
{
    FFields.erase(std::remove_if(FFields.begin(), FFields.end(), [](const std::unique_ptr<Field> &f) { return f->FDefault; }),
                  FFields.end());
    for (auto &f : FFields)
        f->FSlot = -1;
    FHasCalc = false;
}

void DataSet::resolveSlots()
{
    FIndexSlots.clear();
    FIndexFlags.clear();
    const QStringList fields = splitNames(FIndexKeys.Fields);
    auto listed = [&fields](const QString &names) {
        QStringList out = splitNames(names);
        for (const QString &n : out)
            if (!fields.contains(n, Qt::CaseInsensitive))
                throw EDatabaseError(QStringLiteral("Поле %1 не входит в поля индекса").arg(n));
        return out;
    };
    const QStringList desc = listed(FIndexKeys.DescFields);
    const QStringList caseIns = listed(FIndexKeys.CaseInsFields);
    for (const QString &n : fields) {
        int i = FFieldDefs.IndexOf(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Не найдено поле ") + n);
        FIndexSlots.push_back(i);
        quint8 flags = quint8(FIndexKeys.Options & (ixDescending | ixCaseInsensitive));
        if (desc.contains(n, Qt::CaseInsensitive))
            flags |= ixDescending;
        if (caseIns.contains(n, Qt::CaseInsensitive))
            flags |= ixCaseInsensitive;
        FIndexFlags.push_back(flags);
    }
    FFilterSlots.clear();
    for (const FilterCondition &c : FFilter) {
        int i = FFieldDefs.IndexOf(c.FieldName);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Не найдено поле ") + c.FieldName);
        FFilterSlots.push_back(i);
    }
}

bool DataSet::needsAllRows() const
{
    return !FIndexSlots.empty() || (FFiltered && (!FFilter.empty() || OnFilterRecord));
}

Variant DataSet::RowValue(const DataRow &row, const QString &fieldName) const
{
    const int i = FFieldDefs.IndexOf(fieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Не найдено поле ") + fieldName);
    return row.Values[i];
}

void DataSet::RefreshFilter()
{
    if (!Active() || !FFiltered)
        return;
    CheckBrowseMode();
    rebuildView(false);
    First();
    DataEventOut(DataEvent::DataSetChange);
}

bool DataSet::rowVisible(const DataRow &row) const
{
    if (!FFiltered)
        return true;
    for (size_t k = 0; k < FFilter.size(); ++k) {
        const Variant &v = row.Values[FFilterSlots[k]];
        const FilterCondition &c = FFilter[k];
        if (v.isNullOrEmpty() || c.Value.isNullOrEmpty()) {
            if (v.isNullOrEmpty() != c.Value.isNullOrEmpty())
                return false;
            continue;
        }
        if (c.CaseInsensitive && v.type() == Variant::String) {
            if (v.toString().compare(c.Value.toString(), Qt::CaseInsensitive) != 0)
                return false;
        } else if (!VarSameValue(v, c.Value)) {
            return false;
        }
    }
    return !OnFilterRecord || OnFilterRecord(*this, row);
}

bool DataSet::keysLess(const Variant *a, const Variant *b, const quint8 *flags, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        int c;
        if ((flags[i] & ixCaseInsensitive) && a[i].type() == Variant::String && b[i].type() == Variant::String) {
            c = QString::compare(a[i].toString(), b[i].toString(), Qt::CaseInsensitive);
        } else {
            try {
                c = VarCompareValue(a[i], b[i]);
            } catch (const Exception &) {
                c = QString::compare(a[i].toString(), b[i].toString());
            }
        }
        if (c != 0)
            return (flags[i] & ixDescending) ? c > 0 : c < 0;
    }
    return false;
}


void DataSet::rebuildView(bool keepCurrent)
{
    quint64 curId = 0;
    if (keepCurrent && FCur >= 0 && FCur < int(FView.size()))
        curId = FView[FCur]->Id;
    int oldCur = FCur;
    if (needsAllRows())
        fetchAll();
    FView.clear();
    FView.reserve(FStore->Rows.size());
    for (const DataRowPtr &r : FStore->Rows)
        if (rowVisible(*r))
            FView.push_back(r);
    if (!FIndexSlots.empty()) {
        // The keys are unpacked once, then the positions sorted by them.
        const size_t n = FView.size(), k = FIndexSlots.size();
        std::vector<Variant> keys;
        keys.reserve(n * k);
        for (const DataRowPtr &r : FView)
            for (int s : FIndexSlots)
                keys.push_back(r->Values[s]);
        std::vector<quint32> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            return keysLess(&keys[a * k], &keys[b * k], FIndexFlags.data(), k);
        });
        std::vector<DataRowPtr> sorted;
        sorted.reserve(n);
        for (quint32 i : order)
            sorted.push_back(std::move(FView[i]));
        FView = std::move(sorted);
    }
    FViewVersion = FStore->Version;
    if (!keepCurrent)
        return;
    FCur = -1;
    if (curId)
        for (int i = 0; i < int(FView.size()); ++i)
            if (FView[i]->Id == curId) {
                FCur = i;
                break;
            }
    if (FCur < 0 && !FView.empty())
        FCur = std::clamp(oldCur, 0, int(FView.size()) - 1);
    if (FView.empty()) {
        FBof = FEof = true;
    }
}

void DataSet::sync() const
{
    if (FStore && FViewVersion != FStore->Version && FState != dsInactive)
        const_cast<DataSet *>(this)->rebuildView(true);
}

bool DataSet::fetchOne()
{
    if (FAllFetched)
        return false;
    size_t before = FStore->Rows.size();
    if (!FetchRow()) {
        FAllFetched = true;
        return false;
    }
    return FStore->Rows.size() > before;
}

void DataSet::fetchAll()
{
    while (fetchOne()) {
    }
}

void DataSet::AppendFetchedRow(std::vector<Variant> values)
{
    values.resize(FFieldDefs.Count(), Variant::null());
    bool inSync = FViewVersion == FStore->Version;
    DataRowPtr r = FStore->NewRow(std::move(values));
    FStore->Rows.push_back(r);
    FStore->Version++;
    if (inSync && FState != dsInactive && !needsAllRows()) {
        FView.push_back(r);
        FViewVersion = FStore->Version;
    }
}

void DataSet::AppendFetchedRow(PackedRow values)
{
    bool inSync = FViewVersion == FStore->Version;
    DataRowPtr r = FStore->NewRow(std::move(values));
    FStore->Rows.push_back(r);
    FStore->Version++;
    if (inSync && FState != dsInactive && !needsAllRows()) {
        FView.push_back(r);
        FViewVersion = FStore->Version;
    }
}

void DataSet::DropRowsBeforeCurrent()
{
    if (FState != dsBrowse || needsAllRows() || FViewVersion != FStore->Version || FCur <= 0
        || FStore->Rows.size() != FView.size())
        return;
    FStore->Rows.erase(FStore->Rows.begin(), FStore->Rows.begin() + FCur);
    FView.erase(FView.begin(), FView.begin() + FCur);
    FCur = 0;
    FStore->Version++;
    FViewVersion = FStore->Version;
}

void DataSet::StoreChanged()
{
    if (!FStore)
        return;
    FStore->Version++;
    if (Active()) {
        rebuildView(true);
        calculate();
        DataEventOut(DataEvent::DataSetChange);
    }
}

Variant DataSet::RowRef::value(int slot) const
{
    if (buffer)
        return slot < int(buffer->size()) ? (*buffer)[slot] : Variant::null();
    if (row)
        return row->at(slot);
    return Variant::null();
}

DataSet::RowRef DataSet::currentValues() const
{
    if (FDisplayRow >= 0)
        return displayValues(FDisplayRow);
    DataSetState st = FState == dsCalcFields ? FCalcOuterState : FState;
    if (st == dsEdit || st == dsInsert)
        return {&FEditBuffer, nullptr};
    sync();
    if (FCur < 0 || FCur >= int(FView.size()))
        return {};
    return {nullptr, &FView[FCur]->Values};
}

DataSet::RowRef DataSet::displayValues(int row) const
{
    if (FState == dsInactive)
        return {};
    sync();
    DataSetState st = FState == dsCalcFields ? FCalcOuterState : FState;
    if (st == dsInsert) {
        if (row == FInsertPos)
            return {&FEditBuffer, nullptr};
        if (row > FInsertPos)
            --row;
    } else if (st == dsEdit && row == FCur) {
        return {&FEditBuffer, nullptr};
    }
    if (row < 0 || row >= int(FView.size()))
        return {};
    return {nullptr, &FView[row]->Values};
}

int DataSet::DisplayRowCount() const
{
    if (!Active())
        return 0;
    sync();
    DataSetState st = FState == dsCalcFields ? FCalcOuterState : FState;
    return int(FView.size()) + (st == dsInsert ? 1 : 0);
}

int DataSet::DisplayCurrentRow() const
{
    if (!Active())
        return -1;
    sync();
    DataSetState st = FState == dsCalcFields ? FCalcOuterState : FState;
    if (st == dsInsert)
        return FInsertPos;
    return FCur;
}

void DataSet::SetDisplayRecord(int row)
{
    if (row < 0)
        row = -1;
    if (row == FDisplayRow)
        return;
    FDisplayRow = row;
    calculate();
}

const PackedRow *DataSet::CurrentStoredRow() const
{
    if (FState != dsBrowse || FDisplayRow >= 0)
        return nullptr;
    return currentValues().row;
}

Variant DataSet::GetFieldValue(const Field *f) const
{
    if (f->FSlot < 0)
        return Variant::null();
    if (f->FKind == fkCalculated)
        return f->FSlot < int(FCalcBuffer.size()) ? FCalcBuffer[f->FSlot] : Variant::null();
    return currentValues().value(f->FSlot);
}

void DataSet::SetFieldValue(Field *f, const Variant &converted)
{
    if (f->FSlot < 0)
        throw EDatabaseError(QStringLiteral("Набор данных для поля %1 закрыт").arg(f->FName));
    if (f->FKind == fkCalculated) {
        if (FState != dsCalcFields && FState != dsEdit && FState != dsInsert)
            throw EDatabaseError(QStringLiteral("Набор данных не в режиме редактирования"));
        FCalcBuffer[f->FSlot] = converted;
        return;
    }
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(QStringLiteral("Набор данных не в режиме редактирования"));
    if (f->ReadOnly)
        throw EDatabaseError(QStringLiteral("Поле %1 нельзя изменить").arg(f->FName));
    FEditBuffer[f->FSlot] = converted;
    FModified = true;
    if (f->OnChange)
        f->OnChange(*f);
    calculate();
    DataEventOut(DataEvent::RecordChange, f);
}

void DataSet::calculate()
{
    if (!FHasCalc)
        return;
    std::fill(FCalcBuffer.begin(), FCalcBuffer.end(), Variant::null());
    if (!OnCalcFields || FState == dsInactive)
        return;
    if (FState != dsEdit && FState != dsInsert && !currentValues().valid())
        return;
    DataSetState saved = FState;
    FCalcOuterState = saved;
    FState = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        FState = saved;
        throw;
    }
    FState = saved;
}

void DataSet::setState(DataSetState s)
{
    if (FState == s)
        return;
    FState = s;
    DataEventOut(DataEvent::StateChange);
}

// ---- navigation ----

void DataSet::doScrollEvents(int oldCur)
{
    calculate();
    if (oldCur != FCur)
        DataEventOut(DataEvent::DataSetScroll);
    runEvent(AfterScroll);
}

void DataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    sync();
    runEvent(BeforeScroll);
    int old = FCur;
    if (FView.empty())
        fetchOne();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    doScrollEvents(old);
}

void DataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    fetchAll();
    sync();
    runEvent(BeforeScroll);
    int old = FCur;
    FCur = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    doScrollEvents(old);
}

int DataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    sync();
    runEvent(BeforeScroll);
    int old = FCur;
    int moved = 0;
    if (distance > 0) {
        FBof = false;
        while (moved < distance) {
            if (FCur + 1 >= int(FView.size()) && !fetchOne()) {
                FEof = true;
                break;
            }
            if (FCur + 1 >= int(FView.size())) { // fetched a row that the view does not show
                sync();
                continue;
            }
            ++FCur;
            ++moved;
            FEof = false;
        }
    } else if (distance < 0) {
        FEof = false;
        while (moved > distance) {
            if (FCur <= 0) {
                FBof = true;
                break;
            }
            --FCur;
            --moved;
            FBof = false;
        }
    }
    if (FView.empty()) {
        FBof = FEof = true;
        FCur = -1;
    }
    doScrollEvents(old);
    return moved;
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

int DataSet::RecNo() const
{
    if (!Active())
        return 0;
    if (FDisplayRow >= 0)
        return FDisplayRow + 1;
    if (FState == dsInsert)
        return FInsertPos + 1;
    sync();
    return FCur < 0 ? 0 : FCur + 1;
}

void DataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    sync();
    while (recNo > int(FView.size()) && fetchOne())
        sync();
    if (recNo < 1 || recNo > int(FView.size()))
        return;
    runEvent(BeforeScroll);
    int old = FCur;
    FCur = recNo - 1;
    FBof = FEof = false;
    doScrollEvents(old);
}

int DataSet::RecordCount() const
{
    if (!Active())
        return 0;
    sync();
    return int(FView.size());
}

// ---- editing ----

void DataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void DataSet::Append() { beginInsert(true); }
void DataSet::Insert() { beginInsert(false); }

// Append puts the new record after the last one, Insert before the current one.
void DataSet::beginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (FReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных только для чтения"));
    sync();
    runEvent(BeforeInsert);
    runEvent(BeforeScroll);
    if (append) {
        fetchAll();
        sync();
    }
    FPrevCur = FCur;
    FInsertPos = append || FCur < 0 ? int(FView.size()) : FCur;
    FEditBuffer.assign(FFieldDefs.Count(), Variant::null());
    FModified = false;
    FBof = false;
    FEof = append;
    setState(dsInsert);
    calculate();
    try {
        runEvent(OnNewRecord);
    } catch (...) {
        Cancel();
        throw;
    }
    FModified = false;
    DataEventOut(DataEvent::DataSetChange);
    runEvent(AfterInsert);
    runEvent(AfterScroll);
}

void DataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    sync();
    if (FView.empty()) {
        Insert();
        return;
    }
    if (FReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных только для чтения"));
    runEvent(BeforeEdit);
    sync();
    if (FCur < 0 || FCur >= int(FView.size()))
        throw EDatabaseError(QStringLiteral("Нет текущей записи"));
    FEditBuffer = FView[FCur]->Values.toVector();
    FEditBuffer.resize(size_t(FFieldDefs.Count()), Variant::null());
    FModified = false;
    setState(dsEdit);
    calculate();
    runEvent(AfterEdit);
}

void DataSet::checkRequired() const
{
    for (const auto &f : FFields)
        if (f->FKind == fkData && f->Required && f->FSlot >= 0 && FEditBuffer[f->FSlot].isNullOrEmpty()
            && f->DataType() != ftAutoInc)
            throw EDatabaseError(QStringLiteral("Поле '%1' должно иметь значение").arg(f->FName));
}

void DataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        return;
    runEvent(BeforePost);
    checkRequired();
    bool inserting = FState == dsInsert;
    std::vector<Variant> values = FEditBuffer;
    InternalPost(values, inserting);
    bool inSync = FViewVersion == FStore->Version;
    if (inserting) {
        DataRowPtr r = FStore->NewRow(std::move(values));
        if (LogsChanges())
            r->Status = UpdateStatus::Inserted;
        // Natural position: before the row that stood at the insert position, else at the end.
        int storePos = int(FStore->Rows.size());
        if (FInsertPos >= 0 && FInsertPos < int(FView.size()))
            storePos = FStore->IndexOf(FView[FInsertPos]->Id);
        if (storePos < 0)
            storePos = int(FStore->Rows.size());
        FStore->Rows.insert(FStore->Rows.begin() + storePos, r);
        FStore->Version++;
        if (inSync && !needsAllRows()) {
            int pos = std::clamp(FInsertPos, 0, int(FView.size()));
            FView.insert(FView.begin() + pos, r);
            FViewVersion = FStore->Version;
            FCur = pos;
        } else {
            rebuildView(false);
            FCur = -1;
            for (int i = 0; i < int(FView.size()); ++i)
                if (FView[i]->Id == r->Id)
                    FCur = i;
            if (FCur < 0)
                FCur = FView.empty() ? -1 : std::clamp(FInsertPos, 0, int(FView.size()) - 1);
        }
    } else {
        DataRowPtr r = FView[FCur];
        r->Values = std::move(values);
        if (LogsChanges() && r->Status == UpdateStatus::Unmodified)
            r->Status = UpdateStatus::Modified;
        FStore->Version++;
        if (inSync && !needsAllRows())
            FViewVersion = FStore->Version;
        else
            rebuildView(true);
    }
    FEditBuffer.clear();
    FModified = false;
    FBof = false;
    FEof = FView.empty();
    FState = dsBrowse;
    calculate();
    DataEventOut(DataEvent::StateChange);
    DataEventOut(DataEvent::DataSetChange);
    runEvent(AfterPost);
}

void DataSet::Cancel()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        return;
    bool inserting = FState == dsInsert;
    runEvent(BeforeCancel);
    FEditBuffer.clear();
    FModified = false;
    FState = dsBrowse;
    sync();
    if (inserting) {
        FCur = FView.empty() ? -1 : std::clamp(FPrevCur, 0, int(FView.size()) - 1);
        FBof = FEof = FView.empty();
    }
    calculate();
    DataEventOut(DataEvent::StateChange);
    DataEventOut(DataEvent::DataSetChange);
    runEvent(AfterCancel);
}

void DataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    sync();
    if (FView.empty())
        throw EDatabaseError(QStringLiteral("Невозможно выполнить операцию над пустым набором данных"));
    if (FReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных только для чтения"));
    runEvent(BeforeDelete);
    runEvent(BeforeScroll);
    sync();
    DataRowPtr r = FView[FCur];
    InternalDelete(*r);
    bool inSync = FViewVersion == FStore->Version;
    int sp = FStore->IndexOf(r->Id);
    if (sp >= 0)
        FStore->Rows.erase(FStore->Rows.begin() + sp);
    if (LogsChanges() && r->Status != UpdateStatus::Inserted)
        FStore->DeletedCount++;
    FStore->Version++;
    bool wasLast = FCur == int(FView.size()) - 1;
    FView.erase(FView.begin() + FCur);
    if (inSync)
        FViewVersion = FStore->Version;
    else
        rebuildView(true);
    FEditBuffer.clear();
    FModified = false;
    FState = dsBrowse;
    if (FView.empty()) {
        FCur = -1;
        FBof = FEof = true;
    } else {
        FCur = std::min(FCur, int(FView.size()) - 1);
        FEof = wasLast;
        FBof = false;
    }
    calculate();
    DataEventOut(DataEvent::StateChange);
    DataEventOut(DataEvent::DataSetChange);
    runEvent(AfterDelete);
    runEvent(AfterScroll);
}

UpdateStatus DataSet::RecordUpdateStatus() const
{
    if (FState == dsInsert)
        return UpdateStatus::Inserted;
    sync();
    if (FCur < 0 || FCur >= int(FView.size()))
        return UpdateStatus::Unmodified;
    return FView[FCur]->Status;
}

// ---- fields ----

std::vector<Field *> DataSet::FieldList() const
{
    std::vector<Field *> out;
    for (auto &f : FFields)
        out.push_back(f.get());
    return out;
}

Field *DataSet::FindField(const QString &name) const
{
    QString n = name.trimmed();
    for (auto &f : FFields)
        if (f->FName.compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field *DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Не найдено поле ") + name);
    return f;
}

Field *DataSet::AddField(std::unique_ptr<Field> field)
{
    CheckInactive();
    if (FindField(field->FName))
        throw EDatabaseError(QStringLiteral("Поле %1 уже есть в наборе данных").arg(field->FName));
    field->FDataSet = this;
    field->FDefault = false;
    FFields.push_back(std::move(field));
    return FFields.back().get();
}

Field *DataSet::CreateField(const QString &name, ::DataType type, int size, FieldKind kind)
{
    return AddField(std::make_unique<Field>(name, type, size, kind));
}

void DataSet::RemoveField(Field *field)
{
    CheckInactive();
    FFields.erase(std::remove_if(FFields.begin(), FFields.end(), [field](const std::unique_ptr<Field> &f) { return f.get() == field; }),
                  FFields.end());
}

void DataSet::ClearFields()
{
    CheckInactive();
    FFields.clear();
}

Variant DataSet::FieldValues(const QString &names) const
{
    QStringList list = splitNames(names);
    if (list.size() == 1)
        return FieldByName(list[0])->Value();
    Variant a = Variant::array(int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        a[i] = FieldByName(list[i])->Value();
    return a;
}

// ---- bookmarks and search ----

Bookmark DataSet::GetBookmark() const
{
    if (!Active())
        return Bookmark();
    sync();
    if (FDisplayRow >= 0) {
        int row = FDisplayRow;
        if (FState == dsInsert) {
            if (row == FInsertPos)
                return Bookmark();
            if (row > FInsertPos)
                --row;
        }
        return row < int(FView.size()) ? Bookmark(FView[row]->Id) : Bookmark();
    }
    if (FState == dsInsert)
        return Bookmark();
    if (FCur < 0 || FCur >= int(FView.size()))
        return Bookmark();
    return Bookmark(FView[FCur]->Id);
}

bool DataSet::BookmarkValid(const Bookmark &b) const
{
    if (b.isNull() || !Active())
        return false;
    sync();
    for (const DataRowPtr &r : FView)
        if (r->Id == b.FId)
            return true;
    return false;
}

void DataSet::GotoBookmark(const Bookmark &b)
{
    CheckActive();
    CheckBrowseMode();
    sync();
    for (int i = 0; i < int(FView.size()); ++i)
        if (FView[i]->Id == b.FId) {
            runEvent(BeforeScroll);
            int old = FCur;
            FCur = i;
            FBof = FEof = false;
            doScrollEvents(old);
            return;
        }
    throw EDatabaseError(QStringLiteral("Запись не найдена"));
}

bool DataSet::Locate(const QString &keyFields, const Variant &keyValues, int options)
{
    CheckActive();
    CheckBrowseMode();
    QStringList names = splitNames(keyFields);
    std::vector<int> keySlots;
    for (const QString &n : names) {
        Field *f = FieldByName(n);
        if (f->FKind != fkData)
            throw EDatabaseError(QStringLiteral("Поиск по вычисляемому полю %1 невозможен").arg(n));
        keySlots.push_back(f->FSlot);
    }
    std::vector<Variant> keys;
    if (names.size() == 1 && !keyValues.isArray())
        keys.push_back(keyValues);
    else
        for (int i = 0; i < int(names.size()); ++i)
            keys.push_back(keyValues.at(i));
    auto matches = [&](const DataRow &r) {
        for (size_t k = 0; k < keySlots.size(); ++k) {
            const Variant &v = r.Values[keySlots[k]];
            const Variant &key = keys[k];
            if (v.isNullOrEmpty() || key.isNullOrEmpty()) {
                if (v.isNullOrEmpty() != key.isNullOrEmpty())
                    return false;
                continue;
            }
            if (v.type() == Variant::String || key.type() == Variant::String) {
                QString a = v.toString(), b = key.toString();
                Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                if ((options & loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                    return false;
            } else if (!VarSameValue(v, key)) {
                return false;
            }
        }
        return true;
    };
    fetchAll();
    sync();
    for (int i = 0; i < int(FView.size()); ++i)
        if (matches(*FView[i])) {
            runEvent(BeforeScroll);
            int old = FCur;
            FCur = i;
            FBof = FEof = false;
            doScrollEvents(old);
            return true;
        }
    return false;
}

// ---- filter and index ----

void DataSet::SetFilter(const std::vector<FilterCondition> &conditions)
{
    if (Active())
        CheckBrowseMode();
    auto saved = FFilter;
    FFilter = conditions;
    if (Active()) {
        try {
            resolveSlots();
        } catch (...) {
            FFilter = saved;
            resolveSlots();
            throw;
        }
        if (FFiltered) {
            rebuildView(false);
            First();
            DataEventOut(DataEvent::DataSetChange);
        }
    }
}

void DataSet::SetFiltered(bool f)
{
    if (FFiltered == f)
        return;
    if (Active())
        CheckBrowseMode();
    FFiltered = f;
    if (Active()) {
        rebuildView(false);
        First();
        DataEventOut(DataEvent::DataSetChange);
    }
}

void DataSet::SetIndexFieldNames(const QString &names)
{
    IndexDef keys;
    keys.Fields = names;
    applyIndex(keys, names, false);
    IndexFieldNamesSet();
}

void DataSet::SetIndexOrder(const IndexDef &def)
{
    applyIndex(def, QString(), true);
}

void DataSet::applyIndex(const IndexDef &keys, const QString &fieldNames, bool keepCurrent)
{
    if (Active())
        CheckBrowseMode();
    const IndexDef savedKeys = FIndexKeys;
    const QString savedNames = FIndexFieldNames;
    FIndexKeys = keys;
    FIndexFieldNames = fieldNames;
    if (Active()) {
        try {
            resolveSlots();
        } catch (...) {
            FIndexKeys = savedKeys;
            FIndexFieldNames = savedNames;
            resolveSlots();
            throw;
        }
        if (keepCurrent) {
            rebuildView(true);
            FBof = FEof = FView.empty();
            calculate();
        } else {
            rebuildView(false);
            First();
        }
        DataEventOut(DataEvent::DataSetChange);
    }
}

// ---- notifications ----

void DataSet::DisableControls()
{
    FDisableCount.fetch_add(1);
}

void DataSet::EnableControls()
{
    int before = FDisableCount.load();
    if (before <= 0)
        return;
    if (before > 1) {
        FDisableCount.fetch_sub(1);
        return;
    }
    FDisableCount.store(0);
    bool layout = FPendingLayout.exchange(false);
    QThread *me = QThread::currentThread();
    auto observers = FObservers;
    for (ObserverEntry &e : FObservers)
        if (e.thread == me)
            e.pending = false;
    for (const ObserverEntry &e : observers)
        if (e.thread == me)
            e.observer->DataSetEvent(*this, layout ? DataEvent::ActiveChange : DataEvent::DataSetChange, nullptr);
}

void DataSet::AddObserver(DataSetObserver *o)
{
    for (const ObserverEntry &e : FObservers)
        if (e.observer == o)
            return;
    FObservers.push_back({o, QThread::currentThread(), false});
}

void DataSet::RemoveObserver(DataSetObserver *o)
{
    FObservers.erase(std::remove_if(FObservers.begin(), FObservers.end(), [o](const ObserverEntry &e) { return e.observer == o; }),
                     FObservers.end());
}

void DataSet::DataEventOut(DataEvent e, const Field *f)
{
    if (FObservers.empty())
        return;
    if (FDisableCount.load() > 0) {
        if (e == DataEvent::ActiveChange)
            FPendingLayout.store(true);
        return;
    }
    QThread *me = QThread::currentThread();
    auto observers = FObservers;
    for (ObserverEntry &entry : FObservers)
        if (entry.thread != me) {
            entry.pending = true;
            if (e == DataEvent::ActiveChange)
                FPendingLayout.store(true);
        }
    for (const ObserverEntry &entry : observers)
        if (entry.thread == me)
            entry.observer->DataSetEvent(*this, e, f);
}
