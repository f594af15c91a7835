#pragma once
// The selected rows of TzvDBGrid, kept as bookmarks of its dataset.
#include "DataSource.h"

#include <vector>

class TzvDBGrid;

// The selected rows of a multi-selection grid, as bookmarks of its dataset.
class TBookmarkList
{
public:
    explicit TBookmarkList(TzvDBGrid *grid) : FGrid(grid) {}
    int Count() const { return int(FList.size()); }
    const Bookmark &Items(int i) const { return FList.at(i); }
    bool Find(const Bookmark &b) const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    void Select(const Bookmark &b, bool selected);
    void Clear();
    // Deletes every selected record from the dataset, then clears the list.
    void Delete();
    // Drops bookmarks of records that no longer exist.
    void Refresh();

private:
    TzvDBGrid *FGrid;
    std::vector<Bookmark> FList;
};
