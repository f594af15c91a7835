/*
 * Tests alerts, questions, deferred calls, wait windows and tick stamps without opening a window.
 * The fixture puts a recording port where the real one would be, so a test calls the public
 * functions and then reads back what reached the port. Deferred calls sit in a queue that outlives
 * a single test, and time comes from injected functions that tests move by hand. Those functions
 * and many callbacks refer to locals of a test body, so teardown has to empty the queue and the
 * hooks. Tests that don't use the fixture must undo their own settings.
 */
#include "ActiveProcessUnit.h"
#include "Exceptions.h"
#include "MainThread.h"
#include "ServiceRegistry.h"
#include "RecordingUiPort.h"
#include "TickStamp.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Installs a fresh recording port for one test and puts the previous one back.
class foundation_UiPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = std::make_shared<TRecordingUiPort>();
        // SetUiPort hands back the port it replaces, which TearDown needs to put it in place
        // again.
        previous = SetUiPort(port);
        dt::SetNowForTests(dt::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
    }
    void TearDown() override
    {
        // A leftover entry could hold references to locals of the finished test body, so it must
        // leave the queue before a later test makes a pass.
        CancelAll();
        SetUiPort(previous);
        dt::SetNowForTests(0);
        SetDeferredCallClockForTests({});
        RegisterService<ICommandRunner>(nullptr);
        // The tick and sleep functions capture test locals by reference, so they must not stay
        // installed once the body has returned.
        SetTickSourceForTests({});
        SetSleepForTests({});
    }
    void CancelAll()
    {
        // Cancelling goes by routine name. A test that posts under a name not listed here would
        // leave its entries to the next test.
        for (const char *k : {"X", "Y", "T", "TDesktopAlertHelper.DesktopAlertDoCommandLine"})
            CancelDeferredCalls(QString::fromLatin1(k));
    }
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> previous;
};
} // namespace

TEST_F(foundation_UiPort, AlertKindsGiveHeadersAndSeconds)
{
    // A duration of -1 asks for the kind's own default, while -2 gives a warning 10 seconds
    // instead of 60. Zero and positive values are kept as given. An empty header is filled in for
    // warnings and errors only; the other kinds stay without one.
    struct Case { TMsgDlgType kind; QString header; int sec; QString wantHeader; int wantSec; };
    const Case cases[] = {
        {mtWarning, {}, -1, QStringLiteral("Внимание"), 60},
        {mtWarning, {}, -2, QStringLiteral("Внимание"), 10},
        {mtWarning, QStringLiteral("Своё"), 0, QStringLiteral("Своё"), 0},
        {mtError, {}, -1, QStringLiteral("Ошибка"), 600},
        {mtInformation, {}, -1, QString(), 10},
        {mtConfirmation, {}, 5, QString(), 5},
        {mtCustom, {}, -1, QString(), 10},
    };
    for (const auto &c : cases) {
        // Without this the records of earlier rows would add up and the count of one below would
        // fail from the second row on.
        port->Clear();
        CreateHint(QStringLiteral("t"), c.header, c.sec, c.kind, {});
        auto shown = port->Records(UiRecord::ShowHint);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Header, c.wantHeader) << c.kind;
        EXPECT_EQ(shown[0].Sec, c.wantSec) << c.kind;
        EXPECT_EQ(shown[0].HintType, c.kind);
    }
}

TEST_F(foundation_UiPort, RecordingPortRecordsErrorAlertWithoutWidgets)
{
    CreateHintE(QStringLiteral("x"));
    ASSERT_EQ(port->Records().size(), 2); // prepared, then shown
    const UiRecord r = port->Records().last();
    EXPECT_EQ(r.Call, UiRecord::ShowHint);
    EXPECT_EQ(r.HintType, mtError);
    EXPECT_EQ(r.Header, QStringLiteral("Ошибка"));
    EXPECT_EQ(r.Text, QStringLiteral("x"));
    EXPECT_EQ(r.Sec, 600);
    EXPECT_EQ(GetHintsCount(), 1);
    // Preparing an alert leaves the open count at one: only shown alerts are counted.
    PrepareHintW(QStringLiteral("not shown"));
    EXPECT_EQ(GetHintsCount(), 1);
    CloseHints();
    EXPECT_EQ(GetHintsCount(), 0);
}

