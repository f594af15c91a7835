// The columns of TzvDBGrid: a column's properties and the column collection.
#include "zvDBGridControl.h"

#include <algorithm>

// ---- columns ----

void TzvColumn::Changed()
{
    // A column with no collection, or whose collection has no grid, has nothing to lay out, so its
    // setters just store the value.
    if (FCollection && FCollection->Grid())
        FCollection->Grid()->LayoutChanged();
}

void TzvColumn::SetFieldName(const QString &name)
{
    FFieldName = name;
    Changed();
}

::Field *TzvColumn::Field() const
{
    if (!FCollection || !FCollection->Grid())
        return nullptr;
    ::DataSet *ds = FCollection->Grid()->ActiveDataSet();
    return ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

int TzvColumn::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TzvColumn::SetTitleCaption(const QString &caption)
{
    FTitle.Caption = caption;
    Changed();
}

void TzvColumn::SetWidth(int w)
{
    // The mark is set before the equality test. Giving a new column its present 64 still counts as
    // a given width and stops sizeColumnsToContents from measuring it.
    FWidthGiven = true;
    if (w == FWidth)
        return;
    FWidth = w;
    Changed();
}

void TzvColumn::SetKeptWidth(int w)
{
    // Marked before SetWidth, which can lay out the grid at once: SetColumnAttributes would
    // otherwise still widen a date column.
    FWidthKept = true;
    SetWidth(w);
}

void TzvColumn::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Changed();
}

void TzvColumn::SetAlignment(int a)
{
    FAlignment = a;
    Changed();
}

void TzvColumn::SetColor(TColor c)
{
    FColor = c;
    Changed();
}

void TzvColumn::SetFont(const QFont &f)
{
    FFont = f;
    Changed();
}

TzvColumn *TzvDBGridColumns::Add()
{
    // The default columns shown so far stay, now as the form's own.
    FState = csCustomized;
    FItems.push_back(std::make_unique<TzvColumn>(this));
    FItems.back()->FID = FNextID++;
    if (FGrid)
        FGrid->LayoutChanged();
    return FItems.back().get();
}

void TzvDBGridColumns::Delete(int i)
{
    // The index is not checked, so it must lie in 0 to Count() - 1. Erasing destroys the column,
    // and pointers to it end here.
    FItems.erase(FItems.begin() + i);
    if (FGrid)
        FGrid->LayoutChanged();
}

void TzvDBGridColumns::Clear()
{
    // The grid shows no columns but the ones added from now on.
    FState = csCustomized;
    FItems.clear();
    if (FGrid)
        FGrid->LayoutChanged();
}

void TzvDBGridColumns::Move(int from, int to)
{
    if (from == to || from < 0 || from >= Count())
        return;
    // The target counts in the list as it is after the column was taken out: moving 0 to 2 in A B
    // C D gives B C A D.
    to = std::clamp(to, 0, Count() - 1);
    auto item = std::move(FItems[from]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
    if (FGrid)
        FGrid->LayoutChanged();
}

int TzvDBGridColumns::IndexOf(const TzvColumn *c) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == c)
            return i;
    return -1;
}

void TzvDBGridColumns::RebuildColumns()
{
    // The state goes first, because defaultColumns returns at once for a customized collection.
    FState = csDefault;
    FItems.clear();
    if (FGrid) {
        FGrid->defaultColumns();
        FGrid->LayoutChanged();
    }
}
