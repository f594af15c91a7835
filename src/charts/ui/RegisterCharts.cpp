#include "RegisterCharts.h"

#include "HorBarGraphUnit.h"
#include "KnownForms.h"
#include "LineGraphUnit.h"
#include "PieGraphUnit.h"

void RegisterCharts()
{
    RegisterKnownForm<TGraphForm>();
    RegisterKnownForm<THorBarGraphForm>();
    RegisterKnownForm<TPieGraphForm>();
    RegisterKnownForm<TLineGraphForm>();
}
