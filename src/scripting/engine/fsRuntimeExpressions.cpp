// The script run time's expressions: values, indexing, fields and properties, calls of script
// and native routines.
#include "fsNodes.h"
#include "Formatting.h"
#include "fsObjects.h"
#include "fsRuntimePrivate.h"

#include <QHash>
#include <cmath>
#include <memory>
#include <new>

namespace fs {

namespace {
// Argument lists of native calls, kept per thread for reuse: a call does not allocate. A call
// takes the list of its nesting depth (argument lists live and die strictly nested); calls
// nested deeper than the kept lists use one of their own.
constexpr int KeptArgLists = 32;
// Evaluates expression nodes against the frame of the running routine: operators, sets, indexing,
// members and calls. Script calls fill a block of variable slots and run the routine's body in a
// new frame; native calls collect their arguments in a list or, in the short form, pass pointers
// to them. In both, arguments are evaluated before the routine starts, and values of var
// parameters generally return to the caller's variables after it succeeds. The nesting counters
// and the kept argument lists belong to the thread, so scoped objects must restore them on each
// way out.
thread_local std::vector<Variant> keptArgLists[KeptArgLists];
thread_local int argListDepth = 0;

struct ArgList
{
    std::vector<Variant> own;
    std::vector<Variant> &v;
    // Picks the list before raising the depth: the outermost call gets list 0, the 32nd gets list
    // 31, and the 33rd falls back to its own vector.
    ArgList() : v(argListDepth < KeptArgLists ? keptArgLists[argListDepth] : own) { ++argListDepth; }
    ~ArgList()
    {
        --argListDepth;
        // Clearing releases the values now but keeps the memory for the next call at this depth. A
        // list that grew beyond 64 places is given up, so one large call does not hold its memory
        // for the life of the thread.
        if (&v != &own) {
            v.clear();
            if (v.capacity() > 64)
                std::vector<Variant>().swap(v);
        }
    }
    // A copy would lower the depth a second time on destruction.
    ArgList(const ArgList &) = delete;
    ArgList &operator=(const ArgList &) = delete;
};
} // namespace

bool Expr::test(Frame &f)
{
    return eval(f).toBool();
}

// The refusal met by expressions that have no assignment of their own; IndexExpr and MemberExpr
// supply one.
void Expr::assign(Frame &, const Variant &)
{
    throw Exception(QStringLiteral("Выражению нельзя присвоить значение"));
}

// Takes the left side as a value and the right side still as an expression, so And and Or can
// leave the right side unevaluated. The other operators need both values and go on to
// applyOpValues.
Variant applyOp(Op op, Variant x, Expr &b, Frame &f)
{
    switch (op) {
    case Op::And: {
        // False settles the result, and b with its side effects is skipped. A number on the left
        // settles nothing: 6 and 3 needs both sides and gives 2.
        if (x.type() == Variant::Bool && !x.toBool())
            return x;
        Variant y = b.eval(f);
        // The left side is True at this point, so the right side is the answer.
        if (x.type() == Variant::Bool && y.type() == Variant::Bool)
            return y;
        return ops::bitAnd(x, y);
    }
    case Op::Or: {
        if (x.type() == Variant::Bool && x.toBool())
            return x;
        Variant y = b.eval(f);
        if (x.type() == Variant::Bool && y.type() == Variant::Bool)
            return y;
        return ops::bitOr(x, y);
    }
    default: break;
    }
    return applyOpValues(op, std::move(x), b.eval(f), f);
}

// Works on two finished values. And and Or have no case here because applyOp settles them first.
Variant applyOpValues(Op op, Variant x, Variant y, Frame &f)
{
    switch (op) {
    case Op::Add: return ops::add(x, y);
    case Op::Sub: return ops::sub(x, y);
    case Op::Mul: return ops::mul(x, y);
    case Op::FDiv: return ops::fdiv(x, y);
    case Op::IDiv: return ops::idiv(x, y);
    case Op::Mod: return ops::mod(x, y);
    case Op::Xor: return ops::bitXor(x, y);
    case Op::Shl: return ops::shl(x, y);
    case Op::Shr: return ops::shr(x, y);
    case Op::Eq: return Variant(ops::compare(x, y) == 0);
    case Op::Ne: return Variant(ops::compare(x, y) != 0);
    case Op::Lt: return Variant(ops::compare(x, y) < 0);
    case Op::Gt: return Variant(ops::compare(x, y) > 0);
    case Op::Le: return Variant(ops::compare(x, y) <= 0);
    case Op::Ge: return Variant(ops::compare(x, y) >= 0);
    case Op::In: return Variant(ops::inSet(x, y));
    case Op::Is:
    case Op::As: {
        // right side is a class literal: its name travels in the literal
        QString cls = y.toString();
        quint32 id = quint32(x.isNullOrEmpty() ? 0 : x.toInt64());
        QObject *o = objectByIdChecked(id);
        // The class comes from the object found at run time, not from the declared type of the
        // variable.
        fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
        bool is = c && c->InheritsFrom(cls);
        if (op == Op::Is)
            return Variant(is);
        // Without an object, Is gives False and As hands the value back unchanged; a live object
        // of an unrelated class is what raises the error.
        if (o && !is)
            throw EInvalidCast(QStringLiteral("Неверное приведение объекта класса %1 к %2").arg(c ? c->name : QString(), cls));
        return x;
    }
    default: break;
    }
    return Variant();
}

// Returns an array with the ranges written out in order, duplicates included: [1, 3..5] becomes 1,
// 3, 4, 5. The first pass evaluates the items and counts, the second fills the result.
Variant SetCtor::eval(Frame &f)
{
    // The items first, so that the size is known before anything is allocated.
    struct Item
    {
        Variant lo;
        bool range = false, chars = false;
        qint64 from = 0, to = -1; // a range: its ordinals
    };
    std::vector<Item> vals;
    vals.reserve(items.size());
    ArrayCount total = 0;
    for (auto &it : items) {
        Item v;
        v.lo = it.first->eval(f);
        if (!it.second) {
            vals.push_back(std::move(v));
            ++total;
            continue;
        }
        Variant hi = it.second->eval(f);
        v.range = true;
        // One text bound makes it a range of characters, and then both ends must be exactly one
        // character long, as in 'a'..'c'.
        if (v.lo.type() == Variant::String || hi.type() == Variant::String) {
            QString l = v.lo.toString(), h = hi.toString();
            if (l.size() != 1 || h.size() != 1)
                throw EConvertError(QStringLiteral("Неверный диапазон множества"));
            v.chars = true;
            v.from = l[0].unicode();
            v.to = h[0].unicode();
        } else {
            qint64 span;
            v.from = v.lo.toInt64();
            v.to = hi.toInt64();
            // The subtraction is tested for overflow as well, since bounds far apart would
            // otherwise wrap to a small span. A reversed range has a negative span and passes.
            if (__builtin_sub_overflow(v.to, v.from, &span) || span > 65536)
                throw ERangeError(QStringLiteral("Слишком большой диапазон множества"));
        }
        // A reversed range such as 5..1 adds nothing to the total, and the filling loops below run
        // zero times for it.
        if (v.to >= v.from)
            total += ArrayCount(v.to - v.from + 1);
        vals.push_back(std::move(v));
    }
    checkArrayElements(total);
    std::vector<Variant> out;
    out.reserve(size_t(total));
    for (auto &v : vals) {
        if (!v.range)
            out.push_back(std::move(v.lo));
        else if (v.chars)
            for (qint64 c = v.from; c <= v.to; ++c)
                out.push_back(Variant(QString(QChar(char16_t(c)))));
        else
            for (qint64 i = v.from; i <= v.to; ++i)
                out.push_back(intResult_public(i));
    }
    return Variant::arrayOf(out);
}

// Tests membership without building the array, so a range costs two comparisons whatever its
// length. Items are evaluated from the left and the search stops at the first match, leaving later
// ones unevaluated.
bool SetCtor::contains(Frame &f, const Variant &x)
{
    if (x.isNull())
        return false;
    for (auto &it : items) {
        Variant lo = it.first->eval(f);
        if (!it.second) {
            // Null items are skipped, just as a Null on the left is never a member.
            if (!lo.isNull() && ops::equal(x, lo))
                return true;
            continue;
        }
        Variant hi = it.second->eval(f);
        if (ops::compare(x, lo) >= 0 && ops::compare(x, hi) <= 0)
            return true;
    }
    return false;
}

Variant InExpr::eval(Frame &f)
{
    Variant x = a->eval(f);
    // A set written in place is searched item by item; any other expression must first yield an
    // array or a mask for ops::inSet.
    if (auto *sc = dynamic_cast<SetCtor *>(set.get()))
        return Variant(sc->contains(f, x));
    return Variant(ops::inSet(x, set->eval(f)));
}

// ---- indexing

namespace {
// Turns a script index into a zero-based one: with a lower bound of 5, index 7 gives 2. The test
// guards the narrowing to int and knows nothing of the array's length.
int indexOf(const Variant &v, int low)
{
    qint64 i = v.toInt64() - low;
    if (i < INT32_MIN || i > INT32_MAX)
        throw ERangeError(QStringLiteral("Индекс вне границ массива"));
    return int(i);
}
} // namespace

// What the base holds at run time decides the meaning of the index: a character of a text, an
// element of an array, or the default property of an object whose id the number is.
Variant IndexExpr::eval(Frame &f)
{
    Variant b = base->eval(f);
    if (b.type() == Variant::String) {
        QString s = b.toString();
        qint64 i = idx[0]->eval(f).toInt64();
        // Characters count from 1 and the declared lower bounds play no part: 'abc'[1] is 'a'.
        if (i < 1 || i > s.size())
            throw ERangeError(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        return Variant(QString(s[int(i - 1)]));
    }
    if (b.isArray()) {
        if (idx.size() == 1)
            return b.at(indexOf(idx[0]->eval(f), lows[0]));
        // A true two-dimensional array is read in one step; the next case takes the first index to
        // a row and the second to a cell in it.
        if (idx.size() == 2 && b.dimCount() == 2)
            return b.at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
        if (idx.size() == 2) // array of arrays
            return b.at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
        throw ERangeError(QStringLiteral("Неверное число индексов"));
    }
    if (b.type() == Variant::Int32 || b.type() == Variant::Int64) {
        quint32 id;
        QObject *o = objectOf(b, id);
        fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
        fsClassEntry *in = nullptr;
        fsMember *m = c ? c->DefaultProperty(&in) : nullptr;
        if (!m)
            throw Exception(QStringLiteral("У объекта нет свойства по умолчанию"));
        // The context passes these index values on to the property, so the list has to live until
        // the call returns.
        ArgList list;
        for (auto &e : idx)
            list.v.push_back(e->eval(f));
        fsCallContext ctx{f.eng, o, in, m->upName, list.v, nullptr};
        return m->call(ctx);
    }
    if (b.isNull())
        throw EVariantTypeCast(QStringLiteral("Значение Null нельзя индексировать"));
    throw EVariantTypeCast(QStringLiteral("Значение типа %1 нельзя индексировать").arg(b.typeName()));
}

// Gives the address of the element itself, so that a caller can change it in place. Null means
// there is no such cell: the base has no storage of its own, is not an array, or has more than two
// indices.
Variant *IndexExpr::ref(Frame &f)
{
    Variant *b = base->ref(f);
    if (!b || !b->isArray())
        return nullptr;
    if (idx.size() == 1)
        return &b->at(indexOf(idx[0]->eval(f), lows[0]));
    if (idx.size() == 2 && b->dimCount() == 2)
        return &b->at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
    if (idx.size() == 2)
        return &b->at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
    return nullptr;
}

// Writes straight into the base's storage when it has one. Otherwise it changes a copy and assigns
// the whole copy back to the base, or calls the setter of the default property if the base is an
// object.
void IndexExpr::assign(Frame &f, const Variant &v)
{
    Variant *b = base->ref(f);
    Variant tmp;
    if (!b) {
        tmp = base->eval(f);
        if (!tmp.isArray() && tmp.type() != Variant::String) {
            // an object: the default index property
            quint32 id;
            QObject *o = objectOf(tmp, id);
            fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
            fsClassEntry *in = nullptr;
            fsMember *m = c ? c->DefaultProperty(&in) : nullptr;
            if (!m || !m->setter)
                throw Exception(QStringLiteral("Свойство по умолчанию доступно только для чтения"));
            std::vector<Variant> vals;
            for (auto &e : idx)
                vals.push_back(e->eval(f));
            // The indices travel as arguments and the new value separately, through the pointer in
            // the last field.
            fsCallContext ctx{f.eng, o, in, m->upName, vals, &v};
            m->setter(ctx);
            return;
        }
        // From here the same code serves both cases; comparing b with this address at the end
        // tells them apart.
        b = &tmp;
    }
    if (b->type() == Variant::String) {
        QString s = b->toString();
        qint64 i = idx[0]->eval(f).toInt64();
        if (i < 1 || i > s.size())
            throw ERangeError(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        QString c = v.toString();
        // Replacing a character must keep the length of the text, so an empty or longer value is
        // refused.
        if (c.size() != 1)
            throw EConvertError(QStringLiteral("Символу строки присваивается не один символ"));
        s[int(i - 1)] = c[0];
        *b = Variant(s);
    } else if (b->isArray()) {
        Variant *slot;
        if (idx.size() == 1)
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0]));
        else if (b->dimCount() == 2)
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
        else
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
        *slot = store(type, v);
    } else {
        throw EVariantTypeCast(QStringLiteral("Значение типа %1 нельзя индексировать").arg(b->typeName()));
    }
    // Without this step the change would be lost with the copy. For an array read from a property,
    // it is what hands the altered array to the property's setter.
    if (b == &tmp)
        base->assign(f, tmp);
}

