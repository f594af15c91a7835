#pragma once
// The node classes of the resolved tree.
#include "fsScript.h"

#include <algorithm>
#include <typeinfo>

namespace fs {

inline Flow Stmt::run(Frame &f)
{
    TfsScript *e = f.eng;
    if (!silent) {
        e->curStmt = this;
        // A stop of the whole program (a signal) is obeyed before every statement, not only in
        // loops: a straight script of long steps ends after the step that runs.
        if (e->hookActive || TfsScript::TerminateAllRequested())
            e->lineHook(this);
    }
    return exec(f);
}

// ---------------------------------------------------------------- expressions

struct Literal : Expr
{
    Variant v;
    explicit Literal(Variant val) : v(std::move(val)) {}
    Variant eval(Frame &) override { return v; }
    const Variant *peek(Frame &) override { return &v; }
};

// Converts a value for storage in a slot of the type.
inline Variant store(const TypeP &t, const Variant &v)
{
    if (!t || t->kind == TK::Variant)
        return v;
    // A value of the slot's own kind needs no conversion.
    switch (t->kind) {
    case TK::Int:
        if (v.type() == Variant::Int32 && t->lo <= INT32_MIN && t->hi >= INT32_MAX)
            return v;
        break;
    case TK::Int64:
        if (v.type() == Variant::Int64)
            return v;
        if (v.type() == Variant::Int32)
            return Variant(qint64(v.toInt()));
        break;
    case TK::String:
        if (v.type() == Variant::String)
            return v;
        break;
    case TK::Double:
        if (v.type() == Variant::Double)
            return v;
        break;
    default: break;
    }
    return coerce(*t, v);
}

// Whether a value goes into a slot of the type as it is, without a conversion.
inline bool storesAsIs(const TypeP &t, const Variant &v)
{
    if (!t)
        return true;
    switch (t->kind) {
    case TK::Variant: return true;
    case TK::Int: return v.type() == Variant::Int32 && t->lo <= INT32_MIN && t->hi >= INT32_MAX;
    case TK::Int64: return v.type() == Variant::Int64;
    case TK::String: return v.type() == Variant::String;
    case TK::Double: return v.type() == Variant::Double;
    default: return false;
    }
}

// Stores a value nobody else holds in a slot of the type: a value of the slot's own kind moves in.
inline void storeTaking(Variant &slot, const TypeP &t, Variant &&v)
{
    if (storesAsIs(t, v))
        slot = std::move(v);
    else if (t->kind == TK::Int64 && v.type() == Variant::Int32)
        slot = Variant(qint64(v.toInt()));
    else
        slot = store(t, v);
}

struct GlobalVar : Expr
{
    int slot;
    explicit GlobalVar(int s) : slot(s) {}
    Variant eval(Frame &f) override { return f.prog->globals[slot]; }
    const Variant *peek(Frame &f) override { return &f.prog->globals[slot]; }
    Variant *ref(Frame &f) override { return &f.prog->globals[slot]; }
    bool isLValue() const override { return true; }
    bool isVariable() const override { return true; }
    void assign(Frame &f, const Variant &v) override { f.prog->globals[slot] = store(type, v); }
    void assignTaking(Frame &f, Variant &&v) override { storeTaking(f.prog->globals[slot], type, std::move(v)); }
};

struct LocalVar : Expr
{
    int hops, slot;
    LocalVar(int h, int s) : hops(h), slot(s) {}
    Variant *at(Frame &f)
    {
        Frame *x = &f;
        for (int i = 0; i < hops; ++i)
            x = x->link;
        return &x->vars[slot];
    }
    Variant eval(Frame &f) override { return *at(f); }
    const Variant *peek(Frame &f) override { return at(f); }
    Variant *ref(Frame &f) override { return at(f); }
    bool isLValue() const override { return true; }
    bool isVariable() const override { return true; }
    void assign(Frame &f, const Variant &v) override { *at(f) = store(type, v); }
    void assignTaking(Frame &f, Variant &&v) override { storeTaking(*at(f), type, std::move(v)); }
};

// Where a plain variable is held when it is a global or a variable of the running routine: read
// and written there without a call through the node.
struct VarPlace
{
    enum Kind : quint8 { None, Global, Local };
    Kind kind = None;
    int slot = -1;
    static VarPlace of(const Expr *e)
    {
        VarPlace p;
        if (e && typeid(*e) == typeid(GlobalVar)) {
            p.kind = Global;
            p.slot = static_cast<const GlobalVar *>(e)->slot;
        } else if (e && typeid(*e) == typeid(LocalVar) && static_cast<const LocalVar *>(e)->hops == 0) {
            p.kind = Local;
            p.slot = static_cast<const LocalVar *>(e)->slot;
        }
        return p;
    }
    explicit operator bool() const { return kind != None; }
    Variant *at(Frame &f) const { return kind == Global ? &f.prog->globals[size_t(slot)] : &f.vars[slot]; }
};

struct HostVar : Expr
{
    std::shared_ptr<fsValueItem> item;
    explicit HostVar(std::shared_ptr<fsValueItem> i) : item(std::move(i)) {}
    Variant eval(Frame &) override { return item->value; }
    Variant *ref(Frame &) override { return &item->value; }
    bool isLValue() const override { return true; }
    void assign(Frame &, const Variant &v) override { item->value = store(type, v); }
};

inline int heightOf(const ExprP &e) { return e ? e->height : 0; }

struct IndexExpr : Expr
{
    ExprP base;
    std::vector<ExprP> idx;
    std::vector<int> lows; // lower bounds from the static type (0 when unknown)
    int childHeight() const override
    {
        int h = heightOf(base);
        for (auto &i : idx)
            h = std::max(h, heightOf(i));
        return h;
    }
    Variant eval(Frame &f) override;
    Variant *ref(Frame &f) override;
    bool isLValue() const override { return base->isLValue() || base->staticClass; }
    void assign(Frame &f, const Variant &v) override;
};

enum class Op { Add, Sub, Mul, FDiv, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, In, Is, As };

// x op b, with b evaluated only when needed ("and"/"or" of booleans stop early).
Variant applyOp(Op op, Variant x, Expr &b, Frame &f);
// x op y of two known values (not "and"/"or").
Variant applyOpValues(Op op, Variant x, Variant y, Frame &f);

// x op y of two 32-bit integers for the arithmetic and comparison operators, without the
// general path; false for any other operator, and for a division by zero (the general path
// raises it). Division stays in 32 bits: a 64-bit division costs several times as much.
inline bool intOp(Op op, int x, int y, Variant &out)
{
    auto integer = [&out](qint64 z) {
        out = z >= INT32_MIN && z <= INT32_MAX ? Variant(int(z)) : Variant(z);
        return true;
    };
    switch (op) {
    case Op::Add: return integer(qint64(x) + y);
    case Op::Sub: return integer(qint64(x) - y);
    case Op::Mul: return integer(qint64(x) * y);
    case Op::Mod:
        if (y == 0)
            return false;
        out = Variant(y == -1 ? 0 : x % y);
        return true;
    case Op::IDiv:
        if (y == 0 || y == -1)
            return false;
        out = Variant(x / y);
        return true;
    case Op::Eq: out = Variant(x == y); return true;
    case Op::Ne: out = Variant(x != y); return true;
    case Op::Lt: out = Variant(x < y); return true;
    case Op::Gt: out = Variant(x > y); return true;
    case Op::Le: out = Variant(x <= y); return true;
    case Op::Ge: out = Variant(x >= y); return true;
    default: return false;
    }
}

// x op y for +, - and * of two integers of which one or both are 64-bit, as the general path
// does it when the result does not overflow (a result that fits 32 bits becomes an Integer);
// false for an overflow and any other operator.
inline bool int64Op(Op op, qint64 x, qint64 y, Variant &out)
{
    qint64 z;
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(x, y, &z))
            return false;
        break;
    case Op::Sub:
        if (__builtin_sub_overflow(x, y, &z))
            return false;
        break;
    case Op::Mul:
        if (__builtin_mul_overflow(x, y, &z))
            return false;
        break;
    default: return false;
    }
    out = z >= INT32_MIN && z <= INT32_MAX ? Variant(int(z)) : Variant(z);
    return true;
}

