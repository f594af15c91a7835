// The visit journal, the two sales statements, the job editor and the journal's participant
// actions offscreen.
#include "ServiceJobsFixture.h"

#include "AppIniFile.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "EditServiceJobJournalUnit.h"
#include "EditServiceJobJournalClientUnit.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "OutSummaryOutOrgsContractsUnit.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "ServiceJobJournalUnit.h"
#include "ShippedLayoutFields.h"
#include "VisitJournalUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

// Checks the figures and rows these windows derive from jobs, participants and visits written
// straight to the database. The journals are loaded through their refresh actions and awaited with
// WaitOpen, while the statement windows run their own threads and are awaited by pumping events
// until they stop running. Questions are answered in advance through the port. The job editor is
// tried without any stored job, by moving values between its editor object and its controls.
class clients_ui_ServiceVisits : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ServiceJobsTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
    }
    // Processes events in rounds until the condition holds or the time is up. It returns silently
    // in both cases, so the caller must assert the outcome itself. A condition true from the start
    // lets no events through.
    static void Pump(const std::function<bool()> &done, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(clients_ui_ServiceVisits, VisitJournalShowsBothDaysAndKeepsFixBoxesWhenPreset)
{
    const qint64 svc = Service(QStringLiteral("Бассейн"));
    JobClient(Job(svc, dt::EncodeDate(2024, 3, 1)), A, 100);
    JobClient(Job(svc, dt::EncodeDate(2024, 3, 2)), A, 150);
    JobClient(Job(svc, dt::EncodeDate(2024, 3, 3)), A, 170);
    // Starts at 22:00 on 1 March and ends at 01:00 on the 2nd, so the participations of both days
    // belong to it and that of the 3rd does not.
    const qint64 visit = Id(QStringLiteral("insert into visitors (id_orgs, dt_start, dt_end) values (:o, '2024-03-01 22:00', '2024-03-02 01:00') returning id"), {A});

    auto *f = qobject_cast<TVisitJournalForm *>(CreateKnownForm(QStringLiteral("TVisitJournalForm")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Журнал посещений"));
    f->CheckFixMindate->setChecked(true);
    // Presetting unticks the fix box that was ticked just before, so the dates given by the caller
    // are not taken for ones to keep.
    f->SetSaveDt(false);
    EXPECT_FALSE(f->CheckFixMindate->isChecked());
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 2)); // the visit ends on the end date
    // The client must be set before the refresh, as the load takes its filters from the form.
    f->SetIDORG(A);
    f->ActionRefresh->trigger();
    ASSERT_TRUE(WaitOpen(f));
    ASSERT_EQ(f->Journal.CDS.RecordCount(), 1);
    EXPECT_EQ(f->Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), visit);
    EXPECT_EQ(f->Journal.CDSClients.RecordCount(), 2); // 1 and 2 March, not the 3rd
    // The form goes before the ini file is examined, so anything written while it closes would be
    // caught too.
    delete f;
    // Preset windows leave the fix boxes as the user last saved them (never written here).
    EXPECT_FALSE(GetAppIniFile()->ValueExists(QStringLiteral("TVisitJournalForm"), QStringLiteral("CheckFixMindate")));
}

