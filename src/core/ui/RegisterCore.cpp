#include "RegisterCore.h"
#include "NotifyPopups.h"

#include "DM.h"
#include "FBGetUserLocForm.h"
#include "SQLLogViewForm.h"

void RegisterCore()
{
    InstallLoginDialog();
    RegisterSQLLogViewForm();
    InstallNotifyPopups();
    registerDataModulePolicies();
}
