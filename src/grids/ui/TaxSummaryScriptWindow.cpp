/*
 * Hands the summary code two callbacks: whether a window exists, and showing or freeing it.
 */
#include "TaxSummaryScriptWindow.h"

#include "TaxSummaryForm.h"
#include "TaxSummaryScript.h"

void InstallTaxSummaryScriptWindow()
{
    SetSummaryWindowCalls({[](TSummary &s) { return SummaryForm(&s) != nullptr; },
                           [](TSummary &s, bool Value) { ShowSummary(&s, Value); }});
}
