// The scheduler of periodic commands: the due rules with an injected clock, the one-minute pass
// with a recording command runner, and the schedule files in a folder of the test's own.
#include "ActiveProcessUnit.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "PeriodFuncUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
const DateTime Day = dt::EncodeDate(2026, 3, 2);
// A date counts in days, so dayShift moves whole days and the time of day is the fraction: at(9,
// 0, -1) is 09:00 on 1 March 2026.
DateTime at(int h, int m, int dayShift = 0) { return Day + dayShift + dt::EncodeTime(h, m, 0, 0); }
// A time without a date, the form in which the daily window's bounds are stored.
DateTime tod(int h, int m) { return dt::EncodeTime(h, m, 0, 0); }

// One call of the command runner, kept so that tests can check which commands were started, in
// what order and with which arguments.
struct Call
{
    QString command;
    int kind;
    bool freeAfter;
};

// Gives each test its own folder, a clock it sets by hand and a runner that starts no process. The
// schedulers made here read the clock and the call list through this fixture, so they must not
// outlive it.
class shell_Scheduler : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // A scheduler takes its program start from this clock when it is made. Set it before calling
    // scheduler() to choose the start, and afterwards to move time on for the schedulers that
    // already exist.
    DateTime now = at(8, 0);
    std::vector<Call> calls;
    // Optional hook for what a command does while it runs, such as throwing or looking at shared
    // state.
    std::function<void(const QString &)> onRun;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;

    void SetUp() override
    {
        UsePrivateProgramFolder(); // the program file is "vexlager"
        // The port is shared by the whole process, so the former one is kept and put back in
        // TearDown; otherwise later tests would report into this fixture's recorder.
        previous = SetUiPort(port);
    }
    void TearDown() override { SetUiPort(previous); }

    std::unique_ptr<TPeriodFuncScheduler> scheduler()
    {
        return std::make_unique<TPeriodFuncScheduler>(
            [this] { return now; },
            [this](const QString &command, int kind, bool freeAfter, QString &) {
                // Recorded before the hook runs, so a command that throws still shows up in the
                // list.
                calls.push_back({command, kind, freeAfter});
                if (onRun)
                    onRun(command);
            },
            dir.path());
    }
    // Adds one schedule row. An omitted optional leaves its field null, which is not the same as
    // zero: a TypeID of 0 switches the entry off, while a null one lets it run.
    static void add(MemDataSet &t, const QString &name, std::optional<int> typeId, const QString &command, int everyMin,
                    std::optional<DateTime> from = {}, std::optional<DateTime> to = {})
    {
        t.Append();
        t.FieldByName(u"Name"_s)->SetAsString(name);
        if (typeId)
            t.FieldByName(u"TypeID"_s)->SetAsInteger(*typeId);
        t.FieldByName(u"Command"_s)->SetAsString(command);
        t.FieldByName(u"EveryMin"_s)->SetAsInteger(everyMin);
        if (from)
            t.FieldByName(u"TimeFrom"_s)->SetAsDateTime(*from);
        if (to)
            t.FieldByName(u"TimeTo"_s)->SetAsDateTime(*to);
        t.Post();
    }
    // The error alerts shown so far, in the order they were recorded; hints of other types are
    // left out.
    QList<UiRecord> errors() const
    {
        QList<UiRecord> out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.HintType == mtError)
                out << r;
        return out;
    }
    // The schedule file that belongs to this program: its name starts with the program file's
    // name, unlike the common PeriodFunc.v4.xml.
    QString ownFile() const { return dir.filePath(u"vexlager.PeriodFunc.v4.xml"_s); }
};
} // namespace

