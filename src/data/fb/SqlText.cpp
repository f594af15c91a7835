/*
 * Cuts a select text into top-level tokens and answers questions about it: the select list, table
 * names and aliases, macros, and where the main WHERE clause lies. The token functions share one
 * pattern: tokens() keeps strings, macros and parenthesised groups whole, find() or mainParts()
 * locates keywords among them, and the tokens' offsets lead back into the source text. FindMacros
 * and MacroValues::Expand scan characters instead, so they also reach macros inside parentheses. A
 * text without the wanted clause gives an empty result or comes back unchanged.
 */
#include "SqlText.h"

#include "FbStatement.h"
#include "FibHelpers.h"

namespace sqltext {

namespace {

// Digits count too, so a number such as 10 becomes a word token; $ is needed for names such as
// rdb$relations.
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The macro starting at i ("@@name%default@"); false when none starts there.
bool macroAt(const QString &s, int i, Macro &m)
{
    const int n = s.size();
    if (i + 2 >= n || s[i] != QLatin1Char('@') || s[i + 1] != QLatin1Char('@'))
        return false;
    // For "@@f%1=1@" with i = 0 the name scan stops at j = 3, the % there opens the default and
    // the closing @ is found at k = 7, so Default is "1=1" and End is 8.
    int j = i + 2;
    while (j < n && identChar(s[j]))
        ++j;
    if (j == i + 2)
        return false;
    m.Name = s.mid(i + 2, j - i - 2);
    m.HasDefault = false;
    m.Default.clear();
    if (j < n && s[j] == QLatin1Char('%')) {
        // The default runs to the next @, so it may hold spaces, quotes or parentheses but no @ of
        // its own. When no closing @ follows, m is already partly filled: use it only if the
        // result is true.
        int k = s.indexOf(QLatin1Char('@'), j + 1);
        if (k < 0)
            return false;
        m.HasDefault = true;
        m.Default = s.mid(j + 1, k - j - 1);
        j = k;
    }
    if (j >= n || s[j] != QLatin1Char('@'))
        return false;
    m.Start = i;
    m.End = j + 1;
    return true;
}

// Top-level tokens: words, quoted identifiers, strings, single characters and parenthesised
// groups (kept whole). Comments are dropped.
struct Token
{
    QString text;
    // Offsets into the source text; end is exclusive.
    int start = 0, end = 0;
    // True for unquoted words, numbers and quoted identifiers; the keyword and alias tests depend
    // on it.
    bool word = false;
};

// Offsets in the tokens count from the beginning of s, also when from is above 0. A negative to
// means the end of the text.
std::vector<Token> tokens(const QString &s, int from = 0, int to = -1)
{
    std::vector<Token> out;
    const int n = to < 0 ? s.size() : to;
    int i = from;
    while (i < n) {
        QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        int j = fb::SkipQuotedOrComment(s, i);
        if (j != i) {
            // Skipped text that starts with - or / is a comment; the rest is kept. A quoted
            // identifier counts as a word but keeps its quotes in text, so a column named "FROM"
            // in quotes does not match the keyword in is().
            if (c != QLatin1Char('-') && c != QLatin1Char('/'))
                out.push_back({s.mid(i, j - i), i, j, c == QLatin1Char('"')});
            i = j;
            continue;
        }
        // Tested before parentheses and single characters, so a default such as "a in (1,2)" stays
        // inside one token.
        Macro m;
        if (macroAt(s, i, m)) {
            out.push_back({s.mid(i, m.End - i), i, m.End, false});
            i = m.End;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // Strings and comments inside the group are jumped over, so a ) in them does not lower
            // the depth. A group that is not closed runs to the end of the range.
            int depth = 0, k = i;
            while (k < n) {
                int m = fb::SkipQuotedOrComment(s, k);
                if (m != k) {
                    k = m;
                    continue;
                }
                if (s[k] == QLatin1Char('('))
                    ++depth;
                else if (s[k] == QLatin1Char(')') && --depth == 0) {
                    ++k;
                    break;
                }
                ++k;
            }
            out.push_back({s.mid(i, k - i), i, k, false});
            i = k;
            continue;
        }
        if (identChar(c)) {
            int k = i;
            while (k < n && identChar(s[k]))
                ++k;
            out.push_back({s.mid(i, k - i), i, k, true});
            i = k;
            continue;
        }
        out.push_back({QString(c), i, i + 1, false});
        ++i;
    }
    return out;
}

bool is(const Token &t, const char *word) { return t.word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// Index of the first top-level token that is the word, or -1.
int find(const std::vector<Token> &t, const char *word, int from = 0)
{
    // Groups are single tokens, so in "with x as (select ...) select a from x" the inner SELECT is
    // not seen.
    for (int i = from; i < int(t.size()); ++i)
        if (is(t[size_t(i)], word))
            return i;
    return -1;
}

// Words that end a table reference in a FROM clause (so they are never an alias).
const QStringList &aliasStopWords()
{
    static const QStringList stop = {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("INNER"), QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("PLAN"), QStringLiteral("ROWS"), QStringLiteral("FOR"),
        QStringLiteral("WITH"), QStringLiteral("ON")};
    return stop;
}

// Strips the outer quotes and halves doubled ones: "a""b" becomes a"b. Other text comes back as it
// is.
QString unquote(const QString &s)
{
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        return s.mid(1, s.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return s;
}

} // namespace

std::vector<SelectItem> SelectList(const QString &select)
{
    std::vector<SelectItem> out;
    const auto t = tokens(select);
    int sel = find(t, "SELECT");
    if (sel < 0)
        return out;
    int from = find(t, "FROM", sel + 1);
    // Without FROM the list runs to the end of the text.
    int end = from < 0 ? int(t.size()) : from;
    int i = sel + 1;
    // Modifiers before the list.
    while (i < end) {
        if (is(t[size_t(i)], "DISTINCT") || is(t[size_t(i)], "ALL")) {
            ++i;
        } else if ((is(t[size_t(i)], "FIRST") || is(t[size_t(i)], "SKIP")) && i + 1 < end) {
            // FIRST and SKIP take one token as their argument, a number or a parenthesised
            // expression. The i + 1 < end test keeps a lone column named FIRST in the list.
            i += 2;
        } else {
            break;
        }
    }
    // Commas inside function calls lie in group tokens, so the split falls only between items. An
    // empty stretch between two commas gives no item.
    while (i < end) {
        int j = i;
        while (j < end && t[size_t(j)].text != QLatin1String(","))
            ++j;
        if (j > i) {
            SelectItem item;
            int last = j - 1;
            int exprEnd = j;
            // In "a.id as x", counted from i = 0, last is 4 and token 3 is AS, so Name is x and
            // exprEnd = 3 leaves "a.id".
            if (last > i && is(t[size_t(last - 1)], "AS")) {
                item.Name = unquote(t[size_t(last)].text);
                exprEnd = last - 1;
            } else if (last > i && t[size_t(last)].word) {
                // An alias without AS: the last word counts as one only after a token that can end
                // an operand. "f(x) y" gives y, while "a + b" and "t.f" give none here, because +
                // or . precedes the last word.
                const Token &prev = t[size_t(last - 1)];
                bool operand = prev.word || prev.text.startsWith(QLatin1Char('(')) || prev.text.startsWith(QLatin1Char('\''));
                bool dotted = prev.text == QLatin1String(".");
                if (operand && !dotted) {
                    item.Name = unquote(t[size_t(last)].text);
                    exprEnd = last;
                }
            }
            // Cut from the source by offsets, so spacing and comments between the tokens stay as
            // written.
            item.Expression = select.mid(t[size_t(i)].start, t[size_t(exprEnd - 1)].end - t[size_t(i)].start).trimmed();
            if (item.Name.isEmpty()) {
                // A plain field, qualified or not: its name is the last part.
                bool plain = true;
                // Words must stand at even offsets and dots at odd ones, and the count must be odd
                // so that a word comes last: t.f gives f, while count(*) and t.* stay without a
                // name.
                for (int k = i; k < exprEnd; ++k) {
                    const Token &x = t[size_t(k)];
                    bool expectWord = (k - i) % 2 == 0;
                    if (expectWord ? !x.word : x.text != QLatin1String("."))
                        plain = false;
                }
                if (plain && (exprEnd - i) % 2 == 1)
                    item.Name = unquote(t[size_t(exprEnd - 1)].text);
            }
            out.push_back(item);
        }
        i = j + 1;
    }
    return out;
}

void FirstFromTable(const QString &select, QString &table, QString &alias)
{
    table.clear();
    alias.clear();
    const auto t = tokens(select);
    int from = find(t, "FROM", qMax(0, find(t, "SELECT")));
    if (from < 0 || from + 1 >= int(t.size()))
        return;
    const Token &name = t[size_t(from + 1)];
    // A derived table is a group token, not a word, so both results stay empty.
    if (!name.word)
        return;
    table = unquote(name.text);
    int k = from + 2;
    if (k < int(t.size()) && is(t[size_t(k)], "AS"))
        ++k;
    // A comma, a group such as procedure arguments, or the end of the text means that there is no
    // alias.
    if (k >= int(t.size()) || !t[size_t(k)].word)
        return;
    const QStringList &stop = aliasStopWords();
    if (stop.contains(t[size_t(k)].text, Qt::CaseInsensitive))
        return;
    alias = unquote(t[size_t(k)].text);
}

QStringList BracketedNames(const QString &expression)
{
    QStringList out;
    int i = 0;
    while ((i = expression.indexOf(QLatin1Char('['), i)) >= 0) {
        // An unclosed bracket ends the search; names found before it are kept.
        int j = expression.indexOf(QLatin1Char(']'), i + 1);
        if (j < 0)
            break;
        QString name = expression.mid(i + 1, j - i - 1);
        // The first spelling wins: "[A]+[b]+[a]" gives A and b.
        if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive))
            out << name;
        i = j + 1;
    }
    return out;
}

// ---------------------------------------------------------------- macros

std::vector<Macro> FindMacros(const QString &text)
{
    std::vector<Macro> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int j = fb::SkipQuotedOrComment(text, i);
        if (j != i) {
            i = j;
            continue;
        }
        Macro m;
        if (macroAt(text, i, m)) {
            out.push_back(m);
            // Going on from End keeps the macros in ascending order without overlap, which Expand
            // needs to copy the text between them.
            i = m.End;
            continue;
        }
        ++i;
    }
    return out;
}

