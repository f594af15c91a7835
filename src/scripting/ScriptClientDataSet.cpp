/*
 * Adds undo, named indexes, key search and ranges on top of MemDataSet. The InternalPost and
 * InternalDelete overrides append to FLog, and UndoLastChange and RevertRecord write the
 * remembered state straight into the row store and then call StoreChanged. An edit is logged in
 * two steps: BeforeEdit copies the row, and InternalPost turns that copy into a log entry.
 * Searches and ranges share FKeys, which learns the fields and directions of the current order
 * from keyOrder, so an order has to be chosen before a search.
 */
#include "ScriptClientDataSet.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace {
bool listed(const QString &names, const QString &field)
{
    for (const QString &n : DataSetKeys::SplitFieldNames(names))
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Both handlers set here must stay in place: without BeforeEdit no edit reaches the log, and
// without OnFilterRecord an applied range hides nothing.
ClientDataSet::ClientDataSet() : FKeys(*this, [this] { return keyOrder(); })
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
    OnFilterRecord = [this](const DataSet &, const DataRow &row) { return FKeys.InRange(row); };
}

// ---------------------------------------------------------------- change log

void ClientDataSet::InternalPost(EditRecord &values, bool inserting)
{
    // The base class posts first, so a post that raises leaves no log entry behind.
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
        // The saved values are moved out, so FEditLogged is cleared below; the next BeforeEdit has
        // to fill them again before another modify can be logged.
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
    // The row is still in the store at this point, which is how its position can be noted for a
    // later undo.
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
    // Steps back from the Values member to the DataRow around it. offsetof needs the standard
    // layout asserted above, and null has returned earlier because subtracting from it would give
    // a meaningless pointer.
    return reinterpret_cast<const DataRow *>(reinterpret_cast<const char *>(values) - offsetof(DataRow, Values));
}

void ClientDataSet::gotoRow(quint64 id)
{
    // A linear walk by id through the visible records. A row that the filter hides is not found,
    // and the cursor then ends on the first record.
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
    // A pending edit is dropped before the log is touched, so the store is not changed underneath
    // a half-typed record.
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
        // The inserted row is gone, so there is no record to follow.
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
        // The position can lie past the end, because RevertRecord may have removed another row
        // since. With six rows, deleting the one at 5 leaves five; reverting a newly inserted row
        // leaves four, and the undo then inserts at 4, the end.
        s.Rows.insert(s.Rows.begin() + std::clamp(c.position, 0, int(s.Rows.size())), c.row);
        // Rows with status Inserted are left out of DeletedCount, so their return does not lower
        // it.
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
    // Copied because the current row may be erased from the store below.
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
    // first points into FLog, so the row is restored before the entries are erased. For a value
    // edited from 5 to 7 to 9, the first entry holds 5; that comes back and both entries go. If
    // the first entry is an insert, the whole row goes.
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
    // Only records the definition; the order does not change until SetIndexName picks it. Names
    // are unique regardless of case.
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
    // The order is dropped while the definition still exists, so FIndexName never names an erased
    // index.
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
        // An empty name resets the order only if a named index was in use; an order set through
        // IndexFieldNames stays.
        if (!FIndexName.isEmpty())
            SetIndexOrder(IndexDef{});
        FIndexName.clear();
        return;
    }
    for (const IndexDef &d : FIndexes)
        if (d.Name.compare(trimmed, Qt::CaseInsensitive) == 0) {
            const IndexDef copy = d;
            SetIndexOrder(copy);
            // Set after SetIndexOrder, so if that raises the former name remains. It takes the
            // spelling given to AddIndex, not the caller's.
            FIndexName = copy.Name;
            return;
        }
    throw EDatabaseError(QStringLiteral("Индекс '%1' не найден").arg(trimmed));
}

void ClientDataSet::IndexFieldNamesSet()
{
    MemDataSet::IndexFieldNamesSet();
    // IndexFields prefers a named index, so a name left here would hide the fields just set.
    FIndexName.clear();
}

QStringList ClientDataSet::IndexFields() const
{
    if (!FIndexName.isEmpty())
        for (const IndexDef &d : FIndexes)
            if (d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
                return DataSetKeys::SplitFieldNames(d.Fields);
    return DataSetKeys::SplitFieldNames(IndexFieldNames());
}

int ClientDataSet::KeySize() const
{
    // A string field of size 20 plus an integer gives 21 + 4 = 25. Names without a field
    // definition add nothing.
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

DataSetKeys::Order ClientDataSet::keyOrder() const
{
    DataSetKeys::Order o;
    o.Fields = IndexFields();
    const IndexDef *def = nullptr;
    for (const IndexDef &d : FIndexes)
        if (!FIndexName.isEmpty() && d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
            def = &d;
    if (def) {
        // The lambdas capture their own copy, so they stay valid after the definition is erased
        // from FIndexes. An option flag applies to every field; otherwise only listed fields are
        // affected.
        const IndexDef d = *def;
        o.Descending = [d](const QString &f) { return (d.Options & ixDescending) || listed(d.DescFields, f); };
        o.CaseInsensitive = [d](const QString &f) { return (d.Options & ixCaseInsensitive) || listed(d.CaseInsFields, f); };
    }
    return o;
}

// The current order sorts by the key's fields, so the first record at or after the key is found
// by halving the records.
bool ClientDataSet::seek(bool exact)
{
    FKeys.StopEditing();
    CheckActive();
    CheckBrowseMode();
    const DataSetKeys::Key &key = FKeys.Buffer(SearchKey);
    // Taken before the probing, since compareAt moves the cursor to the record it compares.
    const Bookmark start = GetBookmark();
    const auto fieldValue = [this](const QString &field) { return FieldByName(field)->Value(); };
    const auto compareAt = [&](int i) {
        SetRecNo(i + 1);
        return FKeys.CompareKey(fieldValue, key);
    };
    ControlsDisabler off(this);
    const int n = RecordCount();
    const bool after = !exact && key.Exclusive; // the first record past the key, not at it
    // Finds the first record not before the key, or past it when after is set. For 10, 20, 20, 30,
    // 40 and key 20, the probes at 2, 1 and 0 end with lo = 1, the first 20; with an exclusive key
    // they are 2, 4 and 3, ending at 3, the 30.
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = compareAt(mid);
        if (after ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // compareAt must stay on the left of the test: it also puts the cursor on the found record,
    // which a nearest search needs as well, because the last probe may have stood elsewhere.
    if (lo < n && (compareAt(lo) == 0 || !exact))
        return true;
    // With no record at or past the key, a nearest search rests on the last record, while a failed
    // exact search returns to where it began.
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
    FKeys.FromValues(SearchKey, values);
    return seek(true);
}

void ClientDataSet::FindNearest(const std::vector<Variant> &values)
{
    FKeys.FromValues(SearchKey, values);
    seek(false);
}

void ClientDataSet::SetRange(const std::vector<Variant> &startValues, const std::vector<Variant> &endValues)
{
    // Both bounds are replaced before the range is applied, so no range with one new and one old
    // bound takes effect.
    FKeys.FromValues(RangeStart, startValues);
    FKeys.FromValues(RangeEnd, endValues);
    FKeys.ApplyRange();
}
