// The parser's expressions: operators with constant folding, factors, designators, calls and
// the postfix chain.
#include "fsParserPrivate.h"

#include <algorithm>

namespace fs {

namespace {

// An operator whose operands are all literal constants: its value is the same whenever the
// script runs, so the parser computes it once. Calls of host or script routines never are
// (they may read the clock, the database or loop), nor what is about objects (is, as,
// object typecasts): those run with the script. Folding works bottom-up, so a constant
// operand is a literal by the time its operator is built.
bool foldable(const Expr *e, bool needed = false)
{
    // is and as stay unfolded even between two literals. The operands only have to be literal
    // nodes already, so one look at the direct children is enough and no recursion is needed.
    if (auto *b = dynamic_cast<const Binary *>(e))
        return b->op != Op::Is && b->op != Op::As && isLiteral(b->a.get()) && isLiteral(b->b.get());
    if (auto *u = dynamic_cast<const Unary *>(e))
        return isLiteral(u->a.get());
    if (auto *t = dynamic_cast<const Typecast *>(e))
        return t->type && t->type->kind != TK::Object && isLiteral(t->a.get());
    if (auto *i = dynamic_cast<const InExpr *>(e))
        return isLiteral(i->a.get()) && isLiteral(i->set.get());
    if (auto *s = dynamic_cast<const SetCtor *>(e)) {
        // A large set is built when the script runs, unless a constant is needed.
        qint64 n = 0;
        // n estimates how many elements the set will have: one per item plus the span of a range.
        // [1..10] counts 1 + 9 = 10, and a reversed range such as [5..1] has its span clamped to 0
        // and counts 1. [0..65535] gives exactly 65536 and still folds, [0..65536] does not.
        for (auto &i : s->items) {
            if (!isLiteral(i.first.get()) || (i.second && !isLiteral(i.second.get())))
                return false;
            ++n;
            if (i.second) {
                const Variant &lo = static_cast<const Literal *>(i.first.get())->v;
                const Variant &hi = static_cast<const Literal *>(i.second.get())->v;
                qint64 span = 65536;
                // The builtin stores a wrapped difference when it overflows, so span has to be set
                // back to the limit. Ends that are not ordinal skip the subtraction and keep
                // 65536, which also puts the set over the limit.
                if (lo.isOrdinal() && hi.isOrdinal() && __builtin_sub_overflow(hi.toInt64(), lo.toInt64(), &span))
                    span = 65536;
                n += std::clamp<qint64>(span, 0, 65536);
            }
        }
        return needed || n <= 65536;
    }
    return false;
}

} // namespace

// Call this after the operands are attached, since childHeight reads them, and while an ExprP owns
// the node, since err does not return. A node that gains operands later has to be sealed again, as
// postfix does when it adds index arguments.
void Parser::seal(Expr *e, const Token &t)
{
    e->height = e->childHeight() + 1;
    if (e->height > MaxNesting)
        err(t, nestingMessage());
}

// Evaluates the node in a bare frame with just the program and the engine set. That is enough
// because foldable admits only operators over literals, which need no variables. A node that can't
// be folded comes back unchanged, so callers may pass whatever they have just built.
ExprP Parser::fold(ExprP e)
{
    if (!foldable(e.get()))
        return e;
    try {
        Frame f;
        f.prog = FProg;
        f.eng = FEng;
        Variant v = e->eval(f);
        auto l = std::make_unique<Literal>(v);
        // The literal takes the place of the whole operator, so it inherits the position for
        // messages and the static type and class that later parsing reads.
        l->line = e->line;
        l->col = e->col;
        l->unit = e->unit;
        l->type = e->type;
        l->staticClass = e->staticClass;
        return l;
    } catch (const Exception &) {
        return e; // the error shows when the script runs
    }
}

// Used where the grammar demands a constant. Unlike fold, it accepts a set of more than 65536
// elements and turns a failing operator into a compile error at the given token. The relaxed size
// limit applies to the outermost node only; its operands must already be literals.
Variant Parser::constEval(ExprP e, const Token &at)
{
    if (auto *l = dynamic_cast<Literal *>(e.get()))
        return l->v;
    // Folding left it: not a constant, or an operator that fails on its constants.
    if (!foldable(e.get(), true))
        err(at, QStringLiteral("Ожидается константное выражение"));
    try {
        Frame f;
        f.prog = FProg;
        f.eng = FEng;
        return e->eval(f);
    } catch (const Exception &ex) {
        err(at, ex.message());
    }
}

// For a + b + c + d the first call makes a Binary, the second turns it into an OpChain with first
// = a and rest = (+ b), (+ c), and the third appends (+ d). The flat list keeps a sum of a
// thousand terms about as high as its tallest operand, where nested Binary nodes would gain a
// level per term and hit MaxNesting.
ExprP Parser::operand(ExprP a, Op op, ExprP b, const Token &opTok, Expr *&run)
{
    // The pointer comparison makes sure that a is the very node this loop built. In (a + b) + c
    // the bracketed sum comes from parseFactor while run is still null, so it stays a separate
    // operand.
    if (run && run == a.get() && op != Op::As) {
        if (auto *c = dynamic_cast<OpChain *>(run)) {
            c->rest.push_back({op, std::move(b)});
            // Adding a term raises the chain only if the new operand is taller than those before
            // it, so the height is updated here without walking the whole list again.
            c->height = std::max(c->height, heightOf(c->rest.back().second) + 1);
            if (c->height > MaxNesting)
                err(opTok, nestingMessage());
            return a;
        }
        if (auto *bin = dynamic_cast<Binary *>(run); bin && bin->op != Op::As) {
            auto *c = new OpChain;
            ExprP hold(c);
            c->line = bin->line;
            c->col = bin->col;
            c->unit = bin->unit;
            // The operands move out of the old Binary, which a still owns and which dies when this
            // call returns. That is why run must be pointed at the chain before leaving.
            c->first = std::move(bin->a);
            // Taken from c->first, because bin->a is empty after the move above.
            c->firstPlace = VarPlace::of(c->first.get());
            c->rest.push_back({bin->op, std::move(bin->b)});
            c->rest.push_back({op, std::move(b)});
            seal(c, opTok);
            run = c;
            return hold;
        }
    }
    const auto *lit = dynamic_cast<const Literal *>(b.get());
    // What remains after these exclusions is +, -, *, div, mod and the comparisons with a 32-bit
    // integer literal on the right, as in i + 1 or n > 0. They get a node that holds the number
    // directly.
    const bool intConst = lit && lit->v.type() == Variant::Int32 && op != Op::And && op != Op::Or && op != Op::Xor
                          && op != Op::Shl && op != Op::Shr && op != Op::FDiv && op != Op::In && op != Op::Is
                          && op != Op::As;
    Binary *e;
    if (intConst) {
        auto *k = new BinaryIntConst;
        k->setConstant(lit->v.toInt());
        // Both facts about the left operand must be read before a is moved into the node below.
        k->leftHeld = a->isVariable();
        k->leftPlace = VarPlace::of(a.get());
        e = at(k, opTok);
    } else {
        e = at(new Binary, opTok);
    }
    ExprP hold(e);
    e->op = op;
    e->a = std::move(a);
    // b keeps the literal even in a BinaryIntConst that already has the number, because a chain
    // grown from this node later takes its operand from here.
    e->b = std::move(b);
    // The right side of as carries the target type, so the result gets that type and class. This
    // lets postfix check the member in (x as TFoo).Bar while parsing.
    if (op == Op::As && e->b->type && e->b->type->kind == TK::Object) {
        e->type = e->b->type;
        e->staticClass = FEng->Scope().FindClass(e->b->type->name);
    }
    seal(e, opTok);
    ExprP r = fold(std::move(hold));
    // A folded literal or an as ends the run, and the next operator starts a new Binary. So 1 + 2
    // + x becomes 3 + x, while x + 1 + 2 stays a chain of three operands, because its first pair
    // is not constant.
    run = isLiteral(r.get()) || op == Op::As ? nullptr : r.get();
    return r;
}

// Comparisons bind loosest and do not chain: after one of them the method returns, so in a < b < c
// the second < is left for the caller to reject. Since and and or belong to the tighter levels, a
// > 0 and b > 0 needs brackets around each comparison.
ExprP Parser::parseExpr()
{
    DepthGuard g(this);
    // Comparison and in nodes are positioned at the first token of their left operand, unlike the
    // operators of the other two levels, which use the operator's own token.
    Token t = tk();
    ExprP a = parseSimple();
    Op op;
    if (isSym("="))
        op = Op::Eq;
    else if (isSym("<>"))
        op = Op::Ne;
    else if (isSym("<"))
        op = Op::Lt;
    else if (isSym(">"))
        op = Op::Gt;
    else if (isSym("<="))
        op = Op::Le;
    else if (isSym(">="))
        op = Op::Ge;
    else if (isKw("IN"))
        op = Op::In;
    else if (isKw("IS"))
        op = Op::Is;
    else
        return a;
    next();
    ExprP b = parseSimple();
    if (op == Op::In) {
        auto *e = at(new InExpr, t);
        ExprP hold(e);
        e->a = std::move(a);
        e->set = std::move(b);
        seal(e, t);
        return fold(std::move(hold));
    }
    Expr *run = nullptr;
    return operand(std::move(a), op, std::move(b), t, run);
}

// A leading sign covers the whole first term, not just its first factor: -7 mod 3 is -(7 mod 3) =
// -1. It does not reach past the next + or -, so -2 + 3 is 1.
ExprP Parser::parseSimple()
{
    DepthGuard g(this);
    Token t = tk();
    bool negate = false;
    if (isSym("-")) {
        negate = true;
        next();
    } else if (isSym("+")) {
        next();
    }
    ExprP a = parseTerm();
    if (negate) {
        auto *u = at(new Unary, t);
        ExprP hold(u);
        u->isNot = false;
        u->a = std::move(a);
        seal(u, t);
        a = fold(std::move(hold));
    }
    // Starts empty even after a sign, so the first + or - makes a Binary with the negated term as
    // its left side.
    Expr *run = nullptr;
    for (;;) {
        Op op;
        if (isSym("+"))
            op = Op::Add;
        else if (isSym("-"))
            op = Op::Sub;
        else if (isKw("OR"))
            op = Op::Or;
        else if (isKw("XOR"))
            op = Op::Xor;
        else
            return a;
        Token ot = tk();
        next();
        ExprP b = parseTerm();
        a = operand(std::move(a), op, std::move(b), ot, run);
    }
}

// as sits on the multiplication level, so x + y as T reads as x + (y as T). The loop makes
// operators of equal rank group from the left: 20 div 2 * 5 is (20 div 2) * 5 = 50.
ExprP Parser::parseTerm()
{
    DepthGuard g(this);
    ExprP a = parseFactor();
    Expr *run = nullptr;
    for (;;) {
        Op op;
        if (isSym("*"))
            op = Op::Mul;
        else if (isSym("/"))
            op = Op::FDiv;
        else if (isKw("DIV"))
            op = Op::IDiv;
        else if (isKw("MOD"))
            op = Op::Mod;
        else if (isKw("AND"))
            op = Op::And;
        else if (isKw("SHL"))
            op = Op::Shl;
        else if (isKw("SHR"))
            op = Op::Shr;
        else if (isKw("AS"))
            op = Op::As;
        else
            return a;
        Token ot = tk();
        next();
        ExprP b = parseFactor();
        a = operand(std::move(a), op, std::move(b), ot, run);
    }
}

// Number and string literals return at once without postfix, so a '.' or '[' after them is not
// taken as part of the factor. Bracketed expressions and names do go through postfix.
ExprP Parser::parseFactor()
{
    DepthGuard g(this);
    Token t = tk();
    switch (t.t) {
    case T::Int:
        next();
        // The smallest fitting type is chosen, which also decides whether operand can use its
        // integer-constant node. The sign is not part of the token: -2147483648 is a minus applied
        // to 2147483648, which is above INT32_MAX and so takes the wide form.
        return ExprP(at(new Literal(t.i >= INT32_MIN && t.i <= INT32_MAX ? Variant(int(t.i)) : Variant(t.i)), t));
    case T::Real:
        next();
        return ExprP(at(new Literal(Variant(t.d)), t));
    case T::Str:
        next();
        return ExprP(at(new Literal(Variant(t.text)), t));
    case T::End: errExpected(QStringLiteral("выражение"));
    default: break;
    }
    if (isSym("(")) {
        next();
        ExprP e = parseExpr();
        expect(")");
        return postfix(std::move(e));
    }
    // not takes a single factor, so not a and b means (not a) and b, and not a = b means (not a) =
    // b.
    if (isKw("NOT")) {
        next();
        ExprP a = parseFactor();
        auto *u = at(new Unary, t);
        ExprP hold(u);
        u->isNot = true;
        u->a = std::move(a);
        seal(u, t);
        return fold(std::move(hold));
    }
    // A sign inside a term, as in a * -b, binds to the next factor alone. The sign at the start of
    // a simple expression is consumed by parseSimple and never gets here.
    if (isSym("-") || isSym("+")) {
        bool neg = isSym("-");
        next();
        ExprP a = parseFactor();
        if (!neg)
            return a;
        auto *u = at(new Unary, t);
        ExprP hold(u);
        u->isNot = false;
        u->a = std::move(a);
        seal(u, t);
        return fold(std::move(hold));
    }
    if (isKw("NIL")) {
        next();
        // nil is the plain integer 0 with no static type, so it folds and compares like any other
        // number.
        auto *l = at(new Literal(Variant(0)), t);
        return ExprP(l);
    }
    if (isSym("@")) {
        next();
        Token nt = tk();
        QString name = expectIdent();
        // Only script scopes are searched, without with-objects or engine items. The innermost
        // symbol of that name decides: if it is a variable or constant that hides a routine, the
        // search stops and the error below is raised.
        for (CScope *c = FCur; c; c = c->parent) {
            auto it = c->syms.constFind(name.toUpper());
            if (it != c->syms.constEnd()) {
                if (it->k != Sym::Routine)
                    break;
                auto *r = at(new RoutineRefExpr, t);
                r->r = it->routine;
                return ExprP(r);
            }
        }
        err(nt, QStringLiteral("После @ ожидается процедура скрипта, а найдено %1").arg(name));
    }
    if (isSym("[")) {
        next();
        auto *s = at(new SetCtor, t);
        ExprP hold(s);
        // An empty [] is valid and folds to a literal. In the list below a null second expression
        // marks a single element rather than a range.
        if (!isSym("]")) {
            for (;;) {
                ExprP lo = parseExpr();
                ExprP hi;
                if (accept(".."))
                    hi = parseExpr();
                s->items.push_back({std::move(lo), std::move(hi)});
                if (!accept(","))
                    break;
            }
        }
        expect("]");
        seal(s, t);
        return fold(std::move(hold));
    }
    if (t.t == T::Ident && !reserved(t.up))
        return parseDesignator();
    errExpected(QStringLiteral("выражение"));
}

// Null means the class is not known while parsing. postfix then accepts any member name and keeps
// it for the run instead of checking it.
fsClassEntry *Parser::classOfType(const TypeP &t) const
{
    if (!t || t->kind != TK::Object || t->name.isEmpty())
        return nullptr;
    return FEng->Scope().FindClass(t->name);
}

// A variable outside the globals is addressed by how many levels to go outward and a slot. A
// routine at level 2 reading a variable of its level 1 parent gets 2 - 1 = 1, its own variables
// get 0. A Variant type is stored as null, which the rest of the parser reads as "type unknown".
ExprP Parser::varExpr(const Sym &s)
{
    ExprP e;
    if (s.level == 0)
        e = std::make_unique<GlobalVar>(s.slot);
    else
        e = std::make_unique<LocalVar>(FCur->level - s.level, s.slot);
    e->type = s.type && s.type->kind != TK::Variant ? s.type : nullptr;
    e->staticClass = classOfType(s.type);
    return e;
}

// The caller has consumed the opening bracket; this consumes the closing one. Parameters come from
// h for host members and routines or from sp for script routines. With neither, any number of
// arguments is accepted and none is passed by reference.
void Parser::parseArgs(std::vector<Argument> &args, const char *close, const fsHeader *h,
                       const std::vector<ParamInfo> *sp, const QString &name, const Token &callAt)
{
    if (!isSym(close)) {
        for (;;) {
            size_t i = args.size();
            Token at_ = tk();
            Argument a;
            a.e = parseExpr();
            bool byRef = (h && i < h->params.size() && h->params[i].byRef()) || (sp && i < sp->size() && (*sp)[i].byRef);
            if (byRef) {
                if (!a.e->isLValue())
                    err(at_, QStringLiteral("Параметр %1 вызова %2 должен быть переменной")
                                 .arg(h ? h->params[i].name : (*sp)[i].name, name));
                a.byRef = true;
            }
            args.push_back(std::move(a));
            if (!accept(","))
                break;
        }
    }
    expect(close);
    size_t count = h ? h->params.size() : sp ? sp->size() : args.size();
    bool openLast = h ? false : false;
    (void)openLast;
    if ((h || sp) && args.size() > count)
        err(callAt, QStringLiteral("Слишком много параметров в вызове %1").arg(name));
    // Omitted arguments must have defaults, but nothing is appended for them: args stays as long
    // as the call was written. With three parameters and f(5), the loop checks parameters 1 and 2
    // and leaves args with one entry.
    for (size_t i = args.size(); i < count; ++i) {
        bool def = h ? h->params[i].hasDefault : (*sp)[i].hasDefault;
        if (!def)
            err(callAt, QStringLiteral("Не хватает параметров в вызове %1").arg(name));
    }
}

ExprP Parser::scriptCall(Routine *r, const Token &t)
{
    auto *c = at(new ScriptCall, t);
    ExprP hold(c);
    c->r = r;
    // r->level is the level of the routine's body, so its surroundings are one lower. A level 1
    // routine calling itself gets 1 - 0 = 1, and one calling its own nested level 2 routine gets 1
    // - 1 = 0.
    c->hops = FCur->level - (r->level - 1);
    c->type = r->resultType && r->resultType->kind != TK::Variant ? r->resultType : nullptr;
    c->staticClass = classOfType(r->resultType);
    if (accept("("))
        parseArgs(c->args, ")", nullptr, &r->params, r->name, t);
    else if (r->params.size() > 0 && !r->params[0].hasDefault)
        err(t, QStringLiteral("Не хватает параметров в вызове %1").arg(r->name));
    c->anyByRef = std::any_of(c->args.begin(), c->args.end(), [](const Argument &a) { return a.byRef; });
    return hold;
}

// The static type is filled in only when the result type names a registered class, which is what
// lets a following '.' be checked. For other results it stays unknown until the run.
ExprP Parser::nativeCall(const std::shared_ptr<fsRoutineItem> &item, const Token &t)
{
    auto *c = at(new NativeCall, t);
    ExprP hold(c);
    c->item = item;
    c->upName = item->name.toUpper();
    c->staticClass = FEng->Scope().FindClass(item->header.resultType);
    if (c->staticClass)
        c->type = objectType(c->staticClass->name);
    if (accept("("))
        parseArgs(c->args, ")", &item->header, nullptr, item->name, t);
    else if (item->header.requiredCount() > 0)
        err(t, QStringLiteral("Не хватает параметров в вызове %1").arg(item->name));
    c->chooseDirect();
    return hold;
}

// Names resolve in a fixed order: for each scope from the innermost, its with-objects and then its
// symbols; after that built-in type casts, and last the engine's items. A script symbol therefore
// hides an engine item of the same name, and a with member hides a local variable of the same
// scope.
ExprP Parser::parseDesignator()
{
    DepthGuard g(this);
    Token t = tk();
    QString name = expectIdent();
    QString up = t.up;
    ExprP e;
    // with-objects, then the script's scopes from the innermost
    for (CScope *c = FCur; c && !e; c = c->parent) {
        // Walked backwards, so the with opened last wins when two objects share a member name.
        for (auto w = c->withs.rbegin(); w != c->withs.rend(); ++w) {
            if (fsMember *m = w->cls->FindMember(name)) {
                Sym tmp;
                tmp.k = Sym::Var;
                tmp.level = w->level;
                tmp.slot = w->slot;
                auto *me = at(new MemberExpr, t);
                e.reset(me);
                me->obj = varExpr(tmp);
                // The temporary symbol has no type, so varExpr leaves the class empty. It is set
                // here, and postfix needs it to find the header of an index property used inside a
                // with.
                me->obj->staticClass = w->cls;
                me->name = m->name;
                me->upName = m->name.toUpper();
                if (m->kind == fsMember::Method || m->kind == fsMember::IndexProperty || m->kind == fsMember::Constructor) {
                    if (accept("("))
                        parseArgs(me->args, ")", &m->header, nullptr, m->name, t);
                }
                break;
            }
        }
        if (e)
            break;
        auto it = c->syms.constFind(up);
        if (it == c->syms.constEnd())
            continue;
        const Sym &s = *it;
        switch (s.k) {
        case Sym::Var: e = varExpr(s); break;
        case Sym::Const:
            if (isSym(":="))
                err(t, QStringLiteral("Нельзя присвоить значение константе %1").arg(name));
            e.reset(at(new Literal(s.value), t));
            e->type = s.type;
            break;
        case Sym::Routine: {
            Routine *r = s.routine;
            if (isSym(":=")) {
                // assigning a function's name sets its result
                for (CScope *x = FCur; x; x = x->parent)
                    if (x->routine == r && r->isFunction) {
                        Sym rs;
                        rs.k = Sym::Var;
                        rs.level = r->level;
                        rs.slot = r->resultSlot;
                        rs.type = r->resultType;
                        e = varExpr(rs);
                        break;
                    }
                if (!e)
                    err(t, QStringLiteral("Процедуре %1 нельзя присвоить значение").arg(name));
            } else {
                // Without := the name is a call, even inside the function itself: reading it there
                // recurses and does not read the result so far.
                e = scriptCall(r, t);
            }
            break;
        }
        case Sym::Type: {
            if (!isSym("("))
                err(t, QStringLiteral("Ожидается '(' после имени типа %1").arg(name));
            next();
            auto *tc = at(new Typecast, t);
            e.reset(tc);
            tc->a = parseExpr();
            expect(")");
            tc->type = s.type;
            tc->staticClass = classOfType(s.type);
            break;
        }
        }
        if (!e)
            err(t, QStringLiteral("Неизвестный идентификатор: %1").arg(name));
        break;
    }
    if (!e) {
        // A built-in type name counts only when '(' follows; otherwise the name goes on to the
        // engine's items.
        if (TypeP bt = builtinType(up); bt && isSym("(")) {
            next();
            auto *tc = at(new Typecast, t);
            e.reset(tc);
            tc->a = parseExpr();
            expect(")");
            tc->type = bt;
        }
    }
    if (!e) {
        ItemP item = FEng->Scope().FindShared(name);
        if (!item)
            err(t, QStringLiteral("Неизвестный идентификатор: %1").arg(name));
        switch (item->kind) {
        case ItemKind::Routine: e = nativeCall(std::static_pointer_cast<fsRoutineItem>(item), t); break;
        case ItemKind::Const: {
            if (isSym(":="))
                err(t, QStringLiteral("Нельзя присвоить значение константе %1").arg(name));
            e.reset(at(new Literal(static_cast<fsValueItem *>(item.get())->value), t));
            break;
        }
        case ItemKind::Variable: {
            auto v = std::static_pointer_cast<fsValueItem>(item);
            // The node holds the shared item rather than its present value, unlike the constant
            // above, which becomes a literal while parsing.
            auto *h = at(new HostVar(v), t);
            e.reset(h);
            TypeP ty = typeByName(v->typeName, true);
            h->type = ty->kind == TK::Variant ? nullptr : ty;
            h->staticClass = classOfType(ty);
            break;
        }
        case ItemKind::Object: {
            auto v = std::static_pointer_cast<fsValueItem>(item);
            if (isSym(":="))
                err(t, QStringLiteral("Нельзя присвоить значение объекту %1").arg(name));
            auto *l = at(new Literal(v->value), t);
            e.reset(l);
            // The class comes from the object behind this id at parse time, so the object has to
            // be registered before the script is compiled for its members to be checked.
            quint32 id = quint32(v->value.toInt64());
            l->staticClass = FEng->Scope().ClassOf(objectById(id), id);
            break;
        }
        case ItemKind::Enum:
        case ItemKind::EnumSet: {
            if (!isSym("("))
                err(t, QStringLiteral("Ожидается '(' после имени типа %1").arg(name));
            next();
            auto *tc = at(new Typecast, t);
            e.reset(tc);
            tc->a = parseExpr();
            expect(")");
            tc->type = typeByName(name, true);
            break;
        }
        case ItemKind::Class: {
            auto *cls = static_cast<fsClassEntry *>(item.get());
            if (isSym("(")) {
                next();
                auto *tc = at(new Typecast, t);
                e.reset(tc);
                tc->a = parseExpr();
                expect(")");
                tc->type = objectType(cls->name);
                tc->staticClass = cls;
            } else if (isSym(".")) {
                next();
                Token mt = tk();
                QString mname = expectIdent();
                fsMember *m = cls->FindMember(mname);
                if (!m)
                    err(mt, QStringLiteral("У класса %1 нет метода %2").arg(cls->name, mname));
                auto *me = at(new MemberExpr, mt);
                e.reset(me);
                // A member reached through a class name has classRef and no obj. Code that reads
                // me->obj must test for this first, as the index branch of postfix does.
                me->classRef = cls;
                me->name = m->name;
                me->upName = m->name.toUpper();
                if (accept("("))
                    parseArgs(me->args, ")", &m->header, nullptr, m->name, mt);
                else if (m->header.requiredCount() > 0)
                    err(mt, QStringLiteral("Не хватает параметров в вызове %1").arg(m->name));
                // A constructor yields the class written before the dot, so members chained after
                // TFoo.Create(...) are checked against TFoo.
                if (m->kind == fsMember::Constructor) {
                    me->type = objectType(cls->name);
                    me->staticClass = cls;
                }
            } else {
                // a class name as a value (right side of is/as)
                auto *l = at(new Literal(Variant(cls->name)), t);
                e.reset(l);
                l->type = objectType(cls->name);
            }
            break;
        }
        }
    }
    // The helpers and branches above return their nodes unsealed, so the height is set once here,
    // before postfix wraps the node further.
    seal(e.get(), t);
    return postfix(std::move(e));
}

// Each round wraps what was parsed so far, so A.B[1].C becomes C over the indexed B over A. The
// static class travels along: it is set from each member's declared type and used to check the
// next name.
ExprP Parser::postfix(ExprP e)
{
    for (;;) {
        Token t = tk();
        if (isSym(".")) {
            next();
            Token mt = tk();
            QString mname = expectIdent();
            auto *me = at(new MemberExpr, mt);
            ExprP hold(me);
            fsMember *m = nullptr;
            // With a known class an unknown member is a compile error. Without one the name is
            // kept as written, and its arguments are parsed without checks on count or reference
            // passing.
            if (e->staticClass) {
                m = e->staticClass->FindMember(mname);
                if (!m)
                    err(mt, QStringLiteral("У класса %1 нет метода или свойства %2").arg(e->staticClass->name, mname));
            }
            // e is empty from here on, so the lookup through its class has to come before this
            // move.
            me->obj = std::move(e);
            me->name = m ? m->name : mname;
            me->upName = me->name.toUpper();
            if (isSym("(")) {
                next();
                parseArgs(me->args, ")", m && m->kind != fsMember::Property ? &m->header : nullptr, nullptr, me->name, mt);
            } else if (m && (m->kind == fsMember::Method) && m->header.requiredCount() > 0) {
                err(mt, QStringLiteral("Не хватает параметров в вызове %1").arg(m->name));
            }
            if (m && (m->kind == fsMember::Property || m->kind == fsMember::IndexProperty)) {
                me->staticClass = FEng->Scope().FindClass(m->typeName);
                if (me->staticClass)
                    me->type = objectType(me->staticClass->name);
            } else if (m && m->kind == fsMember::Method) {
                me->staticClass = FEng->Scope().FindClass(m->header.resultType);
            }
            seal(me, mt);
            e = std::move(hold);
            continue;
        }
        if (isSym("[")) {
            next();
            auto *me = dynamic_cast<MemberExpr *>(e.get());
            // The first bracket after a member becomes that member's arguments: Obj.Items[3] stays
            // one node with args = 3. A second bracket, as in Obj.Items[1][2], finds args filled
            // and builds an IndexExpr around it.
            if (me && me->args.empty() && !me->classRef) {
                const fsHeader *h = nullptr;
                if (me->obj->staticClass)
                    if (fsMember *m = me->obj->staticClass->FindMember(me->name); m && m->kind == fsMember::IndexProperty)
                        h = &m->header;
                parseArgs(me->args, "]", h, nullptr, me->name, t);
                me->indexed = true;
                seal(me, t);
                continue;
            }
            auto *ix = at(new IndexExpr, t);
            ExprP hold(ix);
            // Kept aside because the type is needed after the indices are parsed to choose the
            // lower bounds.
            TypeP bt = e->type;
            for (;;) {
                ix->idx.push_back(parseExpr());
                if (!accept(","))
                    break;
            }
            expect("]");
            if (ix->idx.size() > 2)
                err(t, QStringLiteral("Слишком много индексов"));
            // Two entries always exist, one per possible index, and stay 0 when no declared bound
            // is known. For array[1..3, 0..4] they become 1 and 0.
            ix->lows.assign(2, 0);
            if (bt && bt->kind == TK::Array) {
                if (bt->bounds.size() == ix->idx.size()) {
                    for (size_t i = 0; i < bt->bounds.size(); ++i)
                        ix->lows[i] = bt->bounds[i].first;
                    ix->type = bt->elem && bt->elem->kind != TK::Variant ? bt->elem : nullptr;
                } else if (bt->bounds.size() == 1 && ix->idx.size() == 2 && bt->elem && bt->elem->kind == TK::Array) {
                    ix->lows[0] = bt->bounds[0].first;
                    if (!bt->elem->bounds.empty())
                        ix->lows[1] = bt->elem->bounds[0].first;
                    ix->type = bt->elem->elem && bt->elem->elem->kind != TK::Variant ? bt->elem->elem : nullptr;
                } else if (bt->bounds.empty() && ix->idx.size() == 1) {
                    ix->type = bt->elem && bt->elem->kind != TK::Variant ? bt->elem : nullptr;
                } else if (!bt->bounds.empty()) {
                    err(t, QStringLiteral("Неверное число индексов"));
                }
                ix->staticClass = classOfType(ix->type);
            } else if (bt && (bt->kind == TK::String || bt->kind == TK::Char)) {
                ix->type = builtinType(QStringLiteral("CHAR"));
            }
            ix->base = std::move(e);
            seal(ix, t);
            e = std::move(hold);
            continue;
        }
        return e;
    }
}

// With a null scope the symbol loops simply do not run, so FCur is not dereferenced: varExpr and
// scriptCall read its level only for symbols found in a scope. Leftover tokens, such as the second
// < of a < b < c, are an error here.
ExprP Parser::parseStandaloneExpr(CScope *scope)
{
    FCur = scope;
    ExprP e = parseExpr();
    if (tk().t != T::End)
        errExpected(QStringLiteral("конец выражения"));
    return e;
}

} // namespace fs
