/*
 * Turns what script modules register into routines, types, constants and classes of one script
 * engine. AttachScriptModules gives each module's factory a short-lived scope, which skips names
 * the engine already finds and passes the rest on, with handlers wrapped in lambdas that outlive
 * the scope. Tests such as the data module's presence and the instance's script class are made in
 * those lambdas, at call time and not at registration. The lambdas of class members capture their
 * wrapper by raw pointer, so Wrap stores wrappers for the life of the engine, or of the process
 * for classes of the global scope.
 */
#include "EngineScriptScope.h"
#include "DataModule.h"
#include "fsObjects.h"

#include <QMetaProperty>
#include <QPointer>
#include <map>
#include <mutex>

using fs::fsCallContext;

namespace {

// The lookup runs at every call that needs a data module, so a routine registered before the
// module appears starts working once it does.
bool dataModuleMissing(bool needed) { return needed && !FindDMInterface(); }

// A view of one engine call, built on the stack. It refers to the record without copying it, so
// SetArg changes the engine's own arguments, and a handler must not keep the context after it
// returns.
class EngineCallContext : public CallContext
{
public:
    explicit EngineCallContext(fsCallContext &c) : FC(c) {}
    int Count() const override { return int(FC.args.size()); }
    const Variant &Arg(int i) const override
    {
        // An index out of range reads as an empty Variant: with two arguments, Arg(2) and Arg(-1)
        // both return this shared value. SetArg ignores such an index.
        static const Variant none;
        return i >= 0 && i < int(FC.args.size()) ? FC.args[size_t(i)] : none;
    }
    void SetArg(int i, const Variant &value) override
    {
        if (i >= 0 && i < int(FC.args.size()))
            FC.args[size_t(i)] = value;
    }
    QObject *Host() const override { return FC.engine; }

private:
    fsCallContext &FC;
};

// A member runs only for an instance whose script class descends from the class the member was
// registered under.
void checkInstance(fsCallContext &c, const QString &className)
{
    // A call without an instance passes unchecked, so handlers and getters can receive a null
    // object.
    if (!c.instance)
        return;
    // The answer for the instance a thread checked last stays good while no scope, class or
    // object record changed.
    struct Passed
    {
        quint64 scopes = ~quint64(0), objects = ~quint64(0);
        const QObject *instance = nullptr;
        const TfsScript *engine = nullptr;
        const QString *className = nullptr;
    };
    // One remembered success per thread. Repeated calls on one object for the same class skip the
    // lookup; alternating between two objects repeats it each time. The class is compared by the
    // address of its name, so callers must pass a string that stays in place, as FC->name does,
    // and not a temporary.
    thread_local Passed passed;
    // Both counters are read before the lookup. If a record changes while it runs, the older
    // numbers are stored and the next call checks again.
    const quint64 scopes = fs::scopesGeneration(), objects = fs::objectTableGeneration();
    if (passed.instance == c.instance && passed.engine == c.engine && passed.className == &className
        && passed.scopes == scopes && passed.objects == objects)
        return;
    quint32 id = fs::objectId(c.instance);
    fs::fsClassEntry *ic = c.engine ? c.engine->Scope().ClassOf(c.instance, id) : nullptr;
    // An object without a script class entry fails like one of an unrelated class; the message
    // then gives its Qt class name. Failures are not remembered, so each further call looks the
    // object up again.
    if (!ic || !ic->InheritsFrom(className))
        throw EInvalidCast(QStringLiteral("Неверное приведение объекта класса %1 к %2")
                               .arg(ic ? ic->name : QString::fromLatin1(c.instance->metaObject()->className()), className));
    passed = Passed{scopes, objects, c.instance, c.engine, &className};
}

// Adapts one engine class, which it does not own, to the contract. The registered lambdas hold
// this wrapper's address, so it must not be destroyed or moved while the engine can still call
// them.
class EngineClassEntry : public ClassEntry
{
public:
    EngineClassEntry(fs::fsClassEntry *c, bool needsDataModule) : FC(c), FNeedsDM(needsDataModule) {}
    QString Name() const override { return FC->name; }
    QString ParentName() const override { return FC->parentName; }

