#include "RegisterDocuments.h"

#include "DocDialogs.h"
#include "InInvoiceUnit.h"
#include "InSummaryGoodsUnit.h"
#include "OutInvoiceUnit.h"
#include "RegisterInInvoicesListUnit.h"
#include "RegisterOutInvoicesListUnit.h"

void RegisterDocuments()
{
    RegisterInInvoiceUnit();
    RegisterInInvoicesListUnit();
    RegisterOutInvoiceUnit();
    RegisterOutInvoicesListUnit();
    // The receipts statement of the reports chooses its supplier contract with the incoming
    // documents' dialog, which the documents offer it from above.
    SetInContractChooser([](qint64 OrgID, qint64 ContractID) { return GetContractIn(true, OrgID, ContractID); });
}
