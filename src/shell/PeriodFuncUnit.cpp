/*
 * Starts scheduled commands from a table kept in an XML file. A timer is expected to call
 * DoTimerPeriodScript, which loads the table on first use, asks IsEntryDue about each row, stamps
 * LastStarted, runs the command and saves the table once at the end. The loaded table is cached in
 * FTable and shared with the editor's side through LoadSchedulerData and SaveSchedulerData. One
 * scheduler per process lives between StartPeriodFuncScheduler and DonePeriodFuncScheduler.
 */
#include "PeriodFuncUnit.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "ExecuteCommand.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {
const QString SchedLoadErrorText = QStringLiteral("Ошибка при просмотре настроек параметров периодических команд: ");
const QString SchedCommandErrorHeader = QStringLiteral("Ошибка при работе периодической команды");
const QString SchedPassErrorHeader = QStringLiteral("Ошибка при работе диспетчера задач");

constexpr qint64 SchedMsPerDay = 86400000;

// The time of day in whole milliseconds, so that 09:00 on any date equals the 09:00 of a window.
qint64 schedDayMs(DateTime d)
{
    // Only the fraction of the day counts: 09:00 is 0.375, or 32,400,000 ms. The remainder turns a
    // time that rounds up to a full day into 0.
    const double frac = d - std::floor(d);
    return qint64(std::llround(frac * double(SchedMsPerDay))) % SchedMsPerDay;
}
qint64 schedDayOf(DateTime d)
{
    // Rounded to the millisecond first, so 23:59:59.9999 stays on its day.
    return qint64(std::floor((std::llround(d * double(SchedMsPerDay))) / double(SchedMsPerDay)));
}

// A null field means that the entry has no such limit or was never started.
std::optional<DateTime> schedOptionalTime(const Field *f)
{
    if (!f || f->IsNull())
        return std::nullopt;
    return f->AsDateTime();
}
} // namespace

qint64 WholeMinutesBetween(DateTime A, DateTime B)
{
    // Rounded to milliseconds first, or five minutes stored as 299,999.9999 ms would count as
    // four. The order of A and B does not matter; 90 seconds give 1.
    const qint64 ms = std::llround(std::fabs(A - B) * double(SchedMsPerDay));
    return ms / 60000;
}

bool IsEntryDue(const TPeriodEntry &Entry, DateTime Now, DateTime ProgramStart)
{
    // Type 0 switches an entry off; a missing type does not.
    if ((Entry.TypeID && *Entry.TypeID == 0) || Entry.Command.isEmpty())
        return false;
    const qint64 now = schedDayMs(Now);
    // A missing bound leaves that side of the window open, and both bounds are inclusive.
    const bool afterFrom = !Entry.TimeFrom || now >= schedDayMs(*Entry.TimeFrom);
    const bool beforeTo = !Entry.TimeTo || now <= schedDayMs(*Entry.TimeTo);
    // Repeating entries also wait for a full interval after the program start: with EveryMin 10
    // nothing runs in the first ten minutes, however long ago the last start was.
    if (Entry.EveryMin > 0) {
        const qint64 every = Entry.EveryMin;
        return WholeMinutesBetween(Now, ProgramStart) >= every
               && (!Entry.LastStarted || WholeMinutesBetween(Now, *Entry.LastStarted) >= every) && afterFrom
               && beforeTo;
    }
    if (Entry.EveryMin < 0)
        return false;
    // Once a day. "Started today before the window opened" is strictly before: a start at the
    // very moment the window opens is today's start, not an early one.
    const bool notYetToday = !Entry.LastStarted || schedDayOf(*Entry.LastStarted) != schedDayOf(Now)
                             || (Entry.TimeFrom && schedDayMs(*Entry.TimeFrom) > schedDayMs(*Entry.LastStarted));
    // Equal bounds would leave a window of one millisecond that a timer would hardly hit, so 09:00
    // to 09:00 means any time from 09:00 until midnight.
    const bool oneMoment = Entry.TimeFrom && Entry.TimeTo && schedDayMs(*Entry.TimeFrom) == schedDayMs(*Entry.TimeTo);
    return notYetToday && afterFrom && (beforeTo || oneMoment);
}