inline bool isIntKind(const Variant &v) { return v.type() == Variant::Int32 || v.type() == Variant::Int64; }

// x op b where x is known: integers take the short way.
inline Variant applyOpFast(Op op, Variant &&x, Expr &b, Frame &f)
{
    if (isIntKind(x) && op != Op::And && op != Op::Or) {
        Variant y = b.eval(f);
        Variant out;
        if (x.type() == Variant::Int32 && y.type() == Variant::Int32) {
            if (intOp(op, x.toInt(), y.toInt(), out))
                return out;
        } else if (isIntKind(y) && int64Op(op, x.toInt64(), y.toInt64(), out)) {
            return out;
        }
        return applyOpValues(op, std::move(x), std::move(y), f);
    }
    return applyOp(op, std::move(x), b, f);
}

struct Binary : Expr
{
    Op op;
    ExprP a, b;
    Variant eval(Frame &f) override { return applyOpFast(op, a->eval(f), *b, f); }
    int childHeight() const override { return std::max(heightOf(a), heightOf(b)); }
};

// a op k where k is an Integer constant and op one of the operators intOp takes: an Integer on
// the left is worked with the constant directly; anything else goes the general way.
struct BinaryIntConst : Binary
{
    int k = 0;
    // The left side is a plain variable: read where it is held (nothing evaluated after it can
    // change it, the right side being a constant), a global or a variable of the running routine
    // without a call through the node.
    bool leftHeld = false;
    VarPlace leftPlace;
    // div and mod by a constant other than 0, 1 and -1 multiply instead of dividing: |k| and the
    // 64-bit reciprocal ceil(2^64 / |k|), exact for every 32-bit dividend.
    quint32 absK = 0;
    quint64 reciprocal = 0;
    void setConstant(int value)
    {
        k = value;
        absK = value < 0 ? 0u - quint32(value) : quint32(value);
        reciprocal = absK > 1 ? ~quint64(0) / absK + 1 : 0;
    }
    // |v| div |k| and |v| mod |k| by the reciprocal (absK > 1).
    quint32 quotient(quint32 u) const { return quint32((unsigned __int128)reciprocal * u >> 64); }
    quint32 remainder(quint32 u) const { return quint32((unsigned __int128)(reciprocal * u) * absK >> 64); }
    static Variant integer(qint64 z) { return z >= INT32_MIN && z <= INT32_MAX ? Variant(int(z)) : Variant(z); }
    Variant eval(Frame &f) override
    {
        if (leftHeld) {
            const Variant *held = leftPlace ? leftPlace.at(f) : a->peek(f);
            if (held->type() == Variant::Int32)
                return withInt(held->toInt(), f);
            return applyOpFast(op, Variant(*held), *b, f);
        }
        Variant x = a->eval(f);
        if (x.type() == Variant::Int32)
            return withInt(x.toInt(), f);
        return applyOpFast(op, std::move(x), *b, f);
    }
    bool test(Frame &f) override
    {
        int v;
        if (leftHeld) {
            const Variant *held = leftPlace ? leftPlace.at(f) : a->peek(f);
            if (held->type() != Variant::Int32)
                return applyOpFast(op, Variant(*held), *b, f).toBool();
            v = held->toInt();
        } else {
            Variant x = a->eval(f);
            if (x.type() != Variant::Int32)
                return applyOpFast(op, std::move(x), *b, f).toBool();
            v = x.toInt();
        }
        switch (op) {
        case Op::Eq: return v == k;
        case Op::Ne: return v != k;
        case Op::Lt: return v < k;
        case Op::Gt: return v > k;
        case Op::Le: return v <= k;
        case Op::Ge: return v >= k;
        default: return withInt(v, f).toBool();
        }
    }

private:
    // What intOp gives for v op k, made straight in the result.
    [[gnu::always_inline]] Variant withInt(int v, Frame &f)
    {
        switch (op) {
        case Op::Add: return integer(qint64(v) + k);
        case Op::Sub: return integer(qint64(v) - k);
        case Op::Mul: return integer(qint64(v) * k);
        case Op::Mod:
            if (reciprocal) {
                const int r = int(remainder(v < 0 ? 0u - quint32(v) : quint32(v)));
                return Variant(v < 0 ? -r : r);
            }
            if (k != 0)
                return Variant(k == -1 ? 0 : v % k);
            break;
        case Op::IDiv:
            if (reciprocal) {
                const int q = int(quotient(v < 0 ? 0u - quint32(v) : quint32(v)));
                return Variant((v < 0) != (k < 0) ? -q : q);
            }
            if (k != 0 && k != -1)
                return Variant(v / k);
            break;
        case Op::Eq: return Variant(v == k);
        case Op::Ne: return Variant(v != k);
        case Op::Lt: return Variant(v < k);
        case Op::Gt: return Variant(v > k);
        case Op::Le: return Variant(v <= k);
        case Op::Ge: return Variant(v >= k);
        default: break;
        }
        return applyOpFast(op, Variant(v), *b, f);
    }
};