TEST_F(foundation_UiPort, RefreshHintReusesOldestAndIgnoresKind)
{
    RefreshHint(QStringLiteral("first"), {}, -1, mtError); // none yet: an error alert
    EXPECT_EQ(port->OpenHints().value(0).Header, QStringLiteral("Ошибка"));
    CreateHintI(QStringLiteral("second"));
    // Two alerts are open, and the one opened first is rewritten. It had 600 seconds as an error;
    // passing -1 here gives it 10, not the 60 that a new warning would get.
    RefreshHint(QStringLiteral("changed"), {}, -1, mtWarning);
    auto open = port->OpenHints();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].Msg, QStringLiteral("changed"));
    EXPECT_EQ(open[0].Header, QString());    // an empty header empties it
    EXPECT_EQ(open[0].Sec, 10);              // the kind's defaults do not apply
    EXPECT_EQ(open[0].HintType, mtError);    // the kind is kept
    EXPECT_EQ(open[1].Msg, QStringLiteral("second"));
}

TEST_F(foundation_UiPort, QuestionsAnswerFromQueueThenCancel)
{
    // Answers are handed out in the order pushed, whatever kind of question asks: 5 goes to the
    // first Confirm, the answer with Result 1 and a text to the first Query.
    port->PushAnswer(5);
    UiAnswer a;
    a.Result = 1;
    a.Text = QStringLiteral("abc");
    port->PushAnswer(a);
    EXPECT_EQ(UiPort().Confirm({QStringLiteral("Удалить?"), QStringLiteral("Пропустить"), {}, {}, {}}), 5);
    QuerySpec q;
    q.Kind = TQueryKind::String;
    // Result 1 makes Query return true, and the answer's text is written into the spec that was
    // passed in.
    EXPECT_TRUE(UiPort().Query(q));
    EXPECT_EQ(q.Text, QStringLiteral("abc"));
    // The queue is empty from here on, so Confirm falls back to 2 and Query to false, and both
    // records are marked as defaulted.
    EXPECT_EQ(UiPort().Confirm({QStringLiteral("Ещё?"), {}, {}, {}, {}}), 2);
    EXPECT_FALSE(UiPort().Query(q));
    auto confirms = port->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_FALSE(confirms[0].Defaulted);
    EXPECT_TRUE(confirms[1].Defaulted);
    EXPECT_TRUE(port->Records(UiRecord::Query).last().Defaulted);
}

// ---------------------------------------------------------------------------------------
// Deferred calls: the clock is injected, the tick is the timer's handler.
namespace {
// Time that moves only when a test says so. The installed function returns the current t by
// reference, so an advance is seen at the next reading without installing it again.
struct Clock
{
    DateTime t = dt::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
    // DateTime counts days, so 1000 ms adds 1000 / 86,400,000, about 0.0000116.
    void advanceMs(int ms) { t += ms / dt::MSecsPerDay; }
};
} // namespace

TEST_F(foundation_UiPort, DeferredCallsRunAtTicksNotWhileActive)
{
    Clock clock;
    SetDeferredCallClockForTests([&] { return clock.t; });
    QStringList ran;
    // The loop variable is captured by value because the callbacks run long after the loop has
    // ended.
    for (const char *n : {"a", "b", "c"})
        PostDeferredCall(nullptr, 0, [&ran, n](QObject *) { ran << QString::fromLatin1(n); }, QStringLiteral("T"));
    EXPECT_TRUE(ran.isEmpty()); // not at once
    EXPECT_TRUE(DeferredCallTimerActive());
    {
        // While this object lives, neither a timer tick nor a direct pass may run an entry. The
        // clock has already moved on by a second, so nothing but the active process holds the
        // three entries back, and they stay queued. The end of the block lifts the hold.
        TActiveProcess busy;
        clock.advanceMs(1000);
        TTimerEventClass::OnTimerEvent();
        RunDeferredCalls(true);
        EXPECT_TRUE(ran.isEmpty());
        EXPECT_EQ(ProcessStackCount(), 3);
    }
    clock.advanceMs(1000);
    TTimerEventClass::OnTimerEvent();
    EXPECT_EQ(ran, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ProcessStackCount(), 0);

    ran.clear();
    PostDeferredCall(nullptr, 5000, [&ran](QObject *) { ran << "late"; }, QStringLiteral("T"));
    // Four ticks bring the clock to 4000 ms, still short of the 5000 ms delay.
    for (int s = 1; s <= 4; ++s) {
        clock.advanceMs(1000);
        TTimerEventClass::OnTimerEvent();
    }
    EXPECT_TRUE(ran.isEmpty());
    // The total is now 5001 ms. The extra millisecond keeps rounding in the day fractions from
    // leaving the entry a hair before its due time.
    clock.advanceMs(1001);
    TTimerEventClass::OnTimerEvent();
    EXPECT_EQ(ran, QStringList{"late"});
}

