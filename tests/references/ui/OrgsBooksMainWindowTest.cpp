// The organisations books in the main window: after start-up registration the seven actions
// of "Справочники" are shown to an administrator and each opens its list as a child window;
// a group without the right "REF:CURATORS" does not see "Кураторы".
#include "AppIniFile.h"
#include "DM.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "ActiveProcessUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

class references_orgs_main : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        UsePrivateProgramFolder();
        DbTest::SetUp();
        GetAppIniFile()->SetAutoFetch(false);
        previousPort = SetUiPort(port);
        UserProgram()->Clear();
        DropPolicyCaches();
        auto exec = [this](const QString &sql) { uib::UIBExecSQLDB(sql, {}, db(), true); };
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"));
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF:CURATORS', 2, 0)"));
        AddProgramUser(db(), QStringLiteral("admin"), QStringLiteral("Zx9-secret"), 1);
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("o-2"), 2);
        RegisterReferences();
        RegisterOrgsBooks();
    }
    void TearDown() override
    {
        RunDeferredCalls(true);
        dm.reset();
        UserProgram()->Clear();
        DropPolicyCaches();
        SetUiPort(previousPort);
        DbTest::TearDown();
    }
    void connectAs(const QString &user, const QString &password)
    {
        ASSERT_TRUE(LoginUser(false, user, false, QString(), QString(), path(), password, true));
        dm = std::make_unique<TDM>();
        ConnectDataModule(dm.get(), true);
    }
};

TEST_F(references_orgs_main, SevenBooksOpenFromTheReferencesMenu)
{
    connectAs(QStringLiteral("admin"), QStringLiteral("Zx9-secret"));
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
