#include "RegisterReports.h"

#include "NacAdvGrUnit.h"
#include "RegisterAnalyticReportsUnits.h"
#include "RegisterBalancesGoodsUnit.h"
#include "RegisterCrossDatesAndDocReasonsUnits.h"
#include "RegisterCrossReportsUnits.h"
#include "RegisterGoodsPlanReportUnits.h"
#include "RegisterOborotUnit.h"
#include "RegisterSummariesUnit.h"
#include "RegisterTurnoverStoragesUnit.h"

void RegisterReports()
{
    RegisterSummariesUnit();
    RegisterTurnoverStoragesUnit();
    RegisterOborotUnit();
    RegisterBalancesGoodsUnit();
    RegisterCrossDatesAndDocReasonsUnits();
    RegisterCrossReportsUnits();
    RegisterGoodsPlanReportUnits();
    RegisterAnalyticReportsUnits();
    RegisterNacAdvGrUnit();
}