    // There is no instance yet, so the class check is left out and the handler gets a null object;
    // what it returns becomes the call's result.
    void AddConstructor(const QString &declaration, ScriptHandler handler) override
    {
        bool dm = FNeedsDM;
        FC->AddConstructor(declaration, [this, handler, dm](fsCallContext &c) -> Variant {
            if (dataModuleMissing(dm))
                return Variant();
            EngineCallContext ctx(c);
            return handler(nullptr, this, c.name, ctx);
        });
    }

    // The data module is tested before the instance: while it is absent, a call on an object of
    // the wrong class returns Empty and does not raise.
    void AddMethod(const QString &declaration, ScriptHandler handler) override
    {
        bool dm = FNeedsDM;
        FC->AddMethod(declaration, [this, handler, dm](fsCallContext &c) -> Variant {
            if (dataModuleMissing(dm))
                return Variant();
            checkInstance(c, FC->name);
            EngineCallContext ctx(c);
            return handler(c.instance, this, c.name, ctx);
        });
    }

    void AddProperty(const QString &name, const QString &typeName, ScriptGetter getter, ScriptSetter setter) override
    {
        bool dm = FNeedsDM;
        // Stays empty for a property without a setter, and is passed to the engine like that.
        fs::fsNativeFn set;
        if (setter)
            set = [this, setter, dm](fsCallContext &c) -> Variant {
                if (dataModuleMissing(dm))
                    return Variant();
                checkInstance(c, FC->name);
                setter(c.instance, this, c.name, c.value ? *c.value : Variant());
                return Variant();
            };
        FC->AddProperty(name, typeName, [this, getter, dm](fsCallContext &c) -> Variant {
            if (dataModuleMissing(dm) || !getter)
                return Variant();
            checkInstance(c, FC->name);
            return getter(c.instance, this, c.name);
        }, set);
    }

    // One handler serves reading and writing and tells them apart by the name it is given: a
    // property Items calls it with "ITEMS.GET" or "ITEMS.SET".
    void AddIndexProperty(const QString &name, const QString &params, const QString &typeName, ScriptHandler handler,
                          bool readOnly, bool isDefault) override
    {
        bool dm = FNeedsDM;
        const QString up = name.toUpper();
        const QString getName = up + QStringLiteral(".GET"), setName = up + QStringLiteral(".SET");
        fs::fsNativeFn set;
        if (!readOnly)
            set = [this, handler, dm, setName](fsCallContext &c) -> Variant {
                if (dataModuleMissing(dm))
                    return Variant();
                checkInstance(c, FC->name);
                // On a write the new value follows the indexes as the last argument, so Items[3]
                // := 7 reaches the handler as 3, 7. The list is a copy, so the handler's SetArg
                // does not change the engine's arguments.
                std::vector<Variant> args = c.args;
                args.push_back(c.value ? *c.value : Variant());
                fsCallContext inner{c.engine, c.instance, c.classEntry, setName, args, c.value};
                EngineCallContext ctx(inner);
                handler(c.instance, this, inner.name, ctx);
                return Variant();
            };
        FC->AddIndexProperty(name, params, typeName, [this, handler, dm, getName](fsCallContext &c) -> Variant {
            if (dataModuleMissing(dm))
                return Variant();
            checkInstance(c, FC->name);
            EngineCallContext ctx(c);
            return handler(c.instance, this, getName, ctx);
        }, set, isDefault);
    }

