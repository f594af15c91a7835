/*
 * Tests the profiler from timing named points to the summary, the display rows and their sorting.
 * Time comes from a settable clock, so a start and a stop at chosen instants give exact durations.
 * Start and Stop fill Pointers, CalcResults derives totals, shares and GrPointers from them, and
 * the row functions turn both lists into text. Rows therefore show shares and groups only as fresh
 * as the last CalcResults.
 */
#include "FormatSettings.h"
#include "zvProfilerUNit.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// A fixed day; times in milliseconds from ten in the morning (a start at midnight would read as
// "not running").
const DateTime kDay = dt::EncodeDate(2026, 3, 2);
void at(int ms) { dt::SetNowForTests(kDay + (36000000 + ms) / 86400000.0); }
DateTime msec(int ms) { return ms / 86400000.0; }

class data_Profiler : public ::testing::Test
{
protected:
    TzvProfiler p;
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
    void TearDown() override
    {
        // The clock and the window factory are set through free functions and outlive the fixture.
        // The factory of the last test captures locals by reference, so it must be gone before
        // another test runs.
        dt::SetNowForTests(0);
        SetProfilerWindowFactory({});
    }
    // Starts at `from` and stops at `to` (milliseconds of the day).
    void run(const QString &point, const QString &group, int from, int to)
    {
        // The clock has to move before each call, because Start and Stop read it at that moment.
        at(from);
        p.Start(point, group);
        at(to);
        p.Stop(point);
    }
};
} // namespace

TEST_F(data_Profiler, RestartedPointCountsTwiceAndTimesFromTheLastStart)
{
    at(1000);
    p.Start("a");
    at(5000);
    // Names match regardless of case, so this restarts the same point. The start at 5000 replaces
    // the one at 1000, and the stop at 5250 adds 250 ms, not 4250.
    p.Start("A", "later group");
    at(5250);
    p.Stop("a");
    ASSERT_EQ(p.Pointers.size(), 1u);
    const PointRec &r = p.Pointers[0];
    EXPECT_EQ(r.pName, "A");
    EXPECT_EQ(r.pGroupName, "");   // a later start never changes the group
    EXPECT_EQ(r.pCount, 2);
    EXPECT_NEAR(r.pTime, msec(250), 1e-12);
    EXPECT_EQ(r.pStartTime, 0);

    // A stop without a matching point, or of a point that is not running, changes nothing
    // (the time of day would otherwise be added as if the point had run since midnight).
    at(9000);
    p.Stop("missing");
    p.Stop("a");
    EXPECT_EQ(p.Pointers.size(), 1u);
    EXPECT_NEAR(p.Pointers[0].pTime, msec(250), 1e-12);
}

TEST_F(data_Profiler, StartTakesTheTimeOfDayToTheMillisecond)
{
    // The tolerance of 1e-12 day is below 0.0001 ms, so the extra 0.4 ms must have been dropped
    // for the check to hold.
    dt::SetNowForTests(kDay + (3600000 + 0.4) / 86400000.0); // 01:00:00.0004
    p.Start("x");
    EXPECT_NEAR(p.Pointers[0].pStartTime, msec(3600000), 1e-12);
}

TEST_F(data_Profiler, GroupsAndSharesOfTimeAndCount)
{
    // X and Z share G1 despite the different case: 300 + 600 = 900 ms and 2 + 1 = 3 starts. Y has
    // no group and lands in "Other groups" with 100 ms and one start.
    run("X", "g1", 0, 300);
    run("Y", "", 1000, 1100);
    run("Z", "G1", 2000, 2600);
    run("x", "", 3000, 3000); // X again: count 2, no time
    p.CalcResults();

    EXPECT_NEAR(p.FullTime, msec(1000), 1e-12);
    EXPECT_EQ(p.FullCount, 4);
    ASSERT_EQ(p.GrPointers.size(), 2u);
    struct Case { QString group; int ms; int count; double timePct, countPct; };
    const Case groups[] = {{"G1", 900, 3, 90, 75}, {"Other groups", 100, 1, 10, 25}};
    for (size_t i = 0; i < 2; ++i) {
        const PointRec &g = p.GrPointers[i];
        EXPECT_EQ(g.pGroupName, groups[i].group);
        EXPECT_EQ(g.pName, "");
        EXPECT_NEAR(g.pTime, msec(groups[i].ms), 1e-12);
        EXPECT_EQ(g.pCount, groups[i].count);
        EXPECT_NEAR(g.pTimePercents, groups[i].timePct, 1e-9);
        EXPECT_NEAR(g.pCountPercents, groups[i].countPct, 1e-9);
    }
    // X has 300 of 1000 ms and 2 of 4 starts.
    EXPECT_NEAR(p.Pointers[0].pTimePercents, 30, 1e-9);
    EXPECT_NEAR(p.Pointers[0].pCountPercents, 50, 1e-9);

    // Run again: the groups are rebuilt, not added to.
    p.CalcResults();
    EXPECT_EQ(p.GrPointers.size(), 2u);
    EXPECT_EQ(p.GrPointers[0].pCount, 3);

    // Points outside the summary count nowhere.
    p.Pointers[2].pInSummary = false; // Z
    // Without Z the total falls from 1000 to 400 ms, and G1 keeps the two starts of X.
    p.CalcResults();
    EXPECT_NEAR(p.FullTime, msec(400), 1e-12);
    EXPECT_EQ(p.GrPointers[0].pCount, 2);

    p.Init();
    EXPECT_TRUE(p.Pointers.empty());
    EXPECT_TRUE(p.GrPointers.empty());
}

