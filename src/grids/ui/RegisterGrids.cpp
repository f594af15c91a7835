/*
 * Puts the grids' settings loader, scripts' tax totals window and table dialogs in place at
 * start-up.
 */
#include "RegisterGrids.h"

#include "GridLayoutList.h"
#include "TaxSummaryScriptWindow.h"
#include "ReadTableUnit.h"
#include "zvCopyTable2TableUnit.h"

void RegisterGrids()
{
    InstallGlobalGridSettingsLoader();
    InstallTaxSummaryScriptWindow();
    InstallReadTableDialog();
    InstallCopyTab2TabDialogs();
}
