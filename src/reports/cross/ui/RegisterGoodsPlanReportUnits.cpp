/*
 * Registers two plan report windows, each followed by its right, whose description repeats the
 * caption literally, so both texts must be changed together.
 */
#include "RegisterGoodsPlanReportUnits.h"

#include "FBUserProgram.h"
#include "GoodsInPlanReportUnit.h"
#include "GoodsOutPlanReportUnit.h"
#include "KnownForms.h"

void RegisterGoodsPlanReportUnits()
{
    RegisterKnownForm<TGoodsOutPlanReportForm>();
    RegisterPolicy(QStringLiteral("REPORTS:GOODSOUTPLANREPORT"), QStringLiteral("Отчет по планам выручек поштучно"),
                   QStringLiteral("Доступ к отчету \"Отчет по планам выручек поштучно\""), true, true, 0);
    RegisterKnownForm<TGoodsInPlanReportForm>();
    RegisterPolicy(QStringLiteral("REPORTS:GOODSINPLANREPORT"), QStringLiteral("Отчет по планам закупок поштучно"),
                   QStringLiteral("Доступ к отчету \"Отчет по планам закупок поштучно\""), true, true, 0);
}
