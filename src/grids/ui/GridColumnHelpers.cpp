/*
 * Looks up grid columns by linear search and adds or adjusts them on top of that search. The
 * lookups accept a null grid, but the two adding functions need a real one.
 */
#include "GridColumnHelpers.h"

TzvColumn *FindGridColumnByField(TzvDBGrid *grid, const Field *field)
{
    if (!grid || !field)
        return nullptr;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->Field() == field)
            return grid->Columns()[i];
    return nullptr;
}

int FindGridColumnIndex(TzvDBGrid *grid, const QString &fieldName)
{
    if (!grid)
        return -1;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TzvColumn *FindGridColumn(TzvDBGrid *grid, const QString &fieldName)
{
    const int i = FindGridColumnIndex(grid, fieldName);
    return i < 0 ? nullptr : grid->Columns()[i];
}

// An existing column is reused, so a repeated call changes its caption, width and place instead of
// adding a second one.
TzvColumn *AddGridColumn(TzvDBGrid *grid, const QString &fieldName, const QString &caption, int width, int position)
{
    TzvColumn *c = FindGridColumn(grid, fieldName);
    if (!c) {
        c = grid->Columns().Add();
        c->SetFieldName(fieldName);
    } else if (grid->Columns().GetState() == TzvDBGridColumns::csDefault) {
        grid->Columns().Add();   // the default columns become the grid's own
        // Removes the column just added, which was needed only for the switch.
        grid->Columns().Delete(grid->Columns().Count() - 1);
        // Searched again because c was found before the column list changed.
        c = FindGridColumn(grid, fieldName);
    }
    c->SetTitleCaption(caption);
    if (width != 0)
        c->SetWidth(width);
    // Position 0 puts the column at index 1; a negative position leaves it where it is.
    if (position >= 0)
        grid->Columns().Move(c->Index(), position + 1);
    return c;
}

TzvColumn *AddGridColumnAligned(TzvDBGrid *grid, const QString &fieldName, const QString &caption, int width,
                                int position, int alignment)
{
    TzvColumn *c = AddGridColumn(grid, fieldName, caption, width, position);
    c->SetAlignment(alignment);
    return c;
}
