/*
 * Loads a reference list step by step from an open cursor and keeps the loaded rows up to date
 * without reopening it. InternalOpen leaves the query on a row not yet taken, FetchRow appends
 * rows passing the local search, and the read transaction is committed when the rows run out.
 * Single records are reread through a keyed statement on the same transaction. A map from ID to
 * row speeds up these refreshes; it holds plain pointers into the store and counts only while its
 * remembered store and version match, so code that changes rows must update or drop it.
 */
#include "RefListDataSet.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "ServiceRegistry.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QHash>
#include <QSet>

// Throws EDatabaseError when the service or its database is absent, so a caller never receives
// null.
fb::Database *RefListMainDatabase()
{
    std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>();
    fb::Database *db = dm ? dm->GetFibDB() : nullptr;
    if (!db)
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"));
    return db;
}

namespace {

const QString IDField = QStringLiteral("ID");

// A foreign key refused the delete.
constexpr int ForeignKeySqlCode = -530;
constexpr qint64 ForeignKeyGdsCode = 335544466;
const QString ReferencedText =
    QStringLiteral("Удаление не возможно. На данную запись имеются ссылки из других справочников или документов.");
const QString ReferencedHeader = QStringLiteral("Операция не удалась");

} // namespace

TRefListDataSet::TRefListDataSet(QObject *parent, fb::Database *db) : fb::FbDataSet(parent)
{
    // A null db selects the main database. The transaction is private to this list, so committing
    // it ends no one else's reads.
    FRead = new fb::Transaction(this, db ? db : RefListMainDatabase());
    FRead->SetName(QStringLiteral("trRead"));
    fib::SetFibTransactionParams(FRead, false, false);
    FRead->DefaultAction = fb::EndAction::Commit;
    SetTransaction(FRead);
    SetDatabase(FRead->DefaultDatabase());
    OnClose = fb::EndAction::StayIn;
    SetTextKeysWithoutCase(true);
}

TRefListDataSet::~TRefListDataSet()
{
    // An exception leaving a destructor would end the program, so errors while closing or
    // committing are swallowed.
    try {
        if (Active())
            Close();
        if (FRead->Active())
            FRead->Commit();
    } catch (...) {
    }
}

void TRefListDataSet::bindParams(fb::Statement &q)
{
    // The same parameters serve the list text and the keyed text, so names that the given
    // statement does not contain are skipped.
    for (auto it = FListQuery.Params().cbegin(); it != FListQuery.Params().cend(); ++it)
        if (q.ParamIndex(it.key()) >= 0)
            q.SetParam(it.key(), it.value());
}

RowStorePtr TRefListDataSet::InternalOpen()
{
    // The map points into the rows of the previous store, so it is dropped before a new one is
    // built.
    forgetByID();
    SetSQL(FListQuery.ExpandedSQL());
    if (!GetDatabase()->Connected())
        GetDatabase()->Attach();
    if (!FRead->Active())
        FRead->StartTransaction();
    Query().Prepare();
    bindParams(Query());
    RowStorePtr store = fb::FbDataSet::InternalOpen();
    // From here on FHasMore means that the query stands on a row not yet examined; FetchRow relies
    // on this and moves on only after using the row.
    FHasMore = Query().HasRow();
    FFieldNames.clear();
    for (const FieldDef &d : store->Defs)
        FFieldNames << d.Name;
    FSearch = FListQuery.LocalSearch();
    // A column of -1 switches the local search off, also when the searched field is not among the
    // list's columns; FetchRow then takes every row.
    FSearchColumn = FSearch.Active() ? store->Defs.IndexOf(FSearch.Field) : -1;
    if (!FHasMore)
        endOfRows();
    return store;
}

void TRefListDataSet::InternalClose()
{
    FHasMore = false;
    forgetByID();
    fb::FbDataSet::InternalClose();
}

