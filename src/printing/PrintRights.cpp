/*
 * Hands the user's CheckPolicy to SetPrintSwitchesFromPolicy as a callback; the after-connect step
 * fetches the user afresh each time it runs.
 */
#include "PrintRights.h"

#include "DM.h"
#include "InterfaceUserProgram.h"
#include "RepoManager.h"

void SetPrintSwitchesFromRights(IInterfaceUserProgram *user)
{
    if (!user)
        return;
    SetPrintSwitchesFromPolicy([user](const QString &key) { return user->CheckPolicy(key); });
}

void RegisterPrintingAfterConnect()
{
    TDM::RegisterAfterConnectStep(9, [](TDM &) { SetPrintSwitchesFromRights(GetUserProgramInterface().get()); });
}
