/*
 * Records what native code offers to scripts and installs it into a script's scope. A
 * ScriptBinding collects classes, constants, variables and functions under one name with one
 * dispatcher, and ScriptRegistry keeps the bindings. ScriptScope::AddBinding turns these records
 * into scope entries whose handlers go through callBinding to the dispatcher. Objects cross
 * between native code and scripts through the object table, which has to be installed with
 * SetScriptObjectTable before the first real object is converted. ScriptModuleList is separate: an
 * ordered list of module factories that accepts additions until TakeForHost is called.
 */
#include "ScriptRegistry.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"
#include "zvVariants.h"

#include <QMetaObject>
#include <algorithm>

ScriptClassRecord &ScriptBinding::AddClass(const QString &name, const QString &parent)
{
    // Names are not checked for duplicates. FindClass and AddMethod both stop at the first match,
    // so a second class of the same name is not reached through them.
    FClasses.push_back({name, parent, {}});
    return FClasses.back();
}

const ScriptClassRecord *ScriptBinding::FindClass(const QString &name) const
{
    // Class names match in any case, while AddBinding and FindBinding compare binding names
    // exactly.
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
    // A class has to be added before its methods; otherwise the call throws and records nothing.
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
    // The method name is upper-cased, so a dispatcher must compare with upper-case names; the
    // class name is passed as given. instance and args go by reference and may be changed, which
    // callBinding relies on. Without a dispatcher the result stays an empty Variant.
    if (FDispatcher)
        FDispatcher(instance, className, methodName.toUpper(), args, result);
    return result;
}

ScriptBinding &ScriptRegistry::AddBinding(const QString &name, ScriptDispatcher dispatcher)
{
    std::lock_guard lock(FLock);
    for (ScriptBinding &b : FBindings)
        if (b.Name() == name) {
            // A binding of the same name is replaced in its place, so everything recorded in the
            // old one is gone and the caller fills the returned binding anew.
            b = ScriptBinding(name, std::move(dispatcher));
            return b;
        }
    FBindings.emplace_back(name, std::move(dispatcher));
    return FBindings.back();
}

const ScriptBinding *ScriptRegistry::FindBinding(const QString &name) const
{
    // The lock covers the search, not the use of the returned pointer afterwards.
    std::lock_guard lock(FLock);
    for (const ScriptBinding &b : FBindings)
        if (b.Name() == name)
            return &b;
    return nullptr;
}

const ScriptBinding *ScriptRegistry::FindClassBinding(const QString &className) const
{
    std::lock_guard lock(FLock);
    // When several bindings record the class, the one that comes first in the list wins.
    for (const ScriptBinding &b : FBindings)
        if (b.FindClass(className))
            return &b;
    return nullptr;
}

std::shared_ptr<ScriptRegistry> GetScriptRegistry()
{
    // Makes the lookup and the registration one step; otherwise two threads could both find no
    // registry and each create one.
    static std::mutex creating;
    std::lock_guard lock(creating);
    auto r = GetService<ScriptRegistry>();
    if (!r) {
        r = std::make_shared<ScriptRegistry>();
        RegisterService<ScriptRegistry>(r);
    }
    return r;
}

// ============================================================================ object table

namespace {
std::mutex gObjectTableLock;
ScriptObjectTable gObjectTable;

ScriptObjectTable objectTable()
{
    // Returns a copy so that the callbacks run after the lock is released; a callback that
    // installs another table would otherwise block on the lock.
    std::lock_guard lock(gObjectTableLock);
    return gObjectTable;
}
} // namespace

void SetScriptObjectTable(ScriptObjectTable table)
{
    std::lock_guard lock(gObjectTableLock);
    gObjectTable = std::move(table);
}

