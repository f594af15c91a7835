#include "RegisterRegisters.h"

#include "BadSeriesUnit.h"
#include "FBUserProgram.h"

namespace {

// key, caption, description
const char *const kPolicies[][3] = {
    {"INTEGRATION:BADSERIESREPORT", "Отчет по забракованным сериям (ручной набор)",
     "Доступ к отчету по забракованным сериям (ручной набор)"},
    {"REPORTS:ININVOICESROWSBLOCK", "Реестр заблокированных при продаже приходов (Карантин)",
     "Доступ к реестру \"Заблокированные при продаже приходов (Карантин)\""},
    {"REPORTS:ININVOICESROWSBLOCK:EDIT", "Редактирование", "Доступ к переключению блокировок продаж для приходов"},
};

} // namespace

void RegisterRegisters()
{
    RegisterBadSeriesScriptModule();
    for (const auto &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), true, true, 0);
}
