// The program vexlager: start-up, the main window and shut-down.
#include "AppParamStr.h"
#include "BadSeriesUnit.h"
#include "DM.h"
#include "EngineForms.h"
#include "GlobalExceptReport.h"
#include "GetNNKolForm.h"
#include "ImportInvoiceUnit.h"
#include "GlobalExceptUnit.h"
#include "InInvoiceUnit.h"
#include "RegisterInInvoicesListUnit.h"
#include "OutInvoiceUnit.h"
#include "MainVexlagerUnit.h"
#include "CashUnit.h"
#include "RegisterCore.h"
#include "RegisterData.h"
#include "RegisterFoundation.h"
#include "RegisterGoods.h"
#include "RegisterGrids.h"
#include "RegisterLedgerUnit.h"
#include "RegisterMarkingClient.h"
#include "RegisterMarkingWindows.h"
#include "RegisterPrinting.h"
#include "RegisterPurchasing.h"
#include "RegisterSettlementsUnit.h"
#include "RegisterStockWindows.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "RegisterSummariesUnit.h"
#include "RegisterTurnoverStoragesUnit.h"
#include "RegisterOborotUnit.h"
#include "RegisterBalancesGoodsUnit.h"
#include "RegisterCrossDatesAndDocReasonsUnits.h"
#include "ScriptModules.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    TzvApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = ProcessArguments();

    // Each subsystem registers, in the order of the subsystems, what it offers before anything
    // runs: windows behind the logic's ports, rights keys, script modules (before the first
    // script host), services. One line per subsystem.
    RegisterFoundation();
    RegisterData();
    RegisterGrids();
    RegisterCore();
    RegisterEngineFormsLibrary();
    InitScripting();
    RegisterPrinting();
    RegisterReferences();
    RegisterOrgsBooks();
    RegisterGoods();
    RegisterInInvoiceUnit();
    RegisterInInvoicesListUnit();
    RegisterOutInvoiceUnit();
    RegisterMarkingClient();
    RegisterMarkingWindows();
    RegisterBadSeriesScriptModule();
    RegisterSummariesUnit();
    RegisterTurnoverStoragesUnit();
    RegisterOborotUnit();
    RegisterBalancesGoodsUnit();
    RegisterCrossDatesAndDocReasonsUnits();
    RegisterPurchasingWindows();
    RegisterLotPicker();
    RegisterSettlementsWindows();
    RegisterLedgerUnit();
    RegisterCashUnit();
    RegisterStockWindows();
    RegisterExchangeWindows();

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