Variant ScriptObjectToValue(QObject *o, const QString &className)
{
    // Null becomes 0 without consulting the table, so it converts even when no table is installed.
    // ScriptValueToObject turns 0 back into null in the same way.
    if (!o)
        return Variant(0);
    ScriptObjectTable t = objectTable();
    if (!t.toValue)
        throw Exception(QStringLiteral("Объекты скриптов недоступны: обработчик скриптов не подключен"));
    return t.toValue(o, className);
}

QObject *ScriptValueToObject(const Variant &v)
{
    // The ordinal test comes first so that toInt64 is asked only of a value that is a whole
    // number.
    if (v.isNullOrEmpty() || (v.isOrdinal() && v.toInt64() == 0))
        return nullptr;
    ScriptObjectTable t = objectTable();
    if (!t.fromValue)
        throw Exception(QStringLiteral("Объекты скриптов недоступны: обработчик скриптов не подключен"));
    return t.fromValue(v);
}

// ============================================================================ call context

QString CallContext::ArgString(int i) const
{
    const Variant &v = Arg(i);
    // A null or empty value becomes an empty string instead of going through toString.
    return v.isNullOrEmpty() ? QString() : v.toString();
}

int CallContext::ArgInteger(int i) const { return Arg(i).toInt(); }
// Narrowing keeps the low bits in this and the next two methods: as a byte, 300 arrives as 44 and
// -1 as 255.
quint8 CallContext::ArgByte(int i) const { return quint8(Arg(i).toInt64()); }
quint16 CallContext::ArgWord(int i) const { return quint16(Arg(i).toInt64()); }
quint32 CallContext::ArgCardinal(int i) const { return quint32(Arg(i).toInt64()); }
qint64 CallContext::ArgInt64(int i) const { return Arg(i).toInt64(); }
double CallContext::ArgDouble(int i) const { return Arg(i).toDouble(); }
DateTime CallContext::ArgDateTime(int i) const { return Arg(i).toDouble(); }

Currency CallContext::ArgCurrency(int i) const
{
    const Variant &v = Arg(i);
    // A value that is already money is taken directly, because a detour through double can lose
    // the last digits of a large amount.
    if (v.type() == Variant::CurrencyT)
        return v.toCurrency();
    return Currency::fromDouble(v.toDouble());
}

bool CallContext::ArgBoolean(int i) const { return Arg(i).toBool(); }

QChar CallContext::ArgChar(int i) const
{
    QString s = ArgString(i);
    // An empty string gives character 0, as there is no first character to take.
    return s.isEmpty() ? QChar(0) : s.at(0);
}

QObject *CallContext::ArgObject(int i) const { return ScriptValueToObject(Arg(i)); }

std::vector<Variant> CallContext::ArgList(int i) const
{
    std::vector<Variant> r;
    const Variant &v = Arg(i);
    // A single value that is not an array gives an empty list, not a list of one.
    if (!v.isArray())
        return r;
    for (int k = 0; k < v.count(); ++k)
        r.push_back(v.at(k));
    return r;
}

int CallContext::ArgAsInteger(int i, int def) const { return AsInteger(Arg(i), def); }
double CallContext::ArgAsFloat(int i, double def) const { return AsFloat(Arg(i), def); }
bool CallContext::ArgAsBoolean(int i, bool def) const { return AsBoolean(Arg(i), def); }

void CallContext::throwInvalidCast(QObject *o, const char *target)
{
    throw EInvalidCast(QStringLiteral("Неверное приведение объекта класса %1 к %2")
                           .arg(QString::fromLatin1(o->metaObject()->className()), QString::fromLatin1(target)));
}

Variant ScriptResult::Byte(quint8 v) { return Variant::unsignedOrdinal(v, 17); }
Variant ScriptResult::Word(quint16 v) { return Variant::unsignedOrdinal(v, 18); }
Variant ScriptResult::Cardinal(quint32 v) { return Variant::unsignedOrdinal(qint64(v), 19); }
// The leading :: is needed because inside this function the plain name means
// ScriptResult::Currency, not the money type.
Variant ScriptResult::Currency(double v) { return Variant(::Currency::fromDouble(v)); }

