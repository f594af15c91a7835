#include "RegisterRetail.h"

#include "CashUnit.h"

void RegisterRetail()
{
    RegisterCashUnit();
    RegisterDiscountBooks();
}
