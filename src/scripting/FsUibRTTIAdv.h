#pragma once
// The UIB database classes of scripts (TUIBDataBase, TUIBTransaction, TUIBQuery, TUIBDataSet)
// and the UIB one-call functions, over the data layer's second-connection helpers (uib::).
// Objects are the layer's own (see ScriptDBObjects.h); a query keeps the rows it has fetched,
// so Prior, First and Last move among them.
class ScriptScope;

// The module's list name (several units call their module TCallMethodRTTIADV).
extern const char *const FsUibRTTIAdvModuleName;

void RegisterFsUibRTTIAdv(ScriptScope &scope);
// Adds the module to the process-wide list in its slot (again adds nothing).
void RegisterFsUibRTTIAdvModule();
