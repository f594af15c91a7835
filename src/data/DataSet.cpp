// The dataset's core: opening and closing, the fields bound to their slots, the filtered and
// ordered view over the stored rows, fetching, the current and displayed values, calculated
// fields and states, the field list, and the notifications to the observers.
#include "DataSet.h"

#include "DataSetPrivate.h"
#include "Exceptions.h"

#include <algorithm>

using namespace dataset;

namespace {

// A hash of a name as QString::compare without case sees it: each UTF-16 unit folded, a low
// surrogate read together with the high one before it. Names that compare equal hash equal.
quint32 foldedNameHash(QStringView s)
{
    // The per-unit hash must agree with the compare FindField and indexFieldName make afterwards:
    // ASCII letters take the cheap branch, so 'A' (65) and 'a' (97) both feed 97, and the rest go
    // through Unicode case folding.
    quint32 h = 2166136261u;
    char16_t last = 0;
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        char32_t v;
        if (c < 0x80) {
            v = c >= u'A' && c <= u'Z' ? char32_t(c + 32) : char32_t(c);
        } else {
            v = QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last) ? QChar::surrogateToUcs4(last, c) : char32_t(c);
            v = QChar::toCaseFolded(v);
        }
        last = c;
        h = (h ^ quint32(v)) * 16777619u;
    }
    // Mixes the upper half into the lower one, because the name table picks its cell from the low
    // bits alone.
    return h ^ (h >> 16);
}

