#include "RegisterSummariesUnit.h"

#include "DvigNNUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "ReportFrameUnit.h"

void RegisterSummariesUnit()
{
    RegisterKnownForm<TDvigNNForm>();
    RegisterPolicy(QStringLiteral("REPORTS:DVIGNN"), QStringLiteral("Движение по коду"),
                   ReportRightDescription(QStringLiteral("Движение по товарному коду")), true, true, 0);
}
