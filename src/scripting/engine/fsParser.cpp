#include "fsParser.h"
#include "fsObjects.h"

namespace fs {

namespace {
const int MaxNesting = 1000;

TypeP objectType(const QString &cls)
{
    auto t = std::make_shared<fsType>();
    t->kind = TK::Object;
    t->name = cls;
    return t;
}

bool isLiteral(const Expr *e) { return dynamic_cast<const Literal *>(e) != nullptr; }

// An operator whose operands are all literal constants: its value is the same whenever the
// script runs, so the parser computes it once. Calls of host or script routines never are
// (they may read the clock, the database or loop), nor what is about objects (is, as,
// object typecasts): those run with the script. Folding works bottom-up, so a constant
// operand is a literal by the time its operator is built.
bool foldable(const Expr *e, bool needed = false)
{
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
        for (auto &i : s->items) {
            if (!isLiteral(i.first.get()) || (i.second && !isLiteral(i.second.get())))
                return false;
            ++n;
            if (i.second) {
                const Variant &lo = static_cast<const Literal *>(i.first.get())->v;
                const Variant &hi = static_cast<const Literal *>(i.second.get())->v;
                qint64 span = 65536;
                if (lo.isOrdinal() && hi.isOrdinal() && __builtin_sub_overflow(hi.toInt64(), lo.toInt64(), &span))
                    span = 65536;
                n += std::clamp<qint64>(span, 0, 65536);
            }
        }
        return needed || n <= 65536;
    }
    return false;
}

const QString &nestingMessage()
{
    static const QString m = QStringLiteral("Слишком глубокая вложенность конструкций");
    return m;
}
} // namespace

struct Parser::DepthGuard
{
    Parser *p;
    DepthGuard(Parser *p) : p(p)
    {
        if (++p->FDepth > MaxNesting)
            p->err(p->tk(), nestingMessage());
    }
    ~DepthGuard() { --p->FDepth; }
};

Parser::Parser(TfsScript *eng, Program *prog, std::vector<Token> toks, LexEnv &env)
    : FEng(eng), FProg(prog), FToks(std::move(toks)), FEnv(env)
{
    Token end;
    end.t = T::End;
    if (!FToks.empty()) {
        end.line = FToks.back().line;
        end.col = FToks.back().col + int(FToks.back().text.size());
        end.unit = FToks.back().unit;
    } else {
        end.line = 1;
        end.col = 1;
    }
    FToks.push_back(end);
    FCur = prog ? prog->global : nullptr;
}

// ---------------------------------------------------------------- tokens

void Parser::err(const Token &t, const QString &msg)
{
    throw CompileError(msg, t.line, t.col, t.unit);
}

QString Parser::tokDesc(const Token &t) const
{
    switch (t.t) {
    case T::End: return QStringLiteral("конец текста");
    case T::Str: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    default: return t.text;
    }
}

void Parser::errExpected(const QString &what)
{
    err(tk(), QStringLiteral("Ожидается %1, а найдено %2").arg(what, tokDesc(tk())));
}

bool Parser::accept(const char *s)
{
    if ((tk().t == T::Sym || tk().t == T::Ident) && tk().up == QLatin1String(s)) {
        next();
        return true;
    }
    return false;
}

void Parser::expect(const char *s)
{
    if (!accept(s))
        errExpected(QLatin1Char('\'') + QString::fromLatin1(s).toLower() + QLatin1Char('\''));
}

