/*
 * Turns source text into a flat list of tokens. For each text, tokenize sets up a scanner whose
 * run loop skips blanks and comments, passes literals to number and string, and passes comments
 * starting with a dollar sign to directive. An included file goes through a nested tokenize call
 * into the same vector, so its tokens land where the directive stood. Defines and include depth
 * live in the shared LexEnv and carry across files, whereas open conditionals belong to one text.
 * The first error throws CompileError and leaves the tokens appended so far in the vector.
 */
#include "fsLexer.h"

namespace fs {
namespace {

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Holds references to the text, environment and output, so all three must outlive it.
struct Lx
{
    const QString &s;
    int unit;
    LexEnv &env;
    std::vector<Token> &out;
    // p and lineStart are 0-based offsets while line is 1-based. Any step over a line feed must go
    // through newline, or later positions are wrong.
    int p = 0, line = 1, lineStart = 0;
    std::vector<std::pair<bool, bool>> ifs; // (active, else seen)

    [[noreturn]] void fail(const QString &msg, int l, int c) { throw CompileError(msg, l, c, unit); }
    int col() const { return p - lineStart + 1; }
    // Every enclosing branch must be on: a true {$IFDEF} inside a skipped one stays skipped.
    bool active() const
    {
        for (auto &f : ifs)
            if (!f.first)
                return false;
        return true;
    }
    // Past the end this gives a null character, which matches none of the characters looked for,
    // so lookahead needs no bounds check.
    QChar at(int i) const { return i < s.size() ? s[i] : QChar(); }
    // Call it after p has passed the line feed, since p becomes column 1.
    void newline() { ++line; lineStart = p; }
    void advance()
    {
        if (s[p] == QLatin1Char('\n')) {
            ++p;
            newline();
        } else {
            ++p;
        }
    }

    void directive(const QString &body, int l, int c)
    {
        QString b = body.trimmed();
        int sp = 0;
        while (sp < b.size() && (b[sp].isLetter()))
            ++sp;
        QString name = b.left(sp).toUpper();
        QString arg = b.mid(sp).trimmed();
        // Conditionals are handled before the active() test, so those nested in skipped text still
        // pair up with their own {$ENDIF}.
        if (name == QLatin1String("IFDEF") || name == QLatin1String("IFNDEF")) {
            bool def = env.defines.contains(arg.toUpper());
            ifs.push_back({name == QLatin1String("IFDEF") ? def : !def, false});
        } else if (name == QLatin1String("ELSE")) {
            if (ifs.empty() || ifs.back().second)
                fail(QStringLiteral("Лишняя директива {$ELSE}"), l, c);
            ifs.back().first = !ifs.back().first;
            ifs.back().second = true;
        } else if (name == QLatin1String("ENDIF")) {
            if (ifs.empty())
                fail(QStringLiteral("Лишняя директива {$ENDIF}"), l, c);
            ifs.pop_back();
        } else if (!active()) {
            // The directives below have effects beyond the conditional stack, so a skipped branch
            // must not define names or pull in files.
            return;
        } else if (name == QLatin1String("DEFINE")) {
            env.defines.insert(arg.toUpper());
        } else if (name == QLatin1String("UNDEF")) {
            env.defines.remove(arg.toUpper());
        } else if (name == QLatin1String("I") || name == QLatin1String("INCLUDE")) {
            QString file = arg;
            if (file.size() >= 2 && file.startsWith(QLatin1Char('\'')) && file.endsWith(QLatin1Char('\'')))
                file = file.mid(1, file.size() - 2);
            if (file.isEmpty())
                fail(QStringLiteral("Не указан включаемый файл"), l, c);
            // Ends a file that includes itself with an error instead of endless recursion.
            if (env.includeDepth >= 32)
                fail(QStringLiteral("Слишком глубокое включение файлов: %1").arg(file), l, c);
            if (!env.getUnit)
                fail(QStringLiteral("Модуль %1 не найден").arg(file), l, c);
            QString text;
            try {
                text = env.getUnit(file);
            } catch (const CompileError &) {
                // CompileError is itself an Exception, so it has to be caught first to keep its
                // own position; other failures are reported at the directive.
                throw;
            } catch (const Exception &e) {
                fail(e.message(), l, c);
            } catch (const std::exception &e) {
                fail(QString::fromUtf8(e.what()), l, c);
            }
            int u = env.unitIndex ? env.unitIndex(file) : unit;
            ++env.includeDepth;
            tokenize(text, u, env, out);
            --env.includeDepth;
        }
        // other directives are ignored
    }

