#include "SqlText.h"

#include "FbStatement.h"

namespace sqltext {

namespace {

bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Top-level tokens: words, quoted identifiers, strings, single characters and parenthesised
// groups (kept whole). Comments are dropped.
struct Token
{
    QString text;
    int start = 0, end = 0;
    bool word = false;
};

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
            if (c != QLatin1Char('-') && c != QLatin1Char('/'))
                out.push_back({s.mid(i, j - i), i, j, c == QLatin1Char('"')});
            i = j;
            continue;
        }
        if (c == QLatin1Char('(')) {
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
    for (int i = from; i < int(t.size()); ++i)
        if (is(t[size_t(i)], word))
            return i;
    return -1;
}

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
    int end = from < 0 ? int(t.size()) : from;
    int i = sel + 1;
    // Modifiers before the list.
    while (i < end) {
        if (is(t[size_t(i)], "DISTINCT") || is(t[size_t(i)], "ALL")) {
            ++i;
        } else if ((is(t[size_t(i)], "FIRST") || is(t[size_t(i)], "SKIP")) && i + 1 < end) {
            i += 2;
        } else {
            break;
        }
    }
    while (i < end) {
        int j = i;
        while (j < end && t[size_t(j)].text != QLatin1String(","))
            ++j;
        if (j > i) {
            SelectItem item;
            int last = j - 1;
            int exprEnd = j;
            if (last > i && is(t[size_t(last - 1)], "AS")) {
                item.Name = unquote(t[size_t(last)].text);
                exprEnd = last - 1;
            } else if (last > i && t[size_t(last)].word) {
                const Token &prev = t[size_t(last - 1)];
                bool operand = prev.word || prev.text.startsWith(QLatin1Char('(')) || prev.text.startsWith(QLatin1Char('\''));
                bool dotted = prev.text == QLatin1String(".");
                if (operand && !dotted) {
                    item.Name = unquote(t[size_t(last)].text);
                    exprEnd = last;
                }
            }
            item.Expression = select.mid(t[size_t(i)].start, t[size_t(exprEnd - 1)].end - t[size_t(i)].start).trimmed();
            if (item.Name.isEmpty()) {
                // A plain field, qualified or not: its name is the last part.
                bool plain = true;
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
    if (!name.word)
        return;
    table = unquote(name.text);
    int k = from + 2;
    if (k < int(t.size()) && is(t[size_t(k)], "AS"))
        ++k;
    if (k >= int(t.size()) || !t[size_t(k)].word)
        return;
    static const QStringList stop = {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("INNER"), QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("PLAN"), QStringLiteral("ROWS"), QStringLiteral("FOR"),
        QStringLiteral("WITH"), QStringLiteral("ON")};
    if (stop.contains(t[size_t(k)].text, Qt::CaseInsensitive))
        return;
    alias = unquote(t[size_t(k)].text);
}

QStringList BracketedNames(const QString &expression)
{
    QStringList out;
    int i = 0;
    while ((i = expression.indexOf(QLatin1Char('['), i)) >= 0) {
        int j = expression.indexOf(QLatin1Char(']'), i + 1);
        if (j < 0)
            break;
        QString name = expression.mid(i + 1, j - i - 1);
        if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive))
            out << name;
        i = j + 1;
    }
    return out;
}

} // namespace sqltext
