#include "ScriptClientDataSet.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace {
const char *const NoIndexText = "Нет активного индекса";

QStringList splitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

bool listed(const QString &names, const QString &field)
{
    for (const QString &n : splitFieldNames(names))
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One key value against a record's: nulls first, texts without case where the order says so.
int compareValues(const Variant &a, const Variant &b, bool caseInsensitive)
{
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return int(!a.isNullOrEmpty()) - int(!b.isNullOrEmpty());
    if (caseInsensitive && a.type() == Variant::String && b.type() == Variant::String)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    try {
        return VarCompareValue(a, b);
    } catch (const Exception &) {
        return QString::compare(a.toString(), b.toString());
    }
}
} // namespace

ClientDataSet::ClientDataSet()
{
    // the row an edit starts from, while the cursor still stands on it
    BeforeEdit = [this](DataSet &) {
        const DataRow *row = LogChanges() ? currentRow() : nullptr;
        FEditLogged = row != nullptr;
        if (row) {
            FEditId = row->Id;
            FEditOld = row->Values;
            FEditStatus = row->Status;
        }
    };
    OnFilterRecord = [this](const DataSet &, const DataRow &row) { return !FRangeApplied || inRange(row); };
}

// ---------------------------------------------------------------- change log

void ClientDataSet::InternalPost(EditRecord &values, bool inserting)
{
    MemDataSet::InternalPost(values, inserting);
    if (!LogChanges())
        return;
    if (inserting) {
        Change c;
        c.kind = Change::Insert;
        c.id = Store()->NextId; // the id the stored row is about to get
        FLog.push_back(std::move(c));
    } else if (FEditLogged) {
        Change c;
        c.kind = Change::Modify;
        c.id = FEditId;
        c.old = std::move(FEditOld);
        c.oldStatus = FEditStatus;
        FLog.push_back(std::move(c));
    }
    FEditLogged = false;
}

void ClientDataSet::InternalDelete(const DataRow &row)
{
    MemDataSet::InternalDelete(row);
    if (!LogChanges())
        return;
    const int pos = Store()->IndexOf(row.Id);
    if (pos < 0)
        return;
    Change c;
    c.kind = Change::Delete;
    c.id = row.Id;
    c.row = Store()->Rows[size_t(pos)];
    c.position = pos;
    FLog.push_back(std::move(c));
}

// The stored row of the current record: the record's values sit inside it.
const DataRow *ClientDataSet::currentRow() const
{
    static_assert(std::is_standard_layout_v<DataRow>);
    const PackedRow *values = CurrentStoredRow();
    if (!values)
        return nullptr;
    return reinterpret_cast<const DataRow *>(reinterpret_cast<const char *>(values) - offsetof(DataRow, Values));
}

void ClientDataSet::gotoRow(quint64 id)
{
    ControlsDisabler off(this);
    for (First(); !Eof(); Next())
        if (const DataRow *r = currentRow(); r && r->Id == id)
            return;
    First();
}

bool ClientDataSet::UndoLastChange(bool followChange)
{
    if (!Active() || FLog.empty())
        return false;
    Cancel();
    Change c = std::move(FLog.back());
    FLog.pop_back();
    RowStore &s = *Store();
    const int pos = s.IndexOf(c.id);
    bool follow = followChange;
    switch (c.kind) {
    case Change::Insert:
        if (pos >= 0)
            s.Rows.erase(s.Rows.begin() + pos);
        follow = false;
        break;
    case Change::Modify:
        // (a later delete of the row was taken back before: the row is stored again)
        if (pos >= 0) {
            s.Rows[size_t(pos)]->Values = std::move(c.old);
            s.Rows[size_t(pos)]->Status = c.oldStatus;
        }
        break;
    case Change::Delete:
        s.Rows.insert(s.Rows.begin() + std::clamp(c.position, 0, int(s.Rows.size())), c.row);
        if (c.row->Status != UpdateStatus::Inserted && s.DeletedCount > 0)
            s.DeletedCount--;
        break;
    }
    StoreChanged();
    if (follow)
        gotoRow(c.id);
    return true;
}