    void AddEvent(const QString &name, ScriptEventAdapter adapter) override
    {
        // The assigned routine reference is stored on the object itself, as a dynamic Qt property
        // under this key. The upper-cased name makes the key independent of the case used at
        // registration.
        const QByteArray key = "vexScriptEvent." + name.toUpper().toLatin1();
        FC->AddEvent(name,
            [key](fsCallContext &c) -> Variant {
                if (!c.instance)
                    return Variant();
                QVariant v = c.instance->property(key.constData());
                // An event with no routine assigned reads as 0, the same value that clears it when
                // assigned.
                return v.isValid() ? Variant(v.toInt()) : Variant(0);
            },
            [this, key, adapter](fsCallContext &c) -> Variant {
                if (!c.instance)
                    return Variant();
                checkInstance(c, FC->name);
                Variant ref = c.value ? *c.value : Variant();
                bool none = ref.isNullOrEmpty() || (ref.isOrdinal() && ref.toInt64() == 0);
                // Setting an invalid QVariant removes a dynamic property, so a cleared event
                // leaves nothing behind on the object.
                c.instance->setProperty(key.constData(), none ? QVariant() : QVariant(int(ref.toInt64())));
                if (none) {
                    // The empty handler tells the adapter to detach.
                    adapter(c.instance, ScriptEventHandler());
                    return Variant();
                }
                if (!fs::isRoutineRef(ref))
                    throw EInvalidCast(QStringLiteral("Событию %1 можно присвоить только процедуру скрипта").arg(FC->name));
                // The reference is captured by value because the handler is called long after this
                // call record is gone.
                adapter(c.instance, [ref](std::vector<Variant> &args) { return fs::callRoutineRef(ref, args); });
                return Variant();
            });
    }

    bool HasMember(const QString &name) const override { return FC->FindMember(name) != nullptr; }
    bool InheritsFrom(const QString &className) const override { return FC->InheritsFrom(className); }

    void Publish(const QMetaObject *meta)
    {
        // Starting at propertyOffset takes only the properties this meta-object declares itself;
        // inherited ones are left out.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            QMetaProperty p = meta->property(i);
            const QByteArray pname = p.name();
            ScriptSetter setter;
            if (p.isWritable())
                setter = [pname](QObject *inst, ClassEntry *, const QString &, const Variant &v) {
                    if (inst)
                        inst->setProperty(pname.constData(), v.toQVariant());
                };
            // Types not listed below, such as enums, are published as Variant.
            QString type = QStringLiteral("Variant");
            switch (p.metaType().id()) {
            case QMetaType::Bool: type = QStringLiteral("Boolean"); break;
            case QMetaType::Int: type = QStringLiteral("Integer"); break;
            case QMetaType::LongLong: type = QStringLiteral("Int64"); break;
            case QMetaType::Double: type = QStringLiteral("Double"); break;
            case QMetaType::QString: type = QStringLiteral("String"); break;
            default: break;
            }
            AddProperty(QString::fromLatin1(pname), type,
                        [pname](QObject *inst, ClassEntry *, const QString &) {
                            return inst ? Variant::fromQVariant(inst->property(pname.constData())) : Variant();
                        },
                        setter);
        }
    }

    // Owned by the engine or the global scope; must outlive this wrapper.
    fs::fsClassEntry *FC;
    bool FNeedsDM;
};

// Wrappers of the classes of one engine, freed with the engine.
class EngineClassWrappers : public QObject
{
public:
    explicit EngineClassWrappers(QObject *parent) : QObject(parent) {}
    std::map<std::pair<fs::fsClassEntry *, bool>, std::unique_ptr<EngineClassEntry>> map;
};

// Global classes are shared by engines that may run on different threads, so their wrapper map is
// used under this lock.
std::mutex gGlobalWrappersLock;
std::map<std::pair<fs::fsClassEntry *, bool>, std::unique_ptr<EngineClassEntry>> &globalWrappers()
{
    // Never deleted, so wrappers captured by global natives stay valid even during static
    // destruction at exit.
    static auto *m = new std::map<std::pair<fs::fsClassEntry *, bool>, std::unique_ptr<EngineClassEntry>>;
    return *m;
}
} // namespace

