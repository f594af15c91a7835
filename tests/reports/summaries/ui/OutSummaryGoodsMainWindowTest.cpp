// The sales statement in the main window: both of its actions follow the right
// "REPORTS:OUTSUMMARYGOODS", and the statement action opens the window as a child window.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterSummariesUnit.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// The setup provides a non-admin group 2 and a user in it. The test changes that group's policy,
// logs the user in and looks at a freshly built main window.
class summaries_ui_SalesStatementMain : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The statement's actions are registered here, before a test constructs the main window
        // that looks them up.
        RegisterSummariesUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(summaries_ui_SalesStatementMain, ActionsFollowTheRight)
{
    const QStringList actions = {QStringLiteral("ActionOutSummaryGoods"), QStringLiteral("ActionOutSummaryGoods1")};
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // The old row is removed first, so each pass has exactly one policy row for this right,
        // with the state under test.
        exec(QStringLiteral("delete from db_policies where name = 'REPORTS:OUTSUMMARYGOODS'"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:OUTSUMMARYGOODS', 2, %1)")
                 .arg(enabled ? 1 : 0));
        // Dropped before the login, so that the second pass does not reuse the refusal cached in
        // the first.
        DropPolicyCaches();
        connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
        // Created after the login, because the visibility of its actions follows the rights of the
        // user who is logged in.
        TMainVexlagerForm form;
        form.show();
        for (const QString &a : actions) {
            ASSERT_NE(form.Action(a), nullptr) << a.toStdString();
            EXPECT_EQ(form.Action(a)->isVisible(), enabled) << a.toStdString();
        }
        if (enabled) {
            form.Action(actions[0])->trigger();
            const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
            ASSERT_EQ(children.size(), 1);
            QWidget *f = children.first()->widget();
            ASSERT_NE(f, nullptr);
            // The meta-object's class name is compared, so the test does not need the window's own
            // header.
            EXPECT_STREQ(f->metaObject()->className(), "TOutSummaryGoodsForm");
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Ведомость реализации товаров"));
            auto *pay = f->findChild<QComboBox *>(QStringLiteral("CheckOplat"));
            ASSERT_NE(pay, nullptr);
            EXPECT_EQ(pay->currentIndex(), 0) << "the plain action opens the statement by shipments";
            // The child window is closed and its deferred deletion carried out while the
            // connection still exists.
            for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                s->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Connection and user are both dropped, so the next pass logs in from a clean start.
        dm.reset();
        UserProgram()->Clear();
    }
}
