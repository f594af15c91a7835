// The service-job journal window offscreen: opened from the menu's class name, its filters and
// totals, "Отменено" with its question, and the colour of a cancelled job.
#include "ServiceJobsFixture.h"

#include "Formatting.h"
#include "KnownForms.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "ServiceJobJournalUnit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

class clients_ui_ServiceJobJournal : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ServiceJobsTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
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
    f->EditStatus->setCurrentIndex(0);
    f->EditMindate->SetDate(0);
    f->EditMaxDate->SetDate(0);
    f->ActionRefresh->trigger();
    ASSERT_EQ(f->Journal.TaThis.RecordCount(), Count(QStringLiteral("select count(*) from service_job_journal")));
    EXPECT_EQ(f->LabSummary->text(), CurrToStr(Money(850))); // with the fixture's participation of 200
    ASSERT_TRUE(f->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(job)));

    port().Clear();
    port().PushAnswer(1);
    f->ActionDisableExecute();
    ASSERT_FALSE(port().Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Отменить данное мероприятие?"));
    EXPECT_FALSE(Value(QStringLiteral("select cancelled_dt from service_job_journal where id = :id"), {job}).isNull());
    EXPECT_EQ(f->Journal.CurrentID(), job);
    EXPECT_TRUE(f->Journal.CurrentCancelled());

    port().Clear();
    port().PushAnswer(1);
    f->ActionDisableExecute();
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Возобновить данное мероприятие?"));
    EXPECT_TRUE(Value(QStringLiteral("select cancelled_dt from service_job_journal where id = :id"), {job}).isNull());
    delete f;
}
