#pragma once
// What a caller binds a chart series to: the kind of series, its title and the fields of the
// chart table it takes its labels, X values and Y values from (for the horizontal bar the Y
// values are the bar positions and the X values the bar lengths; for the pie the X values
// order the slices and the Y values are the slices' values).
#include <QString>

enum class TChartKind { HorBar, Pie, Line };

struct TChartBinding
{
    TChartKind Kind = TChartKind::Line;
    QString Title;
    QString LabelsField, XField, YField;
};
