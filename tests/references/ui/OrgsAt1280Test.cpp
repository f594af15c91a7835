// The organisations list in a window of 1280×800: its tool bar's commands within reach.
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "OverflowMenu.h"
#include "PrivateProgramFolder.h"
#include "RefFormRegistry.h"
#include "RegisterOrgsBooks.h"
#include "TestDirs.h"
#include "p2RefOrgsUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

class references_orgs_at1280 : public RefFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        GetAppIniFile()->SetAutoFetch(false);
        UserProgram()->Clear();
        DropPolicyCaches();
        RegisterOrgsBooks();
    }
    void TearDown() override
    {
        UserProgram()->Clear();
        DropPolicyCaches();
        RefFixture::TearDown();
    }
};

// At 1280×800 "Автомат." (where an organisation's exchange of orders and invoices is set) is in
// view or in the tool bar's "››" menu, which opens on a click, and its menu is the button's
// own; pictured as "organisations_automation_1280x800.png".
TEST_F(references_orgs_at1280, AutomationWithinReach)
{
    exec(QStringLiteral("insert into orgs (name, is_in_orgs) values ('Протек, АО', 1)"));
    std::unique_ptr<tP2RefOrgsForm> f(CreateRefForm<tP2RefOrgsForm>(nullptr));
    f->show();
    f->setGeometry(0, 0, 1280, 800); // as the window kept maximised
    f->Table->FetchAll();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(vex::test::CommandReachable(f->ToolBar1, QStringLiteral("Автомат."),
                                            QDir(vex::test::PictureDir()).filePath(QStringLiteral("organisations_automation_1280x800.png"))));
    if (!f->BtnAuto->isVisible()) {
        QAction *item = nullptr;
        for (QAction *a : ToolbarOverflowActions(f->ToolBar1))
            if (a->text() == QStringLiteral("Автомат."))
                item = a;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->menu(), f->pmAuto);
    }
}


