#pragma once
// Start-up registration of the settlements unit: the payment rights and the script module of
// the binding routines. Calling it again adds nothing.
class ScriptScope;

// The binding routines as script procedures (the script module "Tcallmethodclass").
void RegisterSummaryJoinScripts(ScriptScope &scope);
void RegisterSettlementsLogic();
