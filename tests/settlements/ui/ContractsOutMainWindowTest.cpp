// The contracts journal in the main window: under "Реестры" with its caption for an
// administrator, opened as a window of the main window; hidden from a group refused its right.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"

#include "ContractsOutUnit.h"
#include "RegisterSettlementsUnit.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

// Builds the main window for two program users and examines the same menu action for both. SetUp
// adds a group without administrator rights, a policy row that switches the journal off for it, a
// user of that group and the registered settlement windows. Each test connects as its user before
// it creates the form, then looks the action up by name.
class settlements_contracts_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Кассиры', 0)"));
        // The 2 is the group id inserted above and given to the user below; enabled = 0 is the
        // refusal.
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('JOURNAL:CONTRACTSOUT', 2, 0)"));
        AddProgramUser(db(), QStringLiteral("cash"), QStringLiteral("c-2"), 2);
        RegisterSettlementsWindows();
    }
};

TEST_F(settlements_contracts_main, TheJournalOpensFromTheMenu)
{
    {
        connectAs(QStringLiteral("admin"), AdminPassword);
        TMainVexlagerForm form;
        form.show();
        QAction *a = form.Action(QStringLiteral("ActionContractsOut"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QStringLiteral("Договоры с покупателями, клиентами"));
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
        // The size is asserted, not just expected, because first() must not be called on an empty
        // list.
        ASSERT_EQ(children.size(), 1);
        auto *journal = qobject_cast<TContractsOutForm *>(children.first()->widget());
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->windowTitle(), QStringLiteral("Договоры с клиентами "));
        EXPECT_FALSE(journal->IsOpened()) << "the journal opens closed";
    }
}

TEST_F(settlements_contracts_main, RefusedGroupDoesNotSeeIt)
{
    connectAs(QStringLiteral("cash"), QStringLiteral("c-2"));
    TMainVexlagerForm form;
    form.show();
    QAction *a = form.Action(QStringLiteral("ActionContractsOut"));
    // The action exists for the refused user too; the refusal shows in its visibility, not in a
    // missing action.
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isVisible());
}
