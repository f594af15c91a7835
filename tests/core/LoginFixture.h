/*
 * Sets up every login test in one order: the scratch database, erased login settings, the
 * recording alert port, a cleared program user, then the groups and users. Tests take user ids
 * from the members and read the outcome back through alerts() and iniValue(). The settings, the
 * program user, the policy caches and the ports belong to the process, so SetUp clears what an
 * earlier test left and TearDown removes what a test installed.
 */
#pragma once
// A test database with user groups and program users, the local settings of the process in a
// folder of this test binary, and the recording user-interface port.
#include "AppIniFile.h"
#include "AppDataFolderUnit.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QDir>
#include <QTemporaryDir>

class core_Login : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    qint64 ivanov = 0, admin7 = 0, nogroup = 0, one = 0;

    static TAppIniFile *ini()
    {
        // The process-wide settings live in a program folder of this process alone.
        UsePrivateProgramFolder();
        return GetAppIniFile();
    }

    void SetUp() override
    {
        DbTest::SetUp();
        ini()->EraseSection(QString::fromLatin1(TFBLoginModel::SectionName));
        ini()->EraseSection(QStringLiteral("logdatabases"));
        ini()->EraseSection(QStringLiteral("security"));
        ini()->UpdateFile();
        previousPort = SetUiPort(port);
        UserProgram()->Clear();
        DropPolicyCaches();
        auto exec = [this](const char *sql) { uib::UIBExecSQLDB(QString::fromUtf8(sql), {}, db(), true); };
        // Ids are given explicitly because the users below and the tests refer to the groups as 1,
        // 2 and 7.
        exec("insert into db_users_groups (id, name, admins) values (1, 'ord1', 0)");
        exec("insert into db_users_groups (id, name, admins) values (2, 'kassa', 0)");
        exec("insert into db_users_groups (id, name, admins) values (7, 'admins', 1)");
        ivanov = AddProgramUser(db(), QStringLiteral("Иванов"), QStringLiteral("Пароль1"), 2);
        admin7 = AddProgramUser(db(), QStringLiteral("admin7"), QStringLiteral("a"), 7);
        // Group 0 matches none of the groups above; the tests expect such a user to count as an
        // administrator.
        nogroup = AddProgramUser(db(), QStringLiteral("nogroup"), QStringLiteral("n"), 0);
        one = AddProgramUser(db(), QStringLiteral("one"), QStringLiteral("o"), 1);
        const qint64 off = AddProgramUser(db(), QStringLiteral("disabled"), QStringLiteral("d"), 2);
        uib::UIBExecSQLDB(QStringLiteral("update db_users set isdisabled = 1 where id = ?"), {Variant(off)}, db(), true);
    }
    void TearDown() override
    {
        SetLoginDialogPort(nullptr);
        // A test's probe hook holds references to that test's locals, so it must not outlive the
        // test.
        SetServerProbeHook(nullptr);
        DropPolicyCaches();
        UserProgram()->Clear();
        SetUiPort(previousPort);
        DbTest::TearDown();
    }
    // The texts of the alerts shown so far.
    QStringList alerts() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            out << r.Text;
        return out;
    }
    QString iniValue(const QString &section, const QString &key) const
    {
        // The default tells a key that was never written from one written empty.
        return ini()->ReadString(section, key, QStringLiteral("<none>"));
    }
};