TPeriodFuncScheduler::TPeriodFuncScheduler(TClock Clock, TRunner Runner, QString Folder)
    : FClock(std::move(Clock)), FRunner(std::move(Runner)), FFolder(std::move(Folder))
{
    if (!FClock)
        FClock = [] { return dt::Now(); };
    if (!FRunner)
        FRunner = [](const QString &command, int kind, bool freeAfter, QString &result) {
            ExecuteCommand(command, kind, freeAfter, result);
        };
    // The file names are appended to the folder directly, so it must end with a separator.
    if (!FFolder.isEmpty() && !FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
    // Read only after the default clock is in place; IsEntryDue measures the first interval from
    // here.
    FProgramStart = FClock();
}

TPeriodFuncScheduler::~TPeriodFuncScheduler() = default;

// Named after the running program, so programs sharing a folder keep separate schedules.
QString TPeriodFuncScheduler::FileName() const
{
    const QString folder = FFolder.isEmpty() ? GetAppLocalDataFolder() : FFolder;
    return folder + QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".PeriodFunc.v4.xml");
}

QString TPeriodFuncScheduler::CommonFileName() const
{
    return (FFolder.isEmpty() ? GetAppLocalDataFolder() : FFolder) + QStringLiteral("PeriodFunc.v4.xml");
}

QString TPeriodFuncScheduler::OldFileName() const
{
    return (FFolder.isEmpty() ? GetAppLocalDataFolder() : FFolder) + QStringLiteral("PeriodFunc.v2.xml");
}

void TPeriodFuncScheduler::CreateScheduleFields(MemDataSet &Table)
{
    // The table is closed and its old fields removed before the new definitions go in, so it can
    // be called on a table already in use.
    Table.Close();
    Table.ClearFields();
    FieldDefs &defs = Table.GetFieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("TypeID"), ftInteger);
    defs.Add(QStringLiteral("TypeName"), ftString, 300);
    defs.Add(QStringLiteral("Name"), ftString, 100);
    defs.Add(QStringLiteral("Command"), ftString, 300);
    defs.Add(QStringLiteral("EveryMin"), ftInteger);
    defs.Add(QStringLiteral("TimeFrom"), ftTime);
    defs.Add(QStringLiteral("TimeTo"), ftTime);
    defs.Add(QStringLiteral("LastStarted"), ftDateTime);
    Table.CreateDataSet();
    Table.SetLogChanges(false);
}

// Returns the cached table, or null after a failed load. The failure is remembered, so the hint
// appears once and not on every timer pass.
MemDataSet *TPeriodFuncScheduler::LoadSchedulerData()
{
    if (FTable)
        return FTable.get();
    if (FLoadFailed)
        return nullptr;
    try {
        const QString own = FileName();
        // Without a file of its own the program starts from a copy of the common file, or else of
        // the v2 one; later changes go only to its own file.
        if (!QFile::exists(own) && QFile::exists(CommonFileName()))
            QFile::copy(CommonFileName(), own);
        else if (!QFile::exists(own) && QFile::exists(OldFileName()))
            QFile::copy(OldFileName(), own);
        // Loaded into a local table first, so FTable stays null if reading raises.
        auto table = std::make_unique<MemDataSet>();
        if (QFile::exists(own))
            table->LoadFromFile(own);
        else
            CreateScheduleFields(*table);
        table->SetLogChanges(false);
        FTable = std::move(table);
    } catch (const Exception &e) {
        FLoadFailed = true;
        CreateHintE(SchedLoadErrorText + QLatin1Char('\r') + e.message());
        return nullptr;
    }
    return FTable.get();
}

