// The administrator's books in the main window: after start-up registration each action opens
// its window as a child window, "Справочник валют" through its named handler.
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterAdminBooks.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "RightsGate.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Checks that book actions of the main window open the right child windows. SetUp first prepares
// the base fixture, then registers the dialog host and both groups of books, all before the test
// constructs its form. The test then fires the actions on one form and inspects its MDI area after
// each.
class references_admin_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterAdminBooks();
    }
};

TEST_F(references_admin_main, EveryBookOpensFromItsAction)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    const struct
    {
        const char *action, *form;
    } books[] = {
        {"ActionForwardAgents", "tP2RefForwardAgentsForm"}, {"ActionUnits", "tp2RefUnitsForm"},
        {"ActionDivisions", "tp2RefDivisionsForm"},         {"ActionGoodsGroupsCat", "tP2RefGoodsGroupsCatForm"},
        {"ActionEnums", "TEnumsForm"},                      {"ActionUsers", "Tp2RefUsersForm"},
        {"ActionOrgCodes", "Tp2RefOrgCodesForm"},           {"ActionNotify", "Tp2RefNotifiesForm"},
        {"ActionAddInfoTypes", "TPreqAddInfoTypesForm"},
    };
    // Windows stay open between passes, so each trigger must add exactly one: the first leaves 1
    // child, the ninth 9.
    int opened = 0;
    for (const auto &b : books) {
        SCOPED_TRACE(b.action);
        QAction *a = form.Action(QString::fromLatin1(b.action));
        ASSERT_NE(a, nullptr);
        a->trigger();
        // Creation order puts the newest window last, whichever one is active.
        const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(children.size(), ++opened);
        EXPECT_STREQ(children.last()->widget()->metaObject()->className(), b.form);
    }
    ASSERT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionValute")));
    FindActionHandler(QStringLiteral("ActionValute"))();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(children.size(), opened + 1);
    EXPECT_STREQ(children.last()->widget()->metaObject()->className(), "tP2RefValutesForm");
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    // Qt runs deferred deletions from an event loop, and none runs here, so deletions queued by
    // closing are flushed while the form still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
