// The sales statements of services and of client contracts, run through their threads.
#include "IDArray.h"
#include "MemDataSet.h"
#include "OutSummaryServiceJobsDBThread.h"
#include "ServiceJobsFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Adds a service job with two participants and one cancelled participation to the base data, so
// the expected totals can be added up by hand. Run leaves one statement's outcome in Result,
// Total, Error and Sql, which the tests then compare.
class OutSummaryClubTest : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        ServiceJobsTest::SetUp();
        // A's participation S (2024-01-05, 200, no service) comes from the fixture.
        Yoga = Service(QStringLiteral("Йога"));
        const qint64 job = Job(Yoga, dt::EncodeDate(2024, 1, 6));
        JobClient(job, A, 300);
        JobClient(job, B, 100);
        Cancelled = Participant(B, 2024, 1, 7, Money(50), 0, true);
        const qint64 pay = Payment(true, B, Money(170), 2024, 3, 1);
        // B's 170 is split as 120 and 50, the second part on the cancelled participation. A
        // payment total that left cancelled jobs out would show 120, not 170.
        Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :c, :s)"),
             {pay, S, Money(120)});
        Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :c, :s)"),
             {pay, Cancelled, Money(50)});
        Join(Payment(true, A, Money(250), 2024, 3, 2), C1, Money(250));
    }

    // Runs the statement's thread into Result; false when it did not end.
    bool Run(const TOutSummaryClubQuery &q)
    {
        TDBThread *t = q.Kind == TOutSummaryClubKind::ServiceJobs ? new TOutSummaryServiceJobsDBThread
                                                                   : new TOutSummaryOutOrgsContractTypesDBThread;
        t->SetReturnData(&Result);
        BuildOutSummaryClubSQL(q, *t);
        Sql = t->SQLText;
        bool ended = false;
        t->OnTerminate = [&](TDBThread *s) {
            ended = true;
            Total = s->ReturnDblValue;
            Error = s->ExceptionMessage();
        };
        t->start();
        QElapsedTimer w;
        w.start();
        // Waiting pumps the event queue in slices of up to 20 ms, so a handler delivered through
        // the queue can run here. After 60 seconds the wait gives up and the result is false.
        while (!ended && w.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended && Error.isEmpty();
    }
    // Adds up SUMMARY row by row as a check on Total, which reaches the test another way, through
    // the thread. It leaves Result past its last row.
    double ColumnSum()
    {
        double s = 0;
        for (Result.First(); !Result.Eof(); Result.Next())
            s += Result.FieldByName(QStringLiteral("SUMMARY"))->Value().toDouble();
        return s;
    }
    // The year 2024 takes in the January jobs and the March payments made in SetUp. Just the first
    // dimension can be switched on; the other entries of Details stay as constructed.
    static TOutSummaryClubQuery Query(TOutSummaryClubKind kind, int mode, bool firstDimension)
    {
        TOutSummaryClubQuery q;
        q.Kind = kind;
        q.Mode = mode;
        q.MinDate = dt::EncodeDate(2024, 1, 1);
        q.MaxDate = dt::EncodeDate(2024, 12, 31);
        q.Details[0] = firstDimension;
        return q;
    }

    qint64 Yoga = 0, Cancelled = 0;
    MemDataSet Result;
    // Starts at -1, a total that no case expects, so a run whose handler did not fire can't look
    // like an empty statement's 0.
    double Total = -1;
    QString Error, Sql;
};

// A tree with the given nodes checked (0 is "[Не указано]").
std::function<QString(const QString &, TIDArray &)> Checked(TInt64DynArray ids)
{
    // ids is captured by value because the returned function outlives this call and runs when the
    // statement is built.
    return [ids](const QString &field, TIDArray &) { return GenIDsInSQL(field, ids, QString()); };
}