// Returns the same wrapper for the same class and flag. The flag is part of the key because a
// wrapper fixes it for what is registered through it: two modules extending one class can differ
// in needing the data module.
ClassEntry *EngineScriptScope::Wrap(TfsScript *engine, fs::fsClassEntry *cls, bool needsDataModule)
{
    if (!cls)
        return nullptr;
    auto key = std::make_pair(cls, needsDataModule);
    // Compares the entry and not just the name, so an engine's own class that shares a global
    // class's name is stored with the engine.
    if (fs::globalScope().FindLocal(cls->name) == cls) {
        std::lock_guard lock(gGlobalWrappersLock);
        auto &m = globalWrappers();
        auto it = m.find(key);
        if (it == m.end())
            it = m.emplace(key, std::make_unique<EngineClassEntry>(cls, needsDataModule)).first;
        return it->second.get();
    }
    EngineClassWrappers *w = nullptr;
    // A failed cast sets w back to null, so after the loop it is either the engine's store or
    // null. The store is a QObject child, which Qt deletes together with the engine.
    for (QObject *child : engine->children())
        if ((w = dynamic_cast<EngineClassWrappers *>(child)))
            break;
    if (!w)
        w = new EngineClassWrappers(engine);
    auto it = w->map.find(key);
    if (it == w->map.end())
        it = w->map.emplace(key, std::make_unique<EngineClassEntry>(cls, needsDataModule)).first;
    return it->second.get();
}

EngineScriptScope::EngineScriptScope(TfsScript *engine, bool needsDataModule)
    : FEngine(engine), FNeedsDataModule(needsDataModule)
{
    InstallScriptObjectTable();
}

void EngineScriptScope::AddMethod(const QString &declaration, ScriptHandler handler, const QString &category,
                                  const QString &description)
{
    addMethod(declaration, std::move(handler), category, description);
}

// Returns null when the name was already taken, without reporting it to the module.
fs::fsRoutineItem *EngineScriptScope::addMethod(const QString &declaration, ScriptHandler handler,
                                                const QString &category, const QString &description)
{
    // the first registration of a name wins, the engine's own included
    if (FEngine->Find(ScriptDeclaredName(declaration)))
        return nullptr;
    bool dm = FNeedsDataModule;
    return FEngine->AddMethod(declaration, [handler, dm](fsCallContext &c) -> Variant {
        if (dataModuleMissing(dm))
            return Variant();
        EngineCallContext ctx(c);
        return handler(nullptr, nullptr, c.name, ctx);
    }, category, description);
}

void AddEngineNative(ScriptScope &scope, const QString &declaration, fs::fsNativeFn fn, const QString &category,
                     const QString &description, bool takesVarTexts)
{
    if (auto *s = dynamic_cast<EngineScriptScope *>(&scope)) {
        // the first registration of a name wins, the engine's own included
        if (s->FEngine->Find(ScriptDeclaredName(declaration)))
            return;
        // The direct path has no handler wrapper to test for the data module, so the test is put
        // around the routine here.
        if (s->FNeedsDataModule)
            fn = [fn = std::move(fn)](fsCallContext &c) -> Variant { return dataModuleMissing(true) ? Variant() : fn(c); };
        if (fs::fsRoutineItem *r = s->FEngine->AddMethod(declaration, std::move(fn), category, description))
            r->takesVarTexts = takesVarTexts;
        return;
    }
    // On any other scope the routine works on a copied argument list, with no engine, instance or
    // class in its record. If it raises, nothing is written back.
    scope.AddMethod(declaration, [fn = std::move(fn)](QObject *, ClassEntry *, const QString &name, CallContext &c) {
        std::vector<Variant> args;
        args.reserve(size_t(std::max(0, c.Count())));
        for (int i = 0; i < c.Count(); ++i)
            args.push_back(c.Arg(i));
        fsCallContext call{nullptr, nullptr, nullptr, name, args, nullptr};
        Variant r = fn(call);
        for (int i = 0; i < c.Count(); ++i)
            c.SetArg(i, args[size_t(i)]);
        return r;
    }, category, description);
}

