/*
 * Configures the shared plan report for sales by passing its kind, texts and filter choices to the
 * base.
 */
#include "GoodsOutPlanReportUnit.h"

TGoodsOutPlanReportForm::TGoodsOutPlanReportForm(QWidget *parent)
    : TGoodsPlanReportBase(parent, TGoodsPlanKind::Out, QStringLiteral("Отчет по планам выручек поштучно"), QStringLiteral("Отчет_по_планам_выручек_поштучно"),
                           {QStringLiteral("Все отгруженные и стоящие в планах продаж"), QStringLiteral("Только согласно планам продаж"), QStringLiteral("Только все реально отгруженные")})
{
    setObjectName(QStringLiteral("GoodsOutPlanReportForm"));
    // Called last, when the base has created the widgets.
    InitFrame();
}
