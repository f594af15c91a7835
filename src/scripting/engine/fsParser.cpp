// The parser: its tokens and the declarations (script, uses, const, var, type, routines);
// statements and expressions are in fsParserStatements.cpp and fsParserExpressions.cpp.
#include "fsParser.h"
#include "fsObjects.h"
#include "fsParserPrivate.h"

namespace fs {

// Takes over the token list and closes it with an End token, so the parsing code can test the
// current token without checking for the end of the list. Declarations start in the program's
// global scope; with a null prog there is no current scope, so nothing can be declared.
Parser::Parser(TfsScript *eng, Program *prog, std::vector<Token> toks, LexEnv &env)
    : FEng(eng), FProg(prog), FToks(std::move(toks)), FEnv(env)
{
    Token end;
    end.t = T::End;
    if (!FToks.empty()) {
        // The End token is placed just past the last one, so "unexpected end" errors point there:
        // a final word of 3 letters at column 10 gives column 13. A text without tokens reports
        // 1:1.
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
    // Never returns. Callers depend on this: they use the checked value right after the test, with
    // no return of their own.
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

// Reports the current token as the wrong one, so call it before moving past that token.
void Parser::errExpected(const QString &what)
{
    err(tk(), QStringLiteral("Ожидается %1, а найдено %2").arg(what, tokDesc(tk())));
}

// Consumes the current token only on a match. The comparison uses the upper-cased text, so s must
// be given in upper case; a string literal never matches, even when its text is a keyword.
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

// Expects the upper-cased form. The lexer delivers keywords as ordinary identifiers, and this set
// is what keeps them from being used as names. FORWARD and OUT are not in it, so expectIdent
// accepts them.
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

// Returns the name as spelled in the script and steps past it. A caller that needs the position
// for a later error copies tk() first.
QString Parser::expectIdent()
{
    if (tk().t != T::Ident || reserved(tk().up))
        errExpected(QStringLiteral("идентификатор"));
    QString s = tk().text;
    next();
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
        // Unit bodies are gathered in the order the units finish parsing: if A uses B, the body of
        // B comes before that of A. Empty ones are dropped.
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

// Compiles a used unit into the same program. The sub-parser starts in the global scope too, so a
// name declared by a unit clashes with the same name in the script or in another unit.
void Parser::useUnit(const Token &at, const QString &name)
{
    DepthGuard g(this);
    QString key = name.toLower();
    if (FProg->compiledUnits.contains(key))
        return;
    // Marked before the unit is parsed, not after: when A uses B and B uses A, the inner request
    // for A returns at once instead of recursing. The key is lower-cased, so spelling a name in
    // another case does not compile the unit twice.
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
    // The index is given to the tokens of the unit, so errors inside it name the right source.
    int u = FEnv.unitIndex(name);
    std::vector<Token> toks;
    tokenize(text, u, FEnv, toks);
    Parser sub(FEng, FProg, std::move(toks), FEnv);
    sub.FDepth = FDepth; // a chain of used files nests like declarations do
    sub.parseScript(true, false);
}

// Sections may come in any order and repeat. The loop stops at the first token that opens none of
// them and reports nothing; the caller decides whether that token is legal.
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

// Keys are upper-cased, which makes names case-insensitive. Only the current scope is checked, so
// a local may hide a global of the same name, while a repeat within one scope is an error.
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
        // The value is worked out before the name is declared, so a constant can't refer to itself
        // but can use those above it.
        Variant v = constEval(parseExpr(), vt);
        if (type)
            v = store(type, v);
        Sym s;
        s.k = Sym::Const;
        s.value = v;
        s.type = type;
        declare(t, name, s);
        // One section holds many declarations: in "const A = 1; B = 2; begin" the loop goes on at
        // B and stops at begin, since keywords are identifier tokens too. The var and type
        // sections end the same way.
        expect(";");
    } while (tk().t == T::Ident && !reserved(tk().up));
}

// Appends a slot to the routine being parsed, or to the globals outside routines, and returns its
// index. The value and type lists grow together and share that index, so they must not be appended
// to separately.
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
        // A variable without a declared type is a variant.
        TypeP type = variantType();
        if (accept(":"))
            type = parseType();
        ExprP init;
        Token it = tk();
        if (accept("="))
            init = parseExpr();
        // The initial value is parsed before any of the names is declared, so it can't mention
        // them.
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
                    // The host's value wins: the initial value written in the script is then
                    // ignored, though it has been parsed.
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
                // A literal is copied for each name, so "var a, b: Integer = 5" works. Any other
                // expression is a single tree that can be moved to one owner only, hence the limit
                // to one variable.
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
        // An enumeration: its members become constants numbered from 0 in the current scope, so
        // (Red, Green) gives Red = 0 and Green = 1. The type itself is an integer with the full
        // 32-bit range, not limited to the members' values.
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

// Searches the script's scopes from the innermost outwards, then the built-in types, then the
// host's items, so a script type takes precedence over a built-in one of the same name. Symbols
// that are not types are passed over. An unknown name gives a variant when tolerant, otherwise
// null, which the caller must handle.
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
            // Host enumerations become plain integers and host sets become set types; both keep
            // the host's name and are built anew on each look-up.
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
        // Without brackets the bounds list stays empty, which is how an array with no declared
        // size is told apart.
        if (accept("[")) {
            for (;;) {
                Token bt = tk();
                qint64 lo = constEval(parseSimple(), bt).toInt64();
                expect("..");
                qint64 hi = constEval(parseSimple(), bt).toInt64();
                // With lo not below the 32-bit minimum, hi not above the maximum and hi >= lo,
                // both casts below lose nothing. The last test limits the span: 0..10000000
                // passes, 0..10000001 is refused.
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
        // The size check needs the complete type, so it comes after the bounds and the element
        // type; its error is moved to the word "array".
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

// Parses a heading, then either "forward" or a body with its own scope. The depth guard covers
// nested routines, which come back here through parseDecls.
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
                    // For an open array the element type is parsed for its syntax and then
                    // dropped; the parameter is a variant marked by openArray.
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
            // Names sharing one declaration get the same type, mode and default: "a, b: Integer =
            // 1" makes two parameters, each with a default of 1 converted to its type.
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
        // A forward routine is completed in the same record, so calls already bound to it stay
        // valid. The parameters and result type of the forward heading are kept, which lets the
        // later heading leave them out. Once defined is set, a second body is refused.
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
        // Entered before the body is parsed, so the routine can call itself and its nested
        // routines can call it.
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
    // Parameters get their slots first, in declaration order, followed by the result and then the
    // locals that parseDecls adds.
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
        // The result is an ordinary variable named Result in the routine's scope, so declaring a
        // local with that name is an error.
        sc->syms.insert(QStringLiteral("RESULT"), s);
    }
    parseDecls(true);
    if (!isKw("BEGIN"))
        errExpected(QStringLiteral("'begin'"));
    int loops = FLoops;
    // The body starts with no enclosing loops, whatever the count was outside; the outer count is
    // put back afterwards.
    FLoops = 0;
    r->body = parseStmtList({});
    FLoops = loops;
    r->defined = true;
    FCur = saved;
    expect(";");
}

} // namespace fs