bool Parser::reserved(const QString &up)
{
    static const QSet<QString> words = {
        QStringLiteral("AND"), QStringLiteral("ARRAY"), QStringLiteral("AS"), QStringLiteral("BEGIN"),
        QStringLiteral("CASE"), QStringLiteral("CONST"), QStringLiteral("DIV"), QStringLiteral("DO"),
        QStringLiteral("DOWNTO"), QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("EXCEPT"),
        QStringLiteral("FINALLY"), QStringLiteral("FOR"), QStringLiteral("FUNCTION"), QStringLiteral("IF"),
        QStringLiteral("IN"), QStringLiteral("IS"), QStringLiteral("MOD"), QStringLiteral("NIL"),
        QStringLiteral("NOT"), QStringLiteral("OF"), QStringLiteral("OR"), QStringLiteral("PROCEDURE"),
        QStringLiteral("PROGRAM"), QStringLiteral("RAISE"), QStringLiteral("REPEAT"), QStringLiteral("SHL"),
        QStringLiteral("SHR"), QStringLiteral("THEN"), QStringLiteral("TO"), QStringLiteral("TRY"),
        QStringLiteral("TYPE"), QStringLiteral("UNTIL"), QStringLiteral("USES"), QStringLiteral("VAR"),
        QStringLiteral("WHILE"), QStringLiteral("WITH"), QStringLiteral("XOR")};
    return words.contains(up);
}

QString Parser::expectIdent()
{
    if (tk().t != T::Ident || reserved(tk().up))
        errExpected(QStringLiteral("идентификатор"));
    QString s = tk().text;
    next();
    return s;
}

template<class S> S *Parser::at(S *s, const Token &t)
{
    s->line = t.line;
    s->col = t.col;
    s->unit = t.unit;
    return s;
}

// ---------------------------------------------------------------- declarations

void Parser::parseScript(bool isUnit, bool mainRequired)
{
    if (!isUnit && isKw("PROGRAM")) {
        next();
        expectIdent();
        expect(";");
    }
    if (isKw("USES"))
        parseUses();
    parseDecls(true);
    if (isKw("BEGIN")) {
        Token b = tk();
        auto blk = parseStmtList({});
        (void)b;
        if (!accept("."))
            errExpected(QStringLiteral("'.'"));
        if (isUnit) {
            if (!blk->list.empty())
                FProg->unitMains.push_back(std::move(blk));
        } else {
            FProg->main = std::move(blk);
        }
    } else if (isKw("END") && peekTok().is(".")) {
        next();
        next();
    } else if (tk().t != T::End) {
        errExpected(QStringLiteral("'begin'"));
    } else if (mainRequired && !isUnit) {
        errExpected(QStringLiteral("'begin'"));
    }
}

void Parser::parseUses()
{
    next();
    for (;;) {
        Token t = tk();
        if (t.t != T::Str && t.t != T::Ident)
            errExpected(QStringLiteral("имя модуля"));
        next();
        useUnit(t, t.text);
        if (!accept(","))
            break;
    }
    expect(";");
}

void Parser::useUnit(const Token &at, const QString &name)
{
    DepthGuard g(this);
    QString key = name.toLower();
    if (FProg->compiledUnits.contains(key))
        return;
    FProg->compiledUnits.insert(key);
    if (!FEnv.getUnit)
        err(at, QStringLiteral("Модуль %1 не найден").arg(name));
    QString text;
    try {
        text = FEnv.getUnit(name);
    } catch (const CompileError &) {
        throw;
    } catch (const Exception &e) {
        err(at, e.message());
    } catch (const std::exception &e) {
        err(at, QString::fromUtf8(e.what()));
    }
    int u = FEnv.unitIndex(name);
    std::vector<Token> toks;
    tokenize(text, u, FEnv, toks);
    Parser sub(FEng, FProg, std::move(toks), FEnv);
    sub.FDepth = FDepth; // a chain of used files nests like declarations do
    sub.parseScript(true, false);
}

void Parser::parseDecls(bool allowRoutines)
{
    for (;;) {
        if (isKw("CONST"))
            parseConst();
        else if (isKw("VAR"))
            parseVar();
        else if (isKw("TYPE"))
            parseTypeDecl();
        else if (allowRoutines && (isKw("PROCEDURE") || isKw("FUNCTION")))
            parseRoutine();
        else
            break;
    }
}

void Parser::declare(const Token &at, const QString &name, const Sym &s)
{
    QString up = name.toUpper();
    if (FCur->syms.contains(up))
        err(at, QStringLiteral("Идентификатор %1 уже объявлен").arg(name));
    FCur->syms.insert(up, s);
}