    void run()
    {
        const int n = s.size();
        while (p < n) {
            QChar c = s[p];
            if (c == QLatin1Char('\n')) {
                ++p;
                newline();
                continue;
            }
            // Carriage returns are skipped here as blanks, so a CR LF pair counts as one line.
            if (c.isSpace()) {
                ++p;
                continue;
            }
            int tl = line, tc = col();
            if (c == QLatin1Char('/') && at(p + 1) == QLatin1Char('/')) {
                // Stops before the line feed, leaving it to the main loop to count.
                while (p < n && s[p] != QLatin1Char('\n'))
                    ++p;
                continue;
            }
            if (c == QLatin1Char('{')) {
                int start = p + 1;
                while (p < n && s[p] != QLatin1Char('}'))
                    advance();
                if (p >= n)
                    fail(QStringLiteral("Незавершенный комментарий"), tl, tc);
                QString body = s.mid(start, p - start);
                ++p;
                // With directives switched off this is an ordinary comment; the (* *) form never
                // holds a directive.
                if (env.directives && body.startsWith(QLatin1Char('$')))
                    directive(body.mid(1), tl, tc);
                continue;
            }
            if (c == QLatin1Char('(') && at(p + 1) == QLatin1Char('*')) {
                // Steps over both characters, so that the star in "(*)" is not also taken as the
                // start of the closing mark.
                p += 2;
                while (p < n && !(s[p] == QLatin1Char('*') && at(p + 1) == QLatin1Char(')')))
                    advance();
                if (p >= n)
                    fail(QStringLiteral("Незавершенный комментарий"), tl, tc);
                p += 2;
                continue;
            }
            Token t;
            t.line = tl;
            t.col = tc;
            t.unit = unit;
            if (identStart(c)) {
                int b = p;
                while (p < n && identChar(s[p]))
                    ++p;
                t.t = T::Ident;
                t.text = s.mid(b, p - b);
                t.up = t.text.toUpper();
            } else if (c.isDigit() || (c == QLatin1Char('$') && at(p + 1).isLetterOrNumber())) {
                number(t);
            } else if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && (at(p + 1).isDigit() || at(p + 1) == QLatin1Char('$')))) {
                string(t);
            } else {
                static const char *two[] = {":=", "<=", ">=", "<>", ".."};
                t.t = T::Sym;
                // Pairs are tried first, otherwise ":=" would come out as ":" and "=".
                for (const char *d : two)
                    if (c == QLatin1Char(d[0]) && at(p + 1) == QLatin1Char(d[1])) {
                        t.up = QString::fromLatin1(d);
                        break;
                    }
                if (t.up.isEmpty()) {
                    if (!QStringLiteral("()[],;:.+-*/=<>@^").contains(c))
                        fail(QStringLiteral("Недопустимый символ '%1'").arg(c), tl, tc);
                    t.up = QString(c);
                }
                p += int(t.up.size());
                t.text = t.up;
            }
            // Skipped text is still scanned in full and only its tokens are dropped, so an
            // unclosed string there is an error too.
            if (active())
                out.push_back(std::move(t));
        }
        // Each text must close its own conditionals; an included file cannot leave one open for
        // its includer.
        if (!ifs.empty())
            fail(QStringLiteral("Не хватает директивы {$ENDIF}"), line, col());
    }

