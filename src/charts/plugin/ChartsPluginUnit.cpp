#include "ChartsPluginUnit.h"

#include "FormPlugin.h"

void RegisterCharts()
{
    for (const char *form : {"TGraphForm", "THorBarGraphForm", "TPieGraphForm", "TLineGraphForm"})
        RegisterPluginForm(QLatin1String(form), QLatin1String(ChartsPluginName));
}
