/*
 * Configures the shared plan report for purchases by passing its kind, texts and filter choices to
 * the base.
 */
#include "GoodsInPlanReportUnit.h"

TGoodsInPlanReportForm::TGoodsInPlanReportForm(QWidget *parent)
    : TGoodsPlanReportBase(parent, TGoodsPlanKind::In, QStringLiteral("Отчет по планам закупок поштучно"), QStringLiteral("Отчет_по_планам_закупок_поштучно"),
                           {QStringLiteral("Все отгруженные и стоящие в планах закупок"), QStringLiteral("Только согласно планам закупок"), QStringLiteral("Только все реально отгруженные")})
{
    setObjectName(QStringLiteral("GoodsInPlanReportForm"));
    // Called last, when the base has created the widgets.
    InitFrame();
}
