// The organisations books in the main window: after start-up registration the seven actions
// of "Справочники" are shown to an administrator and each opens its list as a child window;
// a group without the right "REF:CURATORS" does not see "Кураторы".
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

class references_orgs_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF:CURATORS', 2, 0)"));
        // the books' menu; organisations have no key of their own
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF', 2, 1)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("o-2"), 2);
        RegisterRefDialogHost();
        RegisterOrgsBooks();
    }
};

TEST_F(references_orgs_main, SevenBooksOpenFromTheReferencesMenu)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    const struct { const char *action, *form; } books[] = {
        {"ActionAgents", "tP2RefOrgsForm"},       {"ActionDocReasons", "TP2DocReasonsRefForm"}, {"ActionCountry", "tp2RefCountriesForm"},
        {"ActionCities", "tp2RefCitiesForm"},     {"ActionBanks", "tP2RefBanksForm"},           {"ActionGroupOrg", "tP2RefOrgGroupsForm"},
        {"ActionCurators", "tp2RefCuratorsForm"},
    };
    int opened = 0;
    for (const auto &b : books) {
        SCOPED_TRACE(b.action);
        QAction *a = form.Action(QString::fromLatin1(b.action));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        a->trigger();
        const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(children.size(), ++opened);
        EXPECT_STREQ(children.last()->widget()->metaObject()->className(), b.form);
    }
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(references_orgs_main, CuratorsHiddenWithoutTheirRight)
{
    connectAs(QStringLiteral("oper"), QStringLiteral("o-2"));
    TMainVexlagerForm form;
    EXPECT_FALSE(form.Action(QStringLiteral("ActionCurators"))->isVisible());
    EXPECT_TRUE(form.Action(QStringLiteral("ActionAgents"))->isVisible());
}
