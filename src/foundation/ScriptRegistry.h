#pragma once
// The record of what each script binding exposes to user scripts: classes with their parents,
// enumerations, constants, variables, method and function declarations with categories and
// descriptions, and the one dispatcher that performs the calls. The script engine reads these
// records and turns them into script classes and functions.
//
// Bindings register through explicit functions that the program calls at start-up
// (static initialisers in static libraries would be dropped by the linker).
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A native object handed to scripts; the dispatcher knows its class from the class name.
using ScriptInstance = std::shared_ptr<void>;

// instance: the object the method is called on (a constructor stores its new object there);
// className: the script class ("" for a plain function); methodName: upper-cased;
// args: the call's arguments (var parameters may be written back); result: the returned value.
using ScriptDispatcher = std::function<void(ScriptInstance &instance, const QString &className,
                                            const QString &methodName, std::vector<Variant> &args,
                                            Variant &result)>;

struct ScriptMethodRecord
{
    QString declaration;
    QString description;
};

struct ScriptClassRecord
{
    QString name;
    QString parent;
    std::vector<ScriptMethodRecord> methods;
};

struct ScriptEnumRecord
{
    QString name;
    QStringList values; // in order, the first being 0
};

struct ScriptConstRecord
{
    QString name;
    QString typeName;
    Variant value;
};

struct ScriptVariableRecord
{
    QString name;
    QString typeName;
    Variant value;
};

struct ScriptFunctionRecord
{
    QString declaration;
    QString category;
    QString description;
};

class ScriptBinding
{
public:
    ScriptBinding(const QString &name, ScriptDispatcher dispatcher)
        : FName(name), FDispatcher(std::move(dispatcher)) {}

    const QString &Name() const { return FName; }
    const ScriptDispatcher &Dispatcher() const { return FDispatcher; }

    ScriptClassRecord &AddClass(const QString &name, const QString &parent);
    // A method declaration of a class added before; throws when the class is unknown here.
    void AddMethod(const QString &className, const QString &declaration, const QString &description = QString());
    void AddEnum(const QString &name, const QStringList &values);
    void AddConst(const QString &name, const QString &typeName, const Variant &value);
    void AddVariable(const QString &name, const QString &typeName, const Variant &value);
    void AddFunction(const QString &declaration, const QString &category, const QString &description);

    const std::vector<ScriptClassRecord> &Classes() const { return FClasses; }
    const std::vector<ScriptEnumRecord> &Enums() const { return FEnums; }
    const std::vector<ScriptConstRecord> &Consts() const { return FConsts; }
    const std::vector<ScriptVariableRecord> &Variables() const { return FVariables; }
    const std::vector<ScriptFunctionRecord> &Functions() const { return FFunctions; }
    const ScriptClassRecord *FindClass(const QString &name) const;

    // Calls the dispatcher.
    Variant Call(ScriptInstance &instance, const QString &className, const QString &methodName,
                 std::vector<Variant> &args) const;

private:
    QString FName;
    ScriptDispatcher FDispatcher;
    std::vector<ScriptClassRecord> FClasses;
    std::vector<ScriptEnumRecord> FEnums;
    std::vector<ScriptConstRecord> FConsts;
    std::vector<ScriptVariableRecord> FVariables;
    std::vector<ScriptFunctionRecord> FFunctions;
};

class ScriptRegistry
{
public:
    // Adds a binding; a binding of the same name registered before is replaced.
    ScriptBinding &AddBinding(const QString &name, ScriptDispatcher dispatcher);
    const ScriptBinding *FindBinding(const QString &name) const;
    // The binding that declares a class of this name (case-insensitive), or null.
    const ScriptBinding *FindClassBinding(const QString &className) const;
    const std::deque<ScriptBinding> &Bindings() const { return FBindings; }

private:
    mutable std::mutex FLock;
    std::deque<ScriptBinding> FBindings;
};

// The script registry of the service registry; a fresh one is registered on first use.
std::shared_ptr<ScriptRegistry> GetScriptRegistry();
