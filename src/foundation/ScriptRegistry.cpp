#include "ScriptRegistry.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"

ScriptClassRecord &ScriptBinding::AddClass(const QString &name, const QString &parent)
{
    FClasses.push_back({name, parent, {}});
    return FClasses.back();
}

const ScriptClassRecord *ScriptBinding::FindClass(const QString &name) const
{
    for (const ScriptClassRecord &c : FClasses)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void ScriptBinding::AddMethod(const QString &className, const QString &declaration, const QString &description)
{
    for (ScriptClassRecord &c : FClasses)
        if (c.name.compare(className, Qt::CaseInsensitive) == 0) {
            c.methods.push_back({declaration, description});
            return;
        }
    throw Exception(QStringLiteral("Класс %1 не зарегистрирован в привязке %2").arg(className, FName));
}

void ScriptBinding::AddEnum(const QString &name, const QStringList &values) { FEnums.push_back({name, values}); }

void ScriptBinding::AddConst(const QString &name, const QString &typeName, const Variant &value)
{
    FConsts.push_back({name, typeName, value});
}

void ScriptBinding::AddVariable(const QString &name, const QString &typeName, const Variant &value)
{
    FVariables.push_back({name, typeName, value});
}

void ScriptBinding::AddFunction(const QString &declaration, const QString &category, const QString &description)
{
    FFunctions.push_back({declaration, category, description});
}

Variant ScriptBinding::Call(ScriptInstance &instance, const QString &className, const QString &methodName,
                            std::vector<Variant> &args) const
{
    Variant result;
    if (FDispatcher)
        FDispatcher(instance, className, methodName.toUpper(), args, result);
    return result;
}

ScriptBinding &ScriptRegistry::AddBinding(const QString &name, ScriptDispatcher dispatcher)
{
    std::lock_guard lock(FLock);
    for (ScriptBinding &b : FBindings)
        if (b.Name() == name) {
            b = ScriptBinding(name, std::move(dispatcher));
            return b;
        }
    FBindings.emplace_back(name, std::move(dispatcher));
    return FBindings.back();
}

const ScriptBinding *ScriptRegistry::FindBinding(const QString &name) const
{
    std::lock_guard lock(FLock);
    for (const ScriptBinding &b : FBindings)
        if (b.Name() == name)
            return &b;
    return nullptr;
}

const ScriptBinding *ScriptRegistry::FindClassBinding(const QString &className) const
{
    std::lock_guard lock(FLock);
    for (const ScriptBinding &b : FBindings)
        if (b.FindClass(className))
            return &b;
    return nullptr;
}

std::shared_ptr<ScriptRegistry> GetScriptRegistry()
{
    static std::mutex creating;
    std::lock_guard lock(creating);
    auto r = GetService<ScriptRegistry>();
    if (!r) {
        r = std::make_shared<ScriptRegistry>();
        RegisterService<ScriptRegistry>(r);
    }
    return r;
}
