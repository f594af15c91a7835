// The analytic report windows in the main window: each action follows its right, registered at
// program start with its caption and description, and opens its window as a child window.
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterAnalyticReportsUnits.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Checks, for each analytic report, that its right is registered with the expected texts and that
// its action in the main window obeys that right. The fixture adds the user "oper" in group 2,
// which is not an administrators' group. The test goes through a table of reports, looks the right
// up in the registry, then writes it as denied and as granted in turn. For each state it logs in
// again and builds a new main window; when granted, it triggers the action and inspects the child
// window.
class cross_analytic_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterAnalyticReportsUnits();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(cross_analytic_main, EachActionFollowsItsRightAndOpensItsWindow)
{
    const struct
    {
        // The window's caption and the right's caption are kept apart because they differ: a
        // backslash against a slash in the crosses, and different wording for the payments.
        const char *action, *right, *form, *caption, *rightCaption, *description;
    } reports[] = {
        {"ActionAccJoinTovInStorages", "REPORTS:ACCJOINTOVINSTORAGES", "TAccGroupsInStoragesForm",
         "Кросс-отчет по асс.планам: товары\\склады", "Кросс-отчет по асс.планам: товары/склады",
         "Доступ к отчету \"Кросс-отчет по асс.планам: товары/склады\""},
        {"ActionAccJoinStoragesInAccGr", "REPORTS:ACCJOINTOVINSTORAGES1", "TAccGroupsInStorages1Form",
         "Кросс-отчет по асс.планам: склады\\группы", "Кросс-отчет по асс.планам: склады/группы",
         "Доступ к отчету \"Кросс-отчет по асс.планам: склады/группы\""},
        {"ActionJoinTovInAccplan", "REPORTS:ACCJOINTOVINSTORAGES2", "TAccGroupsInStorages2Form",
         "Кросс-отчет по асс.планам: товары\\Асс.планы", "Кросс-отчет по асс.планам: товары/асс.планы",
         "Доступ к отчету \"Кросс-отчет по асс.планам: товары/асс.планы\""},
        {"ActionPaySumm", "MONEYS:PAYSUMM", "TPaySummForm", "Выплаты покупателей", "Входящие и исходящие выплаты",
         "Отчет по выплатам (входящим и исходящим) от контрагентов(контрагентам)"},
        {"ActionMoneysBalancesOut", "MONEYS:BALANCESOUT", "TMoneysBalancesOutForm", "Товары на реализации у покупателей",
         "Товары на реализации", "Отчет по товарам, находящимся на реализации у покупателей (не оплачено)"},
        {"ActionOutSummaryGifts", "REPORTS:OUTSUMMARYGIFTS", "TOutSummaryGiftsForm", "Отчет по подаркам в рознице",
         "Отчет по подаркам в рознице", "Доступ к аналитической форме \"Отчет по подаркам в рознице\""},
        {"ActionOutSummariesAndUsers", "REPORTS:OUTSUMMARIESANDUSERS", "TOutSummariesAndUsersForm", "Отчет по выручкам и пользователям",
         "Отчет по выручкам и кассирам", "Доступ к аналитической форме \"Отчет по выручкам и кассирам\""},
    };
    for (const auto &t : reports) {
        const QString right = QString::fromLatin1(t.right);
        // The checks in the loop run only for a matching record, so a right that was never
        // registered has to be caught by this flag.
        bool found = false;
        for (const TPolicyRecord &p : PolicyRegistry())
            if (p.name == right) {
                found = true;
                EXPECT_EQ(p.MSG, QString::fromUtf8(t.rightCaption));
                EXPECT_EQ(p.HINT, QString::fromUtf8(t.description));
                EXPECT_EQ(p.DefaultValue, 1);
                EXPECT_EQ(p.checking, 1);
                EXPECT_EQ(p.indexvalue, 0);
            }
        EXPECT_TRUE(found) << t.right;
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(right).arg(enabled).toStdString());
            // Removes the row of the previous pass, so that group 2 has a single answer for this
            // right.
            exec(QStringLiteral("delete from db_policies where name = '%1'").arg(right));
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, %2)").arg(right).arg(enabled ? 1 : 0));
            // Must come before the login and the new form, or the action could still follow the
            // cached answer of the pass before.
            DropPolicyCaches();
            connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
            TMainVexlagerForm form;
            form.show();
            QAction *a = form.Action(QString::fromLatin1(t.action));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), enabled);
            if (enabled) {
                a->trigger();
                const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
                ASSERT_EQ(children.size(), 1);
                QWidget *f = children.first()->widget();
                ASSERT_NE(f, nullptr);
                EXPECT_STREQ(f->metaObject()->className(), t.form);
                EXPECT_EQ(f->windowTitle(), QString::fromUtf8(t.caption));
                // subWindowList returns a list of its own, so closing windows does not disturb the
                // loop.
                for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                    s->close();
                // Closing only posts the deletion of a window. It is carried out here, while the
                // connection still exists; dm is released right after.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            dm.reset();
            // Clears the user as well, so that the next pass starts from a fresh login.
            UserProgram()->Clear();
        }
    }
}
