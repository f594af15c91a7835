#pragma once
// A dataset over a cursor that hands out its rows as they are asked for. A view over it (the
// grid's model) asks for more rows when it has room to show them: at open, when scrolled to its
// end, when the current row moves down to the last fetched one. What the dataset does in the
// background on its own (a list's idle fetching) only adds to that.
class ILazyRows
{
public:
    virtual ~ILazyRows() = default;
    // Rows remain in the cursor.
    virtual bool CanFetchMore() const = 0;
    // Fetches the next step of rows without telling the dataset's observers (the view that asked
    // adds the rows itself); the number fetched.
    virtual int FetchMoreQuietly() = 0;
};
