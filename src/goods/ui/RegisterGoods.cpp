#include "RegisterGoods.h"

#include "GoodsHooks.h"
#include "RefFormRegistry.h"
#include "p2EditGoodsUnit.h"
#include "p2RefGoodsUnit.h"

void RegisterGoods()
{
    RegisterGoodsPolicies();
    RegisterRefListFormClass<tP2RefGoodsForm>();
    RegisterRefEditForm(QStringLiteral("TEditGoodsForm"), [](QWidget *parent) -> QWidget * { return new TEditGoodsForm(parent); });
    SetRefreshRefGoodsBalancesHook(RefreshAllRefGoodsBalances);
}
