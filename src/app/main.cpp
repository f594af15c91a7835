// The program vexlager: start-up, the main window and shut-down.
#include "AppParamStr.h"
#include "DM.h"
#include "GlobalExceptReport.h"
#include "GlobalExceptUnit.h"
#include "MainVexlagerUnit.h"
#include "P2LabelUnit.h"
#include "ProcessMemory.h"
#include "RegisterChannels.h"
#include "ChartsPluginUnit.h"
#include "RegisterClientsUnit.h"
#include "RegisterCore.h"
#include "MediaSoundPort.h"
#include "RegisterData.h"
#include "RegisterDocuments.h"
#include "RegisterExchange.h"
#include "RegisterFoundation.h"
#include "RegisterGoods.h"
#include "RegisterGrids.h"
#include "RegisterMarking.h"
#include "RegisterPrinting.h"
#include "RegisterPurchasing.h"
#include "RegisterReferences.h"
#include "RegisterRegisters.h"
#include "RegisterReports.h"
#include "RegisterRetail.h"
#include "RegisterScripting.h"
#include "RegisterShell.h"
#include "RegisterSettlementsUnit.h"
#include "RegisterStockWindows.h"
#include "ScriptModules.h"
#include "Startup.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    ShareOneMemoryArena();
    TzvApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = ProcessArguments();

    // One line per subsystem folder of src/ that registers anything, in the order of the layers
    // (a subsystem comes after every one it uses): each registers what it offers before anything
    // runs — windows by class name, rights keys, script modules (all before the first script
    // host), services behind the logic's ports. A new subsystem adds its one line here.
    RegisterFoundation();
    RegisterData();
    RegisterGrids();
    RegisterChannels();
    RegisterCore();
    // One player for the event sounds and the cash desk's voice phrases.
    const auto soundPort = InstallMediaSoundPort();
    RegisterScripting();
    RegisterPrinting();
    RegisterCharts();
    RegisterShell();
    RegisterReferences();
    RegisterGoods();
    RegisterSettlements();
    RegisterMarking();
    RegisterRegisters();
    RegisterPurchasing();
    RegisterReports();
    RegisterDocuments();
    RegisterExchange();
    RegisterStock();
    RegisterRetail();
    RegisterClients();

    auto dm = std::make_unique<TDM>();
    StartupServices s = ProgramStartupServices(dm.get(), args);
    s.InstallExceptionHandler = [] { InstallGlobalExceptionHandler(); };
    s.ShowSplash = [] {
        QPointer<TP2LabelForm> splash(new TP2LabelForm);
        return std::function<void()>([splash] { delete splash.data(); });
    };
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
