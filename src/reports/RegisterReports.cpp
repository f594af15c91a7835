#include "RegisterReports.h"

#include "DocDialogs.h"
#include "InSummaryGoodsUnit.h"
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
    // The receipts statement chooses its supplier contract with the incoming documents' dialog.
    SetInContractChooser([](qint64 OrgID, qint64 ContractID) { return GetContractIn(true, OrgID, ContractID); });
}