void AddEngineNative(ScriptScope &scope, const QString &declaration, fs::fsDirectFn direct, const QString &category,
                     const QString &description, bool takesVarTexts)
{
    auto *s = dynamic_cast<EngineScriptScope *>(&scope);
    // The short form has no place for the data module test, so such a scope gets the routine as an
    // ordinary native through the overload above, which adds it.
    if (!s || s->FNeedsDataModule) {
        AddEngineNative(scope, declaration, fs::nativeOf(direct, fs::parseHeader(declaration)), category, description,
                        takesVarTexts);
        return;
    }
    // the first registration of a name wins, the engine's own included
    if (s->FEngine->Find(ScriptDeclaredName(declaration)))
        return;
    if (fs::fsRoutineItem *r = s->FEngine->AddDirectMethod(declaration, direct, category, description))
        r->takesVarTexts = takesVarTexts;
}

void EngineScriptScope::AddEnum(const QString &typeName, const QString &members)
{
    // Only the type name is tested here, not the names of the members.
    if (!FEngine->Find(typeName))
        FEngine->AddEnum(typeName, members);
}

void EngineScriptScope::AddEnumSet(const QString &typeName, const QString &members)
{
    if (!FEngine->Find(typeName))
        FEngine->AddEnumSet(typeName, members);
}

void EngineScriptScope::AddConst(const QString &name, const QString &typeName, const Variant &value)
{
    if (!FEngine->Find(name))
        FEngine->AddConst(name, typeName, value);
}

void EngineScriptScope::AddVariable(const QString &name, const QString &typeName, const Variant &value)
{
    if (!FEngine->Find(name))
        FEngine->AddVariable(name, typeName, value);
}

ClassEntry *EngineScriptScope::AddClass(const QString &name, const QString &parentName, const QMetaObject *meta)
{
    // a class known already (the engine's own or an earlier module's) is extended, never shadowed
    fs::fsClassEntry *c = FEngine->Scope().FindClass(name);
    bool existed = c != nullptr;
    if (!c)
        c = FEngine->AddClass(name, parentName);
    auto *e = static_cast<EngineClassEntry *>(Wrap(FEngine, c, FNeedsDataModule));
    // For a class that existed before, both parentName and meta are ignored; the caller only gets
    // the wrapper to add members to.
    if (meta && !existed)
        e->Publish(meta);
    return e;
}

ClassEntry *EngineScriptScope::FindClass(const QString &name)
{
    // An unknown name gives null, which Wrap passes through.
    return Wrap(FEngine, FEngine->Scope().FindClass(name), FNeedsDataModule);
}

bool EngineScriptScope::Find(const QString &name) const { return FEngine->Find(name) != nullptr; }

void InstallScriptObjectTable()
{
    static std::once_flag once;
    // Engines may be created on several threads; call_once makes late callers wait until the table
    // is in place.
    std::call_once(once, [] {
        SetScriptObjectTable(ScriptObjectTable{
            [](QObject *o, const QString &cls) { return fs::objectToVariant(o, cls); },
            [](const Variant &v) { return fs::variantToObject(v); }});
    });
}

void AttachScriptModules(TfsScript *engine)
{
    for (const ScriptModule &m : ScriptModuleList::instance().TakeForHost()) {
        if (!m.factory)
            continue;
        // A scope per module, as the flag differs between modules. It ends with the loop step, so
        // a factory must not keep a reference to it; the lambdas hold copies of the flag and
        // handler instead.
        EngineScriptScope scope(engine, m.needsDataModule);
        m.factory(scope);
    }
}
