// Named parameters (:NAME) of a statement text, mapped to positions by a parser that skips
// strings, quoted identifiers and comments.
#include "FbStatement.h"

namespace fb {

// ---------------------------------------------------------------------------------------------
// Named parameters

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// A dollar sign may continue an identifier but not start one, so ":$X" is not a parameter while
// ":RDB$ID" is.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

// Returns i itself when no string, quoted identifier or comment starts there, otherwise the
// position just after it; callers compare the result with i to tell. An unterminated one runs to
// the end of the text. i must be inside the text, since s[i] is read at once.
int SkipQuotedOrComment(const QString &s, int i)
{
    const int n = s.size();
    QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote is part of the text. For 'a''b' the pair at 2 and 3 is stepped
                // over, the quote at 5 closes, and 6 is returned.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    // The q'{…}' form of a string, which ends only at the closing delimiter followed by a quote,
    // so single quotes inside are plain text. The check of the preceding character keeps a name
    // that merely ends in q from being read as its start.
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && s[i + 1] == QLatin1Char('\'')
        && (i == 0 || !isIdentChar(s[i - 1]))) {
        QChar open = s[i + 2];
        QChar close = open;
        if (open == QLatin1Char('(')) close = QLatin1Char(')');
        else if (open == QLatin1Char('{')) close = QLatin1Char('}');
        else if (open == QLatin1Char('[')) close = QLatin1Char(']');
        else if (open == QLatin1Char('<')) close = QLatin1Char('>');
        int j = i + 3;
        while (j + 1 < n && !(s[j] == close && s[j + 1] == QLatin1Char('\'')))
            ++j;
        // Without a terminator j stops at n - 1, and j + 2 would pass the end, hence qMin.
        return qMin(n, j + 2);
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        int j = s.indexOf(QLatin1Char('\n'), i);
        // The line break itself is not skipped; it is left for the caller to handle as ordinary
        // text.
        return j < 0 ? n : j;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        int j = s.indexOf(QLatin1String("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

namespace {

// The first words of the statement, upper-cased, comments skipped.
QStringList leadingWords(const QString &s, int count)
{
    QStringList out;
    int i = 0;
    const int n = s.size();
    while (i < n && out.size() < count) {
        int j = SkipQuotedOrComment(s, i);
        // Only comments are passed over here; a quoted text goes on to the identifier test below
        // and ends the search.
        if (j != i && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/'))) {
            i = j;
            continue;
        }
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        if (!isIdentStart(s[i]))
            break;
        int k = i;
        while (k < n && isIdentChar(s[k]))
            ++k;
        out << s.mid(i, k - i).toUpper();
        i = k;
    }
    return out;
}

} // namespace

// Rewrites each :NAME as "?" and records the mapping. Names has an entry per placeholder, Distinct
// one per parameter, and PositionParam leads from the first to the second. "A = :X AND B = :x AND
// C = ?" gives Names X, X, empty; Distinct X, empty; PositionParam 0, 0, 1.
ParsedSQL ParseNamedParams(const QString &sql)
{
    ParsedSQL r;
    QStringList first = leadingWords(sql, 2);
    static const QStringList ddl = {QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("RECREATE"),
                                    QStringLiteral("DROP"), QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
                                    QStringLiteral("GRANT"), QStringLiteral("REVOKE"), QStringLiteral("SET")};
    // These statements may hold a PSQL body whose colons mark variables, so the text is returned
    // untouched and without parameters.
    if (!first.isEmpty() && ddl.contains(first[0])) {
        r.Text = sql;
        return r;
    }
    const bool block = first.size() == 2 && first[0] == QLatin1String("EXECUTE") && first[1] == QLatin1String("BLOCK");
    const int n = sql.size();
    r.Text.reserve(n);
    int depth = 0;
    int i = 0;
    while (i < n) {
        int j = SkipQuotedOrComment(sql, i);
        if (j != i) {
            r.Text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        QChar c = sql[i];
        if (c == QLatin1Char('(')) ++depth;
        else if (c == QLatin1Char(')')) --depth;
        // In EXECUTE BLOCK, parameters can stand only before the AS that opens the body. Depth 0
        // rules out an AS inside brackets, such as that of a CAST, and taking whole words rules
        // out names that merely contain "as".
        if (block && depth == 0 && isIdentStart(c) && (i == 0 || !isIdentChar(sql[i - 1]))) {
            int k = i;
            while (k < n && isIdentChar(sql[k]))
                ++k;
            if (QStringView(sql).mid(i, k - i).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                // The body: its ":X" are PSQL variables.
                r.Text += QStringView(sql).mid(i);
                break;
            }
            r.Text += QStringView(sql).mid(i, k - i);
            i = k;
            continue;
        }
        if (c == QLatin1Char('?')) {
            r.Names << QString();
            // Every "?" gets a Distinct entry of its own, so unnamed parameters never share a
            // value.
            r.PositionParam.push_back(int(r.Distinct.size()));
            r.Distinct << QString();
            r.Text += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql[i + 1])) {
            int k = i + 1;
            while (k < n && isIdentChar(sql[k]))
                ++k;
            // Upper-casing makes names case-insensitive, so :id and :ID are one parameter.
            QString name = sql.mid(i + 1, k - i - 1).toUpper();
            int idx = -1;
            for (int d = 0; d < r.Distinct.size(); ++d)
                if (r.Distinct[d] == name) {
                    idx = d;
                    break;
                }
            if (idx < 0) {
                idx = int(r.Distinct.size());
                r.Distinct << name;
            }
            r.Names << name;
            r.PositionParam.push_back(idx);
            r.Text += QLatin1Char('?');
            i = k;
            continue;
        }
        r.Text += c;
        ++i;
    }
    return r;
}

} // namespace fb
