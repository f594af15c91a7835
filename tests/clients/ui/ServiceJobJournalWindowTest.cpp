// The service-job journal window offscreen: opened from the menu's class name, its filters and
// totals, "Отменено" with its question, the colour of a cancelled job, and the background
// loads of it and of the visit journal.
#include "ServiceJobsFixture.h"

#include "DocInterfaces.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "ServiceJobJournalUnit.h"
#include "VisitJournalUnit.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "zvDBGridControl.h"
#include "zvComboEdit.h"
#include "zvWaitUnit1.h"
#include "DataSetModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

// Drives the real journal forms against the fixture's database. A test writes jobs or visits with
// SQL helpers, creates the form by class name, sets its filters, starts a load and reads datasets,
// labels and grid only after WaitOpen has let the load finish. The port keeps the alerts,
// questions and wait captions and hands out the answers queued with PushAnswer, so it is cleared
// before a step whose records are checked. Failures are planted through the journal's OnLoadSQL
// hook, which can throw or replace the statement.
class clients_ui_ServiceJobJournal : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        // The folder is switched before the base fixture starts, so nothing set up there can have
        // used the earlier one.
        UsePrivateProgramFolder();
        ServiceJobsTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
    }
    // "Header|Text" of the error alerts.
    QStringList Errors()
    {
        // The bar lets a test match a header alone: "Произошла ошибка|" fits that header with
        // whatever text follows.
        QStringList r;
        // Warnings and information are left out, so they cannot upset a test that expects exactly
        // one error.
        for (const UiRecord &u : port().Records(UiRecord::PrepareHint))
            if (u.HintType == mtError)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
};

