#pragma once
// The capability of a chart window that callers use: they create the window by class name
// ("THorBarGraphForm", "TPieGraphForm", "TLineGraphForm") and never name a window class.
//
// Order of use: SetTitle (the window caption and chart title; the kept look of that title is
// applied), AddTitleLine as needed, fill Table() (ChartTable.h), BindSeries for the window's
// own series, AddSeries for further line series, then ShowChart. SetOtherSlicePercent makes
// the pie gather every slice below that percent into "Другие" (0: none).
#include "ChartBinding.h"

#include <QString>

class MemDataSet;
class QObject;

class IInterfaceGraph
{
public:
    virtual ~IInterfaceGraph() = default;
    virtual void SetTitle(const QString &Title) = 0;
    virtual QString Title() const = 0;
    virtual void AddTitleLine(const QString &Line) = 0;
    virtual MemDataSet *Table() = 0;
    virtual void BindSeries(const TChartBinding &Binding) = 0;
    virtual void AddSeries(const TChartBinding &Binding) = 0;
    virtual void SetOtherSlicePercent(double Percent) = 0;
    virtual void ShowChart() = 0;
};

// The window's capability, nullptr when it has none.
IInterfaceGraph *GetIInterfaceGraph(QObject *Form);
