#pragma once
// The recursive-descent parser of the Pascal dialect. It resolves identifiers as it goes, so
// the tree it builds needs no further lookup when run.
#include "fsLexer.h"
#include "fsNodes.h"

namespace fs {

class Parser
{
public:
    Parser(TfsScript *eng, Program *prog, std::vector<Token> toks, LexEnv &env);

    // A whole script (isUnit false) or a used file.
    void parseScript(bool isUnit, bool mainRequired);
    // One expression in the scope given (nullptr: the script's globals or, when there are
    // none, the engine's items only); the whole token list must be consumed.
    ExprP parseStandaloneExpr(CScope *scope);

private:
    // tokens
    const Token &tk() const { return FToks[FPos]; }
    const Token &peekTok(int n = 1) const { return FToks[std::min(FPos + n, int(FToks.size()) - 1)]; }
    void next() { if (FPos < int(FToks.size()) - 1) ++FPos; }
    bool isKw(const char *k) const { return tk().t == T::Ident && tk().up == QLatin1String(k); }
    bool isSym(const char *s) const { return tk().t == T::Sym && tk().up == QLatin1String(s); }
    bool accept(const char *s);
    void expect(const char *s);
    QString expectIdent();
    [[noreturn]] void err(const Token &t, const QString &msg);
    [[noreturn]] void errExpected(const QString &what);
    static bool reserved(const QString &up);
    QString tokDesc(const Token &t) const;
    struct DepthGuard;

    // declarations
    void parseUses();
    void useUnit(const Token &at, const QString &name);
    void parseDecls(bool allowRoutines);
    void parseConst();
    void parseVar();
    void parseTypeDecl();
    void parseRoutine();
    TypeP parseType();
    TypeP typeByName(const QString &name, bool tolerant);
    int allocSlot(const TypeP &t, const Variant &init);
    void declare(const Token &at, const QString &name, const Sym &s);

    // statements
    std::unique_ptr<Block> parseStmtList(std::initializer_list<const char *> stops);
    StmtP parseStatement();
    StmtP parseSimpleStatement();
    template<class S> S *at(S *s, const Token &t);

    // expressions
    ExprP parseExpr();
    ExprP parseSimple();
    ExprP parseTerm();
    ExprP parseFactor();
    ExprP parseDesignator();
    ExprP parseIdent(bool &isCall);
    ExprP postfix(ExprP e);
    void parseArgs(std::vector<Argument> &args, const char *close, const fsHeader *h,
                   const std::vector<ParamInfo> *sp, const QString &name, const Token &at);
    ExprP scriptCall(Routine *r, const Token &at);
    ExprP nativeCall(const std::shared_ptr<fsRoutineItem> &item, const Token &at);
    ExprP varExpr(const Sym &s);
    ExprP fold(ExprP e);
    // Height of a finished node from its operands; too deep a tree is a compile error.
    void seal(Expr *e, const Token &at);
    // "a op b" of a left-associative level: extends the level's run (`run`, the node the loop
    // built last) into one OpChain, or makes a Binary, folded when both sides are constants.
    ExprP operand(ExprP a, Op op, ExprP b, const Token &opTok, Expr *&run);
    Variant constEval(ExprP e, const Token &at);
    fsClassEntry *classOfType(const TypeP &t) const;

    TfsScript *FEng;
    Program *FProg;
    std::vector<Token> FToks;
    int FPos = 0;
    LexEnv &FEnv;
    CScope *FCur = nullptr;
    int FDepth = 0;
    int FLoops = 0;
};

} // namespace fs
