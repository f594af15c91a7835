/*
 * Loads, compiles and runs price scripts for callers that know only the IPriceScriptHost service.
 * LoadPriceScript returns a script even when compiling fails; RunPriceScript then refuses it with
 * the compile error. A run sets the variables, executes, and reads the answer from the script
 * variable Result.
 */
#include "PriceScriptHost.h"

#include "MyFastScript.h"
#include "PriceScripts.h"
#include "ServiceRegistry.h"

namespace {

// The variables the data module sets before each run; they exist before the script is
// compiled so that the script may use them.
const char *const PriceScriptVariables[] = {"Result", "EqualPricesPercent", "FirstPercentFormula", "FirstPercentType",
                                            "Price", "FirstPrice", "NDS", "ID_GOODS"};

class TPriceScriptHost : public IPriceScriptHost
{
public:
    QObject *LoadPriceScript(const QString &FileName, QObject *Owner) override
    {
        auto *script = new TMyFastScript(Owner);
        try {
            script->LoadFromFile(FileName);
        } catch (...) {
            // The caller receives no pointer when loading fails, so the half-made host is removed
            // here instead of lingering with Owner.
            delete script;
            throw;
        }
        for (const char *name : PriceScriptVariables)
            script->SetVariable(QString::fromLatin1(name), QStringLiteral("Variant"), Variant());
        if (!script->Compile())
            script->HintErrorStr();
        return script;
    }

    Variant RunPriceScript(QObject *Script, const std::vector<std::pair<QString, Variant>> &Variables) override
    {
        auto *script = qobject_cast<TMyFastScript *>(Script);
        if (!script)
            throw Exception(QStringLiteral("Скрипт не загружен"));
        if (!script->IsCompiled())
            throw Exception(script->GetErrorString());
        for (const auto &[name, value] : Variables)
            script->SetVariable(name, QStringLiteral("Variant"), value);
        // Cleared so that an error from an earlier run is not taken for one of this run below.
        script->ErrorMsg.clear();
        try {
            script->Execute();
        } catch (const Exception &e) {
            throw Exception(script->ErrorMsg.isEmpty() ? e.message() : script->ErrorMsg);
        }
        if (!script->ErrorMsg.isEmpty())
            throw Exception(script->ErrorMsg);
        return script->GetVariable(QStringLiteral("Result"));
    }
};

} // namespace

void RegisterPriceScriptHost() { RegisterService<IPriceScriptHost>(std::make_shared<TPriceScriptHost>()); }

void UnregisterPriceScriptHost()
{
    // Withdraws the service only if it is still this implementation; one registered later by
    // others stays.
    if (std::dynamic_pointer_cast<TPriceScriptHost>(GetService<IPriceScriptHost>()))
        RegisterService<IPriceScriptHost>(nullptr);
}