TEST_F(foundation_UiPort, DeferredCallsPostedByCallbackRunInSamePass)
{
    QStringList ran;
    PostDeferredCall(nullptr, 0, [&ran](QObject *) {
        ran << "outer";
        PostDeferredCall(nullptr, 0, [&ran](QObject *) { ran << "inner"; }, QStringLiteral("T"));
    }, QStringLiteral("T"));
    // The pass goes on until no ready entry is left, so the entry added by the outer callback runs
    // before this call returns.
    RunDeferredCalls(true);
    EXPECT_EQ(ran, (QStringList{"outer", "inner"}));
}

TEST_F(foundation_UiPort, FailingDeferredCallStopsPassAndAlerts)
{
    Clock clock;
    SetDeferredCallClockForTests([&] { return clock.t; });
    QStringList ran;
    PostDeferredCall(nullptr, 0, [&ran](QObject *) { ran << "1"; }, QStringLiteral("T"));
    PostDeferredCall(nullptr, 0, [](QObject *) { throw EConvertError(QStringLiteral("плохо")); }, QStringLiteral("T"));
    PostDeferredCall(nullptr, 0, [&ran](QObject *) { ran << "3"; }, QStringLiteral("T"));
    clock.advanceMs(1000);
    // The tick runs "1", then catches the error of the second entry, shows it as an alert and ends
    // the pass with "3" still queued. The failed entry is not put back, so the next tick goes
    // straight to "3" and the error is not repeated.
    TTimerEventClass::OnTimerEvent();
    EXPECT_EQ(ran, QStringList{"1"});
    EXPECT_EQ(ProcessStackCount(), 1); // the failing one left the queue
    auto alerts = port->Records(UiRecord::ShowHint);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Header, QStringLiteral("Ошибка TTimerEventClass"));
    EXPECT_EQ(alerts[0].Text, QStringLiteral("плохо"));
    EXPECT_EQ(alerts[0].Sec, 600);
    clock.advanceMs(1000);
    TTimerEventClass::OnTimerEvent();
    EXPECT_EQ(ran, (QStringList{"1", "3"}));

    PostDeferredCall(nullptr, 0, [](QObject *) { throw std::runtime_error("other"); }, QStringLiteral("T"));
    EXPECT_THROW(RunDeferredCalls(true), std::runtime_error); // not ours: passed on
}

TEST_F(foundation_UiPort, CancelDeferredCallsRemovesRoutineWhateverObject)
{
    QObject o1, o2;
    QStringList ran;
    // Builds a callback that notes its name; the name is held by value, the list by reference, so
    // the list must outlive the queue entries.
    auto rec = [&ran](const char *n) { return [&ran, n](QObject *) { ran << QString::fromLatin1(n); }; };
    PostDeferredCall(&o1, 0, rec("A"), QStringLiteral("X"));
    PostDeferredCall(&o1, 0, rec("B"), QStringLiteral("Y"));
    PostDeferredCall(&o2, 0, rec("C"), QStringLiteral("X"));
    // With three entries already waiting, the fourth post returns 3.
    EXPECT_EQ(PostDeferredCall(&o2, 0, rec("D"), QStringLiteral("Y")), 3);
    // Removes A and C although they belong to different objects. B and D keep their order.
    CancelDeferredCalls(QStringLiteral("X"));
    EXPECT_EQ(ProcessStackCount(), 2);
    RunDeferredCalls(true);
    EXPECT_EQ(ran, (QStringList{"B", "D"}));
}