TEST_F(OutSummaryClubTest, TotalsByModeDimensionAndFilter)
{
    using K = TOutSummaryClubKind;
    struct Case
    {
        const char *what;
        K kind;
        int mode;
        bool byFirst;
        std::function<void(TOutSummaryClubQuery &)> set;
        int rows;
        double total;
    };
    // Locals, since a lambda can capture a local variable by name but not a class member.
    const qint64 a = A, b = B, yoga = Yoga;
    // Participations of 200, 300 and 100 make 600, with the cancelled 50 left out. By service that
    // is 400 for yoga and 200 without one. Client A has 200 + 300 = 500 although the text says B,
    // and the text match gives 400 although the ticked id is yoga + 1000 and not yoga.
    const Case cases[] = {
        {"no dimension: one row, cancelled jobs left out", K::ServiceJobs, 0, false, {}, 1, 600},
        {"payments count on cancelled jobs too", K::ServiceJobs, 1, false, {}, 1, 170},
        {"by service", K::ServiceJobs, 0, true, {}, 2, 600},
        {"element wins over text", K::ServiceJobs, 0, false,
         [a](TOutSummaryClubQuery &q) { q.Client.ID = a; q.Client.Text = QStringLiteral("B"); }, 1, 500},
        {"text wins over ticked nodes", K::ServiceJobs, 0, false,
         [yoga](TOutSummaryClubQuery &q) { q.Book.Text = QStringLiteral("йог"); q.Book.Tree = Checked({yoga + 1000}); }, 1, 400},
        {"[Не указано] selects rows without a service", K::ServiceJobs, 0, true,
         [](TOutSummaryClubQuery &q) { q.Book.Tree = Checked({0}); }, 1, 200},
        {"full detail: one row per participation", K::ServiceJobs, 0, false,
         [](TOutSummaryClubQuery &q) { q.DetailFull = true; }, 3, 600},
        {"contracts by date", K::OutOrgsContracts, 0, false, {}, 1, 1300},
        {"contracts by payment", K::OutOrgsContracts, 1, true, {}, 1, 250},
        {"contracts of B: no row", K::OutOrgsContracts, 0, true, [b](TOutSummaryClubQuery &q) { q.Client.ID = b; }, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOutSummaryClubQuery q = Query(c.kind, c.mode, c.byFirst);
        if (c.set)
            c.set(q);
        ASSERT_TRUE(Run(q)) << qPrintable(Error);
        EXPECT_EQ(Sql.contains(QStringLiteral("group by")), c.byFirst || q.DetailFull) << qPrintable(Sql);
        EXPECT_EQ(Result.RecordCount(), c.rows);
        EXPECT_DOUBLE_EQ(Total, c.total);
        EXPECT_DOUBLE_EQ(ColumnSum(), c.total);
    }
}

TEST_F(OutSummaryClubTest, NullPairsKeepTheColumnsAndOrderSorts)
{
    TOutSummaryClubQuery q = Query(TOutSummaryClubKind::ServiceJobs, 0, true);
    ASSERT_TRUE(Run(q)) << qPrintable(Error);
    // Just the service dimension is on, yet the performer, storage and type columns must exist
    // too, so that code reading them by name finds them.
    for (const char *name : {"ID_SERVICE_JOBS", "NAME_SERVICE_JOB", "ID_PERFORMER", "NAME_ORG", "ID_STORAGE", "NAME_SERVICE_JOB_TYPE"})
        EXPECT_NE(Result.FindField(QString::fromLatin1(name)), nullptr) << name;
    // Order 1 puts yoga's 400 before the 200 without a service; order 0 sorts by name.
    ApplyOutSummaryClubOrder(q.Kind, Result, 1);
    Result.First();
    EXPECT_DOUBLE_EQ(Result.FieldByName(QStringLiteral("SUMMARY"))->Value().toDouble(), 400);
    ApplyOutSummaryClubOrder(q.Kind, Result, 0);
    Result.First();
    // Null names sort first.
    EXPECT_TRUE(Result.FieldByName(QStringLiteral("NAME_SERVICE_JOB"))->IsNull());
    Result.Last();
    EXPECT_EQ(Result.FieldByName(QStringLiteral("NAME_SERVICE_JOB"))->AsString(), QStringLiteral("Йога"));
}

} // namespace