void ClientDataSet::RevertRecord()
{
    if (!Active())
        return;
    Cancel();
    const DataRow *current = currentRow();
    if (!current)
        return;
    const quint64 id = current->Id;
    // the first change of the record holds what it was before all of them
    const Change *first = nullptr;
    for (const Change &c : FLog)
        if (c.id == id && c.kind != Change::Delete) {
            first = &c;
            break;
        }
    if (!first)
        return;
    RowStore &s = *Store();
    const int pos = s.IndexOf(id);
    if (pos >= 0) {
        if (first->kind == Change::Insert) {
            s.Rows.erase(s.Rows.begin() + pos);
        } else {
            s.Rows[size_t(pos)]->Values = first->old;
            s.Rows[size_t(pos)]->Status = first->oldStatus;
        }
    }
    std::erase_if(FLog, [id](const Change &c) { return c.id == id; });
    StoreChanged();
}

// ---------------------------------------------------------------- indexes

void ClientDataSet::AddIndex(const QString &name, const QString &fields, int options, const QString &descFields,
                             const QString &caseInsFields)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EDatabaseError(QStringLiteral("Не задано имя индекса"));
    for (const IndexDef &d : FIndexes)
        if (d.Name.compare(trimmed, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Индекс '%1' уже существует").arg(trimmed));
    if (fields.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Не заданы поля индекса '%1'").arg(trimmed));
    FIndexes.push_back(IndexDef{trimmed, fields, options, descFields, caseInsFields});
}

void ClientDataSet::DeleteIndex(const QString &name)
{
    const QString trimmed = name.trimmed();
    auto it = std::find_if(FIndexes.begin(), FIndexes.end(),
                           [&](const IndexDef &d) { return d.Name.compare(trimmed, Qt::CaseInsensitive) == 0; });
    if (it == FIndexes.end())
        throw EDatabaseError(QStringLiteral("Индекс '%1' не найден").arg(trimmed));
    if (FIndexName.compare(trimmed, Qt::CaseInsensitive) == 0)
        SetIndexName(QString());
    FIndexes.erase(it);
}

QStringList ClientDataSet::IndexNames() const
{
    QStringList out;
    for (const IndexDef &d : FIndexes)
        out << d.Name;
    return out;
}

void ClientDataSet::SetIndexName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        if (!FIndexName.isEmpty())
            SetIndexOrder(IndexDef{});
        FIndexName.clear();
        return;
    }
    for (const IndexDef &d : FIndexes)
        if (d.Name.compare(trimmed, Qt::CaseInsensitive) == 0) {
            const IndexDef copy = d;
            SetIndexOrder(copy);
            FIndexName = copy.Name;
            return;
        }
    throw EDatabaseError(QStringLiteral("Индекс '%1' не найден").arg(trimmed));
}

void ClientDataSet::IndexFieldNamesSet()
{
    MemDataSet::IndexFieldNamesSet();
    FIndexName.clear();
}

QStringList ClientDataSet::IndexFields() const
{
    if (!FIndexName.isEmpty())
        for (const IndexDef &d : FIndexes)
            if (d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
                return splitFieldNames(d.Fields);
    return splitFieldNames(IndexFieldNames());
}

int ClientDataSet::KeySize() const
{
    int size = 0;
    for (const QString &name : IndexFields()) {
        const int i = GetFieldDefs().IndexOf(name);
        if (i < 0)
            continue;
        const FieldDef &d = GetFieldDefs()[i];
        switch (d.DataType) {
        case ftString: case ftWideString: case ftMemo: case ftWideMemo: size += d.Size + 1; break;
        case ftSmallint: case ftBoolean: size += 2; break;
        case ftInteger: case ftAutoInc: case ftDate: case ftTime: size += 4; break;
        default: size += 8; break;
        }
    }
    return size;
}

// ---------------------------------------------------------------- keys and ranges

void ClientDataSet::beginKey(KeyBuffer b, bool clear)
{
    CheckActive();
    CheckBrowseMode();
    if (IndexFields().isEmpty())
        throw EDatabaseError(QString::fromUtf8(NoIndexText));
    if (clear)
        FKeys[b] = Key{};
    FEditing = b;
}

void ClientDataSet::SetKeyValue(const QString &fieldName, const Variant &value)
{
    if (FEditing == NoKey)
        return;
    const QStringList fields = IndexFields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(fieldName, Qt::CaseInsensitive) == 0) {
            std::vector<Variant> &v = FKeys[FEditing].values;
            if (int(v.size()) <= i)
                v.resize(size_t(i) + 1);
            v[size_t(i)] = value;
            return;
        }
    throw EDatabaseError(QStringLiteral("Поле '%1' не входит в индекс").arg(fieldName));
}

