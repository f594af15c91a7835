#pragma once
// The pictures of a grid's indicator column, one list for the whole process: 0 current row,
// 1 edited row, 2 inserted row, 3 selected row, 4 current row that is selected.
#include "DataSet.h"

#include <QImage>

const QImage &IndicatorImage(int index);
constexpr int IndicatorImageCount = 5;

// The picture for a grid row: -1 for none. A row gets one when it is current or selected:
// browse state 4 (selected and current), 3 (selected only) or 0; edit 1; insert 2; else 0
// (the state is the dataset's, so in edit and insert a selected row shows the same picture).
int IndicatorIndex(DataSetState state, bool current, bool selected);
