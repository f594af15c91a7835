#pragma once
// The ledger's start-up registration: its rights keys, the operation window as a known form and
// the main window's handler that opens the operations journal.
void RegisterLedgerUnit();
