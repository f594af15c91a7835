// Current visitors and the visit journal on the test database.
#include "ServiceJobsFixture.h"
#include "Visitors.h"

#include <gtest/gtest.h>

// A client has one row in visitors_current while present. Leaving turns it into a row of visitors
// with the same start, and removal drops it without one.
TEST_F(ServiceJobsTest, ArrivalLockerAndLeaving)
{
    const qint64 id = TVisitors::Arrive(A, QStringLiteral("12"));
    const Variant start = Value(QStringLiteral("select dt_start from visitors_current where id = :id"), {id});
    ASSERT_FALSE(start.isNull());
    // A second arrival keeps the row and its time; an empty locker stores Null.
    EXPECT_EQ(TVisitors::Arrive(A, QString()), id);
    EXPECT_EQ(Value(QStringLiteral("select dt_start from visitors_current where id = :id"), {id}).toDateTime(), start.toDateTime());
    EXPECT_TRUE(Value(QStringLiteral("select box_number from visitors_current where id = :id"), {id}).isNull());

    // A refused delete leaves neither the visit nor a changed list.
    Exec(QStringLiteral("create exception E_STAY 'остается'"));
    Exec(QStringLiteral("create trigger T_STAY for visitors_current before delete as begin exception E_STAY; end"));
    // Leave writes to two tables. When the delete is refused the new visit must be undone too, or
    // the client would be both present and gone.
    EXPECT_THROW(TVisitors::Leave(A), std::exception);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors_current")), 1);
    Exec(QStringLiteral("drop trigger T_STAY"));

    TVisitors::Leave(A);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors where id_orgs = :o and dt_start = :s"), {A, start}), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors_current")), 0);

    // Removal leaves no visit.
    const qint64 b = TVisitors::Arrive(B, QStringLiteral("3"));
    // Remove takes the row's id, whereas Leave takes the client's.
    TVisitors::Remove(b);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors where id_orgs = :o"), {B}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from visitors_current")), 0);
}

// The insert below names no storage, so id_storage has to be filled inside the database from the
// session variable ID_STORAGE.
TEST_F(ServiceJobsTest, StorageFromTheSession)
{
    const qint64 storage = Org(QStringLiteral("Клуб на Ленина"));
    Exec(QStringLiteral("select rdb$set_context('USER_SESSION', 'ID_STORAGE', :s) from rdb$database"), {QString::number(storage)});
    // The session of Exec is the fixture's attachment, the same that Arrive writes on.
    const qint64 id = Id(QStringLiteral("update or insert into visitors_current(id_orgs,box_number) values (:o, '1') matching(id_orgs) returning(id)"), {A});
    EXPECT_EQ(Count(QStringLiteral("select id_storage from visitors_current where id = :id"), {id}), storage);
}

TEST(VisitorsText, ElapsedTime)
{
    struct Case
    {
        qint64 sec;
        const char *text;
    };
    // Under a minute the text is empty. Parts equal to zero are left out: 86700 seconds is 1 day,
    // 0 hours and 5 minutes, so no hours appear. The last case keeps the trailing space after its
    // hours.
    const Case cases[] = {
        {59, ""},
        {3600 + 5 * 60, "1 ч 5 м"},
        {86400 + 5 * 60, "1 дн 5 м"},
        {2 * 86400 + 3 * 3600, "2 дн 3 ч "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVisitors::ElapsedText(c.sec), QString::fromUtf8(c.text)) << c.sec;
}

TEST_F(ServiceJobsTest, VisitJournalPeriodAndDays)
{
    auto visit = [&](qint64 org, DateTime s, DateTime e) {
        return Id(QStringLiteral("insert into visitors (id_orgs, dt_start, dt_end) values (:o, :s, :e) returning id"),
                  {org, Variant::fromDateTime(s), Variant::fromDateTime(e)});
    };
    const DateTime d = dt::EncodeDate(2024, 3, 4);
    // Dates are day numbers with the time as a fraction: 20.0 / 24 is 20:00. This visit runs to
    // 02:00 on the next day, so it touches two days.
    const qint64 overnight = visit(B, d + 20.0 / 24, d + 1 + 2.0 / 24);
    visit(B, d + 2 + 10.0 / 24, d + 2 + 23.5 / 24); // ends late on the end date
    visit(B, d + 3 + 10.0 / 24, d + 3 + 11.0 / 24); // after the period

    const qint64 svc = Service(QStringLiteral("Сауна"));
    JobClient(Job(svc, d), B, 100);
    JobClient(Job(svc, d + 1), B, 100);
    const qint64 cancelled = Job(svc, d + 1);
    JobClient(cancelled, B, 100);
    Exec(QStringLiteral("update service_job_journal set cancelled_dt = current_timestamp where id = :id"), {cancelled});

    TVisitJournal vj;
    vj.Filter.OrgID = B;
    vj.Filter.MinDate = d;
    // The end date is midnight at the start of its day, yet the visit that begins at 10:00 on that
    // day must be listed, so the period takes in the whole of it.
    vj.Filter.MaxDate = d + 2;
    vj.Load();
    EXPECT_EQ(vj.CDS.RecordCount(), 2);
    ASSERT_TRUE(vj.CDS.Locate(QStringLiteral("ID"), Variant(overnight)));
    vj.OpenDetail();
    EXPECT_EQ(vj.CDSClients.RecordCount(), 2); // both days, the cancelled job left out
}
