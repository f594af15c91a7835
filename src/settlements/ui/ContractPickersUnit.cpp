#include "ContractPickersUnit.h"

#include "RefListColumns.h"
#include "RefListRights.h"

tP2RefOutOrgsContractTypesForm::tP2RefOutOrgsContractTypesForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник типовых договоров с покупателями"));
    SetRefListColumns(Grid, {
                                {"NAME", "Наименование"},
                                {"SUMMARY", "Сумма договора"},
                                {"DAYS", "Срок контракта (дней)"},
                                {"VISITORS_COUNT", "Макс. к-во визитов"},
                                {"MAX_SLEEP_DAYS", "Макс. дней заморозки"},
                                {"TIME_START", "Время старта"},
                                {"TIME_END", "Время окончания"},
                                {"ID", "Код"},
                                {"NAME_OUT_ORGS_CONTRACT_TYPES_GR", "Группа"},
                            });
}

tp2RefManagersForm::tp2RefManagersForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Менеджеры"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"ID", "ID"},
                                {"date_disabled", "Дата активации/ дезактивации"},
                            });
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:MANAGERS:EDIT", true);
}

void RegisterContractPickers()
{
    RegisterRefListFormClass<tP2RefOutOrgsContractTypesForm>();
    RegisterRefListFormClass<tp2RefManagersForm>();
}
