#include "RegisterSettlementsUnit.h"

#include "InPaymentJournalUnit.h"
#include "ContractPickersUnit.h"
#include "KnownForms.h"
#include "MoneyOrgCardUnit.h"
#include "OutPaymentJournalUnit.h"
#include "RegisterSettlements.h"

void RegisterSettlementsWindows()
{
    RegisterSettlements();
    if (FindKnownForm(QStringLiteral("TInPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TInPaymentJournalForm>();
    if (FindKnownForm(QStringLiteral("TOutPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TOutPaymentJournalForm>();
    RegisterMoneyOrgCard();
    RegisterContractPickers();
}
