#pragma once
// "Отчет по планам выручек поштучно": the per-goods sales plans against the outgoing invoices, month by month.
#include "GoodsPlanReportBase.h"

class TGoodsOutPlanReportForm : public TGoodsPlanReportBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGoodsOutPlanReportForm(QWidget *parent = nullptr);
};