void Parser::parseConst()
{
    next();
    do {
        Token t = tk();
        QString name = expectIdent();
        TypeP type;
        if (accept(":"))
            type = parseType();
        expect("=");
        Token vt = tk();
        Variant v = constEval(parseExpr(), vt);
        if (type)
            v = store(type, v);
        Sym s;
        s.k = Sym::Const;
        s.value = v;
        s.type = type;
        declare(t, name, s);
        expect(";");
    } while (tk().t == T::Ident && !reserved(tk().up));
}

int Parser::allocSlot(const TypeP &t, const Variant &init)
{
    if (FCur->routine) {
        Routine *r = FCur->routine;
        r->slotInit.push_back(init);
        r->slotTypes.push_back(t);
        return int(r->slotInit.size()) - 1;
    }
    FProg->globals.push_back(init);
    FProg->globalTypes.push_back(t);
    return int(FProg->globals.size()) - 1;
}

void Parser::parseVar()
{
    next();
    do {
        std::vector<Token> names;
        for (;;) {
            names.push_back(tk());
            expectIdent();
            if (!accept(","))
                break;
        }
        TypeP type = variantType();
        if (accept(":"))
            type = parseType();
        ExprP init;
        Token it = tk();
        if (accept("="))
            init = parseExpr();
        expect(";");
        for (const Token &n : names) {
            Variant start = defaultValue(*type);
            bool hostKept = false;
            if (!FCur->routine) {
                // A host variable of the same name keeps its value, converted to the declared type.
                if (fsItem *h = FEng->Scope().FindLocal(n.text); h && h->kind == ItemKind::Variable) {
                    try {
                        start = store(type, static_cast<fsValueItem *>(h)->value);
                    } catch (const Exception &e) {
                        err(n, e.message());
                    }
                    hostKept = true;
                }
            }
            int slot = allocSlot(type, start);
            Sym s;
            s.k = Sym::Var;
            s.level = FCur->level;
            s.slot = slot;
            s.type = type;
            declare(n, n.text, s);
            if (init && !hostKept) {
                ExprP target = varExpr(s);
                ExprP value;
                if (isLiteral(init.get())) {
                    value = std::make_unique<Literal>(static_cast<Literal *>(init.get())->v);
                } else if (names.size() == 1) {
                    value = std::move(init);
                } else {
                    err(it, QStringLiteral("Начальное значение допустимо для одной переменной"));
                }
                if (isLiteral(value.get())) {
                    // A constant is the slot's initial value: locals get it on each call, globals
                    // hold it from the compile on.
                    Variant &slotInit = FCur->routine ? FCur->routine->slotInit[slot] : FProg->globals[slot];
                    try {
                        slotInit = store(type, static_cast<Literal *>(value.get())->v);
                    } catch (const Exception &e) {
                        err(it, e.message());
                    }
                } else if (FCur->routine) {
                    err(it, QStringLiteral("Начальное значение локальной переменной должно быть константой"));
                } else {
                    // Anything else runs with the script, before its first statement.
                    auto *a = at(new Assign, n);
                    FProg->inits.emplace_back(a);
                    a->target = std::move(target);
                    a->value = std::move(value);
                }
            }
        }
    } while (tk().t == T::Ident && !reserved(tk().up));
}

void Parser::parseTypeDecl()
{
    next();
    do {
        Token t = tk();
        QString name = expectIdent();
        expect("=");
        TypeP type;
        if (accept("(")) {
            int n = 0;
            for (;;) {
                Token m = tk();
                QString member = expectIdent();
                Sym c;
                c.k = Sym::Const;
                c.value = Variant(n++);
                declare(m, member, c);
                if (!accept(","))
                    break;
            }
            expect(")");
            auto e = std::make_shared<fsType>();
            e->kind = TK::Int;
            e->lo = INT32_MIN;
            e->hi = INT32_MAX;
            e->name = name;
            type = e;
        } else {
            type = parseType();
        }
        Sym s;
        s.k = Sym::Type;
        s.type = type;
        declare(t, name, s);
        expect(";");
    } while (tk().t == T::Ident && !reserved(tk().up));
}

