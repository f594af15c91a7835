#include "RegisterRetail.h"

#include "CashUnit.h"
#include "DiscountPercentsEngineUnit.h"

void RegisterRetail()
{
    RegisterCashUnit();
    RegisterDiscountBooks();
    RegisterDiscountPercentsEngine();
}
