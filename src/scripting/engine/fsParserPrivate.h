#pragma once
// What the parser's three files share (declarations in fsParser.cpp, statements in
// fsParserStatements.cpp, expressions in fsParserExpressions.cpp): the nesting guard, the
// position stamp of new nodes and two small helpers.
#include "fsParser.h"
#include "fsObjects.h"

namespace fs {

namespace parser_detail {
const int MaxNesting = 1000;

inline TypeP objectType(const QString &cls)
{
    auto t = std::make_shared<fsType>();
    t->kind = TK::Object;
    t->name = cls;
    return t;
}

inline bool isLiteral(const Expr *e) { return dynamic_cast<const Literal *>(e) != nullptr; }

inline const QString &nestingMessage()
{
    static const QString m = QStringLiteral("Слишком глубокая вложенность конструкций");
    return m;
}
} // namespace parser_detail

using namespace parser_detail;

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

template<class S> S *Parser::at(S *s, const Token &t)
{
    s->line = t.line;
    s->col = t.col;
    s->unit = t.unit;
    return s;
}

} // namespace fs