TEST_F(foundation_UiPort, NestedPassAndCancelInsideCallbackStaySound)
{
    QStringList ran;
    PostDeferredCall(nullptr, 0, [&ran](QObject *) {
        ran << "first";
        // The running entry must already be out of the queue's reach when its callback starts, or
        // this pass would call it again without end. It runs "second" and "never", so the cancel
        // that follows finds nothing under Y and the outer pass finds an empty queue.
        RunDeferredCalls(true);              // a modal window's nested pass
        CancelDeferredCalls(QStringLiteral("Y"));
    }, QStringLiteral("T"));
    PostDeferredCall(nullptr, 0, [&ran](QObject *) { ran << "second"; }, QStringLiteral("T"));
    // Despite its text this entry does run, because the nested pass reaches it before Y is
    // cancelled.
    PostDeferredCall(nullptr, 0, [&ran](QObject *) { ran << "never"; }, QStringLiteral("Y"));
    RunDeferredCalls(true);
    // The nested pass ran the others once; nothing ran twice.
    EXPECT_EQ(ran, (QStringList{"first", "second", "never"}));
    EXPECT_EQ(ProcessStackCount(), 0);
}

namespace {
// Stands in for the program's command runner. It notes each command before it fails, so a failed
// command is listed too.
struct RecordingRunner : ICommandRunner
{
    QStringList commands;
    bool fail = false;
    void ExecuteCommand(const QString &commandLine, int kind) override
    {
        commands << QStringLiteral("%1|%2").arg(commandLine).arg(kind);
        if (fail)
            throw Exception(QStringLiteral("нет такого файла"));
    }
};
} // namespace

TEST_F(foundation_UiPort, AlertCommandRunsAtNextTickThroughRunner)
{
    auto runner = std::make_shared<RecordingRunner>();
    RegisterService<ICommandRunner>(runner);
    // Posting only queues the command; the runner sees it in the next pass, with kind 0.
    PostHintCommand(QStringLiteral("report.fs"));
    EXPECT_TRUE(runner->commands.isEmpty());
    RunDeferredCalls(true);
    EXPECT_EQ(runner->commands, QStringList{"report.fs|0"});
    runner->fail = true;
    PostHintCommand(QStringLiteral("missing.fs"));
    // The runner's exception does not leave the pass: it becomes an error alert with a header of
    // its own.
    RunDeferredCalls(true);
    auto alerts = port->Records(UiRecord::ShowHint);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Header, QStringLiteral("Ошибка команды, связанной с окном уведомления"));
    EXPECT_EQ(alerts[0].Text, QStringLiteral("нет такого файла"));
    EXPECT_EQ(alerts[0].HintType, mtError);
}

// ---------------------------------------------------------------------------------------
TEST(foundation, WaitElapsedTextForms)
{
    // Part seconds are cut off and less than one second gives an empty text. Minutes and hours
    // appear only when reached, and the parts after the first have two digits: 3,725,000 ms is
    // 3600 + 2 × 60 + 5 seconds, so "1:02:05".
    const std::pair<qint64, const char *> cases[] = {
        {0, ""}, {999, ""}, {59000, "59"}, {60000, "1:00"}, {61000, "1:01"}, {3599000, "59:59"},
        {3600000, "1:00:00"}, {3725000, "1:02:05"}};
    for (auto [ms, want] : cases)
        EXPECT_EQ(WaitElapsedText(ms), QString::fromLatin1(want)) << ms;
}

