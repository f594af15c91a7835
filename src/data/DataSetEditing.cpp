// Editing a dataset: browse mode, append and insert, edit with the required-field check,
// post, cancel and delete, and a record's update status.
#include "DataSet.h"

#include "Exceptions.h"

#include <QSet>
#include <algorithm>

// ---- editing ----

void DataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) {
        // Only values set since the edit or insert began count. An untouched edit is dropped just
        // like an untouched insert, so nothing reaches InternalPost for it.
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
    // A pending record is settled first; if its Post throws, no part of the new insert has begun.
    CheckBrowseMode();
    if (FReadOnly)
        throw EDatabaseError(QStringLiteral("Набор данных только для чтения"));
    sync();
    runEvent(BeforeInsert);
    runEvent(BeforeScroll);
    // Rows still to be fetched must be in the view first, or the end position taken below would
    // fall short of the real end.
    if (append) {
        fetchAll();
        sync();
    }
    FPrevCur = FCur;
    // With 5 rows in the view and FCur 2, Insert gives 2 and Append gives 5; with no current
    // record both give the view's size.
    FInsertPos = append || FCur < 0 ? int(FView.size()) : FCur;
    FEdit.begin(nullptr, FFieldDefs.Count());
    FModified = false;
    FBof = false;
    FEof = append;
    setState(dsInsert);
    calculate();
    // The handler already runs in dsInsert, so it can fill defaults. If it throws, Cancel brings
    // back the earlier current record before the error goes on.
    try {
        runEvent(OnNewRecord);
    } catch (...) {
        Cancel();
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes: CheckBrowseMode cancels a record that
    // holds nothing else.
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
    // BeforeEdit may have moved the cursor or changed rows, so the view and FCur are checked again
    // before they are used.
    sync();
    if (FCur < 0 || FCur >= int(FView.size()))
        throw EDatabaseError(QStringLiteral("Нет текущей записи"));
    // The edit works on a copy. The stored row stays as it was until Post, and Cancel only has to
    // drop FEdit.
    FEdit.begin(&FView[FCur]->Values, FFieldDefs.Count());
    FModified = false;
    setState(dsEdit);
    calculate();
    runEvent(AfterEdit);
}

void DataSet::checkRequired() const
{
    // Auto-increment fields are exempt, so a record can be posted before its number is known. The
    // first missing field in field order raises.
    for (const auto &f : FFields)
        if (f->FKind == fkData && f->Required && f->FSlot >= 0 && FEdit.isNullOrEmpty(f->FSlot)
            && f->DataType() != ftAutoInc)
            throw EDatabaseError(QStringLiteral("Поле '%1' должно иметь значение").arg(f->FName));
}

void DataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        return;
    // BeforePost can still fill required fields, as the check follows it. When the handler, the
    // check or InternalPost throws, the state and FEdit are kept and the record can be corrected
    // and posted again.
    runEvent(BeforePost);
    checkRequired();
    bool inserting = FState == dsInsert;
    InternalPost(FEdit, inserting);
    // Must be read before Version is raised below: the view may be patched in place only if it
    // matched the store up to this post.
    bool inSync = FViewVersion == FStore->Version;
    // A sorted view without a filter takes a posted row in its place instead of being sorted
    // whole again: after the rows of smaller keys and, among equal keys, in the store's order
    // (where the stable sort of the whole view puts it). The row is not in the view.
    const bool sortedUnfiltered = !FIndexSlots.empty() && !(FFiltered && (!FFilter.empty() || OnFilterRecord));
    auto sortedPos = [this](const DataRowPtr &r, bool lastInStore) {
        const size_t k = FIndexSlots.size();
        std::vector<Variant> key(k), other(k);
        for (size_t i = 0; i < k; ++i)
            key[i] = r->Values[FIndexSlots[i]];
        auto load = [&](int at) {
            for (size_t i = 0; i < k; ++i)
                other[i] = FView[at]->Values[FIndexSlots[i]];
        };
        // Two binary searches bound the run of equal keys. For keys 10, 20, 20, 30 and a posted
        // 20, first is 1 and last is 3; if one of those equal rows precedes it in the store, the
        // result is 2.
        int lo = 0, hi = int(FView.size());
        while (lo < hi) { // the first row whose keys are not smaller
            const int mid = lo + (hi - lo) / 2;
            load(mid);
            if (keysLess(other.data(), key.data(), FIndexFlags.data(), k))
                lo = mid + 1;
            else
                hi = mid;
        }
        const int first = lo;
        hi = int(FView.size());
        while (lo < hi) { // the first row whose keys are greater
            const int mid = lo + (hi - lo) / 2;
            load(mid);
            if (keysLess(key.data(), other.data(), FIndexFlags.data(), k))
                hi = mid;
            else
                lo = mid + 1;
        }
        const int last = lo;
        if (first == last || lastInStore)
            return last;
        // Equal keys stand in the store's order: count those before the row in the store.
        QSet<quint64> equal;
        for (int i = first; i < last; ++i)
            equal.insert(FView[i]->Id);
        int before = 0;
        for (const DataRowPtr &x : FStore->Rows) {
            if (x->Id == r->Id)
                break;
            before += equal.contains(x->Id);
        }
        return first + before;
    };
    if (inserting) {
        DataRowPtr r = FStore->NewRow(FEdit.take());
        // The packed row now belongs to the store; until FEdit is cleared, values it does not hold
        // are read from there.
        FEdit.readFrom(&r->Values);
        if (LogsChanges())
            r->Status = UpdateStatus::Inserted;
        // Natural position: before the row that stood at the insert position, else at the end.
        int storePos = int(FStore->Rows.size());
        // The insert position counts view rows, so it is translated through the row's Id. If the
        // view shows store rows 1 and 4, inserting at view position 1 stores the new row at 4,
        // just before the old one.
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
        } else if (inSync && sortedUnfiltered) {
            // The store has already grown: a row appended to 5 has storePos 5 and size 6, so 5 ==
            // 6 - 1 marks it as last and spares the scan for equal keys.
            FCur = sortedPos(r, storePos == int(FStore->Rows.size()) - 1);
            FView.insert(FView.begin() + FCur, r);
            FViewVersion = FStore->Version;
        } else {
            rebuildView(false);
            FCur = -1;
            for (int i = 0; i < int(FView.size()); ++i)
                if (FView[i]->Id == r->Id)
                    FCur = i;
            // The rebuilt view may not show the new row, for instance when the filter hides it;
            // the cursor then takes the row nearest the insert position.
            if (FCur < 0)
                FCur = FView.empty() ? -1 : std::clamp(FInsertPos, 0, int(FView.size()) - 1);
        }
    } else {
        DataRowPtr r = FView[FCur];
        r->Values = FEdit.take();
        FEdit.readFrom(&r->Values);
        // A row logged as Inserted stays Inserted however often it is edited.
        if (LogsChanges() && r->Status == UpdateStatus::Unmodified)
            r->Status = UpdateStatus::Modified;
        FStore->Version++;
        if (inSync && !needsAllRows()) {
            FViewVersion = FStore->Version;
        } else if (inSync && sortedUnfiltered) {
            // The row leaves the view before the search, since its new key could break the order
            // the search relies on. Changing 10 to 25 among 10, 20, 30 leaves 20, 30 and puts it
            // at position 1.
            FView.erase(FView.begin() + FCur);
            FCur = sortedPos(r, false);
            FView.insert(FView.begin() + FCur, r);
            FViewVersion = FStore->Version;
        } else {
            rebuildView(true);
        }
    }
    FEdit.clear();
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
    FEdit.clear();
    FModified = false;
    FState = dsBrowse;
    sync();
    if (inserting) {
        // Returns to the row that was current before the insert, kept within the view's present
        // size. A cancelled edit leaves the cursor where it is.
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
    // This reference keeps the row alive after the store and the view have dropped it.
    // InternalDelete gets the stored values, not those of a pending edit, and if it throws no row
    // has been removed.
    DataRowPtr r = FView[FCur];
    InternalDelete(*r);
    bool inSync = FViewVersion == FStore->Version;
    int sp = FStore->IndexOf(r->Id);
    if (sp >= 0)
        FStore->Rows.erase(FStore->Rows.begin() + sp);
    // Deleting a row that was itself inserted under logging is not counted.
    if (LogsChanges() && r->Status != UpdateStatus::Inserted)
        FStore->DeletedCount++;
    FStore->Version++;
    bool wasLast = FCur == int(FView.size()) - 1;
    FView.erase(FView.begin() + FCur);
    if (inSync)
        FViewVersion = FStore->Version;
    else
        rebuildView(true);
    FEdit.clear();
    FModified = false;
    FState = dsBrowse;
    if (FView.empty()) {
        FCur = -1;
        FBof = FEof = true;
    } else {
        // The following row slides into the deleted one's position. Deleting the last of 5 moves
        // FCur from 4 to 3 and sets FEof, so a loop that deletes until Eof ends.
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
    // This is the stored row's status, so an edit in progress does not show until it is posted.
    return FView[FCur]->Status;
}
