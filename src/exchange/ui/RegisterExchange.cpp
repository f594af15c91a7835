/*
 * Passes the subsystem's start-up call on to the import window's registration.
 */
#include "RegisterExchange.h"

#include "ImportInvoiceUnit.h"

void RegisterExchange() { RegisterExchangeWindows(); }
