#pragma once
// The line chart over dates (or any numbers): the window's own series and any added ones.
#include "GraphUnit.h"

class TLineGraphForm : public TGraphForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLineGraphForm(QWidget *parent = nullptr);

protected:
    TChartKind SeriesKind() const override { return TChartKind::Line; }
};
