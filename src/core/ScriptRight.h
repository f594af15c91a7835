#pragma once
// Scripts that change the database: the "SQL-скрипты" window, a script named on the program's
// command line, and every script function that writes (DBExecSQL and its kin, a transaction or
// query made for writing). They run only for an administrator (no group or an administrators'
// group) or for a group holding the scripts' key, ScriptsPolicyKey, which no ordinary group holds
// until its rule says so. The key is asked through CheckPolicy, as every window asks its own.
#include <QString>

extern const QString ScriptsPolicyKey;

// Registers the scripts' key (allowed by default to no ordinary group).
void RegisterScriptsPolicy();
// Whether the current user may run scripts that change the database.
bool ScriptRightHolds();
// The refusal when ScriptRightHolds is false.
QString ScriptRightRefusal();
// ScriptRightHolds; otherwise the refusal is shown as a warning and the answer is false.
bool CheckScriptRightOrWarn();
// Before a script function that changes the database: raises "<Function>: " and the refusal
// when ScriptRightHolds is false, before anything reaches the database.
void RequireScriptWriteRight(const QString &Function);