// Appends the next matching row and returns true, or returns false once the cursor is used up.
// Rows failing the local search are passed over, so one call may read many rows. It sends no
// DataSetChange itself; callers send one for the whole batch.
bool TRefListDataSet::FetchRow()
{
    while (FHasMore) {
        const bool take = FSearchColumn < 0 || FSearch.Matches(Query().Value(FSearchColumn));
        if (take) {
            // Asked before the append, because afterwards the store's version may have moved and
            // the map would look outdated. If it was in step, only the new row is entered.
            const bool inStep = byIDInStep();
            AppendFetchedRow(Query().PackRow(FRowBuilder));
            if (inStep)
                enterRow(Store()->Rows.back().get(), Store()->Version);
        }
        // The cursor moves on after the row is packed. When the last row was taken, the
        // transaction has therefore already ended although this call still returns true.
        FHasMore = Query().Next();
        if (!FHasMore)
            endOfRows();
        if (take)
            return true;
    }
    return false;
}

void TRefListDataSet::endOfRows()
{
    FHasMore = false;
    CommitRead();
}

// Closes the cursor before the commit and clears FHasMore, so after a call in mid-list the rows
// already loaded stay and FetchRow finds no more.
void TRefListDataSet::CommitRead()
{
    Query().closeCursor();
    FHasMore = false;
    if (FRead->Active())
        FRead->Commit();
}

QStringList TRefListDataSet::ListFieldNames()
{
    // Names from an earlier opening are reused after closing. Otherwise the statement is only
    // prepared, not executed, to learn its columns.
    if (Active() || !FFieldNames.isEmpty())
        return FFieldNames;
    fb::Statement q(nullptr, FRead);
    q.SetSQL(FListQuery.ExpandedSQL());
    q.Prepare();
    QStringList names;
    for (int i = 0; i < q.FieldCount(); ++i)
        names << q.Field(i).Alias;
    return names;
}

std::vector<TRefSelectField> TRefListDataSet::ListSelectFields()
{
    // A transaction that was already running belongs to an open list, and committing it here would
    // cut off its cursor. Only one started here is committed, after the inner block has destroyed
    // the statement.
    const bool started = !FRead->Active();
    if (started)
        FRead->StartTransaction();
    std::vector<TRefSelectField> out;
    {
        fb::Statement q(nullptr, FRead);
        q.SetSQL(FListQuery.ExpandedSQL());
        q.Prepare();
        for (int i = 0; i < q.FieldCount(); ++i)
            out.push_back({q.Field(i).Alias, q.Field(i).Relation});
    }
    if (started)
        FRead->Commit();
    return out;
}

int TRefListDataSet::fetchStepRows(int Step)
{
    if (!Active())
        return 0;
    const int step = qMax(1, Step);
    // Fills up to the next multiple of the step: with a step of 50 and 120 records it wants 30,
    // and with exactly 100 it wants 50. The qMax above keeps a step of 0 from dividing by zero.
    const int want = step - RecordCount() % step;
    int got = 0;
    while (got < want && FetchRow())
        ++got;
    return got;
}

int TRefListDataSet::FetchStep()
{
    const int got = fetchStepRows(StepRows);
    if (got > 0)
        DataEventOut(DataEvent::DataSetChange);
    return got;
}

// Unlike FetchStep it sends no DataSetChange, so the caller has to act on the returned count.
int TRefListDataSet::FetchMoreQuietly()
{
    // Only a list at rest: an edit in progress keeps its row where it is.
    return State() == dsBrowse ? fetchStepRows(FetchStepRows) : 0;
}

void TRefListDataSet::FetchAll()
{
    if (!Active())
        return;
    int got = 0;
    while (FetchRow())
        ++got;
    if (got > 0)
        DataEventOut(DataEvent::DataSetChange);
}

// Leaves row untouched when the ID is not found.
bool TRefListDataSet::readKeyed(qint64 ID, PackedRow &row)
{
    std::vector<PackedRow> rows;
    std::vector<bool> found;
    readKeyedRows({ID}, rows, found);
    if (found.front())
        row = std::move(rows.front());
    return found.front();
}

