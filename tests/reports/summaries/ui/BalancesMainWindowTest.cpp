// The balance summaries and the balances by groups and by storages in the main window: each action
// shows only with its own right and opens its window as a child window.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterSummariesUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Fixture that adds one ordinary user on top of the main window's: "analyst" in group 3, whose
// admins flag is 0, so what the user may do is read from the db_policies rows of that group.
class summaries_ui_BalancesMain : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the statements below already go through
        // exec() and db().
        MainWindowTest::SetUp();
        RegisterSummariesUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (3, 'Аналитики', 0)"));
        AddProgramUser(db(), QStringLiteral("analyst"), QStringLiteral("An-123"), 3);
    }
};

TEST_F(summaries_ui_BalancesMain, EachActionNeedsItsRight)
{
    const struct
    {
        const char *action, *right, *form, *title;
    } cases[] = {
        {"ActionSummaryStoragesBalances", "REPORTS:SUMMARYSTORAGESBALANCES", "TSummaryStoragesBalancesForm", "Суммарные остатки по складам"},
        {"ActionSummaryOrgsBalances", "REPORTS:SUMMARYORGSBALANCES", "TSummaryOrgsBalancesForm", "Суммарные остатки по поставщикам"},
        {"ActionBalancesGroup", "REPORTS:GROUPS:BALANCESGROUP", "TBalancesGroupForm", "Товарные остатки, продажи и приходы по группам"},
        {"ActionBalancesStorages", "REPORTS:STORAGES:BALANCESSTORAGES", "TBalancesStoragesForm",
         "Товарные остатки, продажи и приходы по складам"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(enabled);
            // Each pass starts from no rows for group 3 and inserts four. Comparing the addresses
            // &o and &c picks out the action under test, since both refer into the same array.
            exec(QStringLiteral("delete from db_policies where id_db_users_groups = 3"));
            // Every other right of the four granted: only the action's own right decides.
            for (const auto &o : cases)
                exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 3, %2)")
                         .arg(QString::fromLatin1(o.right))
                         .arg(&o == &c ? (enabled ? 1 : 0) : 1));
            // The rights were changed by plain SQL, so the caches are dropped before the login;
            // otherwise the window could be built with the rights of the previous pass.
            DropPolicyCaches();
            connectAs(QStringLiteral("analyst"), QStringLiteral("An-123"));
            {
                // The window lives in a block of its own, so it is destroyed before the connection
                // and the user are reset below.
                TMainVexlagerForm form;
                form.show();
                QAction *a = form.Action(QString::fromLatin1(c.action));
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->isVisible(), enabled);
                if (enabled) {
                    a->trigger();
                    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
                    ASSERT_EQ(children.size(), 1);
                    QWidget *f = children.first()->widget();
                    EXPECT_STREQ(f->metaObject()->className(), c.form);
                    EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.title));
                    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                        s->close();
                    // There is no running event loop here, so deletions that closing has queued
                    // are carried out by hand while the main window still exists.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
            }
            dm.reset();
            UserProgram()->Clear();
        }
    }
}