TEST_F(foundation_UiPort, WaitRecordsTextsProgressAndStops)
{
    // The braces matter: with parentheses this line would declare a function instead of creating a
    // wait. An empty text is replaced by the standard one.
    TMyWait w{QString()};
    EXPECT_EQ(w.Text(), QStringLiteral("Идет работа. Пожалуйста, ждите!"));
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(GetWaitFormCount(), 1);
    struct Case { int pos; bool visible; };
    // A hidden bar is not brought up by position 0 or 100, but is by 1. Hiding it first keeps each
    // case independent of the one before.
    for (Case c : {Case{0, false}, Case{100, false}, Case{1, true}}) {
        w.HideProgress();
        w.SetProgressBarPos(c.pos);
        EXPECT_EQ(w.VisibleProgress(), c.visible) << c.pos;
    }
    // The minimum is 50 and the maximum 10, so the maximum is raised to 50 and the position 30 is
    // raised to 50 as well.
    w.SetProgressBounds(50, 10);
    w.SetProgressBarPos(30);
    auto last = port->Records(UiRecord::Wait).last();
    EXPECT_EQ(last.ProgressMax, 50); // a maximum below the minimum shows the minimum
    EXPECT_EQ(last.ProgressPos, 50);

    EXPECT_FALSE(w.CheckStop());
    // One stop request is seen by three checks: CheckStop returns true, CheckStopAbort throws
    // EAbort, and CheckStopHint returns true after showing an alert. Taking the request back
    // resets both the count and the start tick.
    w.SetStopped(true);
    EXPECT_TRUE(w.CheckStop());
    EXPECT_THROW(w.CheckStopAbort(), EAbort);
    EXPECT_TRUE(w.CheckStopHint());
    auto hint = port->Records(UiRecord::ShowHint).last();
    EXPECT_EQ(hint.Text, QStringLiteral("Остановлено пользователем"));
    EXPECT_EQ(hint.Header, QString());
    EXPECT_EQ(hint.HintType, mtCustom);
    w.SetStopped(false);
    EXPECT_EQ(w.StoppingCNT(), 0);
    EXPECT_EQ(w.StoppingStartTC(), 0);
}

