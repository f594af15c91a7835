#pragma once
// TShowPointsForm: the profiler's results, a list of the points and a list of the groups with
// the total time and count; a header click sorts its list by that column.
#include "zvFormSaver.h"
#include "zvProfilerUNit.h"

#include <QPointer>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class TShowPointsForm : public TForm
{
    Q_OBJECT
public:
    // The window goes with the profiler that owns it and frees itself when closed.
    explicit TShowPointsForm(TzvProfiler *owner);

    QPushButton *CloseButton;
    QPushButton *InitButton;
    QTreeWidget *ListView1; // the points
    QTreeWidget *ListView2; // the groups
    QLabel *LabelSumm;

    // The columns the lists were last sorted by (0 until a header is clicked).
    int PointsSortColumn = 0;
    int GroupsSortColumn = 0;

    // Runs CalcResults and fills both lists and the total label.
    void FillResults();
    void SortPoints(int Column);
    void SortGroups(int Column);
    // Init on the profiler, then both lists emptied.
    void InitPoints();
    // The record copies behind the rows, in list order.
    const std::vector<TProfilerRow> &PointRows() const { return FPoints; }
    const std::vector<TProfilerRow> &GroupRows() const { return FGroups; }

private:
    QPointer<TzvProfiler> FProfiler;
    std::vector<TProfilerRow> FPoints;
    std::vector<TProfilerRow> FGroups;
    void showRows(QTreeWidget *list, const std::vector<TProfilerRow> &rows);
};

// Lets TzvProfiler::ShowResults open this window (the program and window tests call it once).
void RegisterShowPointsForm();
