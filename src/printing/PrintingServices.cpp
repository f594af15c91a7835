/*
 * Calls the registration functions of the printing units in turn, so start-up needs just one call.
 */
#include "PrintingServices.h"

#include "PrintRights.h"
#include "QRCodeRender.h"
#include "RepoManagerFactory.h"
#include "RepoManagerScript.h"

void RegisterPrintingServices()
{
    RegisterRepoManagerScriptModule();
    RegisterQRCodeScriptModule();
    RegisterRepoManagerFactory();
    RegisterPrintingAfterConnect();
}
