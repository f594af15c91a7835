#pragma once
// What units offer to user scripts, and how they offer it.
//
// A script module is a factory that registers functions, constants, enumerations, variables and
// classes into one script scope (ScriptScope) together with their handlers. Every script host
// runs every module of the process-wide ScriptModuleList, in slot order, into its own scope when
// it is created, so two hosts own separate registrations. Modules are added by explicit start-up
// calls (static initialisers in static libraries would be dropped by the linker), all of them
// before the first host is created.
//
// The older recording form (ScriptBinding: declarations plus one dispatcher over
// (instance, class name, upper-cased name, arguments)) stays usable: ScriptScope::AddBinding
// turns such a record into registrations of a scope.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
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

// ============================================================================ registration contract

class ClassEntry;
class ScriptScope;

// The object-handle table of the script engine: how an object travels as a script value (a 32-bit
// id, nil = 0) and back. Installed by the script engine's library; until then objects cannot
// cross and both directions raise.
struct ScriptObjectTable
{
    std::function<Variant(QObject *, const QString &className)> toValue;
    std::function<QObject *(const Variant &)> fromValue; // raises on a stale id
};
void SetScriptObjectTable(ScriptObjectTable table);
Variant ScriptObjectToValue(QObject *o, const QString &className = QString());
QObject *ScriptValueToObject(const Variant &v);

// One call of a registered function, method, constructor or index property.
class CallContext
{
public:
    virtual ~CallContext() = default;
    // How many arguments the call has (defaults of the declaration filled in).
    virtual int Count() const = 0;
    // Argument i (0-based); Empty beyond the count.
    virtual const Variant &Arg(int i) const = 0;
    // Writes argument i back (a var parameter takes the value after the call).
    virtual void SetArg(int i, const Variant &value) = 0;
    // The script host that runs the call.
    virtual QObject *Host() const = 0;

    // ---- readers by declared type
    QString ArgString(int i) const;        // Empty and Null give ''
    int ArgInteger(int i) const;           // Integer, LongInt, SmallInt
    quint8 ArgByte(int i) const;
    quint16 ArgWord(int i) const;
    quint32 ArgCardinal(int i) const;      // Cardinal, LongWord
    qint64 ArgInt64(int i) const;
    double ArgDouble(int i) const;
    DateTime ArgDateTime(int i) const;
    Currency ArgCurrency(int i) const;     // rounded to 4 decimals
    bool ArgBoolean(int i) const;
    QChar ArgChar(int i) const;            // first character, #0 for ''
    int ArgEnum(int i) const { return ArgInteger(i); }
    int ArgSet(int i) const { return ArgInteger(i); }
    QObject *ArgObject(int i) const;       // nil (0) gives nullptr
    // The object of argument i as T; another class raises EInvalidCast, nil gives nullptr.
    template <class T> T *ArgObjectAs(int i) const { return Cast<T>(ArgObject(i)); }
    // "array of variant": the elements of a variant array; a value that is no array gives none.
    std::vector<Variant> ArgList(int i) const;
    // The library's tolerant readers (texts that are no number give the default).
    int ArgAsInteger(int i, int def = 0) const;
    double ArgAsFloat(int i, double def = 0) const;
    bool ArgAsBoolean(int i, bool def = false) const;

    // The instance (or any object) as T; nullptr stays nullptr, another class raises EInvalidCast.
    template <class T> static T *Cast(QObject *o)
    {
        if (!o)
            return nullptr;
        if (T *t = dynamic_cast<T *>(o))
            return t;
        throwInvalidCast(o, typeid(T).name());
    }

private:
    [[noreturn]] static void throwInvalidCast(QObject *o, const char *target);
};

// Result writers by declared type.
namespace ScriptResult {
inline Variant String(const QString &v) { return Variant(v); }
inline Variant Integer(int v) { return Variant(v); }
Variant Byte(quint8 v);           // VarType 17
Variant Word(quint16 v);          // VarType 18
Variant Cardinal(quint32 v);      // VarType 19
inline Variant Int64(qint64 v) { return Variant(v); }
inline Variant Double(double v) { return Variant(v); }
inline Variant DateTime(::DateTime v) { return Variant::fromDateTime(v); }
Variant Currency(double v);       // rounded to 4 decimals
inline Variant Currency(::Currency v) { return Variant(v); }
inline Variant Boolean(bool v) { return Variant(v); }
inline Variant Object(QObject *o, const QString &className = QString()) { return ScriptObjectToValue(o, className); }
} // namespace ScriptResult

// instance: the object of a method call (nullptr for global functions and constructors);
// cls: the class entry the member was registered under (nullptr for global functions);
// name: the called name upper-cased (an index property: name + ".GET" / ".SET").
using ScriptHandler = std::function<Variant(QObject *instance, ClassEntry *cls, const QString &name, CallContext &ctx)>;
using ScriptGetter = std::function<Variant(QObject *instance, ClassEntry *cls, const QString &name)>;
using ScriptSetter = std::function<void(QObject *instance, ClassEntry *cls, const QString &name, const Variant &value)>;

// The script routine assigned to an event (empty when none): called with the native event's
// arguments, var arguments are read back into args. After the host is gone it does nothing.
using ScriptEventHandler = std::function<Variant(std::vector<Variant> &args)>;
// Hooks the native event of the instance up to the handler (an empty handler unhooks it).
using ScriptEventAdapter = std::function<void(QObject *instance, ScriptEventHandler handler)>;