TypeP Parser::typeByName(const QString &name, bool tolerant)
{
    QString up = name.toUpper();
    for (CScope *c = FCur; c; c = c->parent) {
        auto it = c->syms.constFind(up);
        if (it != c->syms.constEnd() && it->k == Sym::Type)
            return it->type;
    }
    if (TypeP t = builtinType(up))
        return t;
    if (fsItem *i = FEng->Scope().Find(name)) {
        if (i->kind == ItemKind::Class)
            return objectType(i->name);
        if (i->kind == ItemKind::Enum || i->kind == ItemKind::EnumSet) {
            auto e = std::make_shared<fsType>();
            e->kind = i->kind == ItemKind::Enum ? TK::Int : TK::Set;
            e->lo = INT32_MIN;
            e->hi = INT32_MAX;
            e->name = i->name;
            return e;
        }
    }
    if (tolerant)
        return variantType();
    return nullptr;
}

TypeP Parser::parseType()
{
    DepthGuard g(this);
    if (isKw("ARRAY")) {
        Token arrayTok = tk();
        next();
        auto t = std::make_shared<fsType>();
        t->kind = TK::Array;
        t->name = QStringLiteral("Array");
        if (accept("[")) {
            for (;;) {
                Token bt = tk();
                qint64 lo = constEval(parseSimple(), bt).toInt64();
                expect("..");
                qint64 hi = constEval(parseSimple(), bt).toInt64();
                if (lo < INT32_MIN || hi > INT32_MAX || hi < lo || hi - lo > 10000000)
                    err(bt, QStringLiteral("Неверные границы массива"));
                t->bounds.push_back({int(lo), int(hi)});
                if (!accept(","))
                    break;
            }
            expect("]");
            if (t->bounds.size() > 2)
                err(tk(), QStringLiteral("Поддерживаются массивы не более чем с двумя измерениями"));
        }
        expect("OF");
        if (isKw("CONST")) {
            next();
            t->elem = variantType();
        } else {
            t->elem = parseType();
        }
        try {
            checkArrayElements(elementCount(*t));
        } catch (const Exception &e) {
            err(arrayTok, e.message());
        }
        return t;
    }
    Token t = tk();
    if (t.t != T::Ident)
        errExpected(QStringLiteral("тип"));
    next();
    TypeP r = typeByName(t.text, false);
    if (!r)
        err(t, QStringLiteral("Неизвестный тип %1").arg(t.text));
    return r;
}

