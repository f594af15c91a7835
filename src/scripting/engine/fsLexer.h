#pragma once
// The lexer of the Pascal dialect: case-insensitive identifiers (non-ASCII letters allowed),
// comments, strings with char codes, numbers and the directives {$I}, {$INCLUDE}, {$DEFINE},
// {$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF}.
#include "fsCommon.h"

#include <QSet>
#include <functional>

namespace fs {

enum class T : quint8 { End, Ident, Int, Real, Str, Sym };

struct Token
{
    T t = T::End;
    QString text;  // identifier as written, symbol, string value
    QString up;    // identifier upper-cased, symbol
    qint64 i = 0;
    double d = 0;
    int line = 0, col = 0; // 1-based
    int unit = 0;
    bool is(const char *s) const { return (t == T::Sym || t == T::Ident) && up == QLatin1String(s); }
};

struct LexEnv
{
    // Text of an included file; an exception becomes a compile error at the directive.
    std::function<QString(const QString &)> getUnit;
    // Index of a unit name for positions.
    std::function<int(const QString &)> unitIndex;
    QSet<QString> defines; // upper-cased
    bool directives = true;
    int includeDepth = 0;
};

// Appends the tokens of text to out (no End token). Throws CompileError.
void tokenize(const QString &text, int unit, LexEnv &env, std::vector<Token> &out);

} // namespace fs
