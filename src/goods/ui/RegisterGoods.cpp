#include "RegisterGoods.h"

#include "GoodsHooks.h"
#include "p2RefGoodsUnit.h"

void RegisterGoods()
{
    RegisterGoodsPolicies();
    RegisterRefListFormClass<tP2RefGoodsForm>();
    SetRefreshRefGoodsBalancesHook(RefreshAllRefGoodsBalances);
}
