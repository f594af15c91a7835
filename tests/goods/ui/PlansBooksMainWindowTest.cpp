// The plan books in the main window: after start-up registration an administrator sees the
// seven actions and each opens its window; a group without "REF:GOODSOUTPLAN" and "REF:SPEC"
// does not see those two.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterPlansBooks.h"
#include "RegisterReferences.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

// SetUp() seeds a restricted group and its user and registers the books before a test builds
// TMainVexlagerForm. The tests then differ only in who connects.
class goods_plans_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // With admins at 0, what this group sees depends on the policy rows inserted below.
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF:GOODSOUTPLAN', 2, 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF:SPEC', 2, 0)"));
        // the plans this group has (a group has only the keys its rules give)
        for (const char *key : {"REF:GOODSINPLAN", "REF:CASHPLAN"})
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, 1)").arg(QLatin1String(key)));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("o-2"), 2);
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterGoodsBooks();
        RegisterPlansBooks();
    }
};

TEST_F(goods_plans_main, SevenActionsOpenTheirWindows)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    // Forms are named by class name as text, so the check needs none of their headers.
    const struct { const char *action, *form; } books[] = {
        {"ActionAssortGroups", "tP2RefAssortGroupsForm"}, {"ActionAssortGroupsGoods", "TAssortGroupsGoodsForm"},
        {"ActionAssortGroupsStorages", "TAssortGroupsStoragesForm"}, {"ActionSpec", "TSpecForm"},
        {"ActionRefCashPlan", "TRefCashPlanForm"}, {"ActionRefGoodsInPlan", "TRefGoodsInPlanForm"},
        {"ActionRefGoodsOutPlan", "TRefGoodsOutPlanForm"},
    };
    for (const auto &b : books) {
        SCOPED_TRACE(b.action);
        QAction *a = form.Action(QString::fromLatin1(b.action));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        bool found = false;
        // allWidgets() covers top-level windows and MDI children alike. Windows from earlier
        // rounds are still there, but the class names in the table differ, so a round can't pass
        // on an earlier one's window.
        for (QWidget *w : QApplication::allWidgets())
            found = found || qstrcmp(w->metaObject()->className(), b.form) == 0;
        EXPECT_TRUE(found);
    }
    // QPointer turns null once its widget is destroyed, so the last loop can tell which windows
    // survived the closing.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &form)
            windows << w;
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    // No event loop runs here, so deletions requested with deleteLater() are carried out by hand;
    // a null receiver means for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nine characters is the length of "TRefGoods": TRefGoodsInPlanForm and TRefGoodsOutPlanForm
    // match, TRefCashPlanForm does not. Survivors are deleted while the main form still exists.
    for (const QPointer<QWidget> &w : windows)
        if (w && qstrncmp(w->metaObject()->className(), "TRefGoods", 9) == 0)
            delete w.data();
}

TEST_F(goods_plans_main, ActionsFollowTheirRights)
{
    connectAs(QStringLiteral("oper"), QStringLiteral("o-2"));
    TMainVexlagerForm form;
    // QAction::isVisible() reads the action's own property, so the form need not be shown.
    EXPECT_FALSE(form.Action(QStringLiteral("ActionRefGoodsOutPlan"))->isVisible());
    EXPECT_FALSE(form.Action(QStringLiteral("ActionSpec"))->isVisible());
    EXPECT_TRUE(form.Action(QStringLiteral("ActionRefGoodsInPlan"))->isVisible());
    EXPECT_TRUE(form.Action(QStringLiteral("ActionRefCashPlan"))->isVisible());
}
