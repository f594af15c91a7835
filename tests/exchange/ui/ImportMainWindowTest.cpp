// The import window in the main window: an administrator finds "Импорт накладной" and it opens
// the import window; a group refused the right "IMPORTINVOICES" does not see the action.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"

#include "ImportInvoiceUnit.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

// Checks that the main window offers the invoice import by right. Set-up adds user group 2 with a
// disabled policy row, puts the second user in it and registers the exchange windows. Each test
// then connects as one user and builds the form only after that, so the form is made with that
// user's rights in force.
class exchange_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Кассиры', 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('IMPORTINVOICES', 2, 0)"));
        AddProgramUser(db(), QStringLiteral("cash"), QStringLiteral("c-2"), 2);
        RegisterExchangeWindows();
    }
};

TEST_F(exchange_main, ActionShownWithTheRightAndOpensTheWindow)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    QAction *a = form.Action(QStringLiteral("ActionImportInvoice"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Импорт накладной"));
    EXPECT_TRUE(a->isVisible());
    a->trigger();
    // Triggering adds the subwindow before trigger() returns, so the list is read straight away;
    // widget() gives the import form inside the MDI frame.
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto *w = qobject_cast<TImportInvoiceForm *>(children.first()->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Импорт приходной накладной"));
}

TEST_F(exchange_main, ActionHiddenWithoutTheRight)
{
    connectAs(QStringLiteral("cash"), QStringLiteral("c-2"));
    TMainVexlagerForm form;
    form.show();
    QAction *a = form.Action(QStringLiteral("ActionImportInvoice"));
    // A refused right hides the action but does not remove it, so the lookup still has to succeed
    // here.
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isVisible());
}
