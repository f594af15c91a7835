#pragma once
// The script module of the marking client ("MDLPUtilsUnit"): the enumeration TOutDocType and
// the 26 functions of the category "Peloria" behind one dispatcher, and the check of the mark
// states in secondary receipts that the scripts and the marking windows run.
class ScriptRegistry;

// Adds the module to the product slot of the script modules (once).
void RegisterMDLPUtilsScriptModule();
// The module's binding, for a registry of its own (tests, the list of declarations).
void AddMDLPUtilsScriptBinding(ScriptRegistry &Registry);

// Copies the exchange state of the supplier's marks to the same marks in later receipts between
// our own storages that still have stock, in one write transaction with the marks taken "for
// update"; what was changed is committed also after a stop. Both counts are set in every case;
// an error is shown as an alert and logged, not passed on.
void MDLPCheckMarkStatusSecondary(int &CheckedCNT, int &ChangedCNT);
