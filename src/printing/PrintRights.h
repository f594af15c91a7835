#pragma once
// The printing switches from the current user's rights, after every connect and reconnect.
class IInterfaceUserProgram;

// Sets PrintingEnabled and ReportEditingEnabled (and the switches joined by
// AddPrintSwitchesHook) from the user's rights; without a user nothing changes.
void SetPrintSwitchesFromRights(IInterfaceUserProgram *user);
// Adds the step to the data module's steps after connecting (step 9).
void RegisterPrintingAfterConnect();
