#pragma once
// The fixture of the main-window tests: a private program folder, a recording UI port, the
// group "Администраторы" (ID 1) with the user "admin", and connectAs logging a user in and
// connecting the data module. The test binary must link the shell's window library.
#include "ActiveProcessUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

class MainWindowTest : public DbTest
{
protected:
    static inline const QString AdminPassword = QStringLiteral("Zx9-secret");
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
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"));
        AddProgramUser(db(), QStringLiteral("admin"), AdminPassword, 1);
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
    void exec(const QString &sql) { uib::UIBExecSQLDB(sql, {}, db(), true); }
    void connectAs(const QString &user, const QString &password)
    {
        ASSERT_TRUE(LoginUser(false, user, false, QString(), QString(), path(), password, true));
        dm = std::make_unique<TDM>();
        ConnectDataModule(dm.get(), true);
    }
};
