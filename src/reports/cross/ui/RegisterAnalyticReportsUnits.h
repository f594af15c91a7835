#pragma once
// The analytic report windows' start-up line: the assortment-plan crosses, the payments report
// and the goods on consignment at buyers as known forms, with their rights keys.
void RegisterAnalyticReportsUnits();
