// The data module's two sequences: the start-up checks at the end of its creation and the
// after-connect steps, on the test database with the recording window port.
#include "DMFixture.h"
#include "ExchangeMarks.h"
#include "DeviceService.h"
#include "zvBarCodeScaner.h"

#include "ActiveProcessUnit.h"
#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "GridLayoutList.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Records, with each alert, what a probe sees of the world at that moment.
class StartupProbePort : public TRecordingUiPort
{
public:
    std::function<QString()> Probe;
    QStringList Seen;
    HintHandle PrepareHint(const HintSpec &spec) override
    {
        // The probe runs before the base port takes the alert, so an entry such as "hook|folder"
        // shows the state at the moment the alert was raised. Without a probe the part after the
        // bar is empty.
        Seen << spec.Header + QLatin1Char('|') + (Probe ? Probe() : QString());
        return TRecordingUiPort::PrepareHint(spec);
    }
};

} // namespace

class core_DMStartup : public DMFixture
{
protected:
    void SetUp() override
    {
        // The private folder must be in place before the fixture starts, and a watched-folder list
        // left there would give a new module folders the test did not ask for.
        UsePrivateProgramFolder();
        DMFixture::SetUp();
        QFile::remove(TDeviceService::AutoScanDirFileName());
    }
    void TearDown() override
    {
        // The hooks are static and the settings object is shared by the tests, so both would
        // outlive this test. The hooks and the deferred scan go first, then the changed settings
        // return to their neutral values.
        TDM::ClearHooksForTests();
        CancelDeferredCalls(QStringLiteral("TDM.RunAutoScanDir"));
        TAppIniFile *ini = GetAppIniFile();
        ini->SetBarCodeScanerType(TScanerType::stNone);
        ini->SetBarcodeScanerComDevice(QString());
        ini->SetHTTPServerActive(false);
        ini->SetHTTPServerCertFile(QString());
        ini->SetReconnectInterval(0);
        QFile::remove(TDeviceService::AutoScanDirFileName());
        DMFixture::TearDown();
    }
};

TEST_F(core_DMStartup, ReconnectionTimerFollowsTheSetting)
{
    TDM *dm = Workstation();
    struct Case { int minutes; int interval; bool active; };
    // Minutes become milliseconds: 3 gives 180000. Zero and negative values both stop the timer
    // and leave interval 0; the last case shows that a stopped timer starts again.
    const Case cases[] = {{1, 60000, true}, {0, 0, false}, {-2, 0, false}, {3, 180000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minutes);
        GetAppIniFile()->SetReconnectInterval(c.minutes);
        dm->CheckTimerProperties();
        EXPECT_EQ(dm->TimerReconnectInterval.interval(), c.interval);
        EXPECT_EQ(dm->TimerReconnectInterval.isActive(), c.active);
    }
    EXPECT_EQ(TActiveProcess::Count(), 0) << "the guard of the check is released";
}

// The timers and watched folders come first (the watched folder exists when the scanner fails),
// then the scanner, then the HTTP server, then the checks later subsystems add.
TEST_F(core_DMStartup, CreationChecksRunInTheirOrder)
{
    QTemporaryDir tmp;
    const QString watch = tmp.path() + QStringLiteral("/incoming");
    {
        // This module exists only to save the list of watched folders. It is gone before the
        // module under test is created, which therefore has to read the list from its file.
        // Nothing here creates the folder itself.
        TDM first;
        MemDataSet list;
        first.Devices().GetAutoScanDirIni(list);
        list.Append();
        list.FieldByName(QStringLiteral("DirName"))->SetAsString(watch);
        list.FieldByName(QStringLiteral("DirCommand"))->SetAsInteger(1);
        first.Devices().SaveAutoScanDirIni(list);
    }
    TAppIniFile *ini = GetAppIniFile();
    ini->SetBarCodeScanerType(TScanerType::stCom);
    ini->SetBarcodeScanerComDevice(tmp.path() + QStringLiteral("/no-such-port"));
    ini->SetHTTPServerActive(true);
    ini->SetHTTPServerCertFile(tmp.path() + QStringLiteral("/server.pem")); // no key: refused
    TDM::RegisterStartupCheck(1, [](TDM &) { CreateHintE(QStringLiteral("проверка"), QStringLiteral("hook")); });

    // The probing port replaces the fixture's one after the first module has ended, so Seen holds
    // only what the creation of dm raises. "folder" already in the scanner's entry proves that the
    // folder step came before it.
    auto port = std::make_shared<StartupProbePort>();
    port->Probe = [watch] { return QDir(watch).exists() ? QStringLiteral("folder") : QStringLiteral("none"); };
    SetUiPort(port);
    TDM dm;
    EXPECT_EQ(port->Seen, (QStringList{QStringLiteral("Ошибка установки параметров сканера|folder"),
                                       QStringLiteral("Ошибка установки параметров HTTP-сервера|folder"),
                                       QStringLiteral("hook|folder")}));
    EXPECT_FALSE(dm.Devices().BarCodeScaner()->Active());
    EXPECT_EQ(dm.Devices().WatchedFolders(), QStringList{QDir(watch).absolutePath()});
    EXPECT_FALSE(dm.GetFibDB()->Connected()) << "no connection is opened by the checks";
    SetUiPort(FPort);
}