// A run of left-associative operators of one precedence level, "a + b - c + …": evaluated in
// a loop and freed without recursion however long the run is.
struct OpChain : Expr
{
    ExprP first;
    std::vector<std::pair<Op, ExprP>> rest;
    // The first operand is a global or a variable of the running routine (set by the parser).
    VarPlace firstPlace;
    Variant eval(Frame &f) override
    {
        Variant x = firstPlace ? *firstPlace.at(f) : first->eval(f);
        size_t i = 0;
        if (isIntKind(x)) {
            // A run of integer sums and differences is added up in 64 bits; each step gives what
            // applyOpFast gives (an overflow or an operand of another kind goes its general way).
            qint64 sum = x.toInt64();
            for (; i < rest.size(); ++i) {
                const Op op = rest[i].first;
                if (op != Op::Add && op != Op::Sub)
                    break;
                Variant y = rest[i].second->eval(f);
                qint64 z;
                if (!isIntKind(y)
                    || (op == Op::Add ? __builtin_add_overflow(sum, y.toInt64(), &z) : __builtin_sub_overflow(sum, y.toInt64(), &z))) {
                    x = applyOpValues(op, integerOf(sum), std::move(y), f);
                    ++i;
                    goto general;
                }
                sum = z;
            }
            x = integerOf(sum);
        }
    general:
        for (; i < rest.size(); ++i)
            x = applyOpFast(rest[i].first, std::move(x), *rest[i].second, f);
        return x;
    }
    static Variant integerOf(qint64 z) { return z >= INT32_MIN && z <= INT32_MAX ? Variant(int(z)) : Variant(z); }
    int childHeight() const override
    {
        int h = heightOf(first);
        for (auto &r : rest)
            h = std::max(h, heightOf(r.second));
        return h;
    }
};