TEST_F(data_Profiler, NoTimeAtAllGivesZeroShares)
{
    // Start and stop at the same instant leave a total time of zero, which must give a share of 0
    // and not a division by zero. The count share is still 1 of 1.
    run("a", "", 10, 10);
    p.CalcResults();
    EXPECT_EQ(p.Pointers[0].pTimePercents, 0);
    EXPECT_EQ(p.Pointers[0].pCountPercents, 100);
}

TEST_F(data_Profiler, RowsOfTheTwoLists)
{
    // The shares leave the idle point's zeros without effect: 2.000 of 63.001 s is 3,2 percent and
    // 2 of 3 starts is 66,7. The decimal comma comes from the Russian settings made in SetUp.
    run("load", "db", 0, 1500);           // 00:00:01.500
    run("load", "", 2000, 2500);          // count 2, 2 s in all
    run("calc", "", 3000, 3000 + 61001);  // 00:01:01.001
    p.Pointers.push_back(PointRec{});     // a point never started: count 0
    p.Pointers.back().pName = "IDLE";
    p.CalcResults();

    const auto points = ProfilerPointRows(p);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].Caption, "0000");
    EXPECT_EQ(points[0].Texts, QStringList({"LOAD", "DB", "00:00:02.000", "3,2", "2", "66,7", "00:00:01.000"}));
    EXPECT_EQ(points[1].Caption, "0001");
    EXPECT_EQ(points[1].Texts, QStringList({"CALC", "", "00:01:01.001", "96,8", "1", "33,3", "00:01:01.001"}));
    EXPECT_EQ(points[2].Texts.last(), ""); // no time per count below one start
    EXPECT_EQ(points[1].Rec.pCount, 1);

    const auto groups = ProfilerGroupRows(p);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Caption, "0");
    EXPECT_EQ(groups[0].Texts, QStringList({"DB", "00:00:02.000", "3,2", "2", "66,7", "00:00:01.000"}));
    EXPECT_EQ(groups[1].Texts[0], "Other groups");
    EXPECT_EQ(ProfilerTotalText(p), " summ of time = 00:01:03.001  count = 3 ");

    // CalcResults is not called again, so the suffix and the blank shares follow from the flags as
    // they stand when the rows are built.
    p.GrPointers[0].pInSummary = false;
    EXPECT_EQ(ProfilerGroupRows(p)[0].Texts[0], "DB(not summ)");
    p.Pointers[0].pInSummary = false; // outside the summary: no percentages
    EXPECT_EQ(ProfilerPointRows(p)[0].Texts[3], "");
    EXPECT_EQ(ProfilerPointRows(p)[0].Texts[5], "");

    TzvProfiler empty;
    empty.CalcResults();
    EXPECT_TRUE(ProfilerPointRows(empty).empty());
    EXPECT_TRUE(ProfilerGroupRows(empty).empty());
    EXPECT_EQ(ProfilerTotalText(empty), " summ of time = 00:00:00.000  count = 0 ");
}