TEST_F(core_DMStartup, FailingFirstStepLeavesTheLaterStepsUndone)
{
    TDM *dm = Workstation();
    // Asking for the identity fills the cache with 0. A connect that gets as far as step 2 empties
    // it to -1, so a 0 left there shows that the step was not reached.
    dm->Exchange().MyID();
    ASSERT_EQ(dm->Exchange().CachedMyID(), 0);
    const double before = zvRoundTo(0.125, -2);
    // The stored parameter is chosen to differ from the mode in force: if 0.125 now rounds to 0.13
    // it becomes 0, otherwise 1. A rounding step that ran would therefore change the result.
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), before > 0.125 ? 0 : 1);
    // The first connect has already marked yesterday, and an existing mark would not be inserted
    // again. With the table emptied, the constraint below refuses the new dated row and makes step
    // 1 fail.
    uib::UIBExecSQL(QStringLiteral("delete from sid_date"), {}, db());
    uib::UIBExecSQL(QStringLiteral("alter table sid_date add constraint sid_date_refused check (sdate is null)"), {}, db());
    FPort->Clear();

    dm->Connect(false);
    EXPECT_EQ(ErrorAlerts(), 1);
    EXPECT_EQ(dm->Exchange().CachedMyID(), 0) << "step 2 did not run";
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), before) << "step 8 did not run";
    EXPECT_TRUE(dm->GetFibDB()->Connected() && dm->GetDB()->Connected()) << "the connections stay open";

    uib::UIBExecSQL(QStringLiteral("alter table sid_date drop constraint sid_date_refused"), {}, db());
    FPort->Clear();
    dm->Connect(false);
    EXPECT_EQ(ErrorAlerts(), 0);
    EXPECT_EQ(dm->Exchange().CachedMyID(), -1);
    EXPECT_NE(zvRoundTo(0.125, -2), before);
    // The rounding mode belongs to the process and not to the database, so the parameter is
    // cleared and applied by one more connect.
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), Variant::null());
    dm->Connect(false);
}

// Step 9 sets the grids' switches from the current user's rights after every connect.
TEST_F(core_DMStartup, GridSwitchesFollowTheRightsAfterEveryConnect)
{
    uib::UIBExecSQL(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'kassa', 0)"), {}, db());
    uib::UIBExecSQL(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values "
                                   "('УСТАНОВКИ:ТАБЛИЦЫ:ЭКСПОРТ', 2, 0)"),
                    {}, db());
    uib::UIBExecSQL(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values "
                                   "('УСТАНОВКИ:ТАБЛИЦЫ:РЕДАКТОР', 2, 1)"),
                    {}, db());
    // The rules were inserted by plain SQL, past the policy caches. Both switches are then set to
    // the opposite of what the rules demand, so a connect that left them alone would be noticed.
    DropPolicyCaches();
    UserProgram()->SetUserGroup(2);
    TableExportAllowed = true;
    GridEditorAllowed = false;
    TDM *dm = Workstation();
    EXPECT_FALSE(TableExportAllowed);
    EXPECT_TRUE(GridEditorAllowed) << "allowed by the group's rule";
    // Group 0 is not the group whose rule forbids the export, so the next connect has to turn the
    // switch back on.
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
    dm->Connect(false);
    EXPECT_TRUE(TableExportAllowed);
    EXPECT_EQ(ErrorAlerts(), 0);
}
