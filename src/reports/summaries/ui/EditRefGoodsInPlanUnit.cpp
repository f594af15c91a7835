#include "EditRefGoodsInPlanUnit.h"

TEditRefGoodsInPlanForm::TEditRefGoodsInPlanForm(QWidget *parent) : TEditRefGoodsPlanForm(parent, TGoodsPlanKind::In)
{
    setObjectName(QStringLiteral("EditRefGoodsInPlanForm"));
    FormCreate();
}