// The next stamp of a field list; shared by every dataset so that no two lists get the same.
quint64 nextFieldsStamp()
{
    // Atomic since datasets may be created in several threads; the first stamp given is 1, so 0 is
    // free to mean no list.
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

// ---- DataSet ----

DataSet::DataSet() : FFieldsStamp(nextFieldsStamp()) {}

DataSet::~DataSet()
{
    // Works on a copy, so an observer may remove itself while handling the event. All observers
    // are told here, whatever their thread and even with controls disabled. The derived class is
    // already destroyed, so virtual calls made from a handler reach only DataSet's own versions.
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
    // Must come before bindFields and resolveSlots, which look names up in the field definitions.
    RowStorePtr store = InternalOpen();
    if (!store)
        throw EDatabaseError(QStringLiteral("Нет данных для открытия набора"));
    FStore = store;
    try {
        // Throws when a persistent field has no definition. FState is still inactive at this
        // point, so dropping the store and calling InternalClose is enough to leave the dataset
        // closed.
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
    // With an index or an active filter this fetches every row; otherwise it shows only the rows
    // already in the store.
    rebuildView(false);
    // One row is fetched to learn whether the dataset is empty; AppendFetchedRow puts it into the
    // view. After a full fetch the call returns at once.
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
    // Goes inactive before anything is released, so that sync no longer tries to rebuild a view
    // over a store being dropped.
    FState = dsInactive;
    FEdit.clear();
    FCalcBuffer.clear();
    InternalClose();
    FStore.reset();
    FView.clear();
    FViewPositions.clear();
    FCur = -1;
    FBof = FEof = true;
    // Destroys the default fields before observers hear ActiveChange. A Field pointer taken from
    // an open dataset outlives Close only if the field was added by AddField or CreateField.
    unbindFields();
    DataEventOut(DataEvent::ActiveChange);
    runEvent(AfterClose);
}

void DataSet::bindFields()
{
    // A single persistent data field is enough to suppress all default fields: the dataset then
    // offers just the columns that were listed by hand.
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
    // Two separate numberings: a calculated field's slot indexes FCalcBuffer, any other field's
    // slot indexes the row's values. With definitions ID and NAME and a calculated TOTAL, the
    // slots are 0, 1 and 0, so FKind must be checked before a slot is used.
    int calc = 0;
    int defNo = 0;
    FHasCalc = false;
    for (auto &f : FFields) {
        if (f->FKind == fkCalculated) {
            f->FSlot = calc++;
            FHasCalc = true;
            continue;
        }
        // A default field is its own definition's column, so a repeated name (two "CAST"
        // columns of a query) still reads its own values; a persistent one goes by name.
        if (f->FDefault) {
            f->FSlot = defNo++;
            continue;
        }
        int i = FFieldDefs.IndexOf(f->FName);
        if (i < 0) {
            // The name is copied first because unbindFields can shift the elements of FFields,
            // after which the reference f may stand for another field.
            QString name = f->FName;
            unbindFields();
            throw EDatabaseError(QStringLiteral("Не найдено поле ") + name);
        }
        f->FSlot = i;
    }
    FCalcBuffer.assign(calc, Variant::null());
    indexFieldNames();
}

// Removes the default fields and leaves the persistent ones with slot -1, which GetFieldValue
// reads as Null and SetFieldValue refuses.
void DataSet::unbindFields()
{
    FFields.erase(std::remove_if(FFields.begin(), FFields.end(), [](const std::unique_ptr<Field> &f) { return f->FDefault; }),
                  FFields.end());
    for (auto &f : FFields)
        f->FSlot = -1;
    FHasCalc = false;
    indexFieldNames();
}

// Turns index and filter names into definition slots once, so that sorting and filtering do no
// name lookups per row. FIndexFlags runs parallel to FIndexSlots, and FFilterSlots to FFilter; a
// change to the keys or conditions needs this called again before the view is rebuilt.
void DataSet::resolveSlots()
{
    FIndexSlots.clear();
    FIndexFlags.clear();
    const QStringList fields = splitNames(FIndexKeys.Fields);
    // A name in the descending or caseless list has to be one of the key fields; a stray one is
    // refused rather than ignored.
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
        // The index options apply to every key field, and the per-field lists can only add to
        // them. With keys A and B, no options and B listed as descending, A gets 0 and B gets
        // ixDescending.
        quint8 flags = quint8(FIndexKeys.Options & (ixDescending | ixCaseInsensitive));
        if (desc.contains(n, Qt::CaseInsensitive))
            flags |= ixDescending;
        if (FTextKeysWithoutCase || caseIns.contains(n, Qt::CaseInsensitive))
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

// A sorted or filtered view can't grow row by row from the fetch, so these cases load everything
// first. Conditions that are set while FFiltered is off don't count.
bool DataSet::needsAllRows() const
{
    return !FIndexSlots.empty() || (FFiltered && (!FFilter.empty() || OnFilterRecord));
}

// Looks in the definitions, not the field list, so a column without a Field object can be read
// too. This suits OnFilterRecord, whose row is not the current one.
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
    // Rebuilt explicitly because a changed filter criterion leaves the store's version alone, and
    // sync would see nothing to do. The position is not kept; First follows.
    rebuildView(false);
    First();
    DataEventOut(DataEvent::DataSetChange);
}

bool DataSet::rowVisible(const DataRow &row) const
{
    if (!FFiltered)
        return true;
    // All conditions must hold. Null and Empty count as the same and match only each other: an
    // empty condition value shows just the rows where the column is empty.
    for (size_t k = 0; k < FFilter.size(); ++k) {
        const Variant &v = row.Values[FFilterSlots[k]];
        const FilterCondition &c = FFilter[k];
        if (v.isNullOrEmpty() || c.Value.isNullOrEmpty()) {
            if (v.isNullOrEmpty() != c.Value.isNullOrEmpty())
                return false;
            continue;
        }
        if ((c.CaseInsensitive || FTextKeysWithoutCase) && v.type() == Variant::String) {
            if (v.toString().compare(c.Value.toString(), Qt::CaseInsensitive) != 0)
                return false;
        } else if (!VarSameValue(v, c.Value)) {
            return false;
        }
    }
    // The handler is asked last, only about rows that have passed every condition.
    return !OnFilterRecord || OnFilterRecord(*this, row);
}

// Compares field by field, and the first difference decides. For a descending field the test is
// turned round: 5 against 3 gives c > 0, so 5 counts as less and comes first. Fully equal keys
// give false, as the sort requires of its comparison.
bool DataSet::keysLess(const Variant *a, const Variant *b, const quint8 *flags, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        int c;
        if ((flags[i] & ixCaseInsensitive) && a[i].type() == Variant::String && b[i].type() == Variant::String) {
            c = QString::compare(a[i].toString(), b[i].toString(), Qt::CaseInsensitive);
        } else {
            // Values that can't be compared with each other are ordered by their text, so that one
            // odd value doesn't abort the whole sort.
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


// Builds the view from the store: filter, then sort, then find the current row again. With
// keepCurrent false FCur is left untouched and the caller must set it, as Open and RefreshFilter
// do.
void DataSet::rebuildView(bool keepCurrent)
{
    quint64 curId = 0;
    // The row is remembered by Id since its position may change; 0 means there is no row to look
    // for.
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
        // One flat array: the keys of view row i start at i * k. With two key fields, row 3 has
        // its keys at 6 and 7.
        std::vector<Variant> keys;
        keys.reserve(n * k);
        for (const DataRowPtr &r : FView)
            for (int s : FIndexSlots)
                keys.push_back(r->Values[s]);
        std::vector<quint32> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        // The sort has to be stable: rows with equal keys stay in store order, and keepsViewPlace
        // relies on that.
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
    // The current row is gone from the view, so the nearest position is taken: at position 4 of
    // five rows, with four left, it becomes 3. An old position of -1 becomes 0.
    if (FCur < 0 && !FView.empty())
        FCur = std::clamp(oldCur, 0, int(FView.size()) - 1);
    if (FView.empty()) {
        FBof = FEof = true;
    }
}

// The view is a cache checked against the store's version, and readers call this before using
// positions. The cast is there because const getters also have to bring the cache up to date; the
// call may therefore move FCur and fetch rows.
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
    // True only if a row was really stored, which also ends the loop in fetchAll when FetchRow
    // adds nothing.
    return FStore->Rows.size() > before;
}

void DataSet::fetchAll()
{
    while (fetchOne()) {
    }
}

void DataSet::AppendFetchedRow(std::vector<Variant> values)
{
    // A short row is filled up with Null and a long one cut, so that each definition's slot
    // exists.
    values.resize(FFieldDefs.Count(), Variant::null());
    // Must be read before the version is raised. A view that was up to date takes the new row and
    // the new version, which saves a full rebuild for each fetched row; a stale one is left for
    // sync.
    bool inSync = FViewVersion == FStore->Version;
    DataRowPtr r = FStore->NewRow(std::move(values));
    FStore->Rows.push_back(r);
    FStore->Version++;
    if (inSync && FState != dsInactive && !needsAllRows()) {
        FView.push_back(r);
        FViewVersion = FStore->Version;
    }
}

// The packed row is stored as given, without the padding or cutting of the other overload, so it
// should already hold one value per definition.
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
    // Equal sizes with no filter or order mean that view and store hold the same rows at the same
    // indexes, so FCur can cut both. At position 3 the first three rows go and the current one
    // becomes row 0.
    if (FState != dsBrowse || needsAllRows() || FViewVersion != FStore->Version || FCur <= 0
        || FStore->Rows.size() != FView.size())
        return;
    FStore->Rows.erase(FStore->Rows.begin(), FStore->Rows.begin() + FCur);
    FView.erase(FView.begin(), FView.begin() + FCur);
    FCur = 0;
    FStore->Version++;
    // Both were cut alike, so the view is marked current and no rebuild follows.
    FViewVersion = FStore->Version;
}

// For code that has altered the stored rows directly: it raises the version, rebuilds the view
// around the current row and refreshes the observers.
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

// Stores new values, taking them out of the given list, and avoids rebuilding the view when every
// changed row keeps its visibility and place. As soon as one row doesn't, the rest are just stored
// and the view is rebuilt once at the end.
void DataSet::ReplaceStoredValues(std::vector<std::pair<DataRow *, PackedRow>> &changes)
{
    if (!FStore || changes.empty())
        return;
    bool inPlace = FState == dsBrowse && FViewVersion == FStore->Version;
    std::vector<const DataRow *> shown;
    std::vector<Variant> oldKeys;
    for (auto &[row, values] : changes) {
        if (!inPlace) {
            row->Values = std::move(values);
            continue;
        }
        // Visibility and keys have to be taken before the assignment below, since the old values
        // are lost with it.
        const bool wasVisible = rowVisible(*row);
        oldKeys.clear();
        for (int slot : FIndexSlots)
            oldKeys.push_back(row->Values[slot]);
        row->Values = std::move(values);
        inPlace = keepsViewPlace(*row, wasVisible, oldKeys);
        if (inPlace && wasVisible)
            shown.push_back(row);
    }
    // Raised only after the loop: keepsViewPlace reaches sync through viewPosition, and an earlier
    // change of version would rebuild the view halfway through the batch.
    FStore->Version++;
    if (!Active())
        return;
    if (!inPlace) {
        rebuildView(true);
        calculate();
        DataEventOut(DataEvent::DataSetChange);
        return;
    }
    FViewVersion = FStore->Version;
    calculate();
    // Observers held off hear one refresh when controls are enabled again.
    if (FObservers.empty() || FDisableCount.load() > 0)
        return;
    for (const DataRow *row : shown) {
        // Looked up afresh for each row, because a handler of the previous event may have changed
        // the view.
        const int at = viewPosition(row);
        if (at < 0)
            continue;
        // Tells observers which view row the RowChange event is about; it holds only during the
        // event and goes back to -1 even when a handler throws.
        FChangedRow = at;
        try {
            DataEventOut(DataEvent::RowChange);
        } catch (...) {
            FChangedRow = -1;
            throw;
        }
        FChangedRow = -1;
    }
}

// Expects the row to hold its new values already, with its former visibility and keys passed in. A
// false answer costs only a rebuild, so doubtful cases give false.
bool DataSet::keepsViewPlace(const DataRow &row, bool wasVisible, const std::vector<Variant> &oldKeys)
{
    if (rowVisible(row) != wasVisible)
        return false;
    if (!wasVisible || FIndexSlots.empty())
        return true;
    const size_t k = FIndexSlots.size();
    std::vector<Variant> keys;
    keys.reserve(k);
    for (int slot : FIndexSlots)
        keys.push_back(row.Values[slot]);
    // Equal keys keep a row where it was: the order is stable over the store's order.
    const quint8 *flags = FIndexFlags.data();
    if (!keysLess(keys.data(), oldKeys.data(), flags, k) && !keysLess(oldKeys.data(), keys.data(), flags, k))
        return true;
    // New keys keep the place while they sort strictly between the neighbours' keys.
    const int at = viewPosition(&row);
    if (at < 0)
        return false;
    const auto neighbourKeys = [&](int i) {
        std::vector<Variant> n;
        n.reserve(k);
        for (int slot : FIndexSlots)
            n.push_back(FView[size_t(i)]->Values[slot]);
        return n;
    };
    // With ascending keys 10, 20, 30, changing 20 to 25 keeps the place. Changing it to 30 does
    // not pass, since store order would then decide between the equal rows. The temporary key
    // vector lives until the comparison has returned.
    if (at > 0 && !keysLess(neighbourKeys(at - 1).data(), keys.data(), flags, k))
        return false;
    if (at + 1 < int(FView.size()) && !keysLess(keys.data(), neighbourKeys(at + 1).data(), flags, k))
        return false;
    return true;
}

// Finds a row through a cached map. An entry counts only if the view still has that very row at
// that index, so the map needs no clearing when the view changes; a miss rebuilds it once. Gives
// -1 for a row not in the view.
int DataSet::viewPosition(const DataRow *row)
{
    sync();
    auto found = [&]() {
        const auto it = FViewPositions.constFind(row);
        return it != FViewPositions.cend() && *it < int(FView.size()) && FView[size_t(*it)].get() == row ? *it : -1;
    };
    int at = found();
    if (at >= 0)
        return at;
    FViewPositions.clear();
    FViewPositions.reserve(qsizetype(FView.size()));
    for (int i = 0; i < int(FView.size()); ++i)
        FViewPositions.insert(FView[size_t(i)].get(), i);
    return found();
}

Variant DataSet::RowRef::value(int slot) const
{
    // The edit buffer may be shorter than the field list; slots beyond its end read as Null.
    if (edit)
        return slot < int(edit->size()) ? edit->at(slot) : Variant::null();
    if (row)
        return row->at(slot);
    return Variant::null();
}

bool DataSet::RowRef::isNull(int slot) const
{
    if (edit)
        return slot >= int(edit->size()) || edit->isNullOrEmpty(slot);
    if (row)
        return row->isNullOrEmpty(slot);
    return true;
}

// Chooses what the fields read: the display row if one is set, then the edit buffer, then the
// stored row. The result points into the dataset and copies nothing, so use it before the view or
// the buffer changes.
DataSet::RowRef DataSet::currentValues() const
{
    if (FDisplayRow >= 0)
        return displayValues(FDisplayRow);
    // While fields are being calculated the state that was interrupted counts, so an OnCalcFields
    // handler run during an edit sees the edited values.
    DataSetState st = FState == dsCalcFields ? FCalcOuterState : FState;
    if (st == dsEdit || st == dsInsert)
        return {&FEdit, nullptr};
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
    // The row being inserted takes a display position of its own and pushes later rows down by
    // one. With FInsertPos 2, display rows 0 and 1 are view rows 0 and 1, row 2 is the edit buffer
    // and row 3 is view row 2.
    if (st == dsInsert) {
        if (row == FInsertPos)
            return {&FEdit, nullptr};
        if (row > FInsertPos)
            --row;
    } else if (st == dsEdit && row == FCur) {
        return {&FEdit, nullptr};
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

// Makes the fields read another display row without moving the current one; a negative row ends
// this. Calculated fields are worked out again each time, as FCalcBuffer holds the values of one
// row only.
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
    // While editing or showing a display row the fields may not be reading the current stored row,
    // so none is given.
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

bool DataSet::FieldIsNull(const Field *f) const
{
    if (f->FSlot < 0)
        return true;
    if (f->FKind == fkCalculated)
        return f->FSlot >= int(FCalcBuffer.size()) || FCalcBuffer[f->FSlot].isNullOrEmpty();
    return currentValues().isNull(f->FSlot);
}

void DataSet::SetFieldValue(Field *f, const Variant &converted)
{
    if (f->FSlot < 0)
        throw EDatabaseError(QStringLiteral("Набор данных для поля %1 закрыт").arg(f->FName));
    // Calculated values go to their buffer without setting FModified, calling OnChange or telling
    // observers. Returning here also keeps a handler that sets them from starting calculate again.
    if (f->FKind == fkCalculated) {
        if (FState != dsCalcFields && FState != dsEdit && FState != dsInsert)
            throw EDatabaseError(QStringLiteral("Набор данных не в режиме редактирования"));
        FCalcBuffer[f->FSlot] = converted;
        return;
    }
    // This also refuses data fields inside OnCalcFields, where the state is dsCalcFields even
    // during an edit.
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(QStringLiteral("Набор данных не в режиме редактирования"));
    if (f->ReadOnly)
        throw EDatabaseError(QStringLiteral("Поле %1 нельзя изменить").arg(f->FName));
    // OnChange runs with the new value in place and may set further fields through this method.
    // Calculation follows it, so observers are told last and read finished values.
    FEdit.set(f->FSlot, converted);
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
    // Most calculations find the values still Null from the last one (nothing set them since).
    for (Variant &v : FCalcBuffer)
        if (v.type() != Variant::Null || v.varTypeHint() != 0)
            v = Variant::null();
    if (!OnCalcFields || FState == dsInactive)
        return;
    // Without a current row there is nothing to calculate from, and the values stay Null.
    if (FState != dsEdit && FState != dsInsert && !currentValues().valid())
        return;
    DataSetState saved = FState;
    // Saved before FState changes, because currentValues needs it throughout the handler. FState
    // is set directly, not through setState, so observers hear no StateChange, and it is restored
    // if the handler throws.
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

// ---- fields ----

std::vector<Field *> DataSet::FieldList() const
{
    std::vector<Field *> out;
    for (auto &f : FFields)
        out.push_back(f.get());
    return out;
}

void DataSet::indexFieldNames()
{
    // A new stamp with each change of the list lets a holder of found fields notice that they may
    // be out of date.
    FFieldsStamp = nextFieldsStamp();
    size_t capacity = 8;
    // The size is a power of two, so a mask can replace the division, and at least twice the field
    // count, so a search always meets an empty cell. Five fields need 10 and get 16.
    while (capacity < FFields.size() * 2)
        capacity *= 2;
    FNameTable.assign(capacity, {0u, 0});
    for (int i = 0; i < int(FFields.size()); ++i)
        indexFieldName(i);
}

// Enters the field at the position, unless a field before it answers to the same name (the
// first of repeated names is the one found).
void DataSet::indexFieldName(int position)
{
    FFieldsStamp = nextFieldsStamp();
    // The table has become too small. indexFieldNames enlarges it and enters every field, this one
    // included; its calls back here then find enough room.
    if (FNameTable.size() < FFields.size() * 2) {
        indexFieldNames();
        return;
    }
    const QString &name = FFields[size_t(position)]->FName;
    const quint32 h = foldedNameHash(name);
    const size_t mask = FNameTable.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        std::pair<quint32, int> &e = FNameTable[k];
        // The second number is the field's position plus one, so 0 marks an empty cell.
        if (e.second == 0) {
            e = {h, position + 1};
            return;
        }
        if (e.first == h && FFields[size_t(e.second - 1)]->FName.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
}

Field *DataSet::FindField(const QString &name) const
{
    if (FNameTable.empty())
        return nullptr;
    // Blanks around the requested name are ignored, but the fields' own names are entered as they
    // are.
    const QStringView n = QStringView(name).trimmed();
    const quint32 h = foldedNameHash(n);
    const size_t mask = FNameTable.size() - 1;
    // Steps through the cells as indexFieldName did when entering; an empty cell proves that the
    // name is absent.
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        const std::pair<quint32, int> &e = FNameTable[k];
        if (e.second == 0)
            return nullptr;
        if (e.first == h) {
            Field *f = FFields[size_t(e.second - 1)].get();
            if (f->FName.compare(n, Qt::CaseInsensitive) == 0)
                return f;
        }
    }
}

Field *DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Не найдено поле ") + name);
    return f;
}

// Takes ownership of the field. The returned pointer stays valid as more fields are added, because
// the list holds pointers and not the fields themselves.
Field *DataSet::AddField(std::unique_ptr<Field> field)
{
    CheckInactive();
    if (FindField(field->FName))
        throw EDatabaseError(QStringLiteral("Поле %1 уже есть в наборе данных").arg(field->FName));
    field->FDataSet = this;
    field->FDefault = false;
    FFields.push_back(std::move(field));
    indexFieldName(int(FFields.size()) - 1);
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
    // Positions after the removed field have shifted, so the whole table is built again.
    indexFieldNames();
}

void DataSet::ClearFields()
{
    CheckInactive();
    FFields.clear();
    indexFieldNames();
}

// One name gives the plain value; several give an array in the order of the names. An unknown name
// throws.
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

// ---- notifications ----

void DataSet::DisableControls()
{
    FDisableCount.fetch_add(1);
}

void DataSet::EnableControls()
{
    int before = FDisableCount.load();
    // A surplus call is ignored, so the count can't go below zero.
    if (before <= 0)
        return;
    if (before > 1) {
        FDisableCount.fetch_sub(1);
        return;
    }
    // Only the outermost call refreshes the observers, with one event in place of all those held
    // back: ActiveChange if the dataset was opened or closed meanwhile, otherwise DataSetChange.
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
    // The calling thread is recorded as the observer's own, and change events reach it only when
    // raised in that thread. Add an observer from the thread in which it is to be called.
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
    // Events are dropped while controls are disabled; just the fact of an ActiveChange is kept,
    // for EnableControls to pass on.
    if (FDisableCount.load() > 0) {
        if (e == DataEvent::ActiveChange)
            FPendingLayout.store(true);
        return;
    }
    QThread *me = QThread::currentThread();
    auto observers = FObservers;
    // Observers of other threads are marked and not called, so their handlers don't run in this
    // thread.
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