// ---- calls


namespace {
// Nesting of script calls, per thread, across engines; the C++ stack is watched as well.
thread_local int callDepth = 0;
// Lowest address script calls may reach on this thread, worked out by the first guard. It stays
// null if the stack cannot be queried, and then the call count is the sole limit.
thread_local char *stackLimit = nullptr;

// Leaves a reserve above the low end of the stack, a quarter of its size but at most 512 KB: an 8
// MB stack keeps 512 KB, a 1 MB stack 256 KB.
char *computeStackLimit()
{
    pthread_attr_t attr;
    char *low = nullptr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr;
        size_t size;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0)
            low = static_cast<char *>(addr) + std::min<size_t>(size / 4, 512 * 1024);
        // pthread_getattr_np may allocate memory for the attributes, so they are destroyed
        // whenever it succeeded, even if the stack query failed.
        pthread_attr_destroy(&attr);
    }
    return low;
}

// Placed at the start of script routines, native calls and member access, so that mixed recursion
// through any of them is counted together.
struct DepthGuard
{
    DepthGuard()
    {
        if (!stackLimit)
            stackLimit = computeStackLimit();
        // The address of a local variable shows how far the stack has grown down.
        char here;
        if (++callDepth > 5000 || (stackLimit && &here < stackLimit)) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand; otherwise each caught overflow would lower the limit for good.
            --callDepth;
            throw EStackOverflow(QStringLiteral("Переполнение стека скрипта"));
        }
    }
    ~DepthGuard() { --callDepth; }
};
} // namespace

