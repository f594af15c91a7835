#pragma once
// The registration lines of src/app/main.cpp, in its order, for the tests that start the
// program's registrations as main.cpp does (RegistrationTest holds the table to main.cpp).
#include "RegisterChannels.h"
#include "ChartsPluginUnit.h"
#include "RegisterClientsUnit.h"
#include "RegisterCore.h"
#include "RegisterData.h"
#include "RegisterDocuments.h"
#include "RegisterExchange.h"
#include "RegisterFoundation.h"
#include "RegisterGoods.h"
#include "RegisterPlansBooks.h"
#include "RegisterGrids.h"
#include "RegisterMarking.h"
#include "RegisterPrinting.h"
#include "RegisterPurchasing.h"
#include "RegisterReferences.h"
#include "RegisterRegisters.h"
#include "RegisterBadSeriesWindows.h"
#include "WebBrowserPluginUnit.h"
#include "RegisterRegistersWindows.h"
#include "RegisterReports.h"
#include "RegisterAnalyticReportsUnits.h"
#include "NacAdvGrUnit.h"
#include "RegisterRetail.h"
#include "RegisterScripting.h"
#include "RegisterSettlementsUnit.h"
#include "RegisterShell.h"
#include "RegisterStockWindows.h"

struct StartupLine
{
    const char *name;
    void (*call)();
};

// The registration lines of src/app/main.cpp, in its order.
inline const StartupLine kStartup[] = {
    {"RegisterFoundation", RegisterFoundation},
    {"RegisterData", RegisterData},
    {"RegisterGrids", RegisterGrids},
    {"RegisterChannels", RegisterChannels},
    {"RegisterCore", RegisterCore},
    {"RegisterScripting", RegisterScripting},
    {"RegisterPrinting", RegisterPrinting},
    {"RegisterChartsPlugin", RegisterChartsPlugin},
    {"RegisterShell", RegisterShell},
    {"RegisterReferences", RegisterReferences},
    {"RegisterGoods", RegisterGoods},
    {"RegisterPlansBooks", RegisterPlansBooks},
    {"RegisterDocuments", RegisterDocuments},
    {"RegisterRetail", RegisterRetail},
    {"RegisterStock", RegisterStock},
    {"RegisterPurchasing", RegisterPurchasing},
    {"RegisterSettlements", RegisterSettlements},
    {"RegisterClients", RegisterClients},
    {"RegisterExchange", RegisterExchange},
    {"RegisterMarking", RegisterMarking},
    {"RegisterRegisters", RegisterRegisters},
    {"RegisterRegistersWindows", RegisterRegistersWindows},
    {"RegisterBadSeriesWindows", RegisterBadSeriesWindows},
    {"RegisterWebBrowserPlugin", RegisterWebBrowserPlugin},
    {"RegisterReports", RegisterReports},
    {"RegisterAnalyticReportsUnits", RegisterAnalyticReportsUnits},
    {"RegisterNacAdvGrUnit", RegisterNacAdvGrUnit},
};

