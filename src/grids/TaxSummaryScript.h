#pragma once
// The script binding of the VAT totals (Tcallmethodclass of TaxSummaryUnit): the class TSummary
// with its methods and current-row properties, the enumeration TSummaryType and the price and
// amount rules in the function category "Peloria".
#include <functional>

class ScriptScope;
class TSummary;

// The totals window as scripts reach it through the property Visible (read: the window exists;
// write: show it filled from the current totals, or free it). The window library installs the
// calls; without them Visible reads false and writing it does nothing.
struct TSummaryWindowCalls
{
    std::function<bool(TSummary &)> IsShown;
    std::function<void(TSummary &, bool)> Show;
};
void SetSummaryWindowCalls(TSummaryWindowCalls calls);
bool SummaryVisible(TSummary &s);
void SetSummaryVisible(TSummary &s, bool Value);

void TaxSummaryScriptModule(ScriptScope &s);
// Adds the module to the start-up module list (once).
void RegisterTaxSummaryScriptModule();