TEST_F(clients_ui_ServiceJobJournal, MenuClassOpensAndCancelAsks)
{
    const qint64 svc = Service(QStringLiteral("Пилатес"), 0, 700);
    const qint64 job = Job(svc, dt::EncodeDate(2024, 3, 1));
    JobClient(job, B, 650);
    auto *f = qobject_cast<TServiceJobJournalForm *>(CreateKnownForm(QStringLiteral("TServiceJobJournalForm")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Услуги - журнал"));
    // The first status entry and two zero dates must let every job through, because the row count
    // is compared below with the whole table, the fixture's own job included.
    f->EditStatus->setCurrentIndex(0);
    f->EditMindate->SetDate(0);
    f->EditMaxDate->SetDate(0);
    f->ActionRefresh->trigger();
    ASSERT_TRUE(WaitOpen(f));
    ASSERT_EQ(f->Journal.TaThis.RecordCount(), Count(QStringLiteral("select count(*) from service_job_journal")));
    EXPECT_EQ(f->LabSummary->text(), QStringLiteral("850,00")); // with the fixture's participation of 200; money as money
    // The cancel action works on the current row, so the job has to be made current first.
    ASSERT_TRUE(f->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(job)));

    port().Clear();
    // The question is asked inside the call below, so its answer must already be queued. Answer 1
    // agrees: cancelled_dt is filled afterwards.
    port().PushAnswer(1);
    f->ActionDisableExecute();
    // The action reloads the list; dataset and current row can be read only after that load has
    // ended.
    ASSERT_TRUE(WaitOpen(f));
    ASSERT_FALSE(port().Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Отменить данное мероприятие?"));
    EXPECT_FALSE(Value(QStringLiteral("select cancelled_dt from service_job_journal where id = :id"), {job}).isNull());
    // The reload must come back to the same job, otherwise a second use of the action would hit
    // another row.
    EXPECT_EQ(f->Journal.CurrentID(), job);
    EXPECT_TRUE(f->Journal.CurrentCancelled());

    // The same action works as a toggle: on a job already cancelled it asks about resuming and
    // sets cancelled_dt back to null. Clearing the port makes front() the new question and not the
    // earlier one.
    port().Clear();
    port().PushAnswer(1);
    f->ActionDisableExecute();
    ASSERT_TRUE(WaitOpen(f));
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Возобновить данное мероприятие?"));
    EXPECT_TRUE(Value(QStringLiteral("select cancelled_dt from service_job_journal where id = :id"), {job}).isNull());
    delete f;
}

// The full load runs on a thread: the filters are off meanwhile and come back, the month's jobs
// arrive with the job passed current; a stop leaves the grid empty until the next load; the
// single-row refresh runs at once, without a thread.
TEST_F(clients_ui_ServiceJobJournal, TheFullLoadRunsInTheBackground)
{
    const qint64 svc = Service(QStringLiteral("Аквааэробика"), 0, 300);
    std::vector<qint64> jobs;
    for (int day = 1; day <= 10; ++day)
        jobs.push_back(Job(svc, dt::EncodeDate(2024, 3, day)));
    // Lies outside the March filter set below; a count of 10 and not 11 shows that the dates reach
    // the statement.
    Job(svc, dt::EncodeDate(2024, 4, 2));
    auto *f = qobject_cast<TServiceJobJournalForm *>(CreateKnownForm(QStringLiteral("TServiceJobJournalForm")));
    ASSERT_NE(f, nullptr);
    f->EditStatus->setCurrentIndex(0);
    f->EditOrder->setCurrentIndex(0);
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    port().Clear();
    // True asks for the full load, and the second argument names the job to stand on afterwards,
    // here the one of 4 March.
    f->Open(true, jobs[3]);
    // Looked at before WaitOpen, while the load is still under way: a load that ran to its end
    // inside Open would fail here.
    ASSERT_TRUE(f->IsOpening());
    for (QWidget *w : std::initializer_list<QWidget *>{f->EditOrg, f->EditStatus, f->EditMindate, f->Grid})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The grid must show no rows from a half-finished load.
    EXPECT_EQ(f->Grid->DataModel()->rowCount(), 0);
    ASSERT_TRUE(WaitOpen(f));
    for (QWidget *w : std::initializer_list<QWidget *>{f->EditOrg, f->EditStatus, f->EditMindate, f->Grid})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(f->Journal.TaThis.RecordCount(), 10);
    EXPECT_EQ(f->Grid->DataModel()->rowCount(), 10);
    EXPECT_EQ(f->Journal.CurrentID(), jobs[3]);
    // Ten jobs at 300 each give 3000; the thousands are parted by a no-break space, so a plain
    // space would not compare equal.
    EXPECT_EQ(f->LabPrice->text(), QStringLiteral("3\u00a0000,00"));
    bool waited = false;
    for (const UiRecord &r : port().Records(UiRecord::Wait))
        if (r.Text == QStringLiteral("Просмотр расписания")) {
            waited = true;
            EXPECT_TRUE(r.CanStop);
        }
    EXPECT_TRUE(waited);

    // Stopped: nothing shown, the window usable; the next load fills the grid again.
    f->Open(true, 0);
    ASSERT_TRUE(f->IsOpening());
    // The wait object is a child of the form while a load runs, which lets the test stop it
    // without a visible window.
    TMyWait *wait = f->findChild<TMyWait *>();
    ASSERT_NE(wait, nullptr);
    wait->SetStopped(true);
    // The result is not asserted, unlike after a load that completes, since a stopped one leaves
    // the dataset closed.
    WaitOpen(f);
    EXPECT_FALSE(f->Journal.TaThis.Active());
    EXPECT_EQ(f->Grid->DataModel()->rowCount(), 0);
    EXPECT_TRUE(f->EditOrg->isEnabled());
    f->Open(true, 0);
    ASSERT_TRUE(WaitOpen(f));
    EXPECT_EQ(f->Grid->DataModel()->rowCount(), 10);
    // With 0 no job is asked for, and the load settles on the one of 10 March, the last created in
    // the loop.
    EXPECT_EQ(f->Journal.CurrentID(), jobs.back()); // the latest job

    // The single-row refresh changes the one row at once.
    Exec(QStringLiteral("update service_job_journal set fixed_clients_count = 7 where id = :id"), {jobs[5]});
    // The row was changed by SQL behind the form's back, so the 7 read below can come only from
    // this refresh.
    f->Open(false, jobs[5]);
    EXPECT_FALSE(f->IsOpening());
    ASSERT_TRUE(f->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(jobs[5])));
    EXPECT_EQ(f->Journal.TaThis.FieldByName(QStringLiteral("FIXED_CLIENTS_COUNT"))->AsInteger(), 7);
    // Still ten: the refreshed row replaces the old one and is not added beside it.
    EXPECT_EQ(f->Journal.TaThis.RecordCount(), 10);
    delete f;
}

// A failure while the load is prepared, in the statement, or while the list is completed: each
// shown under its own header, the window usable afterwards.
TEST_F(clients_ui_ServiceJobJournal, LoadFailuresLeaveTheWindowUsable)
{
    const qint64 job = Job(Service(QStringLiteral("Йога")), dt::EncodeDate(2024, 3, 1));
    auto *f = qobject_cast<TServiceJobJournalForm *>(CreateKnownForm(QStringLiteral("TServiceJobJournalForm")));
    ASSERT_NE(f, nullptr);
    f->EditStatus->setCurrentIndex(0);
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    struct Case
    {
        const char *name;
        // Receives the statement by reference, so assigning to it changes what the journal runs,
        // and throwing ends the load before it runs.
        std::function<void(QString &)> statement;
        // The expected beginning of the "Header|Text" string. Only the first case includes the
        // text, because that message is thrown by the test itself.
        QString alert;
    };
    // Each case breaks a later stage: the hook throws, then the database refuses an unknown table,
    // then a valid statement returns only the id, so the step that completes the list lacks its
    // other columns.
    const Case cases[] = {
        {"preparing", [](QString &) { throw Exception(QStringLiteral("сбой подготовки")); },
         QStringLiteral("Ошибка при генерации запроса по журналу услуг|сбой подготовки")},
        {"the statement", [](QString &sql) { sql = QStringLiteral("select * from no_such_journal"); }, QStringLiteral("Произошла ошибка|")},
        {"completing", [](QString &sql) { sql = QStringLiteral("select sjj.id from service_job_journal sjj"); },
         QStringLiteral("Ошибка при завершении запроса по журналу услуг|")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the alert of the previous case would still be counted and the size check
        // would fail.
        port().Clear();
        f->Journal.OnLoadSQL = c.statement;
        f->Open(true, job);
        WaitOpen(f);
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].startsWith(c.alert)) << errors[0].toStdString();
        EXPECT_TRUE(f->EditOrg->isEnabled());
        EXPECT_FALSE(f->IsOpening());
    }
    // An empty hook leaves the journal's own statement in force. The load that follows shows that
    // three failures in a row left nothing behind to block it.
    f->Journal.OnLoadSQL = nullptr;
    f->Open(true, job);
    ASSERT_TRUE(WaitOpen(f));
    EXPECT_EQ(f->Journal.CurrentID(), job);
    delete f;
}

