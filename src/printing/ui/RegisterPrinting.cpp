#include "RegisterPrinting.h"

#include "PrintingServices.h"
#include "RepoEditOutput.h"
#include "zvRepoManagerForm.h"

void RegisterPrinting()
{
    RegisterPrintingServices();
    InstallPrintManagerWindows();
    InstallRepoEditUi();
}
