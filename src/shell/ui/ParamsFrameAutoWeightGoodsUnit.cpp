/*
 * Builds a settings page for loading weighed goods: two independent flags choose the sources, and
 * a grid holds the script variants.
 */
#include "ParamsFrameAutoWeightGoodsUnit.h"

TParamsFrameAUTOWeightGoods::TParamsFrameAUTOWeightGoods(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOWeightGoods"));
    BindCheck(AddCheck(QStringLiteral("CheckloadWeightFromGoods"), QStringLiteral("Набирать из справочника товаров")),
              PARAMS_DB(LoadWeightFromGoods));
    BindCheck(AddCheck(QStringLiteral("CheckLoadWeightFromKart"), QStringLiteral("Набирать из картотеки")),
              PARAMS_DB(LoadWeightFromKart));
    // The grid goes to BindScriptVariants under the name weightscripts instead of being bound to a
    // single parameter.
    BindScriptVariants(AddGrid(QStringLiteral("GridWeightScripts"), QStringLiteral("Варианты загрузок:")), true,
                       QStringLiteral("weightscripts"));
}
