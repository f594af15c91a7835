#pragma once
// The FIBPlus database classes of scripts (TFIBXSQLVAR, TFIBTransaction, TFIBDatabase, TFIBDataSet,
// TFIBQuery and their TpFIB… heirs)
// and the FIBPlus one-call functions, over the data layer's main-connection helpers (fib::).
// Objects are the layer's own (see ScriptDBObjects.h); a field or parameter of a statement is one
// TFIBXSQLVAR object per statement and name.
class ScriptScope;

// The module's list name (several units call their module TCallMethodRTTIADV).
extern const char *const FsFibRTTIAdvModuleName;

void RegisterFsFibRTTIAdv(ScriptScope &scope);
// Adds the module to the process-wide list in its slot (again adds nothing).
void RegisterFsFibRTTIAdvModule();
