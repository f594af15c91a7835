// A table object's indexes: the definitions it keeps or finds in the production index, adding
// and deleting them (written to the ".MDX" where the writer can store them, kept by the object
// otherwise), and key ranges over the current index.
#include "DesktopTable.h"

#include "DataSetKeys.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "Exceptions.h"
#include "MdxWriter.h"

#include <algorithm>

namespace {

MdxTag TagOf(const TIndexDef &d)
{
    return {d.Name, d.Fields.trimmed().isEmpty() ? d.Expression : MdxWriter::ExpressionOf(d.Fields, d.CaseInsensitive), d.Unique,
            d.Descending};
}

} // namespace

std::vector<TIndexDef> TTable::ReadIndexDefs() const
{
    std::vector<TIndexDef> out;
    const QString path = Active() ? FOpenPath : FilePath();
    const TTableType type = EffectiveType();
    if (type == ttParadox) {
        int keys = Active() ? FParadoxKeys : 0;
        MemDataSet rows;
        if (!Active()) {
            ParadoxTable::Info info;
            ParadoxTable::ReadFile(path, rows, &info);
            keys = info.KeyFields;
        }
        const FieldDefs &defs = Active() ? GetFieldDefs() : rows.GetFieldDefs();
        if (keys > 0) {
            TIndexDef d;
            QStringList names;
            for (int i = 0; i < keys && i < defs.Count(); ++i)
                names << defs[i].Name;
            d.Fields = names.join(QLatin1Char(';'));
            d.Primary = d.Unique = true;
            out.push_back(d);
        }
    } else if (type == ttDBase || type == ttFoxPro) {
        for (const MdxTag &t : productionTags()) {
            TIndexDef d;
            d.Name = t.Name;
            d.Expression = t.Expression;
            d.Unique = t.Unique;
            d.Descending = t.Descending;
            if (!MdxWriter::ParseExpression(t.Expression, d.Fields, d.CaseInsensitive))
                d.Fields.clear();
            out.push_back(d);
        }
    }
    const size_t tags = out.size();
    for (const TIndexDef &d : IndexDefs)
        if (std::none_of(out.begin(), out.begin() + std::ptrdiff_t(tags),
                         [&](const TIndexDef &t) { return !t.Name.isEmpty() && t.Name.compare(d.Name, Qt::CaseInsensitive) == 0; }))
            out.push_back(d);
    return out;
}

bool TTable::unstorableTags(const std::vector<MdxTag> &tags) const
{
    try {
        const DbfTable::Header h = DbfTable::ReadHeader(Active() ? FOpenPath : FilePath());
        return std::any_of(tags.begin(), tags.end(), [&](const MdxTag &t) { return !MdxWriter::Storable(t, h); });
    } catch (const Exception &) {
        return false;
    }
}

void TTable::AddIndex(const TIndexDef &def)
{
    const bool tagged = !def.Primary && writesTags();
    const MdxTag tag = TagOf(def);
    std::vector<MdxTag> tags = tagged ? productionTags() : std::vector<MdxTag>{};
    if (tagged && unstorableTags({tag})) {
        // a tag the writer cannot store (its key or name): kept by this object only, as the
        // indexes of other tables; a tag of that name leaves the file
        DeleteIndex(def.Name);
    } else if (tagged && !unstorableTags(tags)) {
        // (another program's tags the writer cannot store in the file: the file is left as it
        // is, the index kept by this object)
        const auto same = std::find_if(tags.begin(), tags.end(),
                                       [&](const MdxTag &t) { return t.Name.compare(tag.Name, Qt::CaseInsensitive) == 0; });
        if (same == tags.end() || same->Expression != tag.Expression || same->Unique != tag.Unique
            || same->Descending != tag.Descending || FMdxStale) {
            if (same != tags.end())
                tags.erase(same);
            tags.push_back(tag);
            writeProductionIndex(tags);
        }
    }
    eraseObjectIndex(def.Name);
    IndexDefs.push_back(def);
    if (Active()) {
        IndexDef order;
        order.Name = def.Name;
        order.Fields = def.Fields;
        order.Options = (def.Descending ? ixDescending : 0) | (def.CaseInsensitive ? ixCaseInsensitive : 0);
        SetIndexOrder(order);
        FOrderIndex = def.Name;
    }
}

DataSetKeys &TTable::Keys()
{
    if (!FKeys)
        FKeys = std::make_unique<DataSetKeys>(*this, [this] {
            DataSetKeys::Order o;
            if (!IndexFieldNames().isEmpty()) {
                o.Fields = DataSetKeys::SplitFieldNames(IndexFieldNames());
                return o;
            }
            for (const TIndexDef &d : IndexDefs)
                if (!FOrderIndex.isEmpty() && d.Name.compare(FOrderIndex, Qt::CaseInsensitive) == 0) {
                    o.Fields = DataSetKeys::SplitFieldNames(d.Fields);
                    o.Descending = [desc = d.Descending](const QString &) { return desc; };
                    o.CaseInsensitive = [noCase = d.CaseInsensitive](const QString &) { return noCase; };
                }
            return o;
        });
    return *FKeys;
}

void TTable::SetRangeStart() { Keys().Begin(DataSetKeys::RangeStart, true); }
void TTable::SetRangeEnd() { Keys().Begin(DataSetKeys::RangeEnd, true); }

void TTable::ApplyRange()
{
    DataSetKeys &keys = Keys();
    if (!FRangeChained) {
        // The range comes before the filter the table already has.
        FFilterBeforeRange = OnFilterRecord;
        OnFilterRecord = [this](const DataSet &ds, const DataRow &row) {
            return (!FKeys || FKeys->InRange(row)) && (!FFilterBeforeRange || FFilterBeforeRange(ds, row));
        };
        FRangeChained = true;
    }
    keys.ApplyRange();
}

void TTable::CancelRange()
{
    if (!FKeys)
        return;
    if (FRangeChained) {
        OnFilterRecord = FFilterBeforeRange;
        FFilterBeforeRange = nullptr;
        FRangeChained = false;
    }
    FKeys->CancelRange();
}

int TTable::OpenLevel() const
{
    if (FWriter)
        return FWriter->Header().Level;
    if (Active() && FOpenType != ttParadox && !FOpenPath.isEmpty()) {
        try {
            return DbfTable::ReadHeader(FOpenPath).Level;
        } catch (const Exception &) {
        }
    }
    return TableLevel;
}

void TTable::DeleteIndex(const QString &name)
{
    if (writesTags()) {
        std::vector<MdxTag> tags = productionTags();
        const auto it = std::find_if(tags.begin(), tags.end(), [&](const MdxTag &t) { return t.Name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it != tags.end()) {
            tags.erase(it);
            // not with another program's tags the writer cannot store left: the file stays
            if (!unstorableTags(tags))
                writeProductionIndex(tags);
        }
    }
    eraseObjectIndex(name);
}

void TTable::eraseObjectIndex(const QString &name)
{
    IndexDefs.erase(std::remove_if(IndexDefs.begin(), IndexDefs.end(),
                                   [&](const TIndexDef &d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; }),
                    IndexDefs.end());
}

