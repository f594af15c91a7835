#pragma once
// The payment windows as known forms (the main window's register actions follow them), with
// the unit's rights and script module.
void RegisterSettlementsWindows();
// The settlements subsystem's start-up line: the payment windows, then the ledger
// (RegisterLedgerUnit).
void RegisterSettlements();
