#pragma once
// The printing logic's start-up registrations: the report manager's script module, the report
// manager factory service and the print switches set from the rights after each connect.
void RegisterPrintingServices();