void Parser::parseRoutine()
{
    DepthGuard g(this);
    bool isFunc = isKw("FUNCTION");
    Token kw = tk();
    next();
    Token nt = tk();
    QString name = expectIdent();
    QString up = name.toUpper();

    // parameters
    std::vector<ParamInfo> params;
    if (accept("(")) {
        while (!isSym(")")) {
            bool byRef = false;
            if (isKw("VAR") || isKw("OUT")) {
                byRef = true;
                next();
            } else if (isKw("CONST")) {
                next();
            }
            std::vector<QString> names;
            for (;;) {
                names.push_back(expectIdent());
                if (!accept(","))
                    break;
            }
            TypeP type = variantType();
            bool open = false;
            if (accept(":")) {
                if (isKw("ARRAY")) {
                    next();
                    expect("OF");
                    open = true;
                    if (isKw("CONST"))
                        next();
                    else
                        parseType();
                    type = variantType();
                } else {
                    type = parseType();
                }
            }
            bool hasDef = false;
            Variant def;
            if (accept("=")) {
                Token dt = tk();
                def = constEval(parseExpr(), dt);
                hasDef = true;
            }
            for (auto &n : names) {
                ParamInfo p;
                p.name = n;
                p.type = type;
                p.byRef = byRef;
                p.openArray = open;
                p.hasDefault = hasDef;
                p.defValue = hasDef ? store(type, def) : Variant();
                params.push_back(p);
            }
            if (!accept(";"))
                break;
        }
        expect(")");
    }
    TypeP result;
    if (isFunc) {
        result = variantType();
        if (accept(":"))
            result = parseType();
    }
    expect(";");

    Routine *r = nullptr;
    auto existing = FCur->syms.constFind(up);
    if (existing != FCur->syms.constEnd()) {
        if (existing->k == Sym::Routine && !existing->routine->defined)
            r = existing->routine;
        else
            err(nt, QStringLiteral("Идентификатор %1 уже объявлен").arg(name));
    }
    if (!r) {
        FProg->routines.push_back(std::make_unique<Routine>());
        r = FProg->routines.back().get();
        r->name = name;
        r->level = FCur->level + 1;
        r->line = kw.line;
        r->col = kw.col;
        r->unit = kw.unit;
        r->isFunction = isFunc;
        r->params = params;
        r->resultType = result;
        Sym s;
        s.k = Sym::Routine;
        s.routine = r;
        FCur->syms.insert(up, s);
    }
    if (isKw("FORWARD")) {
        next();
        expect(";");
        return;
    }
    // body
    FProg->scopes.push_back(std::make_unique<CScope>());
    CScope *sc = FProg->scopes.back().get();
    sc->parent = FCur;
    sc->routine = r;
    sc->level = r->level;
    r->scope = sc;
    CScope *saved = FCur;
    FCur = sc;
    for (size_t i = 0; i < r->params.size(); ++i) {
        int slot = allocSlot(r->params[i].type, defaultValue(*r->params[i].type));
        Sym s;
        s.k = Sym::Var;
        s.level = r->level;
        s.slot = slot;
        s.type = r->params[i].type;
        declare(nt, r->params[i].name, s);
    }
    if (r->isFunction) {
        r->resultSlot = allocSlot(r->resultType, defaultValue(*r->resultType));
        Sym s;
        s.k = Sym::Var;
        s.level = r->level;
        s.slot = r->resultSlot;
        s.type = r->resultType;
        sc->syms.insert(QStringLiteral("RESULT"), s);
    }
    parseDecls(true);
    if (!isKw("BEGIN"))
        errExpected(QStringLiteral("'begin'"));
    int loops = FLoops;
    FLoops = 0;
    r->body = parseStmtList({});
    FLoops = loops;
    r->defined = true;
    FCur = saved;
    expect(";");
}

// ---------------------------------------------------------------- statements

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
        if (tk().t == T::End)
            errExpected(compound ? QStringLiteral("'end'") : QStringLiteral("'%1'").arg(QString::fromLatin1(*stops.begin()).toLower()));
        if (StmtP s = parseStatement())
            blk->list.push_back(std::move(s));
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
        StmtP hold(s);
        s->cond = parseExpr();
        expect("THEN");
        s->then = parseStatement();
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
            FCur->withs.push_back({FCur->level, slot, cls});
            ++pushed;
            if (!accept(","))
                break;
        }
        expect("DO");
        s->body = parseStatement();
        for (size_t i = 0; i < pushed; ++i)
            FCur->withs.pop_back();
        return hold;
    }
    if (t.t == T::Ident && (t.up == QLatin1String("EXIT") || t.up == QLatin1String("BREAK") || t.up == QLatin1String("CONTINUE"))) {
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
        (void)at_;
        return hold;
    }
    auto *s = at(new ExprStmt, t);
    s->e = std::move(d);
    return StmtP(s);
}

// ---------------------------------------------------------------- expressions

void Parser::seal(Expr *e, const Token &t)
{
    e->height = e->childHeight() + 1;
    if (e->height > MaxNesting)
        err(t, nestingMessage());
}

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