// The variable slots of one call: on the C++ stack for a routine of few variables, else on
// the heap. The parameters' slots are filled by the caller, the rest from the routine's
// initial values.
class CallSlots
{
public:
    explicit CallSlots(const Routine &r) : n(r.slotInit.size())
    {
        // Up to eight slots fit in the object itself; a ninth moves the whole block to the heap.
        // Either way this is raw memory, and the Variants are created below.
        vars = n <= kInline ? reinterpret_cast<Variant *>(inlineStore) : static_cast<Variant *>(::operator new(n * sizeof(Variant)));
        const size_t params = std::min(r.params.size(), n);
        // Parameter slots must exist as Variants before the caller assigns to them, but copying
        // initial values into them would be wasted work.
        std::uninitialized_default_construct_n(vars, params);
        std::uninitialized_copy(r.slotInit.begin() + params, r.slotInit.end(), vars + params);
    }
    ~CallSlots()
    {
        std::destroy_n(vars, n);
        // The values are destroyed in both cases, but only a block obtained from operator new is
        // handed back.
        if (n > kInline)
            ::operator delete(vars);
    }
    CallSlots(const CallSlots &) = delete;
    CallSlots &operator=(const CallSlots &) = delete;
    Variant *vars;

private:
    static constexpr size_t kInline = 8;
    size_t n;
    // Plain bytes with the alignment of a Variant, so unused places cost no construction or
    // destruction.
    alignas(Variant) unsigned char inlineStore[kInline * sizeof(Variant)];
};