TEST_F(foundation_UiPort, StopKeyAndFormCloseAndFreeEvent)
{
    QObject form;
    bool freed = false;
    {
        // Made with new because the test has to delete it at a chosen moment and see OnFree called
        // by that.
        auto *w = new TMyWait(QStringLiteral("идёт"), &form, nullptr, true);
        w->OnFree = [&freed](TMyWait *) { freed = true; };
        w->SetStopKey(Qt::Key_Escape);
        w->KeyReleased(Qt::Key_Escape, Qt::ShiftModifier); // empty shift state: any
        EXPECT_EQ(w->StoppingCNT(), 1);
        // Once a shift state is set it must match: Shift+Escape leaves the count at 1, Ctrl+Escape
        // takes it to 2.
        w->SetStopKeyShiftState(Qt::ControlModifier);
        w->KeyReleased(Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_EQ(w->StoppingCNT(), 1);
        w->KeyReleased(Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_EQ(w->StoppingCNT(), 2);
        w->SetStopped(false);
        // The answer is false for as long as a wait lives on the form, so the caller has to ask
        // again after the wait is gone, as the end of this test does.
        EXPECT_FALSE(StopWaitsOnForm(&form)); // refused, and the wait is asked to stop
        EXPECT_TRUE(w->Stopped());
        delete w;
    }
    EXPECT_TRUE(freed);
    EXPECT_TRUE(StopWaitsOnForm(&form));
    EXPECT_EQ(GetWaitFormCount(), 0);
}

TEST_F(foundation_UiPort, WaitLinkAnswersFromAtomicsAndQueuesChanges)
{
    qint64 tick = 5000;
    SetTickSourceForTests([&] { return tick; });
    auto *w = new TMyWait(QStringLiteral("Запрос"));
    // The link is held separately from the wait and stays usable after the wait is deleted.
    auto link = w->Link();
    EXPECT_EQ(link->Perform(WM_WAIT_STOPQUERY, 0, 0), 0);
    w->SetStopped(true);
    EXPECT_EQ(link->Perform(WM_WAIT_STOPQUERY, 0, 0), 0); // CanStop off
    w->SetCanStop(true);
    // A stop query answers 1 only when a stop has been asked for and CanStop is on. The start tick
    // is the 5000 that the injected source returned.
    EXPECT_EQ(link->Perform(WM_WAIT_STOPQUERY, 0, 0), 1);
    EXPECT_EQ(link->StoppingStartTC(), 5000);
    EXPECT_EQ(link->Perform(WM_WAIT_PROGRESS, 7, 20), 1);
    EXPECT_EQ(link->PerformText(WM_WAIT_POSTTEXT, QString(), QStringLiteral("шаг 2")), 0);
    EXPECT_EQ(link->Perform(WM_WAIT_ATTACHMENT, 1, 2), 0);
    // The two arguments are joined as the high and low 32 bits of one number: 1 and 2 give
    // 4,294,967,298. The link shows it at once, before events are processed.
    EXPECT_EQ(link->AttachmentID(), (qint64(1) << 32) | 2);
    EXPECT_EQ(w->ProgressBarPos(), 0); // queued, not yet applied
    // Applies the queued changes to the wait. The empty first string of the posted text leaves the
    // main text as it was.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->ProgressBarMax(), 20);
    EXPECT_EQ(w->ProgressBarPos(), 7);
    EXPECT_EQ(w->AdvancedText(), QStringLiteral("шаг 2"));
    EXPECT_EQ(w->Text(), QStringLiteral("Запрос"));
    EXPECT_EQ(w->AttachmentID(), (qint64(1) << 32) | 2);
    link->Perform(WM_WAIT_POS, 9, 0);
    // A position change is still queued here, and it must not reach the deleted wait when events
    // are next processed.
    delete w;
    EXPECT_TRUE(link->Gone());
    QCoreApplication::processEvents(); // the queued change is dropped with the wait
    EXPECT_EQ(link->Perform(WM_WAIT_POS, 1, 0), 1); // answers stay readable
}

TEST(foundation, WaitSinceTickStampKeepsCallsApart)
{
    qint64 tick = 1000;
    QList<int> slept;
    SetTickSourceForTests([&] { return tick; });
    // The fake sleep moves the tick on by the time slept, as a real one would.
    SetSleepForTests([&](int ms) { slept << ms; tick += ms; });
    WaitSinceTickStamp(QStringLiteral("A"), 500);
    EXPECT_TRUE(slept.isEmpty());
    tick += 200;
    // The first call found no stamp for the name and did not wait. Now 200 of the 500 ms have
    // passed, so 300 remain; "a" and "A" share one stamp.
    WaitSinceTickStamp(QStringLiteral("a"), 500);
    EXPECT_EQ(slept, QList<int>{300});
    // More than 500 ms then pass, so the next call does not sleep and the list keeps its single
    // entry.
    tick += 600;
    WaitSinceTickStamp(QStringLiteral("A"), 500);
    EXPECT_EQ(slept, QList<int>{300});
    // Across the roll-over of the 32-bit counter: never more than MSec.
    tick = 0xFFFFFFFFll - 100;
    SetTickStamp(QStringLiteral("A"));
    // From 4,294,967,195 the tick goes past the 32-bit limit, where such a counter would read 149.
    // The elapsed time still has to come out as 250, leaving 250 of the 500 to wait.
    tick += 250; // wrapped
    WaitSinceTickStamp(QStringLiteral("A"), 500);
    EXPECT_EQ(slept.last(), 250);
    // There is no fixture here to reset the hooks, and they refer to locals of this test.
    SetTickSourceForTests({});
    SetSleepForTests({});
}

TEST_F(foundation_UiPort, EntriesLeftAtTeardownAreNeverCalled)
{
    bool called = false;
    PostDeferredCall(nullptr, 0, [&called](QObject *) { called = true; }, QStringLiteral("T"));
    EXPECT_EQ(ProcessStackCount(), 1);
    // Drops the queue with its entry uncalled and stops the timer. The pass made after it has to
    // cope with there being no queue.
    TearDownMainThreadSingletons();
    EXPECT_EQ(ProcessStackCount(), 0);
    EXPECT_FALSE(DeferredCallTimerActive());
    RunDeferredCalls(true);
    EXPECT_FALSE(called);
    // The queue comes back on the next post.
    PostDeferredCall(nullptr, 0, [&called](QObject *) { called = true; }, QStringLiteral("T"));
    EXPECT_TRUE(DeferredCallTimerActive());
    RunDeferredCalls(true);
    EXPECT_TRUE(called);
}

TEST(foundation, ActiveProcessCountFromThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> seen{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&seen] {
            for (int i = 0; i < 1000; ++i) {
                // Each thread counts itself before it looks, so it must see at least one whatever
                // the others do, and 4 × 1000 looks give exactly 4000. A lost update in the shared
                // count would show as a final value other than 0.
                TActiveProcess p;
                if (TActiveProcess::Count() > 0)
                    ++seen;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(seen.load(), 4000);
    EXPECT_EQ(TActiveProcess::Count(), 0);
}