class ClassEntry
{
public:
    virtual ~ClassEntry() = default;
    virtual QString Name() const = 0;
    virtual QString ParentName() const = 0;
    // Adding a member the class already has keeps the first one.
    virtual void AddConstructor(const QString &declaration, ScriptHandler handler) = 0;
    virtual void AddMethod(const QString &declaration, ScriptHandler handler) = 0;
    // Without a setter the property is read-only (assigning it fails the compile).
    virtual void AddProperty(const QString &name, const QString &typeName, ScriptGetter getter,
                             ScriptSetter setter = {}) = 0;
    // params as in a declaration ("Col, Row: Integer"); reading calls handler with NAME.GET and
    // the indices, writing with NAME.SET, the indices and the new value last. The default one
    // serves obj[i].
    virtual void AddIndexProperty(const QString &name, const QString &params, const QString &typeName,
                                  ScriptHandler handler, bool readOnly = false, bool isDefault = false) = 0;
    virtual void AddEvent(const QString &name, ScriptEventAdapter adapter) = 0;
    // The class or an ancestor has the member.
    virtual bool HasMember(const QString &name) const = 0;
    virtual bool InheritsFrom(const QString &className) const = 0;

    // "Only if new" forms: nothing happens when the member is known already.
    void AddMethodIfNew(const QString &declaration, ScriptHandler handler);
    void AddPropertyIfNew(const QString &name, const QString &typeName, ScriptGetter getter, ScriptSetter setter = {});
};

class ScriptScope
{
public:
    virtual ~ScriptScope() = default;
    virtual void AddMethod(const QString &declaration, ScriptHandler handler, const QString &category = QString(),
                           const QString &description = QString()) = 0;
    // Members separated by ","; blanks allowed; numbered from 0 in list order.
    virtual void AddEnum(const QString &typeName, const QString &members) = 0;
    virtual void AddEnumSet(const QString &typeName, const QString &members) = 0;
    virtual void AddConst(const QString &name, const QString &typeName, const Variant &value) = 0;
    // The value is taken now, that is when the host is created.
    virtual void AddVariable(const QString &name, const QString &typeName, const Variant &value) = 0;
    // meta: a QObject class whose own Q_PROPERTYs become published properties of the class.
    virtual ClassEntry *AddClass(const QString &name, const QString &parentName,
                                 const QMetaObject *meta = nullptr) = 0;
    // The class of that name, here or in an enclosing scope; nullptr when none.
    virtual ClassEntry *FindClass(const QString &name) = 0;
    // The scope or an enclosing scope knows the name.
    virtual bool Find(const QString &name) const = 0;
    // The host the scope belongs to.
    virtual QObject *Host() const = 0;

    // "Only if new" forms over Find.
    void AddMethodIfNew(const QString &declaration, ScriptHandler handler, const QString &category = QString(),
                        const QString &description = QString());
    ClassEntry *AddClassIfNew(const QString &name, const QString &parentName, const QMetaObject *meta = nullptr);
    // Registers a recorded binding: its enumerations, constants, variables, functions and classes;
    // every call goes to the binding's dispatcher, objects it makes travel through the handle table.
    void AddBinding(const ScriptBinding &binding);
};

// The name a declaration declares ("function GetWord(…" gives "GetWord").
QString ScriptDeclaredName(const QString &declaration);

// ============================================================================ module list

// The fixed places of the modules: every host runs them in this order whatever order their
// start-up calls came in; within a slot, in the order they were added.
enum class ScriptModuleSlot {
    EngineLibrary,            // the engine's own classes (group 1)
    DBF,                      // TDBFCallMethodClass
    Packers,                  // TCallMethodPackers
    FuncObjects,              // TcallmethodclassObjects
    Func,                     // Tcallmethodclass
    FuncVariants,             // TcallmethodclassVariants
    FuncStringUtils,          // TcallmethodclassStringUtils
    FuncMath,                 // TcallmethodclassMath
    FuncMyDialogs,            // TcallmethodclassMyDialogs
    FuncFileUtils,            // TcallmethodclassFileUtils
    FuncDB,                   // TcallmethodclassDB
    FuncBDE,                  // TcallmethodclassBDE
    FuncUtils,                // TcallmethodclassUtils
    FuncInternet,             // TcallmethodclassInternet
    AddToSTD,                 // TCallMethodAddToSTD
    JSon,                     // TCallMethodJSon
    FlexCEL,                  // TCallMethodFlexCEL
    RTTIADVFibPlus,           // TCallMethodRTTIADV (FIBPlus)
    RTTIADVUIB,               // TCallMethodRTTIADV (UIB)
    XML,                      // TCallMethodXML
    Library,                  // other library modules (TCallMethodLogFile …)
    Product,                  // the product's own modules
    ReportManager,            // the report manager's module
};

using ScriptModuleFactory = std::function<void(ScriptScope &scope)>;

struct ScriptModule
{
    QString name;
    ScriptModuleSlot slot = ScriptModuleSlot::Library;
    ScriptModuleFactory factory;
    // The module's calls return Empty while no data module is registered.
    bool needsDataModule = false;
};

class ScriptModuleList
{
public:
    static ScriptModuleList &instance();
    // Appends a module. Refused (Exception) once a host has been created.
    void Add(ScriptModuleSlot slot, const QString &name, ScriptModuleFactory factory, bool needsDataModule = false);
    // Adds the module unless one of that name is listed already.
    void AddOnce(ScriptModuleSlot slot, const QString &name, ScriptModuleFactory factory, bool needsDataModule = false);
    bool Contains(const QString &name) const;
    // The modules in slot order; marks the list as used (by a host).
    std::vector<ScriptModule> TakeForHost();
    std::vector<ScriptModule> Modules() const;
    bool Used() const;
    // Tests only: empties the list and forgets that hosts were made.
    void ResetForTests();

private:
    mutable std::mutex FLock;
    std::vector<ScriptModule> FModules;
    bool FUsed = false;
};