struct Unary : Expr
{
    bool isNot;
    ExprP a;
    int childHeight() const override { return heightOf(a); }
    Variant eval(Frame &f) override { return isNot ? ops::lnot(a->eval(f)) : ops::neg(a->eval(f)); }
};

// "[a, b..c]": a variant array with ranges expanded; in "x in [...]" tested without expanding.
struct SetCtor : Expr
{
    std::vector<std::pair<ExprP, ExprP>> items; // second null: a single element
    Variant eval(Frame &f) override;
    int childHeight() const override
    {
        int h = 0;
        for (auto &i : items)
            h = std::max({h, heightOf(i.first), heightOf(i.second)});
        return h;
    }
    bool contains(Frame &f, const Variant &x);
};

struct InExpr : Expr
{
    ExprP a;
    ExprP set;
    Variant eval(Frame &f) override;
    int childHeight() const override { return std::max(heightOf(a), heightOf(set)); }
};

struct Argument
{
    ExprP e;
    bool byRef = false;
};

inline int heightOf(const std::vector<Argument> &args)
{
    int h = 0;
    for (auto &a : args)
        h = std::max(h, heightOf(a.e));
    return h;
}

struct ScriptCall : Expr
{
    Routine *r;
    std::vector<Argument> args;
    int hops; // from the calling frame to the callee's enclosing frame
    bool anyByRef = true; // some argument is passed for a var parameter (set once the arguments are parsed)
    Variant eval(Frame &f) override;
    int childHeight() const override { return heightOf(args); }
};

// A call of a native routine or method; also a property read. takesVarTexts: as the routine's flag.
Variant callNative(Frame &f, const fsNativeFn &fn, const fsHeader *h, QObject *inst, fsClassEntry *cls,
                   const QString &upName, std::vector<Argument> &args, const Variant *setValue = nullptr,
                   bool takesVarTexts = false);

