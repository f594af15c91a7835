// The receipts statement and the two plan-against-fact reports in the main window: each action
// follows its right and opens its window as a child window with its caption.
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterGoodsPlanReportUnits.h"
#include "RegisterSummariesUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Checks that a report's action in the main window is visible only with its right, and that
// triggering it opens the expected child window. SetUp registers the reports and adds an ordinary
// user in group 2. The test takes each right through its registry entry and then through a
// disabled and an enabled policy row, with a new login and a new main window each time. Caches are
// dropped before a login and the session is cleared after it, so one pass does not see the rights
// of another.
class cross_goods_plan_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterSummariesUnit();
        RegisterGoodsPlanReportUnits();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(cross_goods_plan_main, EachActionFollowsItsRightAndOpensItsWindow)
{
    const struct
    {
        const char *action, *right, *form, *caption;
    } windows[] = {
        {"ActionInSummaryGoods", "REPORTS:INSUMMARYGOODS", "TInSummaryGoodsForm", "Ведомость поступлений"},
        {"ActionGoodsOutPlanReport", "REPORTS:GOODSOUTPLANREPORT", "TGoodsOutPlanReportForm", "Отчет по планам выручек поштучно"},
        {"ActionGoodsInPlanReport", "REPORTS:GOODSINPLANREPORT", "TGoodsInPlanReportForm", "Отчет по планам закупок поштучно"},
    };
    for (const auto &w : windows) {
        const QString right = QString::fromLatin1(w.right), caption = QString::fromUtf8(w.caption);
        // Without this flag a right missing from the registry would pass unnoticed, as the checks
        // inside the loop would not run.
        bool found = false;
        for (const TPolicyRecord &p : PolicyRegistry())
            if (p.name == right) {
                found = true;
                EXPECT_EQ(p.MSG, caption);
                EXPECT_EQ(p.DefaultValue, 1);
                EXPECT_EQ(p.checking, 1);
            }
        EXPECT_TRUE(found) << w.right;
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(right).arg(enabled).toStdString());
            // Deleting first leaves exactly one row for the right, whatever the previous pass
            // wrote.
            exec(QStringLiteral("delete from db_policies where name = '%1'").arg(right));
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, %2)").arg(right).arg(enabled ? 1 : 0));
            // Must come before the login, which would otherwise work with the rights of the
            // previous pass.
            DropPolicyCaches();
            connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
            TMainVexlagerForm form;
            form.show();
            QAction *a = form.Action(QString::fromLatin1(w.action));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), enabled);
            if (enabled) {
                a->trigger();
                const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
                ASSERT_EQ(children.size(), 1);
                QWidget *f = children.first()->widget();
                ASSERT_NE(f, nullptr);
                EXPECT_STREQ(f->metaObject()->className(), w.form);
                EXPECT_EQ(f->windowTitle(), caption);
                // subWindowList returns its own list, so closing windows does not disturb the
                // loop.
                for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                    s->close();
                // Runs the deletions that closing has posted now, while the main window still
                // exists, instead of leaving them for a later event loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // Ends the session in both passes, so the next connectAs starts without the old data
            // module and user.
            dm.reset();
            UserProgram()->Clear();
        }
    }
}
