#pragma once
// Native entries of the script engine: what C++ code offers to scripts. A scope holds entries
// by name (case-insensitive): native routines with their parsed headers, constants, variables,
// enumerations, set types and classes. Scopes chain to a parent; lookup walks the chain.
#include "fsCommon.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>

namespace fs {

// One parameter of a registered header.
struct fsParam
{
    enum Mode { Value, Var, Const, Out };
    QString name;
    Mode mode = Value;
    QString typeName;    // empty: Variant
    bool openArray = false;
    bool hasDefault = false;
    QString defaultText; // a constant expression, resolved when a call omits the argument
    bool byRef() const { return mode == Var || mode == Out; }
};

// A routine header: name, kind, parameters and result type.
struct fsHeader
{
    enum Kind { Function, Procedure, Constructor };
    QString name;
    Kind kind = Procedure;
    std::vector<fsParam> params;
    QString resultType;
    int requiredCount() const;
};

// Parses a registered declaration tolerantly (brace comments, a stray ")" after a comment,
// a trailing ";", a function without result type). Throws Exception on a text it cannot read.
// Parsed headers are kept by text: hosts are created often and register the same texts.
fsHeader parseHeader(const QString &declaration);

class fsClassEntry;

// What a native call gets.
struct fsCallContext
{
    TfsScript *engine = nullptr;
    QObject *instance = nullptr;      // the object of a method or property, nullptr for globals
    fsClassEntry *classEntry = nullptr; // the class the member was found under
    const QString &name;              // the called name, upper-cased
    std::vector<Variant> &args;       // defaults filled in; a changed var argument is written back
    const Variant *value = nullptr;   // the new value of a property being set
};
using fsNativeFn = std::function<Variant(fsCallContext &)>;

// The short form of a native routine of fixed arity that runs no script code, called without an
// argument list: args[i] is argument i, read in place and never written; vars[i] is the storage
// of the argument of a var parameter (nullptr for the others). The routine reads all its
// arguments before it writes a var parameter, and writes one only with a String. A call that
// gives every argument and passes a plain variable of type String or Variant for each var
// parameter takes it; every other call goes through the general form made from it (nativeOf).
constexpr size_t MaxDirectArgs = 4;
using fsDirectFn = Variant (*)(const Variant *const *args, Variant *const *vars);
// The general form of a short-form routine with the header: it reads and writes the call
// context's arguments (Empty for those the context does not hold).
fsNativeFn nativeOf(fsDirectFn direct, const fsHeader &h);

enum class ItemKind { Routine, Const, Variable, Enum, EnumSet, Class, Object };

class fsScope;

struct fsItem
{
    ItemKind kind;
    QString name;
    QObject *addedBy = nullptr;
    explicit fsItem(ItemKind k, const QString &n) : kind(k), name(n) {}
    virtual ~fsItem() = default;
};
using ItemP = std::shared_ptr<fsItem>;

struct fsRoutineItem : fsItem
{
    fsRoutineItem(const fsHeader &h) : fsItem(ItemKind::Routine, h.name), header(h) {}
    fsHeader header;
    fsNativeFn fn;
    QString declaration, category, description;
    // The routine writes its var String arguments only as its last step and runs no script code:
    // a variable passed for one is handed to the call instead of being copied.
    bool takesVarTexts = false;
    // The short form, when the routine was registered with one (fn is then made from it).
    fsDirectFn direct = nullptr;
};

// A constant, a host variable or an enumeration member.
struct fsValueItem : fsItem
{
    fsValueItem(ItemKind k, const QString &n, const QString &typ, const Variant &v)
        : fsItem(k, n), typeName(typ), value(v) {}
    QString typeName;
    Variant value;
};

struct fsEnumItem : fsItem
{
    fsEnumItem(ItemKind k, const QString &n, const QStringList &m) : fsItem(k, n), members(m) {}
    QStringList members;
};

// A class member.
struct fsMember
{
    enum Kind { Constructor, Method, Property, IndexProperty, Event };
    Kind kind = Method;
    QString name;
    QString declaration;   // constructors and methods: the text as registered
    fsHeader header;       // constructors, methods, index properties (parameters)
    QString typeName;      // properties
    QString upName;        // the name in capitals, as native calls receive it
    fsNativeFn call;       // constructors and methods; the getter of properties
    fsNativeFn setter;     // empty: read-only
};

class fsClassEntry : public fsItem
{
public:
    fsClassEntry(fsScope *scope, const QString &name, const QString &parentName)
        : fsItem(ItemKind::Class, name), parentName(parentName), FScope(scope) {}

