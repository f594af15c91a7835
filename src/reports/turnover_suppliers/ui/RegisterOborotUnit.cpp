/*
 * Makes both goods turnover windows known to the program and registers an access right for each. A
 * window and its right are registered by separate calls, so adding another report here takes both,
 * with a policy key of its own.
 */
#include "RegisterOborotUnit.h"

#include "FBUserProgram.h"
#include "KnownForms.h"
#include "OborotSummarySuppliersUnit.h"
#include "OborotUnit.h"

void RegisterOborotUnit()
{
    RegisterKnownForm<TOborotForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OBOROTGOODS"), QStringLiteral("Оборотная ведомость по товарам"),
                   QStringLiteral("Доступ к отчетной форме \"Оборотная ведомость по товарам\""), true, true, 0);
    RegisterKnownForm<TOborotSummarySuppliersForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OBOROTSUMMARYSUPPLIERS"), QStringLiteral("Суммарная оборотная ведомость товаров по поставщикам"),
                   QStringLiteral("Доступ к отчетной форме \"Суммарная оборотная ведомость товаров по поставщикам\""), true, true, 0);
}
