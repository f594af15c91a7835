// The service-job journal, its editors and the generator on the test database.
#include "ServiceJobEditors.h"
#include "ServiceJobGenerator.h"
#include "ServiceJobJournal.h"
#include "ServiceJobsFixture.h"

#include <gtest/gtest.h>

// Takes one journal object through filter, one-row refresh, deletion and cancelling. The steps
// build on each other: the deletion empties the filtered list, and the cancelled job2 is then the
// one row of status 2.
TEST_F(ServiceJobsTest, JournalFiltersTotalsAndOneRowRefresh)
{
    const qint64 yoga = Service(QStringLiteral("Йога"), 0, 500);
    const qint64 job1 = Job(yoga, dt::EncodeDate(2024, 3, 1));
    const qint64 job2 = Job(yoga, dt::EncodeDate(2024, 3, 2), Variant(qint64(4)));
    const qint64 kate = Org(QStringLiteral("Катерина Иванова"));
    const qint64 cl1 = JobClient(job1, kate, 300);
    JobClient(job1, B, 200);

    TServiceJobJournal j;
    j.Filter.Status = 0;
    j.Load();
    EXPECT_EQ(j.TaThis.RecordCount(), Count(QStringLiteral("select count(*) from service_job_journal")));

    // job2 has no participants: an empty real count, counted by its fixed count.
    ASSERT_TRUE(j.TaThis.Locate(QStringLiteral("ID"), Variant(job2)));
    EXPECT_TRUE(j.TaThis.FieldByName(QStringLiteral("REAL_CLIENTS_COUNT"))->IsNull());
    // A (fixture's job) 1 + job1 2 + job2 fixed 4.
    EXPECT_EQ(j.Totals.CountReal, Money(7));
    // Two jobs at the service's price of 500; the fixture's job has no service and adds nothing.
    EXPECT_EQ(j.Totals.Price, Money(1000));

    // A typed client text filters by containing; a refreshed row that still matches stays.
    j.Filter.OrgText = QStringLiteral("катерина");
    j.Load();
    ASSERT_EQ(j.TaThis.RecordCount(), 1);
    EXPECT_EQ(j.CurrentID(), job1);
    EXPECT_EQ(j.CDSClients.FieldByName(QStringLiteral("ID"))->AsLargeInt(), cl1); // positioned on the typed client
    Exec(QStringLiteral("update service_job_journal set info = 'обновлено' where id = :id"), {job1});
    // Open with a job's id reloads that row under the current filter: the row is replaced if it
    // still matches and dropped if it no longer does.
    j.Open(false, job1);
    ASSERT_EQ(j.TaThis.RecordCount(), 1);
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("INFO"))->AsString(), QStringLiteral("обновлено"));

    // Deleting a participant refreshes the real count and the sum at once.
    EXPECT_EQ(j.Totals.Summary, Money(500));
    TServiceJobJournal::DeleteClient(cl1);
    j.Open(false, job1);
    ASSERT_EQ(j.TaThis.RecordCount(), 0); // Катерина no longer takes part
    // With the text gone the job is listed again, and Load(job1) also puts the cursor on it. B's
    // 200 is what remains of 300 + 200.
    j.Filter.OrgText.clear();
    j.Load(job1);
    EXPECT_EQ(j.CurrentID(), job1);
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("REAL_CLIENTS_COUNT"))->AsInteger(), 1);
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("REAL_SUMMARY"))->Value().toCurrency(), Money(200));

    // Status: cancelled jobs leave "Активные" and form "Отмененные".
    TServiceJobJournal::SetCancelled(job2, true);
    j.Filter.Status = 1;
    j.Load();
    EXPECT_FALSE(j.TaThis.Locate(QStringLiteral("ID"), Variant(job2)));
    j.Filter.Status = 2;
    j.Load();
    EXPECT_EQ(j.TaThis.RecordCount(), 1);
    EXPECT_TRUE(j.CurrentCancelled());
}

