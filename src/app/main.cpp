// The program vexlager: start-up, the main window and shut-down.
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "DM.h"
#include "ExecuteCommand.h"
#include "FBGetUserLocForm.h"
#include "FBLoginModel.h"
#include "GlobalExceptUnit.h"
#include "MainVexlagerUnit.h"
#include "QtUiPort.h"
#include "ScriptModules.h"
#include "Startup.h"

#include <QApplication>

using namespace Qt::StringLiterals;

// The DEBUG switch: "DEBUG.flag" in the program's folder.
bool DebugMode = false;

int main(int argc, char **argv)
{
    TzvApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = ProcessArguments();

    InstallQtUiPort();
    InstallLoginDialog();
    InitScripting();
    auto dm = std::make_unique<TDM>();

    StartupServices s;
    s.SetProgramKindAndSettings = [] { GetAppIniFile(); };
    s.InstallExceptionHandler = [] { InstallGlobalExceptionHandler(); };
    s.Sleep = [args] {
        SleepFromCommandLine(args);
        DebugMode = FlagFileExists(u"DEBUG.flag"_s);
    };
    s.Login = [](const LoginRequest &r) {
        return LoginUser(r.OnlyAdmins, r.UserName, r.NoSave, r.Port, r.Server, r.Database, r.Password, r.NoDialog);
    };
    TDM *dmp = dm.get();
    s.Connect = [dmp](bool reconnect) { ConnectDataModule(dmp, reconnect); };
    s.IsConnected = [dmp] { return dmp->GetFibDB() && dmp->GetFibDB()->Connected(); };
    s.AfterConnected = [dmp] {
        SetExceptionHook([dmp](QObject *sender, const std::exception &e) { dmp->SaveExceptionData(sender, e); });
    };
    s.CheckProgramUpdate = [] { return false; };
    s.SetTitle = [](const QString &title) { QApplication::setApplicationDisplayName(title); };
    s.CreateMainWindow = [](bool autoMode) -> std::unique_ptr<IStartupMainWindow> {
        return std::make_unique<TMainWindowHandle>(new TMainVexlagerForm(autoMode));
    };
    s.AutoMultipriceOpen = [] { return GetAppIniFile()->ReadBool(u"common"_s, u"auto_multiprice_open"_s, false); };
    s.DataModule = dmp;
    s.CheckDatabaseVersion = [] {};
    s.RunScript = [](const QString &cmd, QString &result) { ExecuteCommand(cmd, 0, true, result); };
    s.RunMessageLoop = [] { return QApplication::exec(); };

    Startup startup(args, s);
    const int code = startup.Run();
    startup.TakeMainWindow().reset();
    SetExceptionHook({});
    dm.reset();
    return code;
}
