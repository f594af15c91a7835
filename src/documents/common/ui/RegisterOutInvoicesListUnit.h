#pragma once
// The outgoing journal's window class and rights keys, registered at start-up.
void RegisterOutInvoicesListUnit();