// Fills rows and found in the order of IDs, one entry each, repeated IDs included. FSearch is not
// consulted, so a record counts as found even if the local search would pass it over.
void TRefListDataSet::readKeyedRows(const QList<qint64> &IDs, std::vector<PackedRow> &rows, std::vector<bool> &found)
{
    rows.assign(size_t(IDs.size()), PackedRow());
    found.assign(size_t(IDs.size()), false);
    // Prepared once per text: refreshing the rows on screen reads one row after another.
    const bool started = !FRead->Active();
    if (!FKeyed)
        FKeyed = new fb::Statement(this, FRead);
    fb::Statement &q = *FKeyed;
    q.SetSQL(FListQuery.KeyedSQL());
    if (started)
        FRead->StartTransaction();
    q.Prepare();
    bindParams(q);
    for (int i = 0; i < IDs.size(); ++i) {
        q.SetParam(IDField, Variant(IDs[i]));
        q.Execute();
        found[size_t(i)] = q.HasRow();
        if (found[size_t(i)])
            rows[size_t(i)] = q.PackRow(FRowBuilder);
        // The cursor is closed after each ID so that the statement can be executed again with the
        // next one.
        q.closeCursor();
    }
    // A transaction started only for these reads ends with them; an open list keeps its own.
    if (started && !FHasMore)
        FRead->Commit();
}

// Gives the place in the store, not the record number, by comparing the address of the current
// row's values; -1 means no current row.
int TRefListDataSet::currentStoreIndex() const
{
    const PackedRow *cur = CurrentStoredRow();
    if (!cur)
        return -1;
    const auto &rows = Store()->Rows;
    for (int i = 0; i < int(rows.size()); ++i)
        if (&rows[size_t(i)]->Values == cur)
            return i;
    return -1;
}

bool TRefListDataSet::byIDInStep() const
{
    return FByIDStore && FByIDStore == Store().get() && FByIDVersion == Store()->Version;
}

void TRefListDataSet::forgetByID()
{
    FByID.clear();
    FByIDStore = nullptr;
    FByIDVersion = 0;
    FByIDDoubled = false;
}

// Builds the map on first use and again whenever it is out of step, so a series of lookups scans
// the store once. Returns null for an unknown ID or a list without an ID column. If several rows
// share an ID, the first in store order is returned.
DataRow *TRefListDataSet::rowOfID(qint64 ID)
{
    if (!Store())
        return nullptr;
    if (!byIDInStep()) {
        forgetByID();
        const int slot = Store()->Defs.IndexOf(IDField);
        if (slot < 0)
            return nullptr;
        const auto &rows = Store()->Rows;
        FByID.reserve(qsizetype(rows.size()));
        for (const DataRowPtr &r : rows) {
            if (r->Values.isNullOrEmpty(slot))
                continue;
            const qint64 id = r->Values.at(slot).toInt64();
            // The first row keeps its entry. The flag records that removing it could bring a later
            // row of the same ID forward.
            if (FByID.contains(id))
                FByIDDoubled = true;
            else
                FByID.insert(id, r.get());
        }
        FByIDStore = Store().get();
        FByIDVersion = Store()->Version;
    }
    return FByID.value(ID, nullptr);
}

// Enters a row that is already in the store into a map that was in step before the change. The
// version passed is the one the store has once the change is complete.
void TRefListDataSet::enterRow(DataRow *row, quint64 version)
{
    const int slot = Store()->Defs.IndexOf(IDField);
    if (slot >= 0 && !row->Values.isNullOrEmpty(slot)) {
        const qint64 id = row->Values.at(slot).toInt64();
        const auto it = FByID.constFind(id);
        if (it != FByID.cend()) {
            // A second row of an ID: which one comes first depends on where it went.
            const auto &rows = Store()->Rows;
            // A duplicate at the end leaves the earlier row first, so the entry stands. Anywhere
            // else it might now precede that row, so the map is dropped and rebuilt on the next
            // lookup.
            if (rows.empty() || rows.back().get() != row) {
                forgetByID();
                return;
            }
            FByIDDoubled = true;
        } else {
            FByID.insert(id, row);
        }
    }
    // Reached for rows without an ID too: they are not entered, but the map still has to follow
    // the store's version.
    FByIDVersion = version;
}

