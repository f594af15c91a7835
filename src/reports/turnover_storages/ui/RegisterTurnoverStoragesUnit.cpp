/*
 * Registers the two window classes as known forms and declares an access policy for each under its
 * own REPORTS: key. The supplier variant is not registered here, and a new window needs both
 * calls.
 */
#include "RegisterTurnoverStoragesUnit.h"

#include "FBUserProgram.h"
#include "KnownForms.h"
#include "OborotSumUnit.h"
#include "OborotSummaryStoragesUnit.h"

void RegisterTurnoverStoragesUnit()
{
    RegisterKnownForm<TOborotSumForm>();
    RegisterKnownForm<TOborotSummaryStoragesForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OBOROTSUM"), QStringLiteral("Товарный отчет"),
                   QStringLiteral("Доступ к отчету \"Товарный отчет\""), true, true, 0);
    RegisterPolicy(QStringLiteral("REPORTS:OBOROTSUMMARYSTORAGES"), QStringLiteral("Суммарная оборотная ведомость товаров по складам"),
                   QStringLiteral("Доступ к отчетной форме \"Суммарная оборотная ведомость товаров по складам\""), true, true, 0);
}
