/*
 * Compares a dataset's records with key values and decides which records lie within an applied
 * range. Key values are held by position in the order's field list, and the order is asked for
 * through a callback at each use, so a stored key is always read against the order of that moment.
 * Begin opens a buffer that SetKeyValue then fills by field name. ApplyRange and CancelRange set
 * the range flag that InRange tests and make the dataset filter its rows again.
 */
#include "DataSetKeys.h"

#include "Exceptions.h"
#include "Variant.h"

#include <algorithm>

namespace {
const char *const NoIndexText = "Нет активного индекса";

// One key value against a record's: nulls first, texts without case where the order says so.
int compareValues(const Variant &a, const Variant &b, bool caseInsensitive)
{
    // Null against 5 gives 0 - 1 = -1, 5 against null gives 1, and two nulls are equal.
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return int(!a.isNullOrEmpty()) - int(!b.isNullOrEmpty());
    if (caseInsensitive && a.type() == Variant::String && b.type() == Variant::String)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    try {
        return VarCompareValue(a, b);
    } catch (const Exception &) {
        // Values that cannot be compared by type still need a fixed order, so their texts decide.
        return QString::compare(a.toString(), b.toString());
    }
}
// The dataset's own check is protected: the same refusal here.
void checkActive(const DataSet &d)
{
    if (!d.Active())
        throw EDatabaseError(QStringLiteral("Операция невозможна для закрытого набора данных"));
}
} // namespace

DataSetKeys::DataSetKeys(DataSet &data, std::function<Order()> order) : FData(data), FOrder(std::move(order)) {}

QStringList DataSetKeys::SplitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

void DataSetKeys::Begin(KeyBuffer b, bool clear)
{
    checkActive(FData);
    FData.CheckBrowseMode();
    if (FOrder().Fields.isEmpty())
        throw EDatabaseError(QString::fromUtf8(NoIndexText));
    // Without clear, the earlier values, Exclusive and FieldCount stay and can be edited further.
    if (clear)
        FKeys[b] = Key{};
    FEditing = b;
}

void DataSetKeys::SetKeyValue(const QString &fieldName, const Variant &value)
{
    if (FEditing == NoKey)
        return;
    const QStringList fields = FOrder().Fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(fieldName, Qt::CaseInsensitive) == 0) {
            std::vector<Variant> &v = FKeys[FEditing].values;
            // Fields may be set in any order: setting the third first leaves two empty slots
            // before it, and CompareKey stops at the first of them.
            if (int(v.size()) <= i)
                v.resize(size_t(i) + 1);
            v[size_t(i)] = value;
            return;
        }
    throw EDatabaseError(QStringLiteral("Поле '%1' не входит в индекс").arg(fieldName));
}

void DataSetKeys::FromValues(KeyBuffer b, const std::vector<Variant> &values)
{
    Begin(b, true);
    const int n = std::min(int(values.size()), int(FOrder().Fields.size()));
    FKeys[b].values.assign(values.begin(), values.begin() + n);
}

int DataSetKeys::CompareRow(const DataRow &row, const Key &key) const
{
    return CompareKey([&](const QString &field) { return FData.RowValue(row, field); }, key);
}

int DataSetKeys::CompareKey(const std::function<Variant(const QString &)> &value, const Key &key) const
{
    const Order order = FOrder();
    const QStringList &fields = order.Fields;
    // the leading fields the key gives
    int n = 0;
    // The first value not given ends the key, even if later ones are set.
    while (n < int(key.values.size()) && n < int(fields.size()) && !key.values[size_t(n)].isEmpty())
        ++n;
    if (key.FieldCount > 0)
        n = std::min(n, key.FieldCount);
    for (int i = 0; i < n; ++i) {
        const bool desc = order.Descending && order.Descending(fields[i]);
        const bool noCase = order.CaseInsensitive && order.CaseInsensitive(fields[i]);
        const int c = compareValues(value(fields[i]), key.values[size_t(i)], noCase);
        // The sign is turned for a descending field, so below 0 still means earlier in the order.
        if (c != 0)
            return desc ? -c : c;
    }
    return 0;
}

bool DataSetKeys::InRange(const DataRow &row) const
{
    if (!FRangeApplied)
        return true;
    const Key &lo = FKeys[RangeStart], &hi = FKeys[RangeEnd];
    // A bound without values is open. With 10 to 20 and an exclusive end, 10 stays and 20 drops
    // out.
    if (!lo.values.empty()) {
        const int c = CompareRow(row, lo);
        if (c < 0 || (c == 0 && lo.Exclusive))
            return false;
    }
    if (!hi.values.empty()) {
        const int c = CompareRow(row, hi);
        if (c > 0 || (c == 0 && hi.Exclusive))
            return false;
    }
    return true;
}

void DataSetKeys::ApplyRange()
{
    checkActive(FData);
    FEditing = NoKey;
    // Remembered only on the first call: a second one would see the filtering that the range
    // itself switched on.
    if (!FRangeApplied)
        FFilteredBeforeRange = FData.Filtered();
    // Set before the refresh, because InRange lets every row pass while the flag is off.
    FRangeApplied = true;
    if (FData.Filtered())
        FData.RefreshFilter();
    else
        FData.SetFiltered(true);
}

void DataSetKeys::CancelRange()
{
    FEditing = NoKey;
    if (!FRangeApplied)
        return;
    FRangeApplied = false;
    if (!FData.Active())
        return;
    if (FFilteredBeforeRange)
        FData.RefreshFilter();
    else
        FData.SetFiltered(false);
}