// ============================================================================ scopes

QString ScriptDeclaredName(const QString &declaration)
{
    // Skips the first word and the spaces after it, then takes the second word: "function Foo(A:
    // Integer)" gives "Foo". The declaration must begin with a keyword, since "Foo(A)" alone gives
    // an empty name.
    const QString s = declaration.trimmed();
    int p = 0;
    while (p < s.size() && (s.at(p).isLetterOrNumber() || s.at(p) == QLatin1Char('_')))
        ++p; // the leading word
    while (p < s.size() && s.at(p).isSpace())
        ++p;
    int end = p;
    while (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == QLatin1Char('_')))
        ++end;
    return s.mid(p, end - p);
}

void ClassEntry::AddMethodIfNew(const QString &declaration, ScriptHandler handler)
{
    // A member already present is kept and the new handler is dropped, so the order of
    // registration decides which one scripts get.
    if (!HasMember(ScriptDeclaredName(declaration)))
        AddMethod(declaration, std::move(handler));
}

void ClassEntry::AddPropertyIfNew(const QString &name, const QString &typeName, ScriptGetter getter, ScriptSetter setter)
{
    if (!HasMember(name))
        AddProperty(name, typeName, std::move(getter), std::move(setter));
}

void ScriptScope::AddMethodIfNew(const QString &declaration, ScriptHandler handler, const QString &category,
                                 const QString &description)
{
    if (!Find(ScriptDeclaredName(declaration)))
        AddMethod(declaration, std::move(handler), category, description);
}

ClassEntry *ScriptScope::AddClassIfNew(const QString &name, const QString &parentName, const QMetaObject *meta)
{
    // An existing class is returned as it is, and parentName and meta are ignored. The caller can
    // then add members to it, as AddBinding does.
    if (ClassEntry *c = FindClass(name))
        return c;
    return AddClass(name, parentName, meta);
}

namespace {
// A native object of a recorded binding, held for scripts as an object of the handle table.
class ScriptBindingInstance : public QObject
{
public:
    explicit ScriptBindingInstance(ScriptInstance held) : held(std::move(held)) {}
    ScriptInstance held;
};

// Calls the dispatcher with the call's arguments, writes them all back (only var parameters
// reach the script) and hands a new native object out as a script object.
Variant callBinding(const std::shared_ptr<const ScriptBinding> &b, QObject *instance, const QString &className,
                    const QString &name, CallContext &ctx, bool constructor)
{
    // Stays empty for plain functions and constructors, which are called without an object.
    ScriptInstance inst;
    ScriptBindingInstance *holder = nullptr;
    if (instance) {
        // dynamic_cast is used because qobject_cast needs the Q_OBJECT macro, which
        // ScriptBindingInstance does not have. An object that did not come from a binding is
        // refused here instead of reaching the dispatcher.
        holder = dynamic_cast<ScriptBindingInstance *>(instance);
        if (!holder)
            throw EInvalidCast(QStringLiteral("Объект класса %1 не является объектом %2")
                                   .arg(QString::fromLatin1(instance->metaObject()->className()), className));
        inst = holder->held;
    }
    // The dispatcher gets its own copy of the arguments. If it throws, none of its changes reach
    // the caller's context.
    std::vector<Variant> args;
    args.reserve(size_t(ctx.Count()));
    for (int i = 0; i < ctx.Count(); ++i)
        args.push_back(ctx.Arg(i));
    Variant result = b->Call(inst, className, name, args);
    // Both limits are needed because the dispatcher has the vector itself and may shorten or
    // lengthen it.
    for (int i = 0; i < ctx.Count() && i < int(args.size()); ++i)
        ctx.SetArg(i, args[size_t(i)]);
    // A constructor delivers its object by filling inst, and the dispatcher's result is ignored.
    // If inst is still empty, the script gets 0 instead of an object.
    if (constructor)
        return inst ? ScriptObjectToValue(new ScriptBindingInstance(inst), className) : Variant(0);
    // The dispatcher may have replaced or cleared the instance, and later calls on the same script
    // object must see that.
    if (holder && holder->held != inst)
        holder->held = inst;
    return result;
}

// "property Name :Type read [write]" of a recorded class.
bool parseRecordedProperty(const QString &declaration, QString &name, QString &type, bool &writable)
{
    const QString s = declaration.trimmed();
    if (!s.startsWith(QLatin1String("property "), Qt::CaseInsensitive))
        return false;
    // The 9 is the length of "property ". From "property Count: Integer read write" come the name
    // Count, the type Integer and writable true. Without a colon the whole rest is the name, the
    // type is Variant and the property is read-only.
    QString rest = s.mid(9).trimmed();
    int colon = rest.indexOf(QLatin1Char(':'));
    name = (colon < 0 ? rest : rest.left(colon)).trimmed();
    // simplified() reduces runs of spaces to one, so the split yields no empty words between the
    // type and the access words.
    QStringList words = colon < 0 ? QStringList() : rest.mid(colon + 1).simplified().split(QLatin1Char(' '));
    type = words.isEmpty() ? QStringLiteral("Variant") : words.first();
    writable = false;
    for (const QString &w : words)
        if (w.compare(QLatin1String("write"), Qt::CaseInsensitive) == 0)
            writable = true;
    return true;
}
} // namespace

