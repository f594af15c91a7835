#include "RegisterChartsWindows.h"

#include "HorBarGraphUnit.h"
#include "KnownForms.h"
#include "LineGraphUnit.h"
#include "PieGraphUnit.h"

void RegisterChartsWindows()
{
    RegisterKnownForm<TGraphForm>();
    RegisterKnownForm<THorBarGraphForm>();
    RegisterKnownForm<TPieGraphForm>();
    RegisterKnownForm<TLineGraphForm>();
}
