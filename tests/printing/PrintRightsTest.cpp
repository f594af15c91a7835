/*
 * Follows a user group's rights from the policy table to the print manager. Group 12 gets printing
 * off and report editing on, SetPrintSwitchesFromRights carries both into the process-wide
 * switches, and the manager then has to refuse before it reaches the back end. Going back to group
 * 0 must switch printing on again.
 */
#include "PrintingFixture.h"

#include "DataModule.h"
#include "FBUserProgram.h"
#include "PrintRights.h"
#include "UibHelpers.h"

TEST_F(printing_Manager, RightsOfTheUsersGroupSwitchPrintingOff)
{
    uib::UIBExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)"), {}, db(), true);
    uib::UIBExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (?, 12, 0)"),
                      {Variant(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ"))}, db(), true);
    uib::UIBExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (?, 12, 1)"),
                      {Variant(QStringLiteral("УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ"))}, db(), true);
    // The rows were inserted by plain SQL, so policies cached earlier have to be dropped before
    // the rights are read.
    DropPolicyCaches();
    TCustomDM dm;
    dm.DatabaseName = path();
    dm.Connect(false);
    dm.RegisterServices();
    TFBUserProgram *user = UserProgram();
    user->SetUserGroup(12);
    user->SetUserLevel(2);
    SetPrintSwitchesFromRights(GetUserProgramInterface().get());
    EXPECT_FALSE(PrintingEnabled());
    EXPECT_TRUE(ReportEditingEnabled());

    // With the layout present on disk, the refusal can't be put down to a missing file.
    diskFile(QStringLiteral("Акт[Основной].qrsa"));
    TRepoManager m;
    m.GroupName = QStringLiteral("Акт");
    EXPECT_EQ(m.Execute(1).status, TRepoExecuteResult::Refused);
    EXPECT_EQ(alerts(mtError), QStringList{QStringLiteral("Модули печати отключены!")});
    EXPECT_TRUE(backend->Calls.empty());
    EXPECT_FALSE(QFile::exists(ReportsIniFileName()));

    // Another group: printing allowed again.
    user->SetUserGroup(0);
    user->SetUserLevel(0);
    SetPrintSwitchesFromRights(GetUserProgramInterface().get());
    EXPECT_TRUE(PrintingEnabled());
    user->Clear();
    DropPolicyCaches();
    dm.Disconnect();
}
