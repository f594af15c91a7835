#include "RegisterPlansBooks.h"

#include "AssortGroupsGoodsUnit.h"
#include "AssortGroupsStoragesUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GoodsPlanRows.h"
#include "KnownForms.h"
#include "RefCashPlanUnit.h"
#include "RefFormRegistry.h"
#include "RefGoodsPlanUnit.h"
#include "RightsGate.h"
#include "SpecUnit.h"
#include "p2EditAssortGroupsUnit.h"
#include "p2RefAssortGroupsUnit.h"
#include "zvShowHintUnit.h"

namespace {

struct TPlanPolicy
{
    const char *Key, *Caption, *Hint;
};

const TPlanPolicy kPlanPolicies[] = {
    {"REF:ASSORTGROUPS", "Ассортиментные планы", "Доступ к справочнику \"Ассортиментные планы\""},
    {"REF:ASSORTGROUPS:EDIT", "Редактирование асс.планов", "Доступ к редактированию в справочнике \"Ассортиментные планы\""},
    {"REF:ASSORTGROUPS:GOODS", "Ассортиментные планы - содержимое", "Доступ к справочнику \"Содержимое ассортиментных планов\""},
    {"REF:ASSORTGROUPS:GOODS:EDIT", "Редактирование содержимого асс.планов",
     "Доступ к редактированию в справочнике \"Содержимое ассортиментных планов\""},
    {"REF:ASSORTGROUPS:STORAGES", "Ассортиментные планы на складах", "Доступ к справочнику \"Ассортиментные планы на складах\""},
    {"REF:ASSORTGROUPS:STORAGES:EDIT", "Редактирование асс.планов на складах",
     "Доступ к редактированию в справочнике \"Ассортиментные планы на складах\""},
    {"REF:SPEC", "Спецификации/производство", "Доступ к справочнику \"Спецификации/производство\""},
    {"REF:SPEC:EDIT", "Редактирование справочника \"Спецификации/производство\"",
     "Доступ к редактирование справочника \"Спецификации/производство\""},
    {"REF:CASHPLAN", "Планы выручек", "Доступ к справочнику \"Планы выручек\""},
    {"REF:CASHPLAN:EDIT", "Редактирование справочника \"Планы выручек\"", "Доступ к редактирование справочника \"Планы выручек\""},
    {"REF:GOODSINPLAN", "Планы закупок поштучно", "Доступ к справочнику \"Планы закупок поштучно\""},
    {"REF:GOODSINPLAN:EDIT", "Редактирование справочника \"Планы закупок поштучно\"",
     "Доступ к редактирование справочника \"Планы закупок поштучно\""},
    {"REF:GOODSOUTPLAN", "Планы продаж поштучно", "Доступ к справочнику \"Планы продаж поштучно\""},
    {"REF:GOODSOUTPLAN:EDIT", "Редактирование справочника \"Планы продаж поштучно\"",
     "Доступ к редактирование справочника \"Планы продаж поштучно\""},
};

void openPlanList(TGoodsPlanKind Kind)
{
    try {
        ShowGoodsPlanList(Kind);
    } catch (const Exception &e) {
        CreateHintE(e.message(), GoodsPlanTexts(Kind).OpenErrorHeader);
    }
}

} // namespace

void RegisterPlansBooks()
{
    for (const TPlanPolicy &p : kPlanPolicies)
        RegisterPolicy(QString::fromUtf8(p.Key), QString::fromUtf8(p.Caption), QString::fromUtf8(p.Hint), true, true, 0);
    RegisterRefElementClass<Tp2RefElementAssortGroups>();
    RegisterRefEditFormClass<TP2EditAssortGroupsForm>();
    RegisterRefListFormClass<tP2RefAssortGroupsForm>();
    RegisterKnownForm<TAssortGroupsGoodsForm>();
    RegisterKnownForm<TAssortGroupsStoragesForm>();
    RegisterKnownForm<TSpecForm>();
    RegisterKnownForm<TRefCashPlanForm>();
    RegisterActionHandler(QStringLiteral("ActionRefGoodsInPlan"), [] { openPlanList(TGoodsPlanKind::In); });
    RegisterActionHandler(QStringLiteral("ActionRefGoodsOutPlan"), [] { openPlanList(TGoodsPlanKind::Out); });
}
