/*
 * Fills the rights registry and the element class registry for the club's books. A static table
 * holds each right's key and its Russian texts; one function walks the table to register the
 * rights and then registers the book classes one by one. The two parts are independent, so a new
 * book with rights of its own needs both table rows and a class line.
 */
#include "RegisterClientsLogic.h"

#include "ContractPickers.h"
#include "FBUserProgram.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"

namespace {

// Plain char pointers keep the table constant data; the strings become QString only while they are
// being registered.
struct TKey
{
    // A colon-separated path in which a narrower right extends the name of the wider one, as
    // "REF:RANKS:EDIT" extends "REF:RANKS". It is the identifier of the right, so changing it
    // detaches code that asks for the old name.
    const char *Name;
    const char *Caption;
    const char *Description;
};

// Index 0, allowed by default (but removing a visitor without a visit), checking on. "REF:CLUBMANS:DELETE" is checked by the client list
// but registered by no book, so a group's rule of that name alone denies it.
const TKey kKeys[] = {
    {"REF:RANKS", "Разряды", "Справочник по разрядам"},
    {"REF:RANKS:EDIT", "Редактирование", "Редактирование в справочнике разрядов"},
    {"REF:PERFORMERS", "Исполнители", "Справочник по исполнителям"},
    {"REF:PERFORMERS:EDIT", "Редактирование", "Редактирование в справочнике исполнителей"},
    {"REF:MANAGERS", "Менеджеры", "Список менеджеров"},
    {"REF:MANAGERS:EDIT", "Редактирование", "Редактирование в справочнике менеджеров"},
    {"REF:CLUBMANS", "Справочник клиентов", "Доступ к справочнику клиентов"},
    {"REF:CLUBMANS:EDIT", "Редактирование", "Доступ к редактированию справочника клиентов"},
    {"REF:CLUBMANS:EDIT:MANAGER", "Редактирование менеджера", "Доступ к редактированию менеджера в справочниках клиентов"},
    {"REF:SERVICEJOBS", "Услуги", "Доступ к справочнику услуг"},
    {"REF:SERVICEJOBS:EDIT", "Редактирование", "Доступ к редактированию и удалению услуг"},
    {"OPER:CONTACTS", "Контакты", "Операционная форма \"Контакты\""},
    {"OPER:CONTACTS:EDIT", "Редактирование", "Редактирование контактов"},
    {"REF:CONTACTTYPES", "Типы контактов", "Справочник по типам контактов"},
    {"REF:CONTACTTYPES:EDIT", "Редактирование", "Редактирование в справочнике по типам контактов"},
    {"JOURNAL:SERVICEJOBJOURNAL", "Журнал услуг", "Доступ к журналу услуг"},
    {"OPER:VISITORSCURRENT", "Текущие посетители", "Список посетителей, отмеченных как пришедшие"},
    {"OPER:VISITORSCURRENT:INSERT", "Добавить посетителя", "Добавление посетителя в список"},
    {"OPER:VISITORSCURRENT:OUT", "Закрыть посещение", "Закрыть посещение"},
    {"OPER:VISITORSCURRENT:DELETE", "Удалить посетителя", "Удаление посетителя из списка без логгирования"},
    {"REPORTS:OUTSUMMARYSERVICEJOBS", "Ведомость реализации услуг", "Доступ к отчетной форме \"Ведомость реализации услуг\""},
    {"REPORTS:OUTSUMMARYOUTORGSCONTRACTS", "Ведомость реализации по исходящим договорам с контрагентами",
     "Ведомость реализации по исходящим договорам с контрагентами"},
};

} // namespace

void RegisterClientsLogic()
{
    // qstrcmp returns 0 for equal strings, so the first flag is false for the visitor deletion key
    // alone and true for the other 21. The texts are decoded as UTF-8, so the source has to stay
    // in that encoding for the Cyrillic captions.
    for (const TKey &k : kKeys)
        RegisterPolicy(QString::fromUtf8(k.Name), QString::fromUtf8(k.Caption), QString::fromUtf8(k.Description),
                       qstrcmp(k.Name, "OPER:VISITORSCURRENT:DELETE") != 0, true, 0);
    // The classes are template arguments, so each needs its own line and cannot come from the
    // table. The job types class is registered here although the table has no key named after it.
    RegisterRefElementClass<tp2RefElementRanks>();
    RegisterRefElementClass<tp2RefElementPerformers>();
    RegisterRefElementClass<tp2RefElementServiceJobTypes>();
    RegisterRefElementClass<tp2RefElementClubMans>();
    RegisterRefElementClass<tp2RefElementServiceJobs>();
    RegisterRefElementClass<tp2RefElementManagers>();
    RegisterRefElementClass<tp2RefElementContactTypes>();
}