ExprP Parser::operand(ExprP a, Op op, ExprP b, const Token &opTok, Expr *&run)
{
    if (run && run == a.get() && op != Op::As) {
        if (auto *c = dynamic_cast<OpChain *>(run)) {
            c->rest.push_back({op, std::move(b)});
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
            c->first = std::move(bin->a);
            c->rest.push_back({bin->op, std::move(bin->b)});
            c->rest.push_back({op, std::move(b)});
            seal(c, opTok);
            run = c;
            return hold;
        }
    }
    auto *e = at(new Binary, opTok);
    ExprP hold(e);
    e->op = op;
    e->a = std::move(a);
    e->b = std::move(b);
    if (op == Op::As && e->b->type && e->b->type->kind == TK::Object) {
        e->type = e->b->type;
        e->staticClass = FEng->Scope().FindClass(e->b->type->name);
    }
    seal(e, opTok);
    ExprP r = fold(std::move(hold));
    run = isLiteral(r.get()) || op == Op::As ? nullptr : r.get();
    return r;
}

ExprP Parser::parseExpr()
{
    DepthGuard g(this);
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

ExprP Parser::parseFactor()
{
    DepthGuard g(this);
    Token t = tk();
    switch (t.t) {
    case T::Int:
        next();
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
        auto *l = at(new Literal(Variant(0)), t);
        return ExprP(l);
    }
    if (isSym("@")) {
        next();
        Token nt = tk();
        QString name = expectIdent();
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

fsClassEntry *Parser::classOfType(const TypeP &t) const
{
    if (!t || t->kind != TK::Object || t->name.isEmpty())
        return nullptr;
    return FEng->Scope().FindClass(t->name);
}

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
    c->hops = FCur->level - (r->level - 1);
    c->type = r->resultType && r->resultType->kind != TK::Variant ? r->resultType : nullptr;
    c->staticClass = classOfType(r->resultType);
    if (accept("("))
        parseArgs(c->args, ")", nullptr, &r->params, r->name, t);
    else if (r->params.size() > 0 && !r->params[0].hasDefault)
        err(t, QStringLiteral("Не хватает параметров в вызове %1").arg(r->name));
    return hold;
}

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
    return hold;
}

ExprP Parser::parseDesignator()
{
    DepthGuard g(this);
    Token t = tk();
    QString name = expectIdent();
    QString up = t.up;
    ExprP e;
    // with-objects, then the script's scopes from the innermost
    for (CScope *c = FCur; c && !e; c = c->parent) {
        for (auto w = c->withs.rbegin(); w != c->withs.rend(); ++w) {
            if (fsMember *m = w->cls->FindMember(name)) {
                Sym tmp;
                tmp.k = Sym::Var;
                tmp.level = w->level;
                tmp.slot = w->slot;
                auto *me = at(new MemberExpr, t);
                e.reset(me);
                me->obj = varExpr(tmp);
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
                me->classRef = cls;
                me->name = m->name;
                me->upName = m->name.toUpper();
                if (accept("("))
                    parseArgs(me->args, ")", &m->header, nullptr, m->name, mt);
                else if (m->header.requiredCount() > 0)
                    err(mt, QStringLiteral("Не хватает параметров в вызове %1").arg(m->name));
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
    seal(e.get(), t);
    return postfix(std::move(e));
}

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
            if (e->staticClass) {
                m = e->staticClass->FindMember(mname);
                if (!m)
                    err(mt, QStringLiteral("У класса %1 нет метода или свойства %2").arg(e->staticClass->name, mname));
            }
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
            TypeP bt = e->type;
            for (;;) {
                ix->idx.push_back(parseExpr());
                if (!accept(","))
                    break;
            }
            expect("]");
            if (ix->idx.size() > 2)
                err(t, QStringLiteral("Слишком много индексов"));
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

ExprP Parser::parseStandaloneExpr(CScope *scope)
{
    FCur = scope;
    ExprP e = parseExpr();
    if (tk().t != T::End)
        errExpected(QStringLiteral("конец выражения"));
    return e;
}

} // namespace fs