TEST_F(shell_Scheduler, DueRulesFollowWindowPeriodAndLastStart)
{
    struct Case
    {
        const char *what;
        TPeriodEntry entry;
        DateTime programStart, now;
        bool due;
    };
    // Arguments are type, period in minutes, window start, window end and last start; the command
    // has a default because only one case needs it empty.
    auto e = [](std::optional<int> typeId, int every, std::optional<DateTime> from, std::optional<DateTime> to,
                std::optional<DateTime> last, QString command = u"a.pas"_s) {
        return TPeriodEntry{typeId, command, every, from, to, last};
    };
    // A negative period never runs. A positive one counts from the last start, or from the program
    // start if there is none: after 08:10 a period of 10 is due at 08:20, not at 08:19. Zero means
    // once a day, and a start before today's window opened does not count as today's, so an entry
    // from 09:00 that ran at 08:00 runs again at 09:00. Equal bounds set no end: 12:00-12:00 is
    // still due at 15:00.
    const std::vector<Case> cases = {
        {"negative period never starts", e(3, -5, {}, {}, {}), at(8, 0), at(9, 0), false},
        {"negative period, window open, never", e(3, -5, tod(0, 0), tod(23, 59), {}), at(8, 0), at(12, 0), false},
        {"period 10: not before 10 minutes of the program", e(3, 10, {}, {}, {}), at(8, 0), at(8, 9), false},
        {"period 10: first at 08:10", e(3, 10, {}, {}, {}), at(8, 0), at(8, 10), true},
        {"period 10: not at 08:19 after 08:10", e(3, 10, {}, {}, at(8, 10)), at(8, 0), at(8, 19), false},
        {"period 10: again at 08:20", e(3, 10, {}, {}, at(8, 10)), at(8, 0), at(8, 20), true},
        {"period 10 inside 09:00-10:00: before", e(3, 10, tod(9, 0), tod(10, 0), {}), at(8, 0), at(8, 59), false},
        {"period 10 inside 09:00-10:00: in", e(3, 10, tod(9, 0), tod(10, 0), {}), at(8, 0), at(9, 30), true},
        {"period 10 inside 09:00-10:00: after", e(3, 10, tod(9, 0), tod(10, 0), {}), at(8, 0), at(10, 1), false},
        {"daily from 09:00: not at 08:59", e(3, 0, tod(9, 0), {}, {}), at(8, 0), at(8, 59), false},
        {"daily from 09:00: at 09:00", e(3, 0, tod(9, 0), {}, {}), at(8, 0), at(9, 0), true},
        {"daily from 09:00: not again after 09:00 today", e(3, 0, tod(9, 0), {}, at(9, 0)), at(8, 0), at(9, 1), false},
        {"daily from 09:00: again after a start at 08:00", e(3, 0, tod(9, 0), {}, at(8, 0)), at(8, 0), at(9, 0), true},
        {"daily from 09:00: the next day", e(3, 0, tod(9, 0), {}, at(9, 0, -1)), at(8, 0), at(9, 0), true},
        {"daily, no window, started today", e(3, 0, {}, {}, at(0, 5)), at(0, 0), at(18, 0), false},
        {"daily 12:00-12:00 in the afternoon", e(3, 0, tod(12, 0), tod(12, 0), {}), at(14, 0), at(15, 0), true},
        {"daily 09:00-10:00 at 11:00", e(3, 0, tod(9, 0), tod(10, 0), {}), at(11, 0), at(11, 0), false},
        {"TypeID 0 never", e(0, 10, {}, {}, {}), at(8, 0), at(9, 0), false},
        {"TypeID 0 daily never", e(0, 0, {}, {}, {}), at(8, 0), at(9, 0), false},
        {"empty TypeID starts", e({}, 10, {}, {}, {}), at(8, 0), at(9, 0), true},
        {"empty command never", e(3, 10, {}, {}, {}, QString()), at(8, 0), at(9, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases list the program start before the current time, but the function takes the
        // current time first; both have the same type, so the compiler would not notice a swap.
        EXPECT_EQ(IsEntryDue(c.entry, c.now, c.programStart), c.due);
    }
}

TEST_F(shell_Scheduler, PassRunsDueEntriesAndGoesOnAfterAFailure)
{
    auto s = scheduler(); // started 08:00
    // This is the scheduler's own table, not a copy: rows added to it are seen by the next pass
    // without a save.
    MemDataSet *t = s->LoadSchedulerData();
    ASSERT_NE(t, nullptr);
    add(*t, u"first"_s, 3, u"fails.pas"_s, 10);
    add(*t, u"second"_s, {}, u"/usr/bin/true"_s, 10);
    add(*t, u"off"_s, 0, u"off.pas"_s, 10);
    // The first entry fails, so the second one runs only if the pass catches the exception and
    // goes on.
    onRun = [](const QString &command) {
        if (command == u"fails.pas"_s)
            throw Exception(u"Скрипт fails.pas не найден."_s);
    };

    // Five minutes after the start, so neither entry with a period of 10 is due yet.
    now = at(8, 5);
    s->DoTimerPeriodScript();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(QFile::exists(ownFile())) << "nothing ran, nothing is written";

    now = at(8, 10);
    s->DoTimerPeriodScript();
    // Two calls out of three rows, because the row with TypeID 0 is switched off.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, u"fails.pas"_s);
    EXPECT_EQ(calls[0].kind, 3);
    EXPECT_TRUE(calls[0].freeAfter);
    EXPECT_EQ(calls[1].command, u"/usr/bin/true"_s);
    EXPECT_EQ(calls[1].kind, -1) << "an empty TypeID lets the runner choose";
    const QList<UiRecord> errs = errors();
    ASSERT_EQ(errs.size(), 1);
    EXPECT_EQ(errs[0].Header, u"Ошибка при работе периодической команды"_s);
    EXPECT_EQ(errs[0].Text, u"Скрипт fails.pas не найден."_s);

    // Both starts, the failed one too, were written before their commands ran and are on disk.
    ASSERT_TRUE(QFile::exists(ownFile()));
    // Read into a separate table, so the check is of the file and not of what the scheduler holds
    // in memory.
    MemDataSet saved;
    saved.LoadFromFile(ownFile());
    ASSERT_EQ(saved.RecordCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        // Record numbers start at 1, in the order the rows were added.
        saved.SetRecNo(i);
        SCOPED_TRACE(saved.FieldByName(u"Name"_s)->AsString().toStdString());
        if (i < 3)
            EXPECT_DOUBLE_EQ(saved.FieldByName(u"LastStarted"_s)->AsDateTime(), at(8, 10));
        else
            EXPECT_TRUE(saved.FieldByName(u"LastStarted"_s)->IsNull());
    }

    // A new scheduler (the program started again at 08:00) reads the starts back: nothing at 08:15.
    calls.clear();
    // The clock goes back before the new scheduler is made, so its program start is 08:00 again.
    // By that alone the entries would be due from 08:10; at 08:15 only the saved start of 08:10
    // holds them back, until 08:20.
    now = at(8, 0);
    auto again = scheduler();
    now = at(8, 15);
    again->DoTimerPeriodScript();
    EXPECT_TRUE(calls.empty());
    now = at(8, 20);
    again->DoTimerPeriodScript();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(shell_Scheduler, NothingRunsWhileALongOperationRuns)
{
    auto s = scheduler();
    // With a period of one minute and a start at 08:00 the job is long due at 09:00, so only the
    // running operation can keep it from starting.
    add(*s->LoadSchedulerData(), u"job"_s, 3, u"job.pas"_s, 1);
    now = at(9, 0);
    {
        // Counts as a running operation until the end of this block, which is why the block is
        // needed: the pass after it must find none.
        TActiveProcess busy;
        s->DoTimerPeriodScript();
        EXPECT_TRUE(calls.empty());
    }
    // The pass itself is a long operation while its command runs.
    int countInside = -1;
    // The count is taken while the command runs: 1 is the pass itself. The later check for 0 shows
    // that the pass gives it up again when it is done.
    onRun = [&](const QString &) { countInside = TActiveProcess::Count(); };
    s->DoTimerPeriodScript();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(TActiveProcess::Count(), 0);
}

TEST_F(shell_Scheduler, FilesNewEmptyAndCopiedFromOlderSchedules)
{
    // No file: an empty table of the eight fields; the first save makes the program's file.
    {
        auto s = scheduler();
        MemDataSet *t = s->LoadSchedulerData();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->RecordCount(), 0);
        QStringList names;
        for (const FieldDef &d : t->GetFieldDefs())
            names << d.Name;
        EXPECT_EQ(names, (QStringList{u"TypeID"_s, u"TypeName"_s, u"Name"_s, u"Command"_s, u"EveryMin"_s,
                                      u"TimeFrom"_s, u"TimeTo"_s, u"LastStarted"_s}));
        EXPECT_FALSE(t->LogChanges());
        // Loading without any older schedule writes nothing; the file appears only with the save,
        // even though the table is empty.
        EXPECT_FALSE(QFile::exists(ownFile()));
        s->SaveSchedulerData();
        EXPECT_TRUE(QFile::exists(ownFile()));
        EXPECT_EQ(s->FileName(), ownFile());
        QFile::remove(ownFile());
    }
    // An older schedule named by the entry it holds.
    auto writeOld = [this](const QString &file, const QString &entry) {
        MemDataSet t;
        // A new table has no fields, so they must be created before rows can be added.
        TPeriodFuncScheduler::CreateScheduleFields(t);
        add(t, entry, 3, u"x.pas"_s, 5);
        t.SaveToFile(dir.filePath(file), PacketFormat::Xml);
    };
    struct Case
    {
        const char *what;
        bool common, oldest;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"only the oldest", false, true, u"v2"_s},
        {"the common file before the oldest", true, true, u"v4"_s},
        {"only the common file", true, false, u"v4"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves a copy in the program's own file, which comes before the older ones, so
        // all three files must go before the next case.
        for (const QString &f : {u"PeriodFunc.v4.xml"_s, u"PeriodFunc.v2.xml"_s, u"vexlager.PeriodFunc.v4.xml"_s})
            QFile::remove(dir.filePath(f));
        if (c.common)
            writeOld(u"PeriodFunc.v4.xml"_s, u"v4"_s);
        if (c.oldest)
            writeOld(u"PeriodFunc.v2.xml"_s, u"v2"_s);
        auto s = scheduler();
        MemDataSet *t = s->LoadSchedulerData();
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->RecordCount(), 1);
        EXPECT_EQ(t->FieldByName(u"Name"_s)->AsString(), c.expected);
        EXPECT_TRUE(QFile::exists(ownFile())) << "copied to the program's file";
    }
    // The program's own file wins over both.
    writeOld(u"PeriodFunc.v2.xml"_s, u"v2"_s);
    auto s = scheduler();
    EXPECT_EQ(s->LoadSchedulerData()->FieldByName(u"Name"_s)->AsString(), u"v4"_s);
}

TEST_F(shell_Scheduler, UnreadableFileIsAnAlertAndNoData)
{
    QFile f(ownFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<not a packet");
    f.close();
    auto s = scheduler();
    // Null, not an empty table: a caller can tell a file that failed to load from a schedule
    // without entries.
    EXPECT_EQ(s->LoadSchedulerData(), nullptr);
    const QList<UiRecord> errs = errors();
    ASSERT_EQ(errs.size(), 1);
    EXPECT_TRUE(errs[0].Text.startsWith(u"Ошибка при просмотре настроек параметров периодических команд: \r"_s));
    // The pass runs nothing and does not repeat the alert every minute; the file stays as it was.
    s->DoTimerPeriodScript();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(errors().size(), 1);
    // Opened again by the same object to compare the bytes: neither the failed load nor the pass
    // may overwrite a file that could not be read.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<not a packet"));
    f.close();
    // A whole table from the editor replaces it.
    MemDataSet edited;
    TPeriodFuncScheduler::CreateScheduleFields(edited);
    add(edited, u"new"_s, 3, u"new.pas"_s, 5);
    // After the failed load the scheduler has no table of its own, so the one to write is passed
    // in.
    s->SaveSchedulerData(&edited);
    // A new scheduler has to read the file, so this shows that the edited table reached the disk.
    auto reread = scheduler();
    ASSERT_NE(reread->LoadSchedulerData(), nullptr);
    EXPECT_EQ(reread->LoadSchedulerData()->FieldByName(u"Name"_s)->AsString(), u"new"_s);
}
