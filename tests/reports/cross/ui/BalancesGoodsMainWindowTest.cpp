// The goods balances window in the main window: its action follows the right
// "REPORTS:BALANCES_GOODS" and opens the window as a child window.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "KnownForms.h"
#include "RegisterBalancesGoodsUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Every right in these tests is given to group 2, which has no administrator flag, and the user
// "oper" belongs to it. What the window allows therefore follows from the policy rows each test
// writes.
class cross_balances_goods_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterBalancesGoodsUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(cross_balances_goods_main, ActionFollowsTheRightAndOpensTheWindow)
{
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // The old row is removed first, so the second pass replaces the right instead of adding a
        // second row for it.
        exec(QStringLiteral("delete from db_policies where name = 'REPORTS:BALANCES_GOODS'"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:BALANCES_GOODS', 2, %1)")
                 .arg(enabled ? 1 : 0));
        // Must come after the policy rows are written and before the login, or the new session
        // could work with the rights of the previous pass.
        DropPolicyCaches();
        connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
        TMainVexlagerForm form;
        form.show();
        // The action exists with or without the right; what changes is whether it is visible.
        QAction *a = form.Action(QStringLiteral("ActionBalancesGoods"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isVisible(), enabled);
        if (enabled) {
            a->trigger();
            const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
            ASSERT_EQ(children.size(), 1);
            QWidget *f = children.first()->widget();
            ASSERT_NE(f, nullptr);
            EXPECT_STREQ(f->metaObject()->className(), "TBalancesGoodsForm");
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Номенклатурные остатки"));
            for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                s->close();
            // Carries out the deletions posted by closing while the connection is still there,
            // before the data module is released below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        dm.reset();
        UserProgram()->Clear();
    }
}

TEST_F(cross_balances_goods_main, PrintNeedsBothPrintRightsAndMovementItsOwn)
{
    exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:BALANCES_GOODS', 2, 1)"));
    // In the second and third cases just one of the two print rights is given, and neither is
    // enough alone. The third also keeps movement enabled while print is disabled, so the two
    // actions do not share one switch.
    const struct
    {
        bool print, settings, movement;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, true}, {false, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.print).arg(c.settings).arg(c.movement).toStdString());
        exec(QStringLiteral("delete from db_policies where name in ('REPORTS:BALANCES_GOODS:PRINT', 'УСТАНОВКИ:ПЕЧАТЬ', "
                            "'REPORTS:DVIGNN')"));
        const QList<QPair<QString, bool>> rights = {{QStringLiteral("REPORTS:BALANCES_GOODS:PRINT"), c.print},
                                                    {QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ"), c.settings},
                                                    {QStringLiteral("REPORTS:DVIGNN"), c.movement}};
        for (const auto &r : rights)
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, %2)")
                     .arg(r.first)
                     .arg(r.second ? 1 : 0));
        DropPolicyCaches();
        connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
        {
            // The inner block destroys the window before the data module is reset. Both rights are
            // read off the actions of a window built after the login, so each case needs a new
            // one.
            std::unique_ptr<QWidget> f(CreateKnownForm(QStringLiteral("TBalancesGoodsForm")));
            ASSERT_NE(f, nullptr);
            auto *print = f->findChild<QAction *>(QStringLiteral("SpButtonPrint"));
            auto *movement = f->findChild<QAction *>(QStringLiteral("NdvigNN"));
            ASSERT_TRUE(print && movement);
            EXPECT_EQ(print->isEnabled(), c.print && c.settings);
            EXPECT_EQ(movement->isEnabled(), c.movement);
        }
        dm.reset();
        UserProgram()->Clear();
    }
}
