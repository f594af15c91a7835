/*
 * Puts the settlements windows into the registry of known forms and then starts the ledger; the
 * two payment journals are registered here, the other windows through their own register
 * functions.
 */
#include "RegisterSettlementsUnit.h"

#include "CheckPayTovarUnit.h"
#include "ContractsInUnit.h"
#include "InPaymentJournalUnit.h"
#include "ContractPickersUnit.h"
#include "ContractsOutUnit.h"
#include "KnownForms.h"
#include "MoneyOrgBalancesUnit.h"
#include "MoneyOrgCardUnit.h"
#include "MoneyOrgOborotUnit.h"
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
    // The lookup by class name keeps a repeated call from registering the journal a second time;
    // the outgoing journal below has the same guard.
    if (FindKnownForm(QStringLiteral("TInPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TInPaymentJournalForm>();
    if (FindKnownForm(QStringLiteral("TOutPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TOutPaymentJournalForm>();
    RegisterMoneyOrgCard();
    RegisterContractPickers();
    RegisterOrgsSpecSJ();
    RegisterContractsOut();
    RegisterCheckPayTovar();
    RegisterContractsIn();
    RegisterMoneyOrgBalances();
    RegisterMoneyOrgOborot();
}
