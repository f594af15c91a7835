#pragma once
// The pie chart: one slice per row of the table, the slices below the caller's percent
// gathered into "Другие". "Прокрутить" turns the pie by 5° at once and by another 5° every
// 500 ms while it is checked; "Просто круг" is kept but disabled (Qt Charts draws every pie
// round). Reads the kept "Rotation" and "Circled" after the common options.
#include "GraphUnit.h"

class QTimer;

class TPieGraphForm : public TGraphForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPieGraphForm(QWidget *parent = nullptr);

    // The start angle of the pie in degrees.
    double PieAngle() const { return FPieAngle; }
    void ActionRotationExecute();
    void TimerRotationTimer();

    QAction *ActionRotation = nullptr, *ActionCircled = nullptr;
    QTimer *TimerRotation = nullptr;

protected:
    TChartKind SeriesKind() const override { return TChartKind::Pie; }
    void ApplyOptions() override;

private:
    void turn();
};
