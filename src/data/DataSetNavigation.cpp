// Moving through a dataset: first, last, by a distance and to a record number with the scroll
// events; bookmarks and Locate; the structured filter and the index by fields.
#include "DataSet.h"

#include "DataSetPrivate.h"
#include "Exceptions.h"

using namespace dataset;

// ---- navigation ----

void DataSet::doScrollEvents(int oldCur)
{
    calculate();
    // The scroll notification goes out only when the position changed, while AfterScroll runs in
    // any case, even for First called on the first row.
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
    // One fetched row is enough to stand on, so the rest of the result is left unread.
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
    // The last row is known only once everything has been fetched, so this can be costly on a
    // large result.
    fetchAll();
    sync();
    runEvent(BeforeScroll);
    int old = FCur;
    // An empty view gives 0 - 1 = -1, the value that stands for no current record.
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
            // Rows are fetched only when the step would leave the view. From index 2 of 6 rows,
            // MoveBy(5) ends at index 5 with FEof set and returns 3.
            if (FCur + 1 >= int(FView.size()) && !fetchOne()) {
                FEof = true;
                break;
            }
            if (FCur + 1 >= int(FView.size())) { // fetched a row that the view does not show
                // The step is tried again without being counted, so distance counts only rows that
                // the view shows.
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
            // The cursor stays on the first row and only FBof is set. From index 1, MoveBy(-3)
            // ends at index 0 and returns -1.
            if (FCur <= 0) {
                FBof = true;
                break;
            }
            --FCur;
            --moved;
            FBof = false;
        }
    }
    // An empty view has no position, so both ends are flagged whichever direction was asked for.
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
    // A display row, when set, goes before the insert position and the cursor. Results count from
    // 1, and 0 means no record.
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
    // Fetches only as far as the wanted number; the view is synchronised after each row because
    // its size is what the loop tests.
    while (recNo > int(FView.size()) && fetchOne())
        sync();
    // A number outside the view leaves the cursor alone and raises no scroll events.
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

// ---- bookmarks and search ----

Bookmark DataSet::GetBookmark() const
{
    if (!Active())
        return Bookmark();
    sync();
    if (FDisplayRow >= 0) {
        int row = FDisplayRow;
        // During an insert the new record takes up a display row but has no place in the view.
        // With FInsertPos 2, display row 2 has no bookmark and display row 3 is FView[2].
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
    // Only rows in the view count, so a bookmark to a record that is not shown there is not valid.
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
    // The record is looked up by Id and not by position, so a bookmark survives a new sort order.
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
        // Values are compared straight from the record's slots, which is why only data fields are
        // accepted.
        if (f->FKind != fkData)
            throw EDatabaseError(QStringLiteral("Поиск по вычисляемому полю %1 невозможен").arg(n));
        keySlots.push_back(f->FSlot);
    }
    std::vector<Variant> keys;
    // A single field may take a plain value; otherwise the keys are taken from the array in the
    // order of the names.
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
                // A null or empty key matches only a null or empty value, whatever the options
                // say.
                if (v.isNullOrEmpty() != key.isNullOrEmpty())
                    return false;
                continue;
            }
            // One text side is enough to compare both as texts, and only then do the options
            // count: with loPartialKey the key "Ива" finds "Иванов".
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
    // Everything is fetched first so that no match is missed. The search starts at the first row,
    // not at the cursor, and a failed search leaves the cursor where it is.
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
    // If the new conditions cannot be resolved, the old ones are put back and resolved again, so
    // filter and slots keep matching. On a closed dataset the conditions are just stored.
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
    // Setting the same value does not filter again; changed criteria need a refresh of their own.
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
    // Reached only if the order was accepted, as applyIndex throws otherwise.
    IndexFieldNamesSet();
}

void DataSet::SetIndexOrder(const IndexDef &def)
{
    // The empty name list clears any earlier IndexFieldNames, and the current record is kept.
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
            // The cursor stays on its record, so no scroll events run; the end flags are set only
            // for an empty view.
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
