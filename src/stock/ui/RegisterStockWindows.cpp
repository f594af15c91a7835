#include "RegisterStockWindows.h"

#include "FBUserProgram.h"
#include "GetNakladFromKartUnit.h"
#include "InternalTransferStoragesUnit.h"
#include "InventarUnit.h"
#include "PrNaklAssignSkladUnit.h"
#include "RSNaklAssignSkladUnit.h"
#include "RightsGate.h"
#include "SpeedTovar.h"
#include "SpeedTovarUnit.h"
#include "StdWaybillUnit.h"
#include "KnownForms.h"
#include "ScriptRegistry.h"
#include "EditWayBillJobUnit.h"
#include "WayBillJobJournalUnit.h"
#include "WayBillUnit.h"
#include "zvControls.h"

namespace {

// key, caption, description
const char *const kPolicies[][3] = {
    {"OPER:INVENTAR", "Инвентаризация", "Доступ к инвентарной ведомости на складе (в торговой точке)"},
    {"OPER:INVENTAR:NEW", "Генерация новой инвентарной ведомости", "Доступ к генератору новых инвентарных ведомостей"},
    {"OPER:INVENTAR:DELETE", "Удаление инвентарных ведомостей", "Доступ к возможности удаления инвентарных ведомостей"},
    {"OPER:INVENTAR:NEWBALANCES", "Пересчет остатков", "Доступ к пересчету расчетных остатков в инвентарных ведомостях"},
    {"OPER:INVENTAR:EDIT", "Редактирование реальных остатков", "Доступ к редактору реальных остатков в инвентарных ведомостях"},
    {"OPER:INVENTAR:EDITMARKS", "Ручное изменение реальных остатков в редакторе марок",
     "Доступ к изменению реальных остатков в редакторе марок в инвентарных ведомостях"},
    {"OPER:INVENTAR:DELROWS", "Удаление строк", "Доступ к удалению строк в инвентарных ведомостях"},
    {"OPER:INVENTAR:PRINT", "Печать инвентарной ведомости", "Доступ к печатным формам в инвентарных ведомостях"},
    {"OPER:INVENTAR:INVOICE", "Генерация накладных", "Доступ к генератору накладных в инвентарных ведомостях"},
    {"OPER:INTERNALTRANSFERSTORAGES", "Распределение товара между складами",
     "Доступ к форме распределения товара между несколькими складами"},
    {"PREQ:SPEEDTOVAR", "Расчет скорости продаж", "Доступ к форме настроек расчета скорости продаж"},
    {"REPORTS:PRNAKLASSIGNSKLAD", "Распределение товаров накладных по складам (торговым точкам)",
     "Доступ к отчету \"Распределение товаров накладных по складам (торговым точкам)\""},
    {"REPORTS:RSNAKLASSIGNSKLAD",
     "Распределение товаров расходных накладных по сгенерированным приходным (возвраты, перебросы, генерация первичных приходов)",
     "Доступ к отчету \"Распределение товаров расходных накладных по сгенерированным приходным (возвраты, перебросы, генерация "
     "первичных приходов)\""},
    {"REF:STD_WAYBILLS", "Стандартные маршруты (наборы путевых листов)", "Настройки стандартных маршрутов (наборов путевых листов)"},
    {"REF:STD_WAYBILLS:EDIT", "Редактирование стандартных маршрутов", "Редактирование стандартных маршрутов"},
    {"OPER:WAYBILLJOB", "Журнал доп.заданий для путевых листов", "Доступ к реестру доп.заданий для путевых листов"},
    {"OPER:WAYBILLJOB:EDIT", "Редактирование", "Доступ к редактору"},
    {"OPER:OUT_INVOICE_FROM_CARD", "Набор накладных с помощью картотеки",
     "Доступ к форме набора накладной по сформированной картотеке товаров на складе/складах"},
};

void registerScripts(ScriptScope &scope)
{
    scope.AddMethod(QStringLiteral("procedure OpenInventory(ID: Int64 = 0; InventoryForm :TForm = nil)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        const qint64 id = c.Count() > 0 ? c.ArgInt64(0) : 0;
                        auto *form = c.Count() > 1 ? qobject_cast<TInventarForm *>(c.ArgObject(1)) : nullptr;
                        OpenInventory(id, form);
                        return Variant();
                    },
                    QStringLiteral("Peloria"), QStringLiteral("Открыть инвентарную ведомость/создать новую"));
}

} // namespace

TInventarForm *OpenInventory(qint64 ID, TInventarForm *form)
{
    if (!form) {
        QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TInventarForm(owner); }, nullptr, false);
        form = qobject_cast<TInventarForm *>(w);
        if (!form)
            return nullptr;
        AdjustFormStyleToInterface(form);
        form->show();
    }
    form->LoadInventory(ID);
    return form;
}

void RegisterStock() { RegisterStockWindows(); }

void RegisterStockWindows()
{
    RegisterKnownForm<TInventarForm>();
    RegisterKnownForm<TInternalTransferStoragesForm>();
    RegisterKnownForm<TSpeedTovarForm>();
    RegisterKnownForm<TPrNaklAssignSkladForm>();
    RegisterKnownForm<TRsNaklAssignSkladForm>();
    RegisterKnownForm<TStdWaybillForm>();
    RegisterKnownForm<TWayBillJobJournalForm>();
    RegisterActionHandler(QStringLiteral("ActionWaybillJobJournal"), [] {
        QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TWayBillJobJournalForm(owner); }, nullptr, false);
        if (auto *journal = qobject_cast<TWayBillJobJournalForm *>(w)) {
            AdjustFormStyleToInterface(journal);
            journal->show();
            journal->Open(true, 0);
        }
    });
    RegisterActionHandler(QStringLiteral("ActionNewWaybillJob"), [] { EditWayBillJob(0, 0); });
    RegisterKnownForm<TGetNakladFromKartForm>();
    RegisterActionHandler(QStringLiteral("ActionNakladFromKart"), [] {
        QWidget *w = CreateFormWithWaitCursor([](QWidget *owner) { return new TGetNakladFromKartForm(owner); }, nullptr, false);
        if (w) {
            AdjustFormStyleToInterface(w);
            w->show();
        }
    });
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TcallmethodclassInventar"), registerScripts, true);
    for (const auto &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, 0);
    RegisterWayBillWindows();
    RegisterSpeedTovarScriptModule();
}