// Without Source it writes the cached table; with Source it takes over that table's data first.
// Raises when the file cannot be written.
void TPeriodFuncScheduler::SaveSchedulerData(const MemDataSet *Source)
{
    if (!LoadSchedulerData()) {
        // An unreadable file is only ever replaced by a whole table from the editor.
        if (!Source)
            throw Exception(SchedLoadErrorText + FileName());
        FTable = std::make_unique<MemDataSet>();
        FLoadFailed = false;
    }
    // The editor may pass the cached table itself, which needs no copying.
    if (Source && Source != FTable.get()) {
        FTable->SetData(Source->Data());
        FTable->SetLogChanges(false);
    }
    FTable->CheckBrowseMode();
    const QString name = FileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // QSaveFile writes beside the target and replaces it only in commit, so a failed save keeps
    // the old file. commit also reports errors of the write before it.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + name + QStringLiteral(": ") + f.errorString());
    f.write(FTable->SaveToBytes(PacketFormat::Xml));
    if (!f.commit())
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + name + QStringLiteral(": ") + f.errorString());
}

void TPeriodFuncScheduler::DoTimerPeriodScript()
{
    // Tested before "running" exists, which then lives until the pass returns.
    if (TActiveProcess::Count() > 0)
        return;
    TActiveProcess running;
    try {
        MemDataSet *table = LoadSchedulerData();
        if (!table || table->RecordCount() == 0)
            return;
        // One reading for the whole pass, so every entry is judged by the same moment however long
        // the commands take.
        const DateTime now = FClock();
        bool started = false;
        Field *typeId = table->FieldByName(QStringLiteral("TypeID"));
        Field *command = table->FieldByName(QStringLiteral("Command"));
        Field *everyMin = table->FieldByName(QStringLiteral("EveryMin"));
        Field *timeFrom = table->FieldByName(QStringLiteral("TimeFrom"));
        Field *timeTo = table->FieldByName(QStringLiteral("TimeTo"));
        Field *lastStarted = table->FieldByName(QStringLiteral("LastStarted"));
        // By position: a command may read the table meanwhile and move its cursor.
        for (int recNo = 1; recNo <= table->RecordCount(); ++recNo) {
            try {
                table->SetRecNo(recNo);
                TPeriodEntry entry;
                if (!typeId->IsNull())
                    entry.TypeID = typeId->AsInteger();
                entry.Command = command->AsString();
                entry.EveryMin = everyMin->IsNull() ? 0 : everyMin->AsInteger();
                entry.TimeFrom = schedOptionalTime(timeFrom);
                entry.TimeTo = schedOptionalTime(timeTo);
                entry.LastStarted = schedOptionalTime(lastStarted);
                if (!IsEntryDue(entry, now, FProgramStart))
                    continue;
                table->Edit();
                // Stamped and posted before the command runs, with a fresh clock reading: a
                // command that fails still counts as started and is not repeated on the next tick.
                lastStarted->SetAsDateTime(FClock());
                table->Post();
                started = true;
                QString result;
                // A missing type is passed on as -1, which keeps it apart from 0.
                FRunner(entry.Command, entry.TypeID.value_or(-1), true, result);
            } catch (const Exception &e) {
                // An edit left open by a failed stamp is dropped; the loop then goes on with the
                // next entry.
                if (table->State() == dsEdit)
                    table->Cancel();
                CreateHintE(e.message(), SchedCommandErrorHeader);
            }
        }
        // One save for the pass, also when a started command failed.
        if (started)
            SaveSchedulerData(nullptr);
    } catch (const Exception &e) {
        CreateHintE(e.message(), SchedPassErrorHeader);
    }
}

namespace {
std::unique_ptr<TPeriodFuncScheduler> &processScheduler()
{
    // A function's static, so it is created at first use and does not depend on the order in which
    // globals are initialised.
    static std::unique_ptr<TPeriodFuncScheduler> s;
    return s;
}
} // namespace

// Null before the start and after DonePeriodFuncScheduler.
TPeriodFuncScheduler *PeriodFuncScheduler() { return processScheduler().get(); }

TPeriodFuncScheduler &StartPeriodFuncScheduler()
{
    // A second call returns the running scheduler and keeps its program start.
    if (!processScheduler())
        processScheduler() = std::make_unique<TPeriodFuncScheduler>();
    return *processScheduler();
}

// Pointers and references obtained earlier are invalid afterwards; a new start makes a fresh
// scheduler that reads the file again.
void DonePeriodFuncScheduler() { processScheduler().reset(); }
