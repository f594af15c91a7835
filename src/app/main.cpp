// The program vexlager: start-up, the main window and shut-down.
#include "AppParamStr.h"
#include "DM.h"
#include "EngineForms.h"
#include "FBGetUserLocForm.h"
#include "GlobalExceptReport.h"
#include "GlobalExceptUnit.h"
#include "GridLayoutList.h"
#include "MainVexlagerUnit.h"
#include "PrintRights.h"
#include "QtUiPort.h"
#include "RepoEditOutput.h"
#include "RepoManagerFactory.h"
#include "RegisterMarkingClient.h"
#include "RegisterReferences.h"
#include "RepoManagerScript.h"
#include "SQLLogViewForm.h"
#include "ScriptModules.h"
#include "ShowLogForm.h"
#include "ShowPointsForm.h"
#include "Startup.h"
#include "TaxSummaryScriptWindow.h"
#include "zvRepoManagerForm.h"

#include <QApplication>

int main(int argc, char **argv)
{
    TzvApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = ProcessArguments();

    // What the units register before anything runs: windows behind the logic's ports, the
    // rights keys, the script modules (before the first script host), the report manager.
    InstallQtUiPort();
    InstallGlobalGridSettingsLoader();
    InstallLoginDialog();
    RegisterSQLLogViewForm();
    RegisterShowLogForm();
    RegisterShowPointsForm();
    InstallTaxSummaryScriptWindow();
    registerDataModulePolicies();
    RegisterRepoManagerScriptModule();
    RegisterEngineFormsLibrary();
    InitScripting();
    RegisterRepoManagerFactory();
    InstallPrintManagerWindows();
    InstallRepoEditUi();
    RegisterPrintingAfterConnect();
    RegisterReferences();
    RegisterMarkingClient();

    auto dm = std::make_unique<TDM>();
    StartupServices s = ProgramStartupServices(dm.get(), args);
    s.InstallExceptionHandler = [] { InstallGlobalExceptionHandler(); };
    s.CreateMainWindow = [](bool autoMode) -> std::unique_ptr<IStartupMainWindow> {
        return std::make_unique<TMainWindowHandle>(new TMainVexlagerForm(autoMode));
    };
    s.RunMessageLoop = [] { return QApplication::exec(); };

    int code = 0;
    {
        Startup startup(args, s);
        code = startup.Run();
        // The main window goes before the data module it shows.
        startup.TakeMainWindow().reset();
    }
    SetExceptionHook({});
    DoneScripting();
    dm.reset();
    return code;
}
