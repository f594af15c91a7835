#include "RegisterRegistersLogic.h"

#include "BadSeriesUnit.h"
#include "FBUserProgram.h"
#include "MOLSReport.h"

namespace {

// key, caption, description
const char *const kPolicies[][3] = {
    {"INTEGRATION:BADSERIESREPORT", "Отчет по забракованным сериям (ручной набор)",
     "Доступ к отчету по забракованным сериям (ручной набор)"},
    {"REPORTS:ININVOICESROWSBLOCK", "Реестр заблокированных при продаже приходов (Карантин)",
     "Доступ к реестру \"Заблокированные при продаже приходов (Карантин)\""},
    {"REPORTS:ININVOICESROWSBLOCK:EDIT", "Редактирование", "Доступ к переключению блокировок продаж для приходов"},
};

// The producer price register's keys: the first is the register's own (index -1).
const char *const kReestrPolicies[][3] = {
    {"REF:PRODUCERREESTR", "Реестр цен производителей", "Работа с реестром цен производителей"},
    {"REF:PRODUCERREESTR:Импорт", "Импорт реестра цен", "Доступ к функциям импорта реестра цен"},
    {"REF:PRODUCERREESTR:Регистрация", "Регистрации товаров и производителей в реестрах цен",
     "Доступ к функциям регистрации в реестре цен"},
    {"REF:PRODUCERREESTR:Глоссарии", "Глоссарии в реестре цен", "Доступ к глоссариям в реестре цен"},
    {"REF:PRODUCERREESTR:Редактирование реестров цен", "Редактирование реестров цен",
     "Доступ к функциям редактирования реестров цен"},
};

} // namespace

void RegisterRegistersLogic()
{
    RegisterBadSeriesScriptModule();
    for (const auto &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, 0);
    bool first = true;
    for (const auto &p : kReestrPolicies) {
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, first ? -1 : 0);
        first = false;
    }
    RegisterMOLSPolicy();
}
