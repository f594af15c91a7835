// The parser's statements.
#include "fsParserPrivate.h"

namespace fs {

// Parses statements by recursive descent: a list asks for one statement after another, the
// single-statement routine picks a branch by its first word, and nested bodies come back through
// the same routines. An empty stop set means the list consumes its own BEGIN and END; with stop
// words the closing word is left for the caller. Context for nested code is kept in the parser,
// namely the loop count and the list of open WITH targets, so it has to be undone once a body is
// parsed.
std::unique_ptr<Block> Parser::parseStmtList(std::initializer_list<const char *> stops)
{
    DepthGuard g(this);
    auto blk = std::make_unique<Block>();
    Token start = tk();
    at(blk.get(), start);
    bool compound = stops.size() == 0;
    if (compound)
        expect("BEGIN");
    for (;;) {
        if (compound && isKw("END")) {
            next();
            break;
        }
        bool stop = false;
        for (const char *s : stops)
            if (isKw(s))
                stop = true;
        if (stop)
            break;
        // No closing word can follow the end of input. The message names the first stop word, so
        // an unfinished TRY body asks for 'except' although FINALLY would close it too.
        if (tk().t == T::End)
            errExpected(compound ? QStringLiteral("'end'") : QStringLiteral("'%1'").arg(QString::fromLatin1(*stops.begin()).toLower()));
        // A null result is an empty statement, as between two semicolons, and adds nothing to the
        // block.
        if (StmtP s = parseStatement())
            blk->list.push_back(std::move(s));
        // The semicolon separates statements and may be missing before the closing word: "begin a;
        // b end" passes, while "begin a b end" stops at b.
        if (!accept(";")) {
            bool end = compound ? isKw("END") : false;
            for (const char *s : stops)
                if (isKw(s))
                    end = true;
            if (!end)
                errExpected(QStringLiteral("';'"));
        }
    }
    return blk;
}

StmtP Parser::parseStatement()
{
    DepthGuard g(this);
    StmtP s = parseSimpleStatement();
    if (s && !s->silent)
        FProg->lines.insert((qint64(s->unit) << 32) | s->line);
    return s;
}

// Returns null for an empty statement without consuming the token that showed it, so the enclosing
// list still sees its separator or closing word.
StmtP Parser::parseSimpleStatement()
{
    Token t = tk();
    if (isSym(";") || isKw("END") || isKw("UNTIL") || isKw("EXCEPT") || isKw("FINALLY") || isKw("ELSE"))
        return nullptr;
    if (isKw("BEGIN"))
        return parseStmtList({});
    if (isKw("IF")) {
        next();
        auto *s = at(new IfStmt, t);
        // The holder owns the node from here on and frees it if parsing leaves by an exception; s
        // stays as the typed pointer for filling it in.
        StmtP hold(s);
        s->cond = parseExpr();
        expect("THEN");
        s->then = parseStatement();
        // The inner parseStatement meets ELSE first, so in "if a then if b then x else y" the y
        // belongs to the second IF.
        if (accept("ELSE"))
            s->els = parseStatement();
        return hold;
    }
    if (isKw("WHILE")) {
        next();
        auto *s = at(new WhileStmt, t);
        StmtP hold(s);
        s->cond = parseExpr();
        expect("DO");
        // The count is raised for the body alone; BREAK and CONTINUE are accepted while it is
        // above zero.
        ++FLoops;
        s->body = parseStatement();
        --FLoops;
        return hold;
    }
    if (isKw("REPEAT")) {
        next();
        auto *s = at(new RepeatStmt, t);
        StmtP hold(s);
        ++FLoops;
        s->body = parseStmtList({"UNTIL"});
        --FLoops;
        expect("UNTIL");
        s->cond = parseExpr();
        return hold;
    }
    if (isKw("FOR")) {
        next();
        auto *s = at(new ForStmt, t);
        StmtP hold(s);
        Token vt = tk();
        s->var = parseDesignator();
        // Being assignable is not enough here: a member of an object is refused even if it could
        // be written.
        if (!s->var->isLValue() || dynamic_cast<MemberExpr *>(s->var.get()))
            err(vt, QStringLiteral("Переменная цикла должна быть переменной"));
        expect(":=");
        s->from = parseExpr();
        if (accept("DOWNTO"))
            s->down = true;
        else
            expect("TO");
        s->to = parseExpr();
        expect("DO");
        ++FLoops;
        s->body = parseStatement();
        --FLoops;
        return hold;
    }
    if (isKw("CASE")) {
        next();
        auto *s = at(new CaseStmt, t);
        StmtP hold(s);
        s->sel = parseExpr();
        expect("OF");
        while (!isKw("ELSE") && !isKw("END")) {
            CaseStmt::Branch b;
            for (;;) {
                Token lt = tk();
                CaseStmt::Label l;
                // Labels are reduced to constants while parsing. "1, 5..9:" yields a label with lo
                // 1, then one with lo 5, hi 9 and range set.
                l.lo = constEval(parseSimple(), lt);
                if (accept("..")) {
                    l.hi = constEval(parseSimple(), lt);
                    l.range = true;
                }
                b.labels.push_back(l);
                if (!accept(","))
                    break;
            }
            expect(":");
            b.body = parseStatement();
            s->branches.push_back(std::move(b));
            // The semicolon after a branch may be left out just before ELSE or END.
            if (!accept(";") && !isKw("ELSE") && !isKw("END"))
                errExpected(QStringLiteral("';'"));
        }
        if (accept("ELSE"))
            s->els = parseStmtList({"END"});
        expect("END");
        return hold;
    }
    if (isKw("TRY")) {
        next();
        auto *s = at(new TryStmt, t);
        StmtP hold(s);
        // Keeps the line of the TRY word itself out of FProg->lines; the statements inside are
        // recorded on their own.
        s->silent = true;
        s->body = parseStmtList({"EXCEPT", "FINALLY"});
        if (accept("FINALLY"))
            s->isFinally = true;
        else
            expect("EXCEPT");
        s->handler = parseStmtList({"END"});
        expect("END");
        return hold;
    }
    if (isKw("RAISE")) {
        next();
        auto *s = at(new RaiseStmt, t);
        StmtP hold(s);
        // A RAISE directly followed by the end of the statement keeps its expression null.
        if (!isSym(";") && !isKw("END") && !isKw("ELSE") && !isKw("EXCEPT") && !isKw("FINALLY") && !isKw("UNTIL"))
            s->e = parseExpr();
        return hold;
    }
    if (isKw("WITH")) {
        next();
        auto *s = at(new WithStmt, t);
        StmtP hold(s);
        size_t pushed = 0;
        for (;;) {
            Token et = tk();
            ExprP e = parseExpr();
            fsClassEntry *cls = e->staticClass;
            if (!cls)
                err(et, QStringLiteral("Тип выражения в with должен быть известным классом"));
            int slot = allocSlot(variantType(), Variant(0));
            Sym tmp;
            tmp.k = Sym::Var;
            tmp.level = FCur->level;
            tmp.slot = slot;
            ExprP target = varExpr(tmp);
            s->temps.push_back({std::move(target), std::move(e)});
            // The entry takes effect at once, so in "with a, b do" the expression b is already
            // parsed with a open.
            FCur->withs.push_back({FCur->level, slot, cls});
            ++pushed;
            if (!accept(","))
                break;
        }
        expect("DO");
        s->body = parseStatement();
        // Removes exactly the entries pushed above; one left behind would stay open for the
        // statements that follow.
        for (size_t i = 0; i < pushed; ++i)
            FCur->withs.pop_back();
        return hold;
    }
    if (t.t == T::Ident && (t.up == QLatin1String("EXIT") || t.up == QLatin1String("BREAK") || t.up == QLatin1String("CONTINUE"))) {
        // These three words are not reserved: a declaration of the same name in any enclosing
        // scope wins, and the word is then parsed as an ordinary designator.
        bool declared = false;
        for (CScope *c = FCur; c; c = c->parent)
            if (c->syms.contains(t.up))
                declared = true;
        if (!declared) {
            next();
            if (t.up != QLatin1String("EXIT") && FLoops == 0)
                err(t, QStringLiteral("%1 вне цикла").arg(t.text));
            Flow fl = t.up == QLatin1String("EXIT") ? Flow::Exit : t.up == QLatin1String("BREAK") ? Flow::Break : Flow::Continue;
            return StmtP(at(new FlowStmt(fl), t));
        }
    }
    if (t.t != T::Ident || reserved(t.up))
        errExpected(QStringLiteral("оператор"));
    ExprP d = parseDesignator();
    if (isSym(":=")) {
        Token at_ = tk();
        if (!d->isLValue())
            err(t, QStringLiteral("Левой части нельзя присвоить значение"));
        if (auto *m = dynamic_cast<MemberExpr *>(d.get())) {
            if (m->obj && m->obj->staticClass) {
                // Possible only when the class is known while parsing; otherwise
                // MemberExpr::assign makes the checks at run time.
                fsMember *mem = m->obj->staticClass->FindMember(m->name);
                if (mem && !mem->setter)
                    err(t, QStringLiteral("Свойство %1 доступно только для чтения").arg(m->name));
                if (mem && (mem->kind == fsMember::Method || mem->kind == fsMember::Constructor))
                    err(t, QStringLiteral("Методу %1 нельзя присвоить значение").arg(m->name));
            }
        }
        next();
        auto *s = at(new Assign, t);
        StmtP hold(s);
        // A script procedure assigned to an event property becomes a routine reference.
        if (auto *m = dynamic_cast<MemberExpr *>(d.get()); m && m->obj && m->obj->staticClass && tk().t == T::Ident
            && !peekTok().is("(") && !peekTok().is(".")) {
            fsMember *mem = m->obj->staticClass->FindMember(m->name);
            // The innermost declaration of the name decides: a local variable that hides a routine
            // ends the search, and the right side is parsed as a normal expression.
            for (CScope *c = FCur; mem && mem->kind == fsMember::Event && c; c = c->parent) {
                auto it = c->syms.constFind(tk().up);
                if (it != c->syms.constEnd()) {
                    if (it->k == Sym::Routine) {
                        auto *ref = at(new RoutineRefExpr, tk());
                        ref->r = it->routine;
                        s->value.reset(ref);
                        next();
                    }
                    break;
                }
            }
        }
        if (!s->value)
            s->value = parseExpr();
        s->target = std::move(d);
        // Has to follow the move, since it examines the node through s->target.
        s->place = VarPlace::of(s->target.get());
        (void)at_;
        return hold;
    }
    auto *s = at(new ExprStmt, t);
    s->e = std::move(d);
    return StmtP(s);
}

} // namespace fs
