/*
 * Puts the rights keys of the discount books in place and then makes their window types known to
 * the form registry, as one step of RegisterRetail.
 */
#include "RegisterRetail.h"

#include "CashDiscountsByBarcodesUnit.h"
#include "DiscountBooks.h"
#include "DiscountCouponTypesUnit.h"
#include "FixedDiscountsUnit.h"
#include "FixedPricesUnit.h"
#include "GoodsGiftsUnit.h"
#include "KnownForms.h"

void RegisterDiscountBooks()
{
    RegisterDiscountBookPolicies();
    RegisterKnownForm<TFixedPricesForm>();
    RegisterKnownForm<TFixedDiscountsForm>();
    RegisterKnownForm<TDiscountCouponTypesForm>();
    RegisterKnownForm<TCashDiscountsByBarcodesForm>();
    RegisterKnownForm<TGoodsGiftsForm>();
}
