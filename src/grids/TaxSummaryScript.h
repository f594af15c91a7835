#pragma once
// The script binding of the VAT totals (Tcallmethodclass of TaxSummaryUnit): the class TSummary
// with its methods and current-row properties, the enumeration TSummaryType and the price and
// amount rules in the function category "Peloria".
class ScriptScope;

void TaxSummaryScriptModule(ScriptScope &s);
// Adds the module to the start-up module list (once).
void RegisterTaxSummaryScriptModule();