void ClientDataSet::keyFromValues(KeyBuffer b, const std::vector<Variant> &values)
{
    beginKey(b, true);
    const int n = std::min(int(values.size()), int(IndexFields().size()));
    FKeys[b].values.assign(values.begin(), values.begin() + n);
}

int ClientDataSet::compareRow(const DataRow &row, const Key &key) const
{
    return compareKey([&](const QString &field) { return RowValue(row, field); }, key);
}

int ClientDataSet::compareKey(const std::function<Variant(const QString &)> &value, const Key &key) const
{
    const QStringList fields = IndexFields();
    const IndexDef *def = nullptr;
    for (const IndexDef &d : FIndexes)
        if (!FIndexName.isEmpty() && d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
            def = &d;
    // the leading fields the key gives
    int n = 0;
    while (n < int(key.values.size()) && n < int(fields.size()) && !key.values[size_t(n)].isEmpty())
        ++n;
    if (key.FieldCount > 0)
        n = std::min(n, key.FieldCount);
    for (int i = 0; i < n; ++i) {
        const bool desc = def && ((def->Options & ixDescending) || listed(def->DescFields, fields[i]));
        const bool noCase = def && ((def->Options & ixCaseInsensitive) || listed(def->CaseInsFields, fields[i]));
        int c = compareValues(value(fields[i]), key.values[size_t(i)], noCase);
        if (c != 0)
            return desc ? -c : c;
    }
    return 0;
}

// The current order sorts by the key's fields, so the first record at or after the key is found
// by halving the records.
bool ClientDataSet::seek(bool exact)
{
    FEditing = NoKey;
    CheckActive();
    CheckBrowseMode();
    const Key &key = FKeys[SearchKey];
    const Bookmark start = GetBookmark();
    const auto fieldValue = [this](const QString &field) { return FieldByName(field)->Value(); };
    const auto compareAt = [&](int i) {
        SetRecNo(i + 1);
        return compareKey(fieldValue, key);
    };
    ControlsDisabler off(this);
    const int n = RecordCount();
    const bool after = !exact && key.Exclusive; // the first record past the key, not at it
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = compareAt(mid);
        if (after ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < n && (compareAt(lo) == 0 || !exact))
        return true;
    if (!exact)
        Last();
    else if (!start.isNull() && BookmarkValid(start))
        GotoBookmark(start);
    return false;
}

bool ClientDataSet::GotoKey() { return seek(true); }

void ClientDataSet::GotoNearest() { seek(false); }

bool ClientDataSet::FindKey(const std::vector<Variant> &values)
{
    keyFromValues(SearchKey, values);
    return seek(true);
}

void ClientDataSet::FindNearest(const std::vector<Variant> &values)
{
    keyFromValues(SearchKey, values);
    seek(false);
}

void ClientDataSet::SetRange(const std::vector<Variant> &startValues, const std::vector<Variant> &endValues)
{
    keyFromValues(RangeStart, startValues);
    keyFromValues(RangeEnd, endValues);
    ApplyRange();
}

bool ClientDataSet::inRange(const DataRow &row) const
{
    const Key &lo = FKeys[RangeStart], &hi = FKeys[RangeEnd];
    if (!lo.values.empty()) {
        const int c = compareRow(row, lo);
        if (c < 0 || (c == 0 && lo.Exclusive))
            return false;
    }
    if (!hi.values.empty()) {
        const int c = compareRow(row, hi);
        if (c > 0 || (c == 0 && hi.Exclusive))
            return false;
    }
    return true;
}

void ClientDataSet::ApplyRange()
{
    CheckActive();
    FEditing = NoKey;
    if (!FRangeApplied)
        FFilteredBeforeRange = Filtered();
    FRangeApplied = true;
    if (Filtered())
        RefreshFilter();
    else
        SetFiltered(true);
}

void ClientDataSet::CancelRange()
{
    FEditing = NoKey;
    if (!FRangeApplied)
        return;
    FRangeApplied = false;
    if (!Active())
        return;
    if (FFilteredBeforeRange)
        RefreshFilter();
    else
        SetFiltered(false);
}
