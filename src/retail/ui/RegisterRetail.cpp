#include "RegisterRetail.h"

#include "CashUnit.h"
#include "CashDesk.h"
#include "DiscountPercentsEngineUnit.h"
#include "NaklNacRosnUnit.h"
#include "SelectOrgUnit.h"

void RegisterRetail()
{
    RegisterCashUnit();
    RegisterDiscountBooks();
    RegisterDiscountPercentsEngine();
    TCashDesk::SetDiscountOrgDialog(&SelectDiscountOrg);
    RegisterNaklNacRosnDialog();
}