// Arguments are evaluated in the caller's frame straight into the new slots, and parameters
// without an argument take their default. The slots outlive runRoutine, which lets the var
// parameters be read back afterwards.
Variant ScriptCall::eval(Frame &f)
{
    CallSlots callSlots(*r);
    const size_t params = r->params.size();
    for (size_t i = 0; i < params; ++i)
        storeTaking(callSlots.vars[i], r->params[i].type,
                    i < args.size() ? args[i].e->eval(f) : Variant(r->params[i].defValue));
    // Finds the frame of the routine that encloses the called one, whose variables it may use.
    // With hops 0 that is the caller itself; with hops 1 it is the caller's own enclosing routine,
    // as when two nested neighbours call each other.
    Frame *link = &f;
    for (int i = 0; i < hops; ++i)
        link = link->link;
    Variant res = f.eng->runRoutine(r, f, callSlots.vars, link);
    // Var parameters are copied in and out: the caller's variable changes after the routine has
    // returned, and not at all if it throws. The target is worked out anew by assign, so an index
    // in it is evaluated again.
    if (anyByRef)
        for (size_t i = 0; i < args.size() && i < params; ++i)
            if (args[i].byRef)
                args[i].e->assign(f, callSlots.vars[i]);
    return res;
}

} // namespace fs

