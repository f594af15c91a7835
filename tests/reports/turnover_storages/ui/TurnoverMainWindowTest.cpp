// The turnover windows in the main window: each action shows for a group holding its right and
// opens its window; a group without the right does not see it.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterTurnoverStoragesUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Logs in as two users in turn and compares the two turnover actions of a freshly built main
// window with what their groups may do. SetUp registers the turnover unit and adds group 12 with
// one policy row switched off, so the login and the window have to come after it. A visible action
// is also triggered, and the single MDI child is checked by class name.
class turnover_storages_ui_MainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterTurnoverStoragesUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кладовщики', 0)"));
        AddProgramUser(db(), QStringLiteral("keeper"), AdminPassword, 12);
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:OBOROTSUM', 12, 0)"));
    }
};

TEST_F(turnover_storages_ui_MainWindow, ActionsFollowTheRights)
{
    struct Case
    {
        const char *user, *action;
        bool visible;
        const char *windowClass;
    };
    const Case cases[] = {
        {"admin", "ActionOborotSum", true, "TOborotSumForm"},
        {"admin", "ActionOborotSummaryStorages", true, "TOborotSummaryStoragesForm"},
        {"keeper", "ActionOborotSum", false, nullptr},
        {"keeper", "ActionOborotSummaryStorages", true, "TOborotSummaryStoragesForm"},
    };
    QString connected;
    std::unique_ptr<TMainVexlagerForm> form;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.action);
        // The four cases need just two logins. The old form goes before the data module, and the
        // policy caches are dropped so that the keeper is not judged by the admin's rights.
        if (connected != QLatin1String(c.user)) {
            form.reset();
            dm.reset();
            UserProgram()->Clear();
            DropPolicyCaches();
            connectAs(QString::fromLatin1(c.user), AdminPassword);
            connected = QString::fromLatin1(c.user);
            form = std::make_unique<TMainVexlagerForm>();
            form->show();
        }
        QAction *a = form->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isVisible(), c.visible);
        EXPECT_EQ(a->isEnabled(), c.visible);
        if (!c.windowClass)
            continue;
        a->trigger();
        const QList<QMdiSubWindow *> children = form->MdiArea()->subWindowList();
        ASSERT_EQ(children.size(), 1);
        EXPECT_EQ(QString::fromLatin1(children.first()->widget()->metaObject()->className()), QString::fromLatin1(c.windowClass));
        children.first()->close();
        // Delivers the pending deferred deletes, so that a closed child is gone before the next
        // case expects exactly one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form.reset();
}
