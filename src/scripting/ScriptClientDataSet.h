#pragma once
// The client dataset scripts create (TClientDataSet): the in-memory dataset with what the
// platform's client dataset adds for scripts:
// - a change log that can be undone: UndoLastChange takes back the last posted insert, edit or
//   delete, RevertRecord every change of the current record; MergeChangeLog, EmptyDataSet and
//   loading a packet forget the log. Nothing is logged while LogChanges is off.
// - named indexes that can be deleted again, chosen by IndexName;
// - key search over the fields of the current order (IndexName or IndexFieldNames): a key
//   typed into the key buffer (SetKey, then field values) or given as values (FindKey,
//   FindNearest); without a current order they raise "Нет активного индекса";
// - ranges over the same fields (SetRangeStart/SetRangeEnd or SetRange, ApplyRange,
//   CancelRange): only records between the start and end keys show, each bound inclusive
//   unless KeyExclusive was set while typing it. A range filters through the record filter, so
//   Filtered reads true while one is applied.
// Only the leading fields given in a key take part (KeyFieldCount, when set, limits them).
#include "DataSetKeys.h"
#include "MemDataSet.h"

#include <algorithm>
#include <functional>

class ClientDataSet : public MemDataSet
{
public:
    ClientDataSet();

    // The change log.
    bool UndoLastChange(bool followChange);
    void RevertRecord();
    void ForgetChanges() { FLog.clear(); }

    // Indexes.
    void AddIndex(const QString &name, const QString &fields, int options, const QString &descFields,
                  const QString &caseInsFields);
    void DeleteIndex(const QString &name);
    QStringList IndexNames() const;
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString &name);
    // The fields of the current order (empty without one).
    QStringList IndexFields() const;

    // Key buffers: the search key, the range start and the range end (DataSetKeys.h).
    using KeyBuffer = DataSetKeys::KeyBuffer;
    static constexpr KeyBuffer NoKey = DataSetKeys::NoKey, SearchKey = DataSetKeys::SearchKey,
                               RangeStart = DataSetKeys::RangeStart, RangeEnd = DataSetKeys::RangeEnd;
    KeyBuffer EditingKey() const { return FKeys.Editing(); }
    void SetKey() { FKeys.Begin(SearchKey, true); }
    void SetRangeStart() { FKeys.Begin(RangeStart, true); }
    void SetRangeEnd() { FKeys.Begin(RangeEnd, true); }
    void EditRangeStart() { FKeys.Begin(RangeStart, false); }
    void EditRangeEnd() { FKeys.Begin(RangeEnd, false); }
    // A field value typed while a key buffer is edited.
    void SetKeyValue(const QString &fieldName, const Variant &value) { FKeys.SetKeyValue(fieldName, value); }
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<Variant> &values);
    void FindNearest(const std::vector<Variant> &values);
    void SetRange(const std::vector<Variant> &startValues, const std::vector<Variant> &endValues);
    void ApplyRange() { FKeys.ApplyRange(); }
    void CancelRange() { FKeys.CancelRange(); }
    bool KeyExclusive() const { return FKeys.Buffer(FKeys.InUse()).Exclusive; }
    void SetKeyExclusive(bool v) { FKeys.Buffer(FKeys.InUse()).Exclusive = v; }
    int KeyFieldCount() const { return FKeys.Buffer(FKeys.InUse()).FieldCount; }
    void SetKeyFieldCount(int n) { FKeys.Buffer(FKeys.InUse()).FieldCount = std::max(0, n); }
    // Bytes of one key of the current order: strings their size plus one, other types their
    // fixed size.
    int KeySize() const;

protected:
    void InternalPost(EditRecord &values, bool inserting) override;
    void InternalDelete(const DataRow &row) override;
    void IndexFieldNamesSet() override;

private:
    struct Change
    {
        enum Kind { Insert, Modify, Delete } kind = Insert;
        quint64 id = 0;  // the row's id
        DataRowPtr row;  // a deleted row, kept for its return
        PackedRow old;
        UpdateStatus oldStatus = UpdateStatus::Unmodified;
        int position = 0;
    };
    const DataRow *currentRow() const;
    void gotoRow(quint64 id);
    bool seek(bool exact);
    // The current order as the key buffers see it.
    DataSetKeys::Order keyOrder() const;

    std::vector<Change> FLog;
    // the record an edit started from (BeforeEdit)
    bool FEditLogged = false;
    quint64 FEditId = 0;
    PackedRow FEditOld;
    UpdateStatus FEditStatus = UpdateStatus::Unmodified;
    std::vector<IndexDef> FIndexes;
    QString FIndexName;
    DataSetKeys FKeys;
};