// The visit journal loads on a thread as well: the filters wait, the visits arrive with the one
// passed current, a failing statement leaves the window usable.
TEST_F(clients_ui_ServiceJobJournal, TheVisitJournalLoadsInTheBackground)
{
    // Kept in date order, so visits[2] is the visit of 3 March, neither first nor last; standing
    // on it cannot be a default position.
    std::vector<qint64> visits;
    for (int day = 1; day <= 5; ++day)
        visits.push_back(Id(QStringLiteral("insert into visitors (id_orgs, dt_start, dt_end) values (:o, :s, :e) returning id"),
                            {A, Variant::fromDateTime(dt::EncodeDateTime(2024, 3, day, 9, 0, 0, 0)),
                             Variant::fromDateTime(dt::EncodeDateTime(2024, 3, day, 11, 0, 0, 0))}));
    auto *f = qobject_cast<TVisitJournalForm *>(CreateKnownForm(QStringLiteral("TVisitJournalForm")));
    ASSERT_NE(f, nullptr);
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    port().Clear();
    f->Open(visits[2]);
    ASSERT_TRUE(f->IsOpening());
    EXPECT_FALSE(f->EditOrg->isEnabled());
    EXPECT_FALSE(f->EditMindate->isEnabled());
    ASSERT_TRUE(WaitOpen(f));
    EXPECT_TRUE(f->EditOrg->isEnabled());
    EXPECT_TRUE(f->EditMindate->isEnabled());
    EXPECT_EQ(f->Journal.CDS.RecordCount(), 5);
    EXPECT_EQ(f->Grid->DataModel()->rowCount(), 5);
    EXPECT_EQ(f->Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), visits[2]);
    bool waited = false;
    for (const UiRecord &r : port().Records(UiRecord::Wait))
        waited = waited || r.Text == QStringLiteral("Просмотр журнала посещений");
    EXPECT_TRUE(waited);

    port().Clear();
    // Valid SQL that lacks the columns needed later, so the error arises on completing the list
    // and not in the database.
    f->Journal.OnLoadSQL = [](QString &sql) { sql = QStringLiteral("select a.id from visitors a"); };
    f->Open(0);
    WaitOpen(f);
    ASSERT_EQ(Errors().size(), 1) << Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("Ошибка при завершении запроса по журналу посещений|")));
    // The next check compares the whole list of errors, so the alert just seen must go first.
    port().Clear();
    f->Journal.OnLoadSQL = [](QString &) { throw Exception(QStringLiteral("сбой")); };
    f->Open(0);
    // Read without WaitOpen: the hook throws while the statement is being prepared, and the alert
    // is raised before Open returns.
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Ошибка при генерации запроса по журналу посещений|сбой")});
    EXPECT_TRUE(f->EditOrg->isEnabled());
    f->Journal.OnLoadSQL = nullptr;
    f->Open(0);
    ASSERT_TRUE(WaitOpen(f));
    EXPECT_EQ(f->Journal.CDS.RecordCount(), 5);
    delete f;
}
