#include "RegisterRegisters.h"

#include "RegisterBadSeriesWindows.h"
#include "RegisterRegistersLogic.h"
#include "RegisterRegistersWindows.h"
#include "WebBrowserPluginUnit.h"

void RegisterRegisters()
{
    RegisterRegistersLogic();
    RegisterRegistersWindows();
    RegisterBadSeriesWindows();
    RegisterWebBrowserPlugin();
}
