#include "RegisterSettlementsUnit.h"

#include "InPaymentJournalUnit.h"
#include "KnownForms.h"
#include "OutPaymentJournalUnit.h"
#include "RegisterSettlements.h"

void RegisterSettlementsWindows()
{
    RegisterSettlements();
    if (FindKnownForm(QStringLiteral("TInPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TInPaymentJournalForm>();
    if (FindKnownForm(QStringLiteral("TOutPaymentJournalForm")).isEmpty())
        RegisterKnownForm<TOutPaymentJournalForm>();
}