    // Adding a member the class has already keeps the existing one and returns it.
    fsMember *AddConstructor(const QString &declaration, fsNativeFn fn);
    fsMember *AddMethod(const QString &declaration, fsNativeFn fn);
    fsMember *AddProperty(const QString &name, const QString &typeName, fsNativeFn getter, fsNativeFn setter = {});
    // An index property: declaration "property Items(Index: Integer): Variant" style header
    // given as parameters text "Index: Integer"; the default one serves `obj[i]`.
    fsMember *AddIndexProperty(const QString &name, const QString &params, const QString &typeName,
                               fsNativeFn getter, fsNativeFn setter = {}, bool isDefault = false);
    fsMember *AddEvent(const QString &name, fsNativeFn getter, fsNativeFn setter);

    // This class's member or an ancestor's; nullptr when none.
    fsMember *FindMember(const QString &name, fsClassEntry **foundIn = nullptr);
    // The same by a name already in capitals.
    fsMember *FindMemberUpper(const QString &upperName, fsClassEntry **foundIn = nullptr);
    fsMember *DefaultProperty(fsClassEntry **foundIn = nullptr);
    fsClassEntry *Parent();
    bool InheritsFrom(const QString &className);
    const std::map<QString, fsMember> &Members() const { return FMembers; }

    QString parentName;
    const std::type_info *cppType = nullptr;

private:
    fsMember *add(fsMember m);
    fsMember *findDefaultProperty(fsClassEntry **foundIn);
    fsScope *FScope;
    std::map<QString, fsMember> FMembers; // by upper-cased name
    QString FDefault;
};

class fsScope
{
public:
    explicit fsScope(fsScope *parent = nullptr) : FParent(parent) {}
    virtual ~fsScope();
    fsScope *Parent() const { return FParent; }
    void SetParent(fsScope *p);

    // Each Add keeps and returns the entry already present under the name in this scope.
    fsRoutineItem *AddMethod(const QString &declaration, fsNativeFn fn, const QString &category = QString(),
                             const QString &description = QString());
    // A routine given in its short form (at most MaxDirectArgs parameters).
    fsRoutineItem *AddDirectMethod(const QString &declaration, fsDirectFn direct, const QString &category = QString(),
                                   const QString &description = QString());
    fsValueItem *AddConst(const QString &name, const QString &typeName, const Variant &value);
    fsValueItem *AddVariable(const QString &name, const QString &typeName, const Variant &value);
    // Members are integer constants numbered from 0 in list order.
    fsEnumItem *AddEnum(const QString &typeName, const QString &names);
    fsEnumItem *AddEnumSet(const QString &typeName, const QString &names);
    fsClassEntry *AddClass(const QString &name, const QString &parentName);
    fsValueItem *AddObject(const QString &name, QObject *obj);

    // This scope's entry, or the nearest enclosing scope's.
    fsItem *Find(const QString &name) const;
    fsItem *FindLocal(const QString &name) const;
    ItemP FindShared(const QString &name) const;
    fsClassEntry *FindClass(const QString &name) const;
    // The class entry for an object: its recorded script class, else its Qt class chain.
    fsClassEntry *ClassOf(QObject *o, quint32 id) const;

    bool Remove(const QString &name);
    void RemoveAddedBy(QObject *owner);
    void Clear();
    int Count() const { return int(FOrder.size()); }
    const std::vector<ItemP> &Items() const { return FOrder; }
    // Bumped on every removal: compiled code that holds entries by pointer checks it.
    quint64 Generation() const { return FGeneration; }

    QObject *addedBy = nullptr; // stamped on new entries (the engine's AddedBy)

private:
    template<class T> T *put(std::shared_ptr<T> item);
    fsClassEntry *findClassOf(QObject *o, quint32 id) const;
    fsScope *FParent;
    QHash<QString, ItemP> FItems;
    std::vector<ItemP> FOrder;
    quint64 FGeneration = 0;
};

// Changes with every change of any scope's items or chain and of any class's members: a look-up
// remembered at one value is still good while it stays the same.
quint64 scopesGeneration();

// The process-wide scope of registered names: the engine's own entries, then whatever the
// script modules register. Every engine's scope has it as parent.
fsScope &globalScope();

// Calls a routine reference (from `@Proc` or a procedure assigned to an event) with the
// arguments; var arguments are read back into args. A reference whose engine is gone does
// nothing and gives Empty.
Variant callRoutineRef(const Variant &ref, std::vector<Variant> &args);
bool isRoutineRef(const Variant &ref);

} // namespace fs
