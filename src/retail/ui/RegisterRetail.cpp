#include "RegisterRetail.h"

#include "CashReturnUnit.h"
#include "CashUnit.h"
#include "CashDiscounts.h"
#include "DiscountPercentsEngineUnit.h"
#include "DiscountPercentsUnit.h"
#include "KnownForms.h"
#include "NaklNacRosnUnit.h"
#include "RightsGate.h"
#include "SelectOrgUnit.h"
#include "SetupSummTextUnit.h"
#include "ShowRosnSummaryUnit.h"
#include "SpeakUnit.h"

void RegisterRetail()
{
    RegisterCashUnit();
    RegisterDiscountBooks();
    RegisterCashMessages();
    RegisterDiscountPercentsEngine();
    TCashDiscounts::SetDiscountOrgDialog(&SelectDiscountOrg);
    RegisterNaklNacRosnDialog();
    RegisterKnownForm<TDiscountPercentsForm>();
    RegisterCashReturnUnit();
    RegisterKnownForm<TShowRosnSummaryForm>();
    // The voice phrases of the cash desk, opened from the settings page of sounds.
    RegisterKnownForm<TSpeakForm>();
    // The settings dialog's "Параметры для сумм прописью".
    RegisterActionHandler(QStringLiteral("SetupSummText"), [] { SetupSummText(); });
}