// Runs a script routine with ready values instead of argument expressions. Changed var parameters
// are written back into args, but just for the positions the caller supplied; missing ones start
// from the routine's initial values.
Variant TfsScript::callRoutine(fs::Routine *r, fs::Frame &caller, std::vector<Variant> &args, fs::Frame *link)
{
    using namespace fs;
    CallSlots callSlots(*r);
    const size_t params = r->params.size();
    for (size_t i = 0; i < params; ++i)
        callSlots.vars[i] = i < args.size() ? store(r->params[i].type, args[i]) : r->slotInit[i];
    Variant res = runRoutine(r, caller, callSlots.vars, link);
    for (size_t i = 0; i < params && i < args.size(); ++i)
        if (r->params[i].byRef)
            args[i] = callSlots.vars[i];
    return res;
}

// The common end of both ways to call a script routine. The slots belong to the caller and must be
// filled before; this method adds the frame, runs the body and takes the result out.
Variant TfsScript::runRoutine(fs::Routine *r, fs::Frame &caller, Variant *vars, fs::Frame *link)
{
    using namespace fs;
    DepthGuard guard;
    // Catches a forward declaration whose body never followed, before r->body is used.
    if (!r->defined)
        throw Exception(QStringLiteral("Процедура %1 объявлена, но не описана").arg(r->name));
    Frame f;
    // A routine at the outermost level has no enclosing routine, so whatever link the caller
    // passed is dropped.
    f.link = r->level > 1 ? link : nullptr;
    f.vars = vars;
    f.routine = r;
    f.prog = caller.prog;
    f.eng = this;
    // The engine points to the running frame, which lives on the C++ stack. The previous pointer
    // must come back even when the body throws, or curFrame would refer to a frame that is gone.
    Frame *saved = curFrame;
    curFrame = &f;
    struct Restore
    {
        TfsScript *e;
        Frame *s;
        ~Restore() { e->curFrame = s; }
    } restore{this, saved};
    r->body->run(f);
    // The result is moved, which empties its slot but leaves the other slots intact for copying
    // back. A procedure has no result slot and yields an empty value.
    return r->resultSlot >= 0 ? std::move(vars[r->resultSlot]) : Variant();
}

