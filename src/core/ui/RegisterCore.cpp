/*
 * Installs the core's windows and data policies, one call per module, so later code finds their
 * hooks set.
 */
#include "RegisterCore.h"
#include "NotifyPopups.h"

#include "ConfirmExitDBForm.h"
#include "DMQueries.h"
#include "FBGetUserLocForm.h"
#include "SQLLogViewForm.h"
#include "p2reservunit.h"

void RegisterCore()
{
    InstallLoginDialog();
    RegisterSQLLogViewForm();
    InstallNotifyPopups();
    InstallConfirmExitDBForm();
    registerDataModulePolicies();
    InstallBackupWindow();
}