// FNames holds upper-cased names, so the argument is upper-cased as well. The index also serves
// FTexts: the two lists must change together, entry by entry.
int MacroValues::indexOf(const QString &name) const { return FNames.indexOf(name.toUpper()); }

void MacroValues::Set(const QString &name, const QString &text)
{
    // The name is checked before either list changes.
    fib::CheckIdentifier(name, QStringLiteral("макроса"));
    int i = indexOf(name);
    if (i < 0) {
        FNames << name.toUpper();
        FTexts << text;
    } else {
        FTexts[i] = text;
    }
}

void MacroValues::Reset(const QString &name)
{
    int i = indexOf(name);
    if (i >= 0) {
        FNames.removeAt(i);
        FTexts.removeAt(i);
    }
}

bool MacroValues::IsSet(const QString &name) const { return indexOf(name) >= 0; }

QString MacroValues::Expand(const QString &text) const
{
    // Copies the text between the macros and puts a value in place of each one. A text set as
    // empty still wins over the default, because the test is on the index. Inserted text is not
    // searched for further macros.
    QString out;
    int pos = 0;
    for (const Macro &m : FindMacros(text)) {
        out += QStringView(text).mid(pos, m.Start - pos);
        int i = indexOf(m.Name);
        out += i >= 0 ? FTexts[i] : m.Default;
        pos = m.End;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// The temporary object has no names set, so each macro takes its default.
QString ExpandMacros(const QString &text) { return MacroValues().Expand(text); }

// ---------------------------------------------------------------- the main WHERE clause

namespace {

// The parts of the outermost select: FROM, WHERE (-1 when none) and the token that ends the
// FROM/WHERE part (the token count when none).
struct MainParts
{
    int from = -1, where = -1, end = 0;
};

MainParts mainParts(const std::vector<Token> &t)
{
    // The end is found first and WHERE is sought only before it. In "select a from t union select
    // b from u where c" where therefore stays -1 and does not point into the second select.
    MainParts p;
    p.end = int(t.size());
    int sel = find(t, "SELECT");
    if (sel < 0)
        return p;
    p.from = find(t, "FROM", sel + 1);
    if (p.from < 0)
        return p;
    for (int k = p.from + 1; k < int(t.size()); ++k) {
        const Token &x = t[size_t(k)];
        const bool nextBy = k + 1 < int(t.size()) && is(t[size_t(k + 1)], "BY");
        const bool nextUpdate = k + 1 < int(t.size()) && is(t[size_t(k + 1)], "UPDATE");
        // GROUP and ORDER count only before BY, and FOR only before UPDATE; the bare words do not
        // end the part.
        if (((is(x, "GROUP") || is(x, "ORDER")) && nextBy) || is(x, "HAVING") || is(x, "PLAN") || is(x, "ROWS")
            || is(x, "UNION") || (is(x, "FOR") && nextUpdate)) {
            p.end = k;
            break;
        }
    }
    for (int k = p.from + 1; k < p.end; ++k)
        if (is(t[size_t(k)], "WHERE")) {
            p.where = k;
            break;
        }
    return p;
}

} // namespace

QString AddWhereCondition(const QString &select, const QString &condition)
{
    const auto t = tokens(select);
    const MainParts p = mainParts(t);
    if (p.from < 0)
        return select;
    // Right after the last token of the FROM/WHERE part (never inside a trailing comment).
    const int insertAt = t[size_t(p.end - 1)].end;
    QString right = select.mid(insertAt);
    // Keeps the condition apart from text that directly followed the last token, such as a
    // comment.
    if (!right.isEmpty() && !right[0].isSpace())
        right.prepend(QLatin1Char(' '));
    if (p.where < 0)
        return select.left(insertAt) + QStringLiteral(" where ") + condition + right;
    // "select a from t where x=1 or y=2 order by a" with condition "c=3" becomes "select a from t
    // where (x=1 or y=2) and c=3 order by a". The new condition gets no parentheses of its own, so
    // a caller that passes an OR must add them.
    const int bodyStart = t[size_t(p.where)].end;
    const QString body = select.mid(bodyStart, insertAt - bodyStart).trimmed();
    return select.left(bodyStart) + QStringLiteral(" (") + body + QStringLiteral(") and ") + condition + right;
}

bool MainWhereHasMacro(const QString &select, const QString &macroName)
{
    const auto t = tokens(select);
    const MainParts p = mainParts(t);
    if (p.where < 0)
        return false;
    // A macro inside parentheses is part of a group token, which starts with ( and does not match:
    // "where @@f@" gives true for f, "where (@@f@)" gives false.
    for (int k = p.where + 1; k < p.end; ++k) {
        Macro m;
        if (macroAt(t[size_t(k)].text, 0, m) && m.Name.compare(macroName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TableAlias(const QString &select, const QString &table)
{
    const auto t = tokens(select);
    const MainParts p = mainParts(t);
    if (p.from < 0)
        return QString();
    const int end = p.where >= 0 ? p.where : p.end;
    const QStringList &stop = aliasStopWords();
    for (int k = p.from + 1; k < end; ++k) {
        const Token &x = t[size_t(k)];
        const Token &prev = t[size_t(k - 1)];
        if (!x.word || unquote(x.text).compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // A name counts as a table only at the start of the FROM part or after JOIN or a comma, so
        // an alias or a column in an ON condition with the same name is passed over.
        if (!(k == p.from + 1 || is(prev, "JOIN") || prev.text == QLatin1String(",")))
            continue;
        int a = k + 1;
        if (a < end && is(t[size_t(a)], "AS"))
            ++a;
        if (a < end && t[size_t(a)].word && !stop.contains(t[size_t(a)].text, Qt::CaseInsensitive))
            return unquote(t[size_t(a)].text);
        // The first reference to the table decides, even when it has no alias; later ones are not
        // looked at.
        return QString();
    }
    return QString();
}

} // namespace sqltext