TEST_F(data_Profiler, SortingTable)
{
    // Eleven groups g0..g10 with different times and counts.
    for (int i = 0; i <= 10; ++i) {
        const QString name = QString("p%1").arg(i);
        // 37 leaves 4 modulo 11, which has no common factor with 11, so the eleven durations are
        // all different, from 100 to 1100 ms: i = 1 gives 500, i = 2 gives 900, i = 3 gives 200.
        const int ms = (i * 37) % 11 * 100 + 100;
        at(10000 * i);
        p.Start(name, QString("g%1").arg(i));
        // Extra starts at an unchanged clock raise the count to 1 + i % 4 but leave the measured
        // time at ms.
        for (int k = 0; k < i % 4; ++k)
            p.Start(name);
        at(10000 * i + ms);
        p.Stop(name);
    }
    p.CalcResults();
    // Column 0 is the caption and column n is Texts[n - 1], the same numbering SortProfilerRows
    // takes.
    auto order = [](const std::vector<TProfilerRow> &rows, int col) {
        QStringList out;
        for (const auto &r : rows)
            out << (col == 0 ? r.Caption : r.Texts[col - 1]);
        return out;
    };

    auto groups = ProfilerGroupRows(p);
    SortProfilerRows(groups, 0, true);
    // Captions sort as text, so "10" comes before "2".
    EXPECT_EQ(order(groups, 0).mid(0, 4), QStringList({"0", "1", "10", "2"}));

    struct Case { bool groups; int column; };
    // Time and its share sort descending by the number in Rec, not by the text. Point rows have a
    // group column more, so their column numbers are one higher than those of group rows.
    for (const Case c : {Case{true, 2}, Case{true, 3}, Case{false, 3}, Case{false, 4}}) {
        auto rows = c.groups ? ProfilerGroupRows(p) : ProfilerPointRows(p);
        SortProfilerRows(rows, c.column, c.groups);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i - 1].Rec.pTime, rows[i].Rec.pTime) << c.column;
    }
    for (const Case c : {Case{true, 4}, Case{true, 5}, Case{false, 5}, Case{false, 6}}) {
        auto rows = c.groups ? ProfilerGroupRows(p) : ProfilerPointRows(p);
        SortProfilerRows(rows, c.column, c.groups);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i - 1].Rec.pCount, rows[i].Rec.pCount) << c.column;
        // The highest count is 4, reached at i = 3 and i = 7; ties may stand in either order.
        EXPECT_EQ(rows.front().Rec.pCount, 4);
    }
    // Average time per start. Each point was started at least once, so the division below is
    // valid.
    for (const Case c : {Case{true, 6}, Case{false, 7}}) {
        auto rows = c.groups ? ProfilerGroupRows(p) : ProfilerPointRows(p);
        SortProfilerRows(rows, c.column, c.groups);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows[i - 1].Rec.pTime / rows[i - 1].Rec.pCount, rows[i].Rec.pTime / rows[i].Rec.pCount);
    }

    // Names and groups: the text, case-insensitive, ascending.
    TzvProfiler q;
    // Filled directly, because Start would turn the names to upper case and hide whether sorting
    // ignores case. A case-sensitive sort would put "C" before "a".
    q.Pointers.resize(3);
    q.Pointers[0].pName = "b"; q.Pointers[0].pGroupName = "Z";
    q.Pointers[1].pName = "C"; q.Pointers[1].pGroupName = "x";
    q.Pointers[2].pName = "a"; q.Pointers[2].pGroupName = "Y";
    auto rows = ProfilerPointRows(q);
    SortProfilerRows(rows, 1, false);
    EXPECT_EQ(order(rows, 1), QStringList({"a", "b", "C"}));
    SortProfilerRows(rows, 2, false);
    EXPECT_EQ(order(rows, 2), QStringList({"x", "Y", "Z"}));
    // Captions travel with their rows, so sorting by column 0 brings back the original order.
    SortProfilerRows(rows, 0, false);
    EXPECT_EQ(order(rows, 0), QStringList({"0000", "0001", "0002"}));
}

TEST_F(data_Profiler, OneApplicationWideProfiler)
{
    TzvProfiler *a = zvProfiler();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(zvProfiler(), a);
    EXPECT_EQ(a->parent(), QCoreApplication::instance());
    // From here on a dangles. The new object may get the same address, so the test looks at its
    // contents and does not compare the pointers.
    delete a; // the reference goes with it
    TzvProfiler *b = zvProfiler();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Pointers.empty());
}

TEST_F(data_Profiler, ShowResultsGoesThroughTheInstalledWindow)
{
    run("a", "", 0, 10);
    // The totals are computed even without a window: FullCount is 1 although the test never calls
    // CalcResults.
    EXPECT_EQ(p.ShowResults(), nullptr); // no window library: only the totals
    EXPECT_EQ(p.FullCount, 1);

    QObject window;
    std::vector<bool> calls;
    SetProfilerWindowFactory([&](TzvProfiler &owner, bool modal) -> QObject * {
        EXPECT_EQ(&owner, &p);
        calls.push_back(modal);
        return &window;
    });
    EXPECT_EQ(p.ShowResults(true), &window);
    // The modal argument defaults to false, as the recorded calls show.
    EXPECT_EQ(p.ShowResults(), &window);
    EXPECT_EQ(calls, std::vector<bool>({true, false}));
}