// Checks what the editor fills in by itself: performer and price from the service, duration and
// client from the template, deadline from the setting.
TEST_F(ServiceJobsTest, JobEditorParticipantAndDeadline)
{
    const qint64 performer = Org(QStringLiteral("Тренер"));
    const qint64 svc = Service(QStringLiteral("Бассейн"), performer, 800);
    // 10:00 to 11:30 with no stored duration, so the 90 minutes expected below have to be worked
    // out from the times.
    const qint64 tmplA = Tmpl(svc, 1, "10:00", "11:30", -1, 0, A);

    struct Case
    {
        const char *what;
        qint64 chosen;
        int days;
        qint64 wantClient;
        bool keepsTmpl;
        int wantDeadlineDays; // -1: none
    };
    const Case cases[] = {
        {"template's client when none chosen", 0, 3, A, true, 3},
        {"another client drops the template", B, 0, B, false, 0},
        {"deadline -1 gives none", A, -1, A, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is written before the editor exists, so each case gets its own deadline: 3
        // days from 2024-03-11 is 2024-03-14, 0 is the job's own day, and -1 stores Null.
        dm()->Ini()->SetServiceJobsDefaultDaysPayDeadline(c.days);
        TServiceJobEditor e;
        e.New(dt::EncodeDate(2024, 3, 11), svc, 0, 0, 0, 0);
        EXPECT_EQ(e.Job.PerformerID, performer);
        int duration = 0;
        e.TemplateChosen(tmplA, duration);
        EXPECT_EQ(duration, 90);
        // The client is chosen after the template because the link depends on comparing the two: B
        // differs from the template's A and clears TmplID, while choosing A again keeps it.
        if (c.chosen)
            e.ClientChosen(c.chosen);
        EXPECT_EQ(e.Job.TmplID != 0, c.keepsTmpl);
        const qint64 id = e.Save();
        EXPECT_EQ(Count(QStringLiteral("select id_orgs from service_job_journal_cl where id_service_job_journal = :j"), {id}), c.wantClient);
        EXPECT_EQ(Value(QStringLiteral("select summary from service_job_journal_cl where id_service_job_journal = :j"), {id}).toCurrency(),
                  Money(800));
        const Variant deadline = Value(QStringLiteral("select pay_deadline from service_job_journal_cl where id_service_job_journal = :j"), {id});
        if (c.wantDeadlineDays < 0)
            EXPECT_TRUE(deadline.isNull());
        else
            EXPECT_EQ(deadline.toDateTime(), dt::EncodeDate(2024, 3, 11) + c.wantDeadlineDays);
    }
    // An end earlier than the start lies on the next day: 22:00 to 01:00 is 2 + 1 hours, 180
    // minutes, and EndOf wraps round to 01:00.
    EXPECT_EQ(TServiceJobEditor::MinutesBetween(dt::EncodeTime(22, 0, 0, 0), dt::EncodeTime(1, 0, 0, 0)), 180);
    EXPECT_EQ(Hm(TServiceJobEditor::EndOf(dt::EncodeTime(22, 0, 0, 0), 180)), QStringLiteral("01:00"));
}

// Saving a job with its participant must succeed or fail as a whole. This is shown by making the
// participant's insert fail and then repeating the same Save.
TEST_F(ServiceJobsTest, JobAndParticipantAreOneUnitOfWork)
{
    const qint64 svc = Service(QStringLiteral("Массаж"));
    Exec(QStringLiteral("create exception E_NO_CLIENT 'участник отклонен'"));
    // The exists test holds for the single row of rdb$database, so this trigger refuses any
    // participant insert and leaves job inserts alone.
    Exec(QStringLiteral("create trigger T_REFUSE for service_job_journal_cl before insert as begin"
                        " if (exists(select * from rdb$database where 1=1)) then exception E_NO_CLIENT; end"));
    const qint64 before = Count(QStringLiteral("select count(*) from service_job_journal"));
    TServiceJobEditor e;
    e.New(dt::EncodeDate(2024, 3, 11), svc, B, 0, 0, 0);
    e.Job.ClientsCount = 5;
    EXPECT_THROW(e.Save(), std::exception);
    // ID stays 0 after the failure, so the editor still stands for a new job and the same object
    // can be saved again below.
    EXPECT_EQ(e.ID, 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal")), before);

    Exec(QStringLiteral("drop trigger T_REFUSE"));
    const qint64 id = e.Save();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal_cl where id_service_job_journal = :j and id_orgs = :o"), {id, B}), 1);
    EXPECT_EQ(Count(QStringLiteral("select clients_count from service_job_journal where id = :j"), {id}), 5);

    // Reading it back; a row that is gone is named.
    TServiceJobEditor again;
    again.Load(id);
    EXPECT_EQ(again.Job.ServiceJobID, svc);
    EXPECT_EQ(*again.Job.ClientsCount, 5);
    TServiceJobEditor gone;
    // Caught by hand and not with EXPECT_THROW because the message itself is compared; ADD_FAILURE
    // marks the case in which nothing is thrown.
    try {
        gone.Load(999999);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &ex) {
        EXPECT_EQ(QString::fromUtf8(ex.what()), QStringLiteral("Не могу найти редактируемую запись (999999)"));
    }
}

// A client may appear once in a job's list. Check returns an empty string when the client is not
// yet there and the message otherwise.
TEST_F(ServiceJobsTest, ParticipantDuplicateCheck)
{
    const qint64 svc = Service(QStringLiteral("Теннис"));
    const qint64 job = Job(svc, dt::EncodeDate(2024, 3, 5));
    const qint64 clA = JobClient(job, A, 100);
    JobClient(job, B, 100);

    TServiceJobClientEditor keep;
    keep.Load(clA);
    EXPECT_EQ(keep.Check(QStringLiteral("A")), QString()); // its own row does not count
    // The row being edited is A's, but B already has another row in this job, so the change has to
    // be reported.
    keep.ClientChosen(B);
    EXPECT_EQ(keep.Check(QStringLiteral("B")),
              QStringLiteral("Данный участник B уже присутствует в списке!\nСохранение невозможно."));

    dm()->Ini()->SetServiceJobsDefaultDaysPayDeadline(0);
    TServiceJobClientEditor fresh;
    fresh.New(job, A, Money(150), dt::EncodeDate(2024, 3, 5));
    // A new participant has no stored row to leave out of the comparison, so A's existing
    // participation counts as a duplicate.
    EXPECT_FALSE(fresh.Check(QStringLiteral("A")).isEmpty());
    const qint64 c = Org(QStringLiteral("C"));
    fresh.ClientChosen(c);
    EXPECT_EQ(fresh.Values.PayDeadline, dt::EncodeDate(2024, 3, 5));
    const qint64 id = fresh.Save();
    EXPECT_EQ(Value(QStringLiteral("select summary from service_job_journal_cl where id = :id"), {id}).toCurrency(), Money(150));
    EXPECT_TRUE(Value(QStringLiteral("select time_start from service_job_journal_cl where id = :id"), {id}).isNull());
}

// Seven templates are made, of which two for Monday and one for Tuesday fit; the other four each
// miss one condition.
TEST_F(ServiceJobsTest, GeneratorFromTemplates)
{
    const qint64 perfS = Org(QStringLiteral("Исполнитель услуги")), perfT = Org(QStringLiteral("Исполнитель шаблона"));
    const qint64 svc = Service(QStringLiteral("Фитнес"), perfS);
    const qint64 off = Service(QStringLiteral("Закрыта"), 0, 0, true);
    // 2024-03-11 is a Monday (1).
    const qint64 tEnd = Tmpl(svc, 1, "09:00", "10:00", -1, perfT);
    // An end of 00:00 stands beside a duration of 45, and the duration decides, giving 18:45. The
    // template has no performer, so the service's is used.
    const qint64 tDur = Tmpl(svc, 1, "18:00", "00:00", 45, 0, A);
    Tmpl(svc, 1, "12:00", "", -1);                         // neither end nor duration
    Tmpl(svc, 1, "", "13:00");                             // no start
    Tmpl(svc, 1, "14:00", "15:00", -1, 0, 0, false);       // not marked
    Tmpl(off, 1, "14:00", "15:00");                        // disabled service
    const qint64 tTue = Tmpl(svc, 2, "08:00", "09:00");

    const DateTime mon = dt::EncodeDate(2024, 3, 11);
    struct Case
    {
        const char *what;
        DateTime from, to;
        int added;
    };
    // The cases share one database and their order matters: Monday's two jobs exist after the
    // first, so the second adds none and the two-day run adds Tuesday's alone.
    const Case cases[] = {
        {"one day", mon, mon, 2},
        {"a second run adds nothing", mon, mon, 0},
        {"two days add Tuesday", mon, mon + 1, 1},
        {"from after to", mon + 1, mon, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunServiceJobGeneration(c.from, c.to).Added, c.added);
    }
    const Variant jobEnd = Id(QStringLiteral("select id from service_job_journal where id_service_job_tmpl = :t"), {tEnd});
    EXPECT_EQ(Count(QStringLiteral("select id_performer from service_job_journal where id = :id"), {jobEnd}), perfT);
    EXPECT_EQ(Value(QStringLiteral("select info from service_job_journal where id = :id"), {jobEnd}).toString(), QStringLiteral("+"));
    const qint64 jobDur = Id(QStringLiteral("select id from service_job_journal where id_service_job_tmpl = :t"), {tDur});
    EXPECT_EQ(Hm(Value(QStringLiteral("select time_end from service_job_journal where id = :id"), {jobDur}).toDateTime()), QStringLiteral("18:45"));
    EXPECT_EQ(Count(QStringLiteral("select id_performer from service_job_journal where id = :id"), {jobDur}), perfS);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal_cl where id_service_job_journal = :id and id_orgs = :o"), {jobDur, A}), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal_cl where id_service_job_journal = :id"), {jobEnd}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal where id_service_job_tmpl = :t"), {tTue}), 1);

    // A cancelled job still counts as made.
    TServiceJobJournal::SetCancelled(jobDur, true);
    EXPECT_EQ(RunServiceJobGeneration(mon, mon).Added, 0);
    try {
        // A zero date counts as not given and is refused, unlike a reversed period, which simply
        // adds nothing.
        RunServiceJobGeneration(0, mon);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &ex) {
        EXPECT_EQ(QString::fromUtf8(ex.what()), QStringLiteral("Необходимо указать даты начала и конца периода"));
    }
}

TEST(ServiceJobPresets, PeriodsOnASunday)
{
    const DateTime sun = dt::EncodeDate(2024, 3, 17); // Sunday
    struct Case
    {
        int index;
        DateTime from, to;
    };
    // Index 3 runs from Monday 18 to Sunday 24 March, 4 to the end of this month, 5 to the end of
    // the next, and 6 over the whole of April. Index 0 leaves the dates as they were, which the
    // initial 5 and 6 make visible.
    const Case cases[] = {
        {1, sun, sun},
        {2, sun, sun + 7},
        {3, sun + 1, sun + 7},
        {4, sun, dt::EncodeDate(2024, 3, 31)},
        {5, sun, dt::EncodeDate(2024, 4, 30)},
        {6, dt::EncodeDate(2024, 4, 1), dt::EncodeDate(2024, 4, 30)},
        {0, 5, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        DateTime from = 5, to = 6;
        ServiceJobGenerationPeriod(c.index, sun, from, to);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
    EXPECT_EQ(ServiceJobGenerationPresets().size(), 7);
}
