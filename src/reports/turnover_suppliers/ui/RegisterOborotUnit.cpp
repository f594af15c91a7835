#include "RegisterOborotUnit.h"

#include "FBUserProgram.h"
#include "KnownForms.h"
#include "OborotUnit.h"

void RegisterOborotUnit()
{
    RegisterKnownForm<TOborotForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OBOROTGOODS"), QStringLiteral("Оборотная ведомость по товарам"),
                   QStringLiteral("Доступ к отчетной форме \"Оборотная ведомость по товарам\""), true, true, 0);
}
