#include "ScriptModules.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "ExecuteCommand.h"
#include "FBUserProgram.h"
#include "LogFileUnit.h"
#include "MyFastScript.h"
#include "PriceScriptHost.h"
#include "ScriptRegistry.h"
#include "ServiceRegistry.h"
#include "TaxSummaryScript.h"
#include "zvProfilerUNit.h"

namespace {
// A module made of the records a unit writes into a registry: recorded again for every host, so
// variable values are those of the moment the host is created.
ScriptModuleFactory recorded(void (*record)(ScriptRegistry &))
{
    return [record](ScriptScope &scope) {
        ScriptRegistry registry;
        record(registry);
        for (const ScriptBinding &b : registry.Bindings())
            scope.AddBinding(b);
    };
}

void recordIni(ScriptRegistry &r) { RegisterInicallmethodclass(r); }
} // namespace

void RegisterScriptModules()
{
    ScriptModuleList &list = ScriptModuleList::instance();
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodLogFile"), recorded(&RegisterLogFileScriptBinding));
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TInicallmethodclass"), recorded(&recordIni));
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodAppParamStr"), recorded(&RegisterCallMethodAppParamStr));
    RegisterProfilerScriptModule();
    RegisterTaxSummaryScriptModule();
    RegisterTcallmethodclassFS();
    RegisterUserProgramScriptModule();
}

void InitScripting()
{
    InitScriptsPath();
    RegisterScriptModules();
    RegisterCommandRunner();
    RegisterPriceScriptHost();
}

void DoneScripting()
{
    FreeKeptCommandObjects();
    UnregisterPriceScriptHost();
    if (std::dynamic_pointer_cast<TCommandRunner>(GetService<ICommandRunner>()))
        RegisterService<ICommandRunner>(nullptr);
    DoneScriptsPath();
}
