#pragma once
// Lets scripts show and close a TSummary's totals window through its property Visible (the
// program and window tests call it once).
void InstallTaxSummaryScriptWindow();
