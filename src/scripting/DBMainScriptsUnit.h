#pragma once
// The product's database functions for scripts: SQL on the data module's connections,
// transactions, queries and datasets of both connections, named locks and counters,
// notifications, organisation, goods, barcode, price, register and discount lookups, the
// database file store, packed data and the string distance. Nearly every function converts
// its arguments, calls one routine of the data module and converts the result.
//
// The module needs the data module: without one every function returns Empty and does nothing,
// and the variables are DefaultInvoiceRound -1, DBIniFile nil and ID_ORG_MAIN 0. The variables
// are taken from the database settings when a host is created.
//
// Every value a script passes reaches SQL as a bound parameter; the SQL text a script runs is
// its author's. Objects made without an owner belong to the script (ScriptDBObjects.h), never
// to the data module; the data module's own database is lent (Free leaves it).
#include <QStringList>

class ScriptScope;

// The module's list name (several units call their module Tcallmethodclass).
extern const char *const DBMainScriptsUnitModuleName;

void RegisterDBMainScripts(ScriptScope &scope);
// Adds the module to the process-wide list in its slot, marked as needing the data module.
void RegisterDBMainScriptsModule();
