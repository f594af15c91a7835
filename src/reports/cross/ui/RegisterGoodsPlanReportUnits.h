#pragma once
// The two plan-against-fact reports: their windows by class name and their rights.
void RegisterGoodsPlanReportUnits();
