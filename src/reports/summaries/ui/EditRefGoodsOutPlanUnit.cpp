#include "EditRefGoodsOutPlanUnit.h"

TEditRefGoodsOutPlanForm::TEditRefGoodsOutPlanForm(QWidget *parent) : TEditRefGoodsPlanForm(parent, TGoodsPlanKind::Out)
{
    setObjectName(QStringLiteral("EditRefGoodsOutPlanForm"));
    FormCreate();
}
