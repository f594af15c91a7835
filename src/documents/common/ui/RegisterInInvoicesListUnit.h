#pragma once
// The incoming journal's window class and rights keys, registered at start-up.
void RegisterInInvoicesListUnit();
