#include "RegisterGrids.h"

#include "GridLayoutList.h"
#include "TaxSummaryScriptWindow.h"

void RegisterGrids()
{
    InstallGlobalGridSettingsLoader();
    InstallTaxSummaryScriptWindow();
}
