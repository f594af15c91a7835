/*
 * Sets up three reference lists on a common base form: contract types, their groups and managers.
 * Each constructor supplies a title and columns, while the element class in the header ties the
 * form to its data. The types list also has a detail grid of service rows, built in the
 * constructor and opened again whenever the main table opens. RegisterContractPickers makes the
 * lists and the editors known to the form registries.
 */
#include "ContractPickersUnit.h"

#include "DataSet.h"
#include "EditOrgsSpecSJUnit.h"
#include "EditOutOrgsContractTypesUnit.h"
#include "RefDetailRows.h"
#include "RefFormRegistry.h"
#include "RefListColumns.h"
#include "RefListDataSet.h"
#include "RefListRights.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvShowHintUnit.h"

namespace {

// A field that the data set lacks is skipped without an error, so a query that leaves out a column
// still opens.
void SetTypesFormat(DataSet &ds, const char *field, const char *format)
{
    if (Field *f = ds.FindField(QString::fromLatin1(field)))
        f->DisplayFormat = QString::fromUtf8(format);
}

} // namespace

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
                                {"ISCOMMON", "Договора общего типа"},
                                {"NAME_OUT_ORGS_CONTRACT_TYPES_GR", "Группа"},
                            });
    // The main grid is already set up at this point. An exception from the detail part is shown as
    // a hint and does not leave the constructor.
    try {
        Rows = new TRefDetailRows(this, QStringLiteral("splitter"), QStringLiteral("Типовая спецификация по услугам:"), 150);
        SetRefListColumns(Rows->GridDetail, {{"NAME", "Наименование"}, {"PRICE", "Цена"}, {"QUANTITY", "Количество единиц"}});
        // The variant is named before the saver is enabled and before Loaded runs, so the detail
        // grid is already under its own name when those steps happen.
        Rows->GridDetail->Saver()->SetThVariant(QStringLiteral("detail"));
        Rows->GridDetail->Saver()->SetEnabled(true);
        Rows->GridDetail->Loaded();
        Rows->GridDetail->OnDblClick = [this] { Rows->Update(); };
        // The format is set after each opening, when the fields can be looked up in the opened
        // data set.
        TableDetail->AfterOpen = [](DataSet &ds) { SetTypesFormat(ds, "PRICE", ",0.00##,, "); };
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
}

void tP2RefOutOrgsContractTypesForm::TableAfterOpen()
{
    // The base handler goes first, then the formats, and the detail rows are opened last, when the
    // main table is ready. In the formats with semicolons the last section, used for zero, is a
    // blank: ISCOMMON shows V for 1 and nothing for 0. In the time formats nn stands for minutes.
    Tp2RefForm::TableAfterOpen();
    SetTypesFormat(*Table, "SUMMARY", ",0.00;; ;");
    SetTypesFormat(*Table, "ISCOMMON", "V;; ;");
    SetTypesFormat(*Table, "TIME_START", "hh:nn");
    SetTypesFormat(*Table, "TIME_END", "hh:nn");
    Rows->OpenRows();
}

tP2RefOutOrgsContractTypeGroupsForm::tP2RefOutOrgsContractTypeGroupsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник групп типовых договоров с покупателями"));
    SetRefListColumns(Grid, {{"NAME", "Наименование"}, {"ID", "Код"}});
}

tp2RefManagersForm::tp2RefManagersForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Менеджеры"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"ID", "ID"},
                                {"date_disabled", "Дата активации/ дезактивации"},
                            });
    // The four actions that change records are tied to the "REF:MANAGERS:EDIT" policy; actions
    // outside this list are not affected by the call.
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete, ActionJoin}, "REF:MANAGERS:EDIT", true);
}

void RegisterContractPickers()
{
    // Editors and lists go to separate registries. The managers list gets no editor here.
    RegisterRefEditFormClass<TEditOutOrgsContractTypesForm>();
    RegisterRefEditFormClass<TEditOutOrgsContractTypeGroupsForm>();
    RegisterRefEditFormClass<TEditOrgsSpecSJForm>();
    RegisterRefListFormClass<tP2RefOutOrgsContractTypesForm>();
    RegisterRefListFormClass<tP2RefOutOrgsContractTypeGroupsForm>();
    RegisterRefListFormClass<tp2RefManagersForm>();
}