// Must run while the row still exists, since it reads the ID from it. The caller sets FByIDVersion
// afterwards.
void TRefListDataSet::leaveRow(const DataRow *row)
{
    const int slot = Store()->Defs.IndexOf(IDField);
    if (slot < 0 || row->Values.isNullOrEmpty(slot))
        return;
    const qint64 id = row->Values.at(slot).toInt64();
    const auto it = FByID.find(id);
    // A later duplicate is not the row the map points to, so its removal changes nothing.
    if (it == FByID.end() || *it != row)
        return;
    if (FByIDDoubled)
        forgetByID();   // another row of that ID may come first now
    else
        FByID.erase(it);
}

bool TRefListDataSet::RefreshRow(qint64 ID) { return RefreshRows({ID}) == 1; }

// Rereads the given IDs, replaces the values of loaded rows and removes rows whose record is gone.
// The result counts the IDs found in the database, including those not loaded in the list. With
// duplicates in the list, only the first row of an ID is treated.
int TRefListDataSet::RefreshRows(const QList<qint64> &IDs)
{
    CheckActive();
    CheckBrowseMode();
    if (IDs.isEmpty())
        return 0;
    std::vector<PackedRow> read;
    std::vector<bool> found;
    readKeyedRows(IDs, read, found);
    int kept = 0;
    std::vector<std::pair<DataRow *, PackedRow>> changes;
    QSet<const DataRow *> gone;
    for (int k = 0; k < IDs.size(); ++k) {
        if (found[size_t(k)])
            ++kept;
        DataRow *row = rowOfID(IDs[k]);
        if (!row || gone.contains(row))
            continue;
        if (found[size_t(k)])
            changes.emplace_back(row, std::move(read[size_t(k)]));
        else
            gone.insert(row);
    }
    // With nothing to remove, the order and number of rows stay, so the values can be replaced
    // without rebuilding the list.
    if (gone.isEmpty()) {
        if (!changes.empty()) {
            // The values change in place: the rows by ID stay as they are.
            const bool inStep = byIDInStep();
            if (inStep)
                FByIDVersion = Store()->Version + 1;
            ReplaceStoredValues(changes);
        }
        return kept;
    }
    // When rows also go, the new values are put in directly and the single StoreChanged below
    // announces both kinds of change.
    for (auto &[row, values] : changes)
        row->Values = std::move(values);
    const bool inStep = byIDInStep();
    auto &rows = Store()->Rows;
    // Closes the gaps in one pass: r reads, w writes. From A, B, C with B gone, A stays at 0, C
    // moves to 1 and the list is cut to 2.
    size_t w = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (gone.contains(rows[r].get())) {
            // Done before the slot is overwritten, which may free the row.
            if (inStep)
                leaveRow(rows[r].get());
            continue;
        }
        rows[w++] = std::move(rows[r]);
    }
    rows.resize(w);
    // leaveRow may have dropped the map because of duplicate IDs; FByIDStore is then null and the
    // map must stay invalid until rowOfID rebuilds it.
    if (inStep && FByIDStore)
        FByIDVersion = Store()->Version + 1;   // the version StoreChanged moves on to
    StoreChanged();
    return kept;
}

// Reads the record and puts it before the current row, or at the top when there is none; returns
// false if the record does not exist. It does not check whether the ID is already in the list.
bool TRefListDataSet::InsertRowByID(qint64 ID)
{
    CheckActive();
    CheckBrowseMode();
    PackedRow row;
    if (!readKeyed(ID, row))
        return false;
    const int at = currentStoreIndex();
    const int recNo = at < 0 ? 1 : RecNo();
    auto &rows = Store()->Rows;
    DataRowPtr r = Store()->NewRow(std::move(row));
    const bool inStep = byIDInStep();
    if (at < 0)
        rows.insert(rows.begin(), r);
    else
        rows.insert(rows.begin() + at, r);
    if (inStep)
        enterRow(r.get(), Store()->Version + 1);   // the version StoreChanged moves on to
    StoreChanged();
    // Going back to the old record number lands on the new row in a plain list: with record 5
    // current, the new row takes index 4 and becomes record 5.
    SetRecNo(recNo);
    return true;
}

