#pragma once
// "Отчет по планам закупок поштучно": the per-goods purchase plans against the incoming invoices, month by month.
#include "GoodsPlanReportBase.h"

class TGoodsInPlanReportForm : public TGoodsPlanReportBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGoodsInPlanReportForm(QWidget *parent = nullptr);
};
