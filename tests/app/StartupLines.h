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
#include "RegisterGrids.h"
#include "RegisterMarking.h"
#include "RegisterPrinting.h"
#include "RegisterPurchasing.h"
#include "RegisterReferences.h"
#include "RegisterRegisters.h"
#include "RegisterReports.h"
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
    {"RegisterCharts", RegisterCharts},
    {"RegisterShell", RegisterShell},
    {"RegisterReferences", RegisterReferences},
    {"RegisterGoods", RegisterGoods},
    {"RegisterSettlements", RegisterSettlements},
    {"RegisterMarking", RegisterMarking},
    {"RegisterRegisters", RegisterRegisters},
    {"RegisterPurchasing", RegisterPurchasing},
    {"RegisterReports", RegisterReports},
    {"RegisterDocuments", RegisterDocuments},
    {"RegisterExchange", RegisterExchange},
    {"RegisterStock", RegisterStock},
    {"RegisterRetail", RegisterRetail},
    {"RegisterClients", RegisterClients},
};

