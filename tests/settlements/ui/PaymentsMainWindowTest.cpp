// The payment registers in the main window: an administrator finds both under their captions,
// the incoming one opens as a window of the main window, and its "Добавить" adds a payment
// through the incoming dialog; a group refused the outgoing register's right does not see it.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"

#include "DateEdit.h"
#include "EditInPayUnit.h"
#include "InPaymentJournalUnit.h"
#include "PaymentFormsCommon.h"
#include "RegisterSettlementsUnit.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

class settlements_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Кассиры', 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('MONEYS:OUTPAYMENTJOURNAL', 2, 0)"));
        AddProgramUser(db(), QStringLiteral("cash"), QStringLiteral("c-2"), 2);
        RegisterSettlementsWindows();
    }
};

TEST_F(settlements_main, RegistersOpenFromTheMenuAndAddAPayment)
{
    const qint64 org = uib::UIBExecSQLDB(QStringLiteral("insert into orgs (name) values ('ООО \"Аптека\"') returning id"), {}, db(), true).toInt64();
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    for (const auto &[action, caption] : {std::pair{"ActionInPaymentJournal", "Реестр приходных платежных документов"},
                                          std::pair{"ActionOutPaymentJournal", "Реестр расходных платежных документов"}}) {
        SCOPED_TRACE(action);
        QAction *a = form.Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(a->isVisible());
    }
    form.Action(QStringLiteral("ActionInPaymentJournal"))->trigger();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto *reg = qobject_cast<TInPaymentJournalForm *>(children.first()->widget());
    ASSERT_NE(reg, nullptr);

    // "Добавить": the dialog takes a counterparty and a sum, and "Принять" adds the row.
    auto *poll = new QTimer(&form);
    poll->setInterval(10);
    bool seen = false;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto *e = qobject_cast<TEditInPayForm *>(QApplication::activeModalWidget());
        if (!e)
            return;
        poll->stop();
        seen = true;
        SetComboID(e->EditOrg, org);
        e->EditSumma->setText(QStringLiteral("1500"));
        e->BtnOk->click();
    });
    poll->start();
    reg->ActionAdd->trigger();
    EXPECT_TRUE(seen);
    QElapsedTimer t;
    t.start();
    while ((reg->IsRunning() || !reg->IsShown()) && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(reg->IsShown());
    ASSERT_EQ(reg->Journal.CDS.RecordCount(), 1);
    EXPECT_EQ(reg->Journal.CDS.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(), org);
    EXPECT_EQ(reg->Journal.Summary, Currency::fromInt(1500));
    // The row carries its writer and the time it was written.
    EXPECT_EQ(reg->Journal.CDS.FieldByName(QStringLiteral("NAME_USER"))->AsString(), QStringLiteral("admin"));
    EXPECT_FALSE(reg->Journal.CDS.FieldByName(QStringLiteral("REGDT"))->IsNull());
}

TEST_F(settlements_main, RefusedGroupDoesNotSeeTheOutgoingRegister)
{
    connectAs(QStringLiteral("cash"), QStringLiteral("c-2"));
    TMainVexlagerForm form;
    form.show();
    QAction *out = form.Action(QStringLiteral("ActionOutPaymentJournal"));
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->isVisible());
    QAction *in = form.Action(QStringLiteral("ActionInPaymentJournal"));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->isVisible());
}