namespace fs {

namespace {
// Calls a routine that takes its var String arguments over: the text of a variable passed for one
// moves into the argument (so that the routine can change it without copying) and the result
// goes back to the variable. If the routine fails, the variables get their texts back.
Variant callTakingTexts(Frame &f, const fsNativeFn &fn, const fsHeader &h, fsCallContext &ctx,
                        std::vector<Argument> &args)
{
    std::vector<Variant> &vals = ctx.args;
    // At most the first four parameters can be taken over; later ones are passed as copies and
    // still written back at the end.
    Variant *taken[4] = {};
    const size_t n = std::min({args.size(), h.params.size(), std::size(taken)});
    for (size_t i = 0; i < n; ++i)
        if (h.params[i].byRef() && vals[i].type() == Variant::String && args[i].e->isVariable()) {
            Variant *slot = args[i].e->ref(f);
            // A later argument may have changed the variable after its value was read. The text is
            // moved only while both still match; otherwise the argument keeps the earlier value.
            if (slot && slot->identical(vals[i])) {
                vals[i] = std::move(*slot);
                taken[i] = slot;
            }
        }
    Variant res;
    try {
        res = fn(ctx);
    } catch (...) {
        // Hands back what was taken, including changes the routine made before it failed, and lets
        // the exception continue.
        for (size_t i = 0; i < n; ++i)
            if (taken[i])
                *taken[i] = std::move(vals[i]);
        throw;
    }
    for (size_t i = 0; i < args.size() && i < h.params.size(); ++i)
        if (h.params[i].byRef() && args[i].e->isLValue())
            args[i].e->assignTaking(f, std::move(vals[i]));
    return res;
}
} // namespace

// Evaluates the arguments, adds defaults for missing ones, calls the function and writes var
// parameters back. A null header means there is no parameter list: the count is not checked and
// nothing is written back.
Variant callNative(Frame &f, const fsNativeFn &fn, const fsHeader *h, QObject *inst, fsClassEntry *cls,
                   const QString &upName, std::vector<Argument> &args, const Variant *setValue, bool takesVarTexts)
{
    ArgList list;
    std::vector<Variant> &vals = list.v;
    const size_t given = args.size(), declared = h ? h->params.size() : 0;
    vals.reserve(std::max(declared, given));
    for (auto &a : args) {
        // A value that can be looked at in place is copied directly; other expressions have to be
        // evaluated.
        if (const Variant *v = a.e->peek(f))
            vals.push_back(*v);
        else
            vals.push_back(a.e->eval(f));
    }
    if (declared != given && h) {
        // A header that lists no parameters accepts any number of arguments; the limit applies
        // once at least one is declared.
        if (given > declared && declared != 0)
            throw Exception(QStringLiteral("Слишком много параметров в вызове %1").arg(h->name));
        // With three parameters declared and one argument given, the second and third come from
        // their default texts, and a missing default is an error.
        for (size_t i = given; i < declared; ++i) {
            const fsParam &p = h->params[i];
            if (!p.hasDefault)
                throw Exception(QStringLiteral("Не хватает параметров в вызове %1").arg(h->name));
            vals.push_back(f.eng->defaultValueOf(p.defaultText));
        }
    }
    // Tested after the arguments, so their side effects have happened even when there is no
    // function to call.
    if (!fn)
        return Variant();
    fsCallContext ctx{f.eng, inst, cls, upName, vals, setValue};
    if (takesVarTexts && h)
        return callTakingTexts(f, fn, *h, ctx, args);
    Variant res = fn(ctx);
    // Values filled in from defaults have no expression behind them, so writing back stops at the
    // arguments actually given.
    const size_t written = std::min(given, declared);
    for (size_t i = 0; i < written; ++i)
        if (h->params[i].byRef() && args[i].e->isLValue())
            args[i].e->assignTaking(f, std::move(vals[i]));
    return res;
}

Variant NativeCall::eval(Frame &f)
{
    DepthGuard guard;
    // Set by chooseDirect when the call qualifies for the short form, which needs neither an
    // argument list nor a context.
    if (direct)
        return callDirect(f);
    return callNative(f, item->fn, &item->header, nullptr, nullptr, upName, args, nullptr, item->takesVarTexts);
}

namespace {
// The values a short-form call evaluates for its arguments, made in place and destroyed with it.
class HeldValues
{
public:
    HeldValues() = default;
    HeldValues(const HeldValues &) = delete;
    HeldValues &operator=(const HeldValues &) = delete;
    ~HeldValues()
    {
        // Destroys just the values that were completed, counted by hold.
        for (size_t i = 0; i < count; ++i)
            std::launder(reinterpret_cast<Variant *>(store[i]))->~Variant();
    }
    const Variant *hold(Expr &e, Frame &f)
    {
        // The count is raised after construction, so if the evaluation throws, the destructor does
        // not touch the unfinished place.
        Variant *v = new (store[count]) Variant(e.eval(f));
        ++count;
        return v;
    }

private:
    alignas(Variant) unsigned char store[MaxDirectArgs][sizeof(Variant)];
    size_t count = 0;
};
} // namespace

// Passes pointers instead of values: the variable's own address for a var parameter, a borrowed
// pointer where chooseDirect allowed it, and otherwise a value kept in held. The count cannot
// exceed the arrays because chooseDirect rejects longer calls.
Variant NativeCall::callDirect(Frame &f)
{
    HeldValues held;
    const Variant *in[MaxDirectArgs];
    Variant *vars[MaxDirectArgs] = {};
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        Expr &e = *args[i].e;
        if (args[i].byRef) {
            in[i] = vars[i] = e.ref(f);
        } else if (const Variant *v = lent[i] ? e.peek(f) : nullptr) {
            in[i] = v;
        } else {
            in[i] = held.hold(e, f);
        }
    }
    return direct(in, vars);
}