// Takes the row out of the loaded list only; nothing is deleted in the database.
void TRefListDataSet::RemoveCurrentRow()
{
    CheckActive();
    CheckBrowseMode();
    const int i = currentStoreIndex();
    if (i < 0)
        return;
    auto &rows = Store()->Rows;
    if (byIDInStep()) {
        // The map is updated before the erase, while the row can still be read.
        leaveRow(rows[size_t(i)].get());
        if (FByIDStore)
            FByIDVersion = Store()->Version + 1;   // the version StoreChanged moves on to
    }
    rows.erase(rows.begin() + i);
    StoreChanged();
}

// Searches the loaded rows first, then fetches until a row matches or the cursor ends, so a miss
// loads the whole list.
bool TRefListDataSet::locateRow(int slot, const std::function<bool(const Variant &)> &matches)
{
    int i = -1;
    const auto &rows = Store()->Rows;
    for (int k = 0; k < int(rows.size()) && i < 0; ++k)
        if (matches(rows[size_t(k)]->Values.at(slot)))
            i = k;
    int fetched = 0;
    while (i < 0 && FetchRow()) {
        ++fetched;
        // FetchRow appends at the end, so only the last row needs testing.
        const int last = int(Store()->Rows.size()) - 1;
        if (matches(Store()->Rows[size_t(last)]->Values.at(slot)))
            i = last;
    }
    // Sent before moving, and also on a miss, because the rows fetched on the way stay in the
    // list.
    if (fetched > 0)
        DataEventOut(DataEvent::DataSetChange);
    if (i < 0)
        return false;
    // Store index plus one is the record number only without sorting or filtering, which is why
    // both callers hand those cases to Locate.
    SetRecNo(i + 1);
    return true;
}

bool TRefListDataSet::LocateID(qint64 ID)
{
    CheckActive();
    CheckBrowseMode();
    if (!IndexFieldNames().isEmpty() || Filtered())
        return Locate(IDField, Variant(ID));
    const int slot = Store()->Defs.IndexOf(IDField);
    if (slot < 0)
        return false;
    return locateRow(slot, [ID](const Variant &v) { return !v.isNullOrEmpty() && v.toInt64() == ID; });
}

// Finds the first row whose field begins with the text, ignoring case. Unlike LocateID, which
// returns false without its column, an unknown field raises EDatabaseError here.
bool TRefListDataSet::LocateStarting(const QString &FieldName, const QString &Text)
{
    CheckActive();
    CheckBrowseMode();
    if (!IndexFieldNames().isEmpty() || Filtered())
        return Locate(FieldName, Variant(Text), loCaseInsensitive | loPartialKey);
    const int slot = Store()->Defs.IndexOf(FieldName);
    if (slot < 0)
        throw EDatabaseError(QStringLiteral("Не найдено поле ") + FieldName);
    const QString prefix = Text.toUpper();
    // The prefix is captured by reference, which holds because locateRow uses the function only
    // during this call.
    return locateRow(slot, [&prefix](const Variant &v) {
        return !v.isNullOrEmpty() && v.toString().toUpper().startsWith(prefix);
    });
}

// Deletes the records one by one, so a record refused by a foreign key does not stop the ones
// after it. The result counts successful deletions only, and the element is left on the last ID
// tried.
int DeleteRefRecords(TzvRefElement *Element, const QStringList &IDs)
{
    int deleted = 0;
    for (const QString &id : IDs) {
        try {
            Element->SetID(id);
            Element->Delete();
            ++deleted;
        } catch (const EFbError &e) {
            // Both codes must match before the hint about references is shown.
            if (e.sqlCode() == ForeignKeySqlCode && e.gdsCode() == ForeignKeyGdsCode)
                CreateHintE(ReferencedText, ReferencedHeader);
        }
    }
    return deleted;
}
