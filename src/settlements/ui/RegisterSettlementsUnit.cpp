#include "RegisterSettlementsUnit.h"

#include "InPaymentJournalUnit.h"
#include "ContractPickersUnit.h"
#include "ContractsOutUnit.h"
#include "KnownForms.h"
#include "MoneyOrgCardUnit.h"
#include "OrgsSpecSJUnit.h"
#include "OutPaymentJournalUnit.h"
#include "RegisterLedgerUnit.h"
#include "RegisterSettlements.h"

void RegisterSettlements()
{
    RegisterSettlementsWindows();
    RegisterLedgerUnit();
}

void RegisterSettlementsWindows()
{
    RegisterSettlementsLogic();
    if (FindKnownForm(QStringLiteral("TInPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TInPaymentJournalForm>();
    if (FindKnownForm(QStringLiteral("TOutPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TOutPaymentJournalForm>();
    RegisterMoneyOrgCard();
    RegisterContractPickers();
    RegisterOrgsSpecSJ();
    RegisterContractsOut();
}