    void number(Token &t)
    {
        const int n = s.size();
        int b = p;
        if (s[p] == QLatin1Char('$')) {
            ++p;
            // Takes all letters and digits, so $1G is rejected as a whole instead of being split
            // into $1 and G.
            while (p < n && s[p].isLetterOrNumber())
                ++p;
            bool ok;
            quint64 v = s.mid(b + 1, p - b - 1).toULongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("Неверное число %1").arg(s.mid(b, p - b)), t.line, t.col);
            t.t = T::Int;
            // All 64 bits are accepted, so $FFFFFFFFFFFFFFFF becomes -1; a longer value fails
            // above.
            t.i = qint64(v);
            t.text = s.mid(b, p - b);
            return;
        }
        while (p < n && s[p].isDigit())
            ++p;
        bool real = false;
        // The digit after the point is required so that "1..5" is read as 1, the range symbol and
        // 5.
        if (p < n && s[p] == QLatin1Char('.') && at(p + 1).isDigit()) {
            real = true;
            ++p;
            while (p < n && s[p].isDigit())
                ++p;
        }
        if (p < n && (s[p] == QLatin1Char('e') || s[p] == QLatin1Char('E'))) {
            int q = p + 1;
            if (at(q) == QLatin1Char('+') || at(q) == QLatin1Char('-'))
                ++q;
            // Without a digit the exponent is not taken, and the letter left over makes "2e" fail
            // in the check below.
            if (at(q).isDigit()) {
                real = true;
                p = q;
                while (p < n && s[p].isDigit())
                    ++p;
            }
        }
        if (p < n && identStart(s[p]))
            fail(QStringLiteral("Неверное число %1").arg(s.mid(b, p - b + 1)), t.line, t.col);
        t.text = s.mid(b, p - b);
        bool ok = false;
        if (!real) {
            t.i = t.text.toLongLong(&ok);
            t.t = T::Int;
        }
        // A whole number too large for Int64, such as 9223372036854775808, becomes a Real.
        if (real || !ok) {
            t.t = T::Real;
            t.d = t.text.toDouble(&ok);
        }
    }

    // Joins quoted parts and character codes that touch into one token: 'a'#13'b' is a string of
    // three characters.
    void string(Token &t)
    {
        const int n = s.size();
        QString v;
        for (;;) {
            if (p < n && s[p] == QLatin1Char('\'')) {
                int sl = line, sc = col();
                ++p;
                for (;;) {
                    if (p >= n || s[p] == QLatin1Char('\n') || s[p] == QLatin1Char('\r'))
                        fail(QStringLiteral("Незавершенная строка"), sl, sc);
                    if (s[p] == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote in the text: 'it''s' gives it's.
                        if (at(p + 1) == QLatin1Char('\'')) {
                            v += QLatin1Char('\'');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    v += s[p++];
                }
            } else if (p < n && s[p] == QLatin1Char('#')) {
                int b = ++p;
                bool hex = p < n && s[p] == QLatin1Char('$');
                if (hex)
                    ++p;
                int d = p;
                while (p < n && (hex ? s[p].isLetterOrNumber() : s[p].isDigit()))
                    ++p;
                bool ok;
                // #65 and #$41 both give A. A code must fit one UTF-16 unit, so anything above
                // 0xFFFF is refused.
                uint code = s.mid(d, p - d).toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("Неверный код символа #%1").arg(s.mid(b, p - b)), t.line, t.col);
                v += QChar(char16_t(code));
            } else {
                break;
            }
        }
        t.t = T::Str;
        t.text = v;
        // A quote mark instead of the text, so that a string reading 'end' cannot match a keyword
        // through this field.
        t.up = QStringLiteral("'");
    }
};

} // namespace

void tokenize(const QString &text, int unit, LexEnv &env, std::vector<Token> &out)
{
    // Fills the first four members in the order they are declared, so that order must not change;
    // the others keep their defaults.
    Lx lx{text, unit, env, out};
    lx.run();
}

} // namespace fs
