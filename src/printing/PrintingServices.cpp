#include "PrintingServices.h"

#include "PrintRights.h"
#include "RepoManagerFactory.h"
#include "RepoManagerScript.h"

void RegisterPrintingServices()
{
    RegisterRepoManagerScriptModule();
    RegisterRepoManagerFactory();
    RegisterPrintingAfterConnect();
}
