/*
 * Formats, walks and partly replaces an in-memory list of counterparties. Replacement takes two
 * passes: the counterparty's listed rows are overwritten or cleared first, then fresh rows whose
 * storage found no match are appended. The walk and the replacement do nothing on a closed list
 * and keep the display off while they move the cursor.
 */
#include "CounterpartyLists.h"

#include "MemDataSet.h"

#include <set>

namespace {

const QString kMoneyFormat = QStringLiteral(",0.00##;; ;");

bool Kept(const QString &name)
{
    return name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("ID_STORAGE"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("NAME_STORAGE"), Qt::CaseInsensitive) == 0;
}

// A missing or null storage becomes 0, so such rows on both sides match each other.
qint64 Storage(DataSet &t)
{
    Field *f = t.FindField(QStringLiteral("ID_STORAGE"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// A null Src clears every data field that Kept does not name; with a Src, fields it lacks keep
// their old value.
void CopyRow(MemDataSet &List, DataSet *Src)
{
    for (int i = 0; i < List.FieldCount(); ++i) {
        Field *dst = List.Fields(i);
        if (dst->Kind() != fkData)
            continue;
        if (Src) {
            if (Field *src = Src->FindField(dst->FieldName()))
                dst->SetValue(src->Value());
        } else if (!Kept(dst->FieldName())) {
            dst->SetValue(Variant::null());
        }
    }
}

} // namespace

void SetCounterpartyMoneyFormats(MemDataSet &List)
{
    for (int i = 0; i < List.FieldCount(); ++i) {
        Field *f = List.Fields(i);
        const QString n = f->FieldName().toUpper();
        if ((f->IsNumericField() || f->DataType() == ftCurrency)
            && (n.startsWith(QLatin1String("DEBET")) || n.startsWith(QLatin1String("KREDIT")) || n.contains(QLatin1String("BALANCE"))))
            f->DisplayFormat = kMoneyFormat;
    }
}

void WalkCounterparties(DataSet &List, const std::function<void()> &step)
{
    if (!List.Active())
        return;
    ControlsDisabler off(&List);
    const Bookmark mark = List.GetBookmark();
    // The step may have deleted the marked row, so the bookmark is checked before use.
    auto back = [&] {
        if (List.BookmarkValid(mark))
            List.GotoBookmark(mark);
    };
    try {
        for (List.First(); !List.Eof(); List.Next())
            step();
    } catch (...) {
        back();
        throw;
    }
    back();
}

void ReplaceCounterpartyRows(MemDataSet &List, MemDataSet &Fresh, qint64 OrgID, bool ByStorage)
{
    if (!List.Active())
        return;
    ControlsDisabler off(&List);
    // The listed rows of the counterparty, by bookmark, with their storages.
    std::vector<std::pair<Bookmark, qint64>> rows;
    // Bookmarks are collected before any edit, because a Post can move a row in a sorted list and
    // upset a running scan.
    for (List.First(); !List.Eof(); List.Next())
        if (List.FieldByName(QStringLiteral("ID"))->AsLargeInt() == OrgID)
            rows.emplace_back(List.GetBookmark(), ByStorage ? Storage(List) : 0);
    std::set<qint64> used;
    // With storages 1 and 2 listed and 2 and 3 fresh, row 1 is cleared, row 2 is overwritten and 3
    // is appended below.
    for (const auto &[mark, storage] : rows) {
        List.GotoBookmark(mark);
        DataSet *src = nullptr;
        if (Fresh.Active())
            for (Fresh.First(); !Fresh.Eof(); Fresh.Next())
                if (!ByStorage || Storage(Fresh) == storage) {
                    src = &Fresh;
                    break;
                }
        if (src)
            used.insert(ByStorage ? storage : 0);
        List.Edit();
        CopyRow(List, src);
        List.Post();
    }
    if (!Fresh.Active())
        return;
    for (Fresh.First(); !Fresh.Eof(); Fresh.Next()) {
        const qint64 storage = ByStorage ? Storage(Fresh) : 0;
        // Without storages every key is 0, so at most one row is appended, and only if no listed
        // row took a fresh one.
        if (used.count(storage))
            continue;
        used.insert(storage);
        List.Append();
        CopyRow(List, &Fresh);
        List.Post();
    }
}
