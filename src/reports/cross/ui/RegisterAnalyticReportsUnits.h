#pragma once
// The analytic report windows' start-up line: the assortment-plan crosses, the payments report,
// the goods on consignment at buyers, the gifts in retail sales and the revenue by users as known
// forms, with their rights keys.
void RegisterAnalyticReportsUnits();