struct NativeCall : Expr
{
    std::shared_ptr<fsRoutineItem> item;
    QString upName;
    std::vector<Argument> args;
    // The routine's short form when this call can take it (see chooseDirect), else nullptr.
    fsDirectFn direct = nullptr;
    // Argument i is read where the constant or variable holds it, without a copy.
    bool lent[MaxDirectArgs] = {};
    Variant eval(Frame &f) override;
    int childHeight() const override { return heightOf(args); }
    // Decides, once the arguments are parsed, whether calls go to the short form: every argument
    // given, a plain variable of type String or Variant for each var parameter, and nothing
    // evaluated after a value that is read in place or a variable that is written can change it.
    void chooseDirect();

private:
    Variant callDirect(Frame &f);
};

// obj.Name[(args)] / obj.Name[idx]: resolved on the object's class when run.
struct MemberExpr : Expr
{
    ExprP obj;
    fsClassEntry *classRef = nullptr; // TClass.Create: a call on the class itself
    QString name, upName;
    std::vector<Argument> args;
    bool indexed = false; // args came in [ ]
    Variant eval(Frame &f) override;
    int childHeight() const override { return std::max(heightOf(obj), heightOf(args)); }
    bool isLValue() const override { return true; }
    void assign(Frame &f, const Variant &v) override;
    QObject *instance(Frame &f, quint32 &id);
};

struct Typecast : Expr
{
    ExprP a;
    Variant eval(Frame &f) override;
    int childHeight() const override { return heightOf(a); }
};

struct RoutineRefExpr : Expr
{
    Routine *r;
    Variant eval(Frame &f) override { return f.eng->routineRef(r); }
};

struct WithTemp; // the with object is a plain slot

// ---------------------------------------------------------------- statements

struct Block : Stmt
{
    std::vector<StmtP> list;
    Block() { silent = true; }
    Flow exec(Frame &f) override
    {
        for (auto &s : list) {
            Flow r = s->run(f);
            if (r != Flow::Normal)
                return r;
        }
        return Flow::Normal;
    }
};

struct ExprStmt : Stmt
{
    ExprP e;
    Flow exec(Frame &f) override
    {
        e->eval(f);
        return Flow::Normal;
    }
};

struct Assign : Stmt
{
    ExprP target, value;
    // Set once both sides are parsed: a global or a variable of the running routine as target.
    VarPlace place;
    Flow exec(Frame &f) override
    {
        if (place) {
            Variant v = value->eval(f);
            storeTaking(*place.at(f), target->type, std::move(v));
            return Flow::Normal;
        }
        target->assignTaking(f, value->eval(f));
        return Flow::Normal;
    }
};

struct IfStmt : Stmt
{
    ExprP cond;
    StmtP then, els;
    Flow exec(Frame &f) override;
};

struct CaseStmt : Stmt
{
    ExprP sel;
    struct Label
    {
        Variant lo, hi;
        bool range = false;
    };
    struct Branch
    {
        std::vector<Label> labels;
        StmtP body;
    };
    std::vector<Branch> branches;
    StmtP els;
    Flow exec(Frame &f) override;
};

struct ForStmt : Stmt
{
    ExprP var, from, to;
    bool down = false;
    StmtP body;
    Flow exec(Frame &f) override;
};

struct WhileStmt : Stmt
{
    ExprP cond;
    StmtP body;
    Flow exec(Frame &f) override;
};

struct RepeatStmt : Stmt
{
    std::unique_ptr<Block> body;
    ExprP cond;
    Flow exec(Frame &f) override;
};

struct TryStmt : Stmt
{
    std::unique_ptr<Block> body, handler;
    bool isFinally = false;
    Flow exec(Frame &f) override;
};

struct RaiseStmt : Stmt
{
    ExprP e; // null: re-raise
    Flow exec(Frame &f) override;
};

struct FlowStmt : Stmt
{
    Flow flow;
    explicit FlowStmt(Flow fl) : flow(fl) {}
    Flow exec(Frame &) override { return flow; }
};

struct WithStmt : Stmt
{
    std::vector<std::pair<ExprP, ExprP>> temps; // (slot, object expression)
    StmtP body;
    Flow exec(Frame &f) override
    {
        for (auto &t : temps)
            t.first->assign(f, t.second->eval(f));
        return body->run(f);
    }
};

} // namespace fs
