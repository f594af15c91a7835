#pragma once
// The registration contract (ScriptScope, ClassEntry, CallContext) over the script engine: what a
// module registers lands in one engine's own scope, its handlers become the engine's natives.
// The first registration of a name wins: a name the engine or an earlier module knows is kept,
// a known class is returned for extension.
#include "ScriptRegistry.h"
#include "fsScript.h"

class EngineScriptScope : public ScriptScope
{
public:
    // needsDataModule: every call registered through this scope returns Empty while no data
    // module is registered.
    explicit EngineScriptScope(TfsScript *engine, bool needsDataModule = false);

    void AddMethod(const QString &declaration, ScriptHandler handler, const QString &category = QString(),
                   const QString &description = QString()) override;
    void AddEnum(const QString &typeName, const QString &members) override;
    void AddEnumSet(const QString &typeName, const QString &members) override;
    void AddConst(const QString &name, const QString &typeName, const Variant &value) override;
    void AddVariable(const QString &name, const QString &typeName, const Variant &value) override;
    ClassEntry *AddClass(const QString &name, const QString &parentName, const QMetaObject *meta = nullptr) override;
    ClassEntry *FindClass(const QString &name) override;
    bool Find(const QString &name) const override;
    QObject *Host() const override { return FEngine; }

    // The contract's view of an engine class (stable for the life of the class).
    static ClassEntry *Wrap(TfsScript *engine, fs::fsClassEntry *cls, bool needsDataModule = false);

private:
    friend void AddEngineNative(ScriptScope &, const QString &, fs::fsNativeFn, const QString &, const QString &, bool);
    friend void AddEngineNative(ScriptScope &, const QString &, fs::fsDirectFn, const QString &, const QString &, bool);
    fs::fsRoutineItem *addMethod(const QString &declaration, ScriptHandler handler, const QString &category,
                                 const QString &description);
    TfsScript *FEngine;
    bool FNeedsDataModule;
};


// As ScriptScope::AddMethod, for a routine that reads and writes its arguments in the engine's
// own call record: on an engine's scope the routine becomes the engine's native as it is (no call
// context between, so a call costs less); on any other scope it is registered through a handler
// that gives it the call context's arguments and writes them all back. takesVarTexts: the routine
// writes its var String arguments only as its last step and runs no script code, so a variable
// passed for one is handed to the call and the routine can change the text without copying it
// (on an engine's scope; see fsRoutineItem::takesVarTexts).
void AddEngineNative(ScriptScope &scope, const QString &declaration, fs::fsNativeFn fn,
                     const QString &category = QString(), const QString &description = QString(),
                     bool takesVarTexts = false);
// The same for a routine given in the engine's short form (fs::fsDirectFn): on an engine's scope
// calls that can take the short form call it without an argument list.
void AddEngineNative(ScriptScope &scope, const QString &declaration, fs::fsDirectFn direct,
                     const QString &category = QString(), const QString &description = QString(),
                     bool takesVarTexts = false);

// Installs the engine's object-handle table as the contract's (done by every host; idempotent).
void InstallScriptObjectTable();

// Runs every module of the process-wide list, in slot order, into the engine's own scope; from
// then on the list takes no more modules.
void AttachScriptModules(TfsScript *engine);
