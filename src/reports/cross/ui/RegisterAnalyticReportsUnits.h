#pragma once
// The analytic report windows' start-up line: the assortment-plan crosses and the payments
// report as known forms, with their rights keys.
void RegisterAnalyticReportsUnits();
