#pragma once
// The horizontal bar chart: one bar per row of the table at its position (the first row on
// top), a colour per bar, the values as marks; the menu "Показывать линейку" shows or hides
// the axes and the labels of the left and bottom axes (the top and right keys are kept).
#include "GraphUnit.h"

class THorBarGraphForm : public TGraphForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit THorBarGraphForm(QWidget *parent = nullptr);

    QMenu *AxisPopup = nullptr;
    QToolButton *ToolButtonAxis = nullptr;
    QAction *NAxisVisible = nullptr, *NLabLeft = nullptr, *NLabBottom = nullptr, *NLabTop = nullptr, *NLabRight = nullptr;

protected:
    TChartKind SeriesKind() const override { return TChartKind::HorBar; }
    void ApplyOptions() override;
};
