#pragma once
// The resolved syntax tree of a compiled script and the tree-walking runtime over it.
// Identifiers are resolved while parsing: variables become slot accesses, constants literals,
// calls point at their routine.
#include "fsScope.h"

#include <QHash>
#include <QSet>
#include <exception>

namespace fs {

struct Program;
struct Routine;
class Engine;

struct Frame
{
    Frame *link = nullptr; // the frame of the enclosing routine (static link)
    Variant *vars = nullptr;
    Routine *routine = nullptr; // nullptr: the main block or a global initialiser
    Program *prog = nullptr;
    TfsScript *eng = nullptr;
};

struct Node
{
    int line = 0, col = 0, unit = 0;
    virtual ~Node() = default;
};

struct Expr : Node
{
    TypeP type; // static type; nullptr = Variant
    // Height of the subtree (1 for a leaf): the parser refuses trees its runtime could not
    // walk or free without exhausting the stack.
    int height = 1;
    virtual int childHeight() const { return 0; }
    virtual Variant eval(Frame &f) = 0;
    // eval(f).toBool(), for conditions: a node that can tell it without making the value does.
    virtual bool test(Frame &f);
    // The value eval() would give a copy of, where the node holds it (constants and variables),
    // else nullptr: the caller copies it straight to where it goes.
    virtual const Variant *peek(Frame &) { return nullptr; }
    // Storage of an addressable value (variables and array elements), else nullptr.
    virtual Variant *ref(Frame &f) { return nullptr; }
    virtual bool isLValue() const { return false; }
    // A plain variable: ref() gives its storage without evaluating anything.
    virtual bool isVariable() const { return false; }
    virtual void assign(Frame &f, const Variant &v);
    // The same for a value nobody else holds: variables take it over without copying it.
    virtual void assignTaking(Frame &f, Variant &&v) { assign(f, v); }
    // A member of a class with a known class entry (for with and compile checks).
    fsClassEntry *staticClass = nullptr;
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow { Normal, Break, Continue, Exit };

struct Stmt : Node
{
    bool silent = false; // compound statements fire no line event
    virtual Flow exec(Frame &f) = 0;
    Flow run(Frame &f);
};
using StmtP = std::unique_ptr<Stmt>;

struct CScope;

struct ParamInfo
{
    QString name;
    TypeP type;
    bool byRef = false;
    bool openArray = false;
    bool hasDefault = false;
    Variant defValue;
};

struct Routine
{
    QString name;
    int level = 1;          // 1 for routines of the script, deeper for nested ones
    int line = 0, col = 0, unit = 0;
    bool isFunction = false;
    bool defined = false;
    std::vector<ParamInfo> params;
    TypeP resultType;
    int resultSlot = -1;
    std::vector<Variant> slotInit; // initial values of all vars
    std::vector<TypeP> slotTypes;
    StmtP body;
    CScope *scope = nullptr;
};

// A compile-time scope: the symbols of a routine or of the script's globals.
struct Sym
{
    enum K { Var, Const, Routine, Type } k = Var;
    int level = 0; // 0: global
    int slot = -1;
    TypeP type;
    Variant value;
    fs::Routine *routine = nullptr;
    bool readOnly = false;
};

struct CScope
{
    CScope *parent = nullptr;
    Routine *routine = nullptr; // nullptr: globals
    int level = 0;
    QHash<QString, Sym> syms;
    // with-statements open in this scope: temp slot expressions and their classes
    struct With
    {
        int level, slot;
        fsClassEntry *cls;
    };
    std::vector<With> withs;
};

struct UnitInfo
{
    QString name;
    QStringList lines;
};

// A compiled script: globals, routines, main blocks of used files and the main program.
struct Program
{
    std::vector<Variant> globals;
    std::vector<TypeP> globalTypes;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<CScope>> scopes;
    std::vector<StmtP> inits;     // global initialisers that are not constants, run once
    bool initsDone = false;       // before the first statement of the script runs
    QSet<int> givenGlobals;       // set by the host before then: their initialisers are skipped
    std::vector<StmtP> unitMains; // main blocks of used files, in uses order
    StmtP main;
    std::vector<UnitInfo> units;  // 0: the main text
    QSet<QString> compiledUnits;  // lower-cased names
    QSet<qint64> lines;           // (unit << 32) | line of every statement
    CScope *global = nullptr;
    QHash<Routine *, quint32> refs; // routine references made by @Proc
};

// Thrown by Terminate through the running script; Execute ends normally on it.
struct TerminateSignal
{
};

// The arithmetic and comparison of script values.
namespace ops {
Variant add(const Variant &a, const Variant &b);
Variant sub(const Variant &a, const Variant &b);
Variant mul(const Variant &a, const Variant &b);
Variant fdiv(const Variant &a, const Variant &b);
Variant idiv(const Variant &a, const Variant &b);
Variant mod(const Variant &a, const Variant &b);
Variant bitAnd(const Variant &a, const Variant &b);
Variant bitOr(const Variant &a, const Variant &b);
Variant bitXor(const Variant &a, const Variant &b);
Variant shl(const Variant &a, const Variant &b);
Variant shr(const Variant &a, const Variant &b);
Variant neg(const Variant &a);
Variant lnot(const Variant &a);
// -1, 0, 1; Null compares equal only to Null.
int compare(const Variant &a, const Variant &b);
bool equal(const Variant &a, const Variant &b);
bool inSet(const Variant &x, const Variant &set);
} // namespace ops

} // namespace fs