namespace {
// Whether evaluating the expression leaves every variable as it was: constants, variables,
// operators over them and short-form routines without var parameters (which run no script code).
bool changesNothing(const Expr *e)
{
    if (!e || dynamic_cast<const Literal *>(e) || dynamic_cast<const GlobalVar *>(e) || dynamic_cast<const LocalVar *>(e))
        return true;
    if (auto *b = dynamic_cast<const Binary *>(e))
        return changesNothing(b->a.get()) && changesNothing(b->b.get());
    if (auto *c = dynamic_cast<const OpChain *>(e)) {
        if (!changesNothing(c->first.get()))
            return false;
        for (auto &r : c->rest)
            if (!changesNothing(r.second.get()))
                return false;
        return true;
    }
    if (auto *u = dynamic_cast<const Unary *>(e))
        return changesNothing(u->a.get());
    // Counts as harmless only if the inner call already uses the short form, so inner calls must
    // have been decided before the outer one.
    if (auto *n = dynamic_cast<const NativeCall *>(e)) {
        if (!n->direct)
            return false;
        for (auto &a : n->args)
            if (a.byRef || !changesNothing(a.e.get()))
                return false;
        return true;
    }
    // An unknown kind of expression is assumed to change something; the price is a copy, not a
    // wrong value.
    return false;
}

// Names the nodes whose value already lies in memory and can be borrowed without evaluating
// anything.
bool holdsItsValue(const Expr *e)
{
    return dynamic_cast<const Literal *>(e) || dynamic_cast<const GlobalVar *>(e) || dynamic_cast<const LocalVar *>(e);
}
} // namespace

// Decides whether the call may use the short form and which arguments can be borrowed. The result
// is stored at the very end, so each early return leaves direct null and the call goes through
// callNative.
void NativeCall::chooseDirect()
{
    direct = nullptr;
    const fsHeader &h = item->header;
    if (!item->direct || !item->fn || args.size() != h.params.size() || args.size() > MaxDirectArgs)
        return;
    // whether every argument after i leaves the variables as they were
    bool restChangesNothing = true;
    bool lend[MaxDirectArgs] = {};
    // Goes from the last argument to the first, so the flag describes the arguments after i. In
    // f(x, g(y)) with g a script routine, the flag is false when x is reached: g might change x,
    // so x must be copied.
    for (size_t i = args.size(); i-- > 0;) {
        const Argument &a = args[i];
        // A var parameter must be declared as a string and be given a variable whose type is
        // unknown, Variant or String. Since it also clears the flag for the arguments before it, a
        // short-form call has at most one.
        if (a.byRef) {
            const TypeP &t = a.e->type;
            const TypeP declared = builtinType(h.params[i].typeName.toUpper());
            if (!a.e->isVariable() || !restChangesNothing || !declared || declared->kind != TK::String
                || (t && t->kind != TK::Variant && t->kind != TK::String))
                return;
        } else {
            lend[i] = restChangesNothing && holdsItsValue(a.e.get());
        }
        // A var argument counts as a change as well: in f(s, s) with the second one var, the first
        // gets a copy that writes to s do not reach.
        restChangesNothing = restChangesNothing && !a.byRef && changesNothing(a.e.get());
    }
    std::copy(std::begin(lend), std::end(lend), std::begin(lent));
    direct = item->direct;
}

QObject *MemberExpr::instance(Frame &f, quint32 &id)
{
    Variant v = obj->eval(f);
    return objectOf(v, id);
}