TEST_F(clients_ui_ServiceVisits, StatementWindowsRunTheirThreads)
{
    const qint64 svc = Service(QStringLiteral("Йога"));
    JobClient(Job(svc, dt::EncodeDate(2024, 3, 5)), B, 300);
    // Both windows are handled through TOutSummaryClubForm, so one body serves for the pair and
    // the trace names the one that failed.
    for (const char *cls : {"TOutSummaryServiceJobsForm", "TOutSummaryOutOrgsContractsForm"}) {
        SCOPED_TRACE(cls);
        auto *f = qobject_cast<TOutSummaryClubForm *>(CreateKnownForm(QString::fromLatin1(cls)));
        ASSERT_NE(f, nullptr);
        f->EditMinDate->SetDate(dt::EncodeDate(2024, 1, 1));
        f->EditMaxDate->SetDate(dt::EncodeDate(2024, 12, 31));
        f->ActionOpen->trigger();
        // The result is filled by a thread whose end reaches the form through the event loop;
        // reading it earlier would find it incomplete.
        Pump([f] { return !f->IsRunning(); });
        ASSERT_TRUE(f->Result.Active());
        double sum = 0;
        for (f->Result.First(); !f->Result.Eof(); f->Result.Next())
            sum += f->Result.FieldByName(QStringLiteral("SUMMARY"))->Value().toDouble();
        // The total kept by the window must equal the sum of its rows, which is recomputed here by
        // walking the whole result.
        EXPECT_DOUBLE_EQ(f->Summary, sum);
        // For the services the 500 is the 300 entered above plus the fixture's participation of
        // 200. The contracts window gives 1300 for the same period.
        EXPECT_DOUBLE_EQ(f->Summary, QLatin1String(cls) == QLatin1String("TOutSummaryServiceJobsForm") ? 500.0 : 1300.0);
        const QString layout = QLatin1String(cls) == QLatin1String("TOutSummaryServiceJobsForm")
                                   ? QStringLiteral("Ведомость реализации услуг[Основной]")
                                   : QStringLiteral("Ведомость реализации по исходящим договорам[Основной]");
        // Every field named in the shipped layout must exist in the result. The missing names are
        // joined into one string, so a failure prints them instead of a mere count.
        EXPECT_EQ(ShippedLayoutFields::MissingFields(layout, f->Result).join(u", ").toStdString(), "")
            << ShippedLayoutFields::FieldNames(f->Result);
        EXPECT_EQ(f->PageControl->currentIndex(), 0);
        delete f;
    }
}

TEST_F(clients_ui_ServiceVisits, ParticipantDeletedFromItsToolBarRefreshesTotals)
{
    const qint64 svc = Service(QStringLiteral("Пилатес"), 0, 700);
    const qint64 job = Job(svc, dt::EncodeDate(2024, 3, 1));
    JobClient(job, A, 400);
    const qint64 b = JobClient(job, B, 250);
    auto *f = qobject_cast<TServiceJobJournalForm *>(CreateKnownForm(QStringLiteral("TServiceJobJournalForm")));
    ASSERT_NE(f, nullptr);
    f->EditStatus->setCurrentIndex(0);
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->ActionRefresh->trigger();
    ASSERT_TRUE(WaitOpen(f));
    ASSERT_TRUE(f->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(job)));
    // Makes the second participant current, because the delete button removes the current one.
    f->Journal.OpenDetail(b);
    EXPECT_EQ(f->LabSummary->text(), QStringLiteral("650,00"));
    port().Clear();
    // Queued before the click, since the question is asked while the click is being handled.
    port().PushAnswer(1);
    f->BtnDelDetail->click();
    ASSERT_FALSE(port().Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Удалить участника из списка?"));
    // Only one of the two participants is gone, and the checks run straight after the click, with
    // no further load to wait for.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal_cl where id_service_job_journal = :j"), {job}), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal where id = :j"), {job}), 1); // the job stays
    // 400 and 250 made 650; without the deleted 250 the label must show 400 with no refresh by the
    // user.
    EXPECT_EQ(f->LabSummary->text(), QStringLiteral("400,00"));
    EXPECT_EQ(f->LabCNTReal->text(), QStringLiteral("1,00"));
    delete f;
}

TEST_F(clients_ui_ServiceVisits, JobEditorCouplesTimesAcrossMidnight)
{
    TEditServiceJobJournalForm dlg;
    // The editor object is filled first and ValuesToControls then copies it to the controls;
    // setting times before that would lose them to the copy.
    dlg.Editor.New(dt::EncodeDate(2024, 3, 10), 0, 0, 0, 0, 0);
    dlg.ValuesToControls();
    dlg.StartTime->Edit->setTime(QTime(22, 0));
    dlg.EndTime->Edit->setTime(QTime(1, 0));
    // An end earlier than the start counts as the next day: two hours to midnight and one after it
    // make 180 minutes, not a negative length.
    EXPECT_EQ(dlg.EditDuration->value(), 180);
    // Entering an end time ticks its box by itself.
    EXPECT_TRUE(dlg.EndTime->Check->isChecked());
    // The coupling works the other way too: 22:00 plus 90 minutes moves the end to 23:30, back
    // before midnight.
    dlg.EditDuration->setValue(90);
    EXPECT_EQ(dlg.EndTime->Edit->time(), QTime(23, 30));
    dlg.EndTime->Check->setChecked(false);
    dlg.ControlsToValues();
    EXPECT_FALSE(dlg.Editor.Job.HasEnd); // an unticked time stores Null though one is shown
}
