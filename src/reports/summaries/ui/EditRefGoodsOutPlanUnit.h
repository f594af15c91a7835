#pragma once
// "План выручек поштучно": the header dialog of a per-goods sales plan (buyers and storages).
#include "EditRefGoodsPlanDialog.h"

class TEditRefGoodsOutPlanForm : public TEditRefGoodsPlanForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditRefGoodsOutPlanForm(QWidget *parent = nullptr);
};