// Looks the member up in the class of the object at run time, or in classRef when the member was
// reached through a class name, and then acts by the member's kind.
Variant MemberExpr::eval(Frame &f)
{
    DepthGuard guard;
    fsClassEntry *cls = classRef;
    QObject *o = nullptr;
    quint32 id = 0;
    if (!cls) {
        o = instance(f, id);
        if (!o) {
            // Free on an empty reference does nothing; any other member of it is an error.
            if (upName == QLatin1String("FREE"))
                return Variant();
            throw Exception(QStringLiteral("Обращение к %1 у пустого объекта (nil)").arg(name));
        }
        cls = f.eng->Scope().ClassOf(o, id);
    }
    fsClassEntry *in = nullptr;
    fsMember *m = cls ? cls->FindMemberUpper(upName, &in) : nullptr;
    if (!m)
        throw Exception(QStringLiteral("У класса %1 нет метода или свойства %2").arg(cls ? cls->name : QStringLiteral("?"), name));
    switch (m->kind) {
    case fsMember::Constructor: {
        Variant r = callNative(f, m->call, &m->header, o, classRef ? classRef : in, upName, args);
        // Called through a class name, a constructor has made a new object, which is given the
        // class name used in the script and tracked by the engine. Called on an existing object,
        // it skips this.
        if (classRef) {
            quint32 nid = quint32(r.isNullOrEmpty() ? 0 : r.toInt64());
            if (QObject *made = objectById(nid)) {
                setObjectClassName(nid, classRef->name);
                f.eng->TrackObject(made);
            }
        }
        return r;
    }
    case fsMember::Method:
        // ClassName is the one method that works without an object.
        if (classRef && upName != QLatin1String("CLASSNAME"))
            throw Exception(QStringLiteral("Метод %1 вызывается без объекта").arg(name));
        return callNative(f, m->call, &m->header, o, classRef ? classRef : cls, upName, args);
    case fsMember::IndexProperty:
        return callNative(f, m->call, &m->header, o, in, upName, args);
    default:
        // Arguments after a plain property are accepted only if the parser marked them as an
        // index.
        if (!args.empty() && !indexed)
            throw Exception(QStringLiteral("Свойство %1 не принимает параметров").arg(name));
        if (!args.empty()) {
            // a property holding an array, indexed
            std::vector<Argument> none;
            Variant v = callNative(f, m->call, nullptr, o, in, upName, none);
            // The property is read first, without arguments. A nonzero number is then tried as an
            // object id, and the index goes to that object's default property; without one, the
            // array test below reports the error.
            if (v.isOrdinal() && v.toInt64() != 0) {
                // a property holding an object, indexed: the object's default property
                quint32 pid;
                QObject *po = objectOf(v, pid);
                fsClassEntry *pin = nullptr;
                fsClassEntry *pc = po ? f.eng->Scope().ClassOf(po, pid) : nullptr;
                if (fsMember *dm = pc ? pc->DefaultProperty(&pin) : nullptr)
                    return callNative(f, dm->call, &dm->header, po, pin, dm->upName, args);
            }
            if (!v.isArray() || args.size() > 2)
                throw Exception(QStringLiteral("Свойство %1 не индексируется").arg(name));
            // No lower bound is subtracted here, so the index counts from zero.
            if (args.size() == 1)
                return v.at(args[0].e->eval(f).toInt());
            return v.at(args[0].e->eval(f).toInt(), args[1].e->eval(f).toInt());
        }
        return callNative(f, m->call, nullptr, o, in, upName, args);
    }
}

void MemberExpr::assign(Frame &f, const Variant &v)
{
    quint32 id = 0;
    // A class name stands for no object, so assigning through it ends in the same error as an
    // empty reference.
    QObject *o = classRef ? nullptr : instance(f, id);
    if (!o)
        throw Exception(QStringLiteral("Обращение к %1 у пустого объекта (nil)").arg(name));
    fsClassEntry *cls = f.eng->Scope().ClassOf(o, id);
    fsClassEntry *in = nullptr;
    fsMember *m = cls ? cls->FindMemberUpper(upName, &in) : nullptr;
    if (!m || m->kind == fsMember::Method || m->kind == fsMember::Constructor)
        throw Exception(QStringLiteral("У класса %1 нет свойства %2").arg(cls ? cls->name : QStringLiteral("?"), name));
    // The run-time counterpart of the parser's test, needed when the class of the object was not
    // known while parsing.
    if (!m->setter)
        throw Exception(QStringLiteral("Свойство %1 доступно только для чтения").arg(name));
    // The new value travels apart from the arguments, which hold the indices. The header is passed
    // for an index property alone, so there the number of indices is checked.
    callNative(f, m->setter, m->kind == fsMember::IndexProperty ? &m->header : nullptr, o, in, upName, args, &v);
}

Variant Typecast::eval(Frame &f)
{
    Variant v = a->eval(f);
    // Settled before coerce sees the value: True becomes 1 and False 0.
    if (type->kind == TK::Int && v.type() == Variant::Bool)
        return Variant(v.toBool() ? 1 : 0);
    if ((type->kind == TK::Int || type->kind == TK::Int64) && v.type() == Variant::String) {
        QString s = v.toString();
        // A single character that is not a digit gives its code, so 'A' becomes 65, while '7' goes
        // on to coerce and becomes the number 7.
        if (s.size() == 1 && !s[0].isDigit())
            return Variant(int(s[0].unicode()));
    }
    if (type->kind == TK::Object) {
        // Null and empty become id 0 here, and a nonzero id is checked, before the object itself
        // is looked up.
        Variant r = coerce(*type, v);
        quint32 id = quint32(r.toInt64());
        if (QObject *o = objectById(id)) {
            fsClassEntry *c = f.eng->Scope().ClassOf(o, id);
            if (c && !type->name.isEmpty() && !c->InheritsFrom(type->name) && !f.eng->Scope().FindClass(type->name))
                throw EInvalidCast(QStringLiteral("Неверное приведение к %1").arg(type->name));
        }
        return r;
    }
    return coerce(*type, v);
}

} // namespace fs
