#pragma once
// The scheduler of periodic commands: a small table per workstation of commands started every
// so many minutes inside a daily time window, or once a day, through the command runner.
//
// The table has eight fields in this order: TypeID (kind of command, 0 switches the entry off,
// empty lets the runner choose by the file's extension), TypeName, Name, Command, EveryMin
// (minutes; 0 once a day; negative never), TimeFrom, TimeTo (the daily window, each may be empty)
// and LastStarted. It is kept in the user data folder as "<program>.PeriodFunc.v4.xml" (the
// in-memory dataset's XML packet, no change log); a missing file is first copied from the older
// "PeriodFunc.v4.xml", else from "PeriodFunc.v2.xml". The file is written through a temporary
// and a rename, so a failure while writing never leaves an empty or cut schedule behind.
//
// A pass (DoTimerPeriodScript, once a minute) does nothing while a long operation runs and
// counts as one itself. Each due entry gets LastStarted before its command runs, so a failing
// command waits for its next period; a failure is an error alert and the pass goes on.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DataSet;
class MemDataSet;

// One entry as the due rules read it.
struct TPeriodEntry
{
    std::optional<int> TypeID;       // empty: the runner chooses (-1)
    QString Command;
    int EveryMin = 0;
    std::optional<DateTime> TimeFrom; // time of day
    std::optional<DateTime> TimeTo;   // time of day
    std::optional<DateTime> LastStarted;
};

// Whether the entry starts at a pass at Now, the program having started at ProgramStart.
// Periodic (EveryMin > 0): EveryMin whole minutes since the program started and since the last
// start, now inside the window. Daily (EveryMin 0): not yet started today, or started today
// before the window opened; now not before TimeFrom and not after TimeTo, except that a window
// of one moment (TimeFrom = TimeTo) stays open for the rest of the day. TypeID 0 or an empty
// command never starts.
bool IsEntryDue(const TPeriodEntry &Entry, DateTime Now, DateTime ProgramStart);

// Whole minutes between two moments (either order).
qint64 WholeMinutesBetween(DateTime A, DateTime B);

class TPeriodFuncScheduler
{
public:
    using TClock = std::function<DateTime()>;
    // The command runner: Command, TypeID (-1 when empty), FreeAfter, Result.
    using TRunner = std::function<void(const QString &, int, bool, QString &)>;

    // Clock: "now" (the real clock when empty), read once here for the program's start.
    // Runner: the program's ExecuteCommand when empty. Folder: where the files lie (the user
    // data folder when empty), with or without a trailing "/".
    explicit TPeriodFuncScheduler(TClock Clock = {}, TRunner Runner = {}, QString Folder = {});
    ~TPeriodFuncScheduler();

    DateTime ProgramStart() const { return FProgramStart; }
    // The program's schedule file and the two older ones.
    QString FileName() const;
    QString CommonFileName() const;
    QString OldFileName() const;

    // The table, created and loaded on the first call; nullptr after a failed load (an error
    // alert "Ошибка при просмотре настроек параметров периодических команд: " is shown once,
    // and the unreadable file is left as it is until the editor saves a whole table).
    MemDataSet *LoadSchedulerData();
    // Loads the table when needed; with a source the table takes its data; then the table is
    // written to the program's file. Failures raise.
    void SaveSchedulerData(const MemDataSet *Source = nullptr);
    // The one-minute pass.
    void DoTimerPeriodScript();

    // An empty table of the eight fields.
    static void CreateScheduleFields(MemDataSet &Table);

private:
    TClock FClock;
    TRunner FRunner;
    QString FFolder;
    DateTime FProgramStart = 0;
    std::unique_ptr<MemDataSet> FTable;
    bool FLoadFailed = false;
};

// The program's one scheduler: made by StartPeriodFuncScheduler (the program start is taken
// then), nullptr before; ShowSchedulerEditor and the timer use it.
TPeriodFuncScheduler *PeriodFuncScheduler();
TPeriodFuncScheduler &StartPeriodFuncScheduler();
void DonePeriodFuncScheduler();
