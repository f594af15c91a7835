#include "RegisterCore.h"

#include "DM.h"
#include "FBGetUserLocForm.h"
#include "SQLLogViewForm.h"

void RegisterCore()
{
    InstallLoginDialog();
    RegisterSQLLogViewForm();
    registerDataModulePolicies();
}
