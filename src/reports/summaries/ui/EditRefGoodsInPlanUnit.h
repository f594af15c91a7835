#pragma once
// "План приходов поштучно": the header dialog of a per-goods purchase plan (suppliers and
// storages).
#include "EditRefGoodsPlanDialog.h"

class TEditRefGoodsInPlanForm : public TEditRefGoodsPlanForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditRefGoodsInPlanForm(QWidget *parent = nullptr);
};
