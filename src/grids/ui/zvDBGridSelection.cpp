// The selected rows of TzvDBGrid: the bookmark list and selecting, unselecting and going to
// the selected rows of a multi-selection grid.
#include "zvDBGridControl.h"

#include <algorithm>

// ---- selected rows ----

bool TBookmarkList::Find(const Bookmark &b) const
{
    return !b.isNull() && std::find(FList.begin(), FList.end(), b) != FList.end();
}

bool TBookmarkList::CurrentRowSelected() const
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    return ds && Find(ds->GetBookmark());
}

void TBookmarkList::Select(const Bookmark &b, bool selected)
{
    if (b.isNull())
        return;
    auto it = std::find(FList.begin(), FList.end(), b);
    if (selected && it == FList.end())
        FList.push_back(b);
    else if (!selected && it != FList.end())
        FList.erase(it);
    FGrid->viewport()->update();
    FGrid->verticalHeader()->viewport()->update();
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (ds)
        Select(ds->GetBookmark(), selected);
}

void TBookmarkList::Clear()
{
    if (FList.empty())
        return;
    FList.clear();
    FGrid->viewport()->update();
    FGrid->verticalHeader()->viewport()->update();
}

void TBookmarkList::Refresh()
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (!ds) {
        FList.clear();
        return;
    }
    FList.erase(std::remove_if(FList.begin(), FList.end(), [ds](const Bookmark &b) { return !ds->BookmarkValid(b); }),
                FList.end());
}

void TBookmarkList::Delete()
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (!ds)
        return;
    ControlsDisabler off(ds);
    const std::vector<Bookmark> list = FList;
    for (const Bookmark &b : list) {
        if (!ds->BookmarkValid(b))
            continue;
        ds->GotoBookmark(b);
        ds->Delete();
        FList.erase(std::remove(FList.begin(), FList.end(), b), FList.end());
    }
    FList.clear();
}

// ---- multi-selection ----

void TzvDBGrid::SelectAll()
{
    if (!HasOption(dgMultiSelect))
        return;
    ::DataSet *ds = ActiveDataSet();
    if (!ds || ds->IsEmpty())
        return;
    ds->DisableControls();
    const Bookmark bm = ds->GetBookmark();
    try {
        ds->First();
        while (!ds->Eof()) {
            FSelectedRows.Select(ds->GetBookmark(), true);
            ds->Next();
        }
    } catch (...) {
        if (ds->BookmarkValid(bm))
            ds->GotoBookmark(bm);
        ds->EnableControls();
        throw;
    }
    if (ds->BookmarkValid(bm))
        ds->GotoBookmark(bm);
    ds->EnableControls();
}

void TzvDBGrid::UnselectAll()
{
    if (!HasOption(dgMultiSelect))
        return;
    FSelectedRows.Clear();
}

void TzvDBGrid::GotoSelection(int Index)
{
    if (!HasOption(dgMultiSelect) || !dataShown())
        return;
    if (Index < 0 || Index >= FSelectedRows.Count())
        return;
    ::DataSet *ds = ActiveDataSet();
    if (ds->BookmarkValid(FSelectedRows.Items(Index)))
        ds->GotoBookmark(FSelectedRows.Items(Index));
}