void ScriptScope::AddBinding(const ScriptBinding &binding)
{
    // The handlers below share this copy, so they keep working if the registry replaces the
    // binding later. What is added to the original after this point does not reach the scope.
    auto b = std::make_shared<const ScriptBinding>(binding);
    for (const ScriptEnumRecord &e : b->Enums())
        AddEnum(e.name, e.values.join(QLatin1Char(',')));
    for (const ScriptConstRecord &c : b->Consts())
        AddConst(c.name, c.typeName, c.value);
    for (const ScriptVariableRecord &v : b->Variables())
        AddVariable(v.name, v.typeName, v.value);
    for (const ScriptFunctionRecord &f : b->Functions())
        AddMethod(f.declaration,
                  [b](QObject *, ClassEntry *, const QString &name, CallContext &ctx) {
                      // Plain functions are called with no object and an empty class name, which
                      // lets the dispatcher tell them from methods.
                      return callBinding(b, nullptr, QString(), name, ctx, false);
                  },
                  f.category, f.description);
    for (const ScriptClassRecord &c : b->Classes()) {
        // If the scope already has the class, the recorded members are added to it and the
        // recorded parent is not used.
        ClassEntry *cls = AddClassIfNew(c.name, c.parent);
        const QString className = c.name;
        for (const ScriptMethodRecord &m : c.methods) {
            QString prop, type;
            bool writable = false;
            // Properties are recorded in the same list as methods and are told apart by the
            // leading word "property".
            if (parseRecordedProperty(m.declaration, prop, type, writable)) {
                // Left empty for a read-only property.
                ScriptSetter setter;
                if (writable)
                    setter = [b, className](QObject *inst, ClassEntry *, const QString &name, const Variant &value) {
                        // Presents the assigned value as a call with one argument, so that writing
                        // takes the same route as a method call. Reading uses the same name with
                        // no arguments, so the argument count is what tells the dispatcher the two
                        // apart.
                        struct One : CallContext
                        {
                            Variant v;
                            int Count() const override { return 1; }
                            const Variant &Arg(int i) const override
                            {
                                // Static because Arg returns a reference, which must stay valid
                                // after the call.
                                static const Variant none;
                                return i == 0 ? v : none;
                            }
                            // The write-back that callBinding makes ends here, so a dispatcher
                            // cannot change the value in the script that assigned it.
                            void SetArg(int, const Variant &) override {}
                            QObject *Host() const override { return nullptr; }
                        } ctx;
                        ctx.v = value;
                        callBinding(b, inst, className, name, ctx, false);
                    };
                cls->AddProperty(prop, type,
                                 [b, className](QObject *inst, ClassEntry *, const QString &name) {
                                     struct None : CallContext
                                     {
                                         int Count() const override { return 0; }
                                         const Variant &Arg(int) const override
                                         {
                                             static const Variant none;
                                             return none;
                                         }
                                         void SetArg(int, const Variant &) override {}
                                         QObject *Host() const override { return nullptr; }
                                     } ctx;
                                     return callBinding(b, inst, className, name, ctx, false);
                                 },
                                 setter);
                continue;
            }
            const bool ctor = m.declaration.trimmed().startsWith(QLatin1String("constructor"), Qt::CaseInsensitive);
            ScriptHandler h = [b, className, ctor](QObject *inst, ClassEntry *, const QString &name, CallContext &ctx) {
                // A constructor called on an existing object does not pass that object on, so the
                // dispatcher starts with an empty instance.
                return callBinding(b, ctor ? nullptr : inst, className, name, ctx, ctor);
            };
            if (ctor)
                cls->AddConstructor(m.declaration, h);
            else
                cls->AddMethod(m.declaration, h);
        }
    }
}

