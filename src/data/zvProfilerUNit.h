#pragma once
// TzvProfiler: a small timing tool for scripts. A script marks the start and the end of named
// points (optionally grouped), runs its work and shows the totals: time, number of passes and
// the shares of every point and every group. One profiler per application, made on the first
// request; scripts see it as the global variable zvProfiler.
//
// Times are the clock's time of day (millisecond resolution) kept as fractions of a day; a
// measurement across midnight is not corrected.
#include "DateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One point, or one group (pName empty).
struct PointRec
{
    DateTime pTime = 0;      // accumulated time
    DateTime pStartTime = 0; // time of day of the running start; 0 when stopped
    QString pName;           // upper case
    QString pGroupName;      // upper case ("Other groups" for the group of points without one)
    qint32 pCount = 0;       // number of starts
    bool pInSummary = true;  // counted in the totals
    double pTimePercents = 0;
    double pCountPercents = 0;
};
using PointArr = std::vector<PointRec>;

class TzvProfiler : public QObject
{
    Q_OBJECT
public:
    explicit TzvProfiler(QObject *aOwner = nullptr);
    ~TzvProfiler() override;

    DateTime FullTime = 0; // sum of the points' times (after CalcResults)
    qint32 FullCount = 0;  // sum of their counts
    PointArr Pointers;     // the points, in order of first start
    PointArr GrPointers;   // the groups, built by CalcResults

    // Names are upper-cased. A later start of a point keeps its group.
    void Start(const QString &PointName, const QString &GroupName = QString());
    // The last point of that name takes the time since its start; unknown names and points that
    // are not running do nothing.
    void Stop(const QString &PointName);
    void Init();
    void CalcResults();
    // The results window (owned by the profiler), made through the installed window factory;
    // without one only CalcResults runs and nullptr is returned.
    QObject *ShowResults(bool Modal = false);

    static const QString OtherGroups; // "Other groups"
};

// The application-wide profiler: made on the first request with the application as owner.
TzvProfiler *zvProfiler();

// The results window: the program installs the real one (data's window library).
using TProfilerWindowFactory = std::function<QObject *(TzvProfiler &profiler, bool Modal)>;
void SetProfilerWindowFactory(TProfilerWindowFactory factory);

// One row of a results list: the caption, the texts of the other columns and a copy of the
// record it shows (the sort keys).
struct TProfilerRow
{
    QString Caption;
    QStringList Texts;
    PointRec Rec;
};
// The points list: "0000" index, name, group, time, %, count, % of count, time per count.
std::vector<TProfilerRow> ProfilerPointRows(const TzvProfiler &p);
// The groups list: index, group name (+ "(not summ)"), time, %, count, % of count, time per count.
std::vector<TProfilerRow> ProfilerGroupRows(const TzvProfiler &p);
// " summ of time = hh:nn:ss.zzz  count = N ".
QString ProfilerTotalText(const TzvProfiler &p);
// Sorts a list by the clicked column (0 = "#"); groups: the groups list's columns.
void SortProfilerRows(std::vector<TProfilerRow> &rows, int Column, bool Groups);

// Registers the script module TFRCallMethodClass (class TzvProfiler, variable zvProfiler).
void RegisterProfilerScriptModule();
