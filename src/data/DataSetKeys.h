#pragma once
// Key buffers and ranges over the fields of a dataset's current order, as the client dataset of
// scripts and the desktop table offer them: a key typed into a buffer (Begin, then field values)
// or given as values; a range between a start and an end key, each bound inclusive unless
// Exclusive was set while typing it. Only the leading fields a key gives take part (FieldCount,
// when set, limits them); nulls sort first, texts compare without case where the order says so.
// Without a current order Begin raises "Нет активного индекса"; a value for a field outside the
// order raises "Поле '<name>' не входит в индекс".
//
// An applied range filters through the dataset's record filter: ApplyRange switches filtering on
// (or refreshes it) and CancelRange gives back the filtering there was before. The owner puts
// InRange into its filter (the desktop table chains it before its own OnFilterRecord).
#include "DataSet.h"

#include <QStringList>

#include <functional>
#include <vector>

class DataSetKeys
{
public:
    enum KeyBuffer { NoKey = -1, SearchKey = 0, RangeStart = 1, RangeEnd = 2 };
    struct Key
    {
        std::vector<Variant> values; // by position in the order's fields; Empty = not given
        bool Exclusive = false;
        int FieldCount = 0;
    };
    // The current order: its fields, and for each whether it sorts descending or without case.
    struct Order
    {
        QStringList Fields;
        std::function<bool(const QString &field)> Descending, CaseInsensitive;
    };

    DataSetKeys(DataSet &data, std::function<Order()> order);

    KeyBuffer Editing() const { return FEditing; }
    void StopEditing() { FEditing = NoKey; }
    KeyBuffer InUse() const { return FEditing == NoKey ? SearchKey : FEditing; }
    Key &Buffer(KeyBuffer b) { return FKeys[b]; }
    const Key &Buffer(KeyBuffer b) const { return FKeys[b]; }

    void Begin(KeyBuffer b, bool clear);
    void SetKeyValue(const QString &fieldName, const Variant &value);
    void FromValues(KeyBuffer b, const std::vector<Variant> &values);
    // Below 0: the record (values by field name) sorts before the key.
    int CompareKey(const std::function<Variant(const QString &)> &value, const Key &key) const;
    int CompareRow(const DataRow &row, const Key &key) const;
    bool InRange(const DataRow &row) const;

    bool RangeApplied() const { return FRangeApplied; }
    void ApplyRange();
    void CancelRange();

    static QStringList SplitFieldNames(const QString &names);

private:
    DataSet &FData;
    std::function<Order()> FOrder;
    Key FKeys[3];
    KeyBuffer FEditing = NoKey;
    bool FRangeApplied = false;
    bool FFilteredBeforeRange = false;
};