// ============================================================================ module list

ScriptModuleList &ScriptModuleList::instance()
{
    // Created at first use, so modules can be added from static initialisers of other source files
    // whatever order those run in.
    static ScriptModuleList list;
    return list;
}

void ScriptModuleList::Add(ScriptModuleSlot slot, const QString &name, ScriptModuleFactory factory, bool needsDataModule)
{
    std::lock_guard lock(FLock);
    // Scripts created earlier would lack the module, so a late addition fails loudly instead.
    if (FUsed)
        throw Exception(QStringLiteral("Модуль скриптов %1 добавлен после создания первого скрипта").arg(name));
    // stable: after every module of the same or an earlier slot
    auto at = std::upper_bound(FModules.begin(), FModules.end(), slot,
                               [](ScriptModuleSlot s, const ScriptModule &m) { return int(s) < int(m.slot); });
    // With slots 1, 2, 2, 3 a new module of slot 2 goes just before the 3. Inserting there keeps
    // the list sorted, which the next binary search depends on.
    FModules.insert(at, ScriptModule{name, slot, std::move(factory), needsDataModule});
}

void ScriptModuleList::AddOnce(ScriptModuleSlot slot, const QString &name, ScriptModuleFactory factory, bool needsDataModule)
{
    // A module that is already listed makes this a no-op even after the list has been closed,
    // where Add would throw.
    if (!Contains(name))
        Add(slot, name, std::move(factory), needsDataModule);
}

bool ScriptModuleList::Contains(const QString &name) const
{
    std::lock_guard lock(FLock);
    return std::any_of(FModules.begin(), FModules.end(), [&](const ScriptModule &m) { return m.name == name; });
}

std::vector<ScriptModule> ScriptModuleList::TakeForHost()
{
    // The list is closed and copied under one lock, so no module can slip in between and be missed
    // by the host. Even an empty list is closed by this call.
    std::lock_guard lock(FLock);
    FUsed = true;
    return FModules;
}

std::vector<ScriptModule> ScriptModuleList::Modules() const
{
    // Gives a copy without closing the list, so looking at the modules does not stop later
    // additions.
    std::lock_guard lock(FLock);
    return FModules;
}

bool ScriptModuleList::Used() const
{
    std::lock_guard lock(FLock);
    return FUsed;
}

void ScriptModuleList::ResetForTests()
{
    std::lock_guard lock(FLock);
    // Clearing the flag along with the modules opens the list to Add again. Copies handed out
    // earlier are not affected.
    FModules.clear();
    FUsed = false;
}
