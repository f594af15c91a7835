#pragma once
// Finding and adding the columns of a data grid by field.
#include "zvDBGridControl.h"

TzvColumn *FindGridColumnByField(TzvDBGrid *grid, const Field *field);
// The first column of the field name, any letter case; nullptr / -1 when none.
TzvColumn *FindGridColumn(TzvDBGrid *grid, const QString &fieldName);
int FindGridColumnIndex(TzvDBGrid *grid, const QString &fieldName);
// The field's column (made when there is none) with the caption, the width when not 0, and,
// for a position of 0 or more, moved to index position + 1.
TzvColumn *AddGridColumn(TzvDBGrid *grid, const QString &fieldName, const QString &caption, int width, int position);
TzvColumn *AddGridColumnAligned(TzvDBGrid *grid, const QString &fieldName, const QString &caption, int width,
                                int position, int alignment);
