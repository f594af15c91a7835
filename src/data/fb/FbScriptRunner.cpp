/*
 * Splits a script into statements and sends them one after another to the database through
 * Statement. SplitScript walks the text once, tracking the current terminator and line number, and
 * gives back the pieces that hold more than comments. Run recognises COMMIT, ROLLBACK, RECONNECT
 * and some of isql's own SET options by pattern and handles them itself; the rest is prepared,
 * executed and closed in one transaction, the caller's or its own. Splitting is finished before
 * the first statement runs, so nothing a statement does can change how the later text is cut.
 */
#include "FbScriptRunner.h"
#include "FbStatement.h"

#include <QRegularExpression>

namespace fb {

namespace {

// SkipQuotedOrComment, counting the line ends it passes.
int skipQuotedOrComment(const QString &s, int i, int &line)
{
    int j = SkipQuotedOrComment(s, i);
    for (int k = i; k < j; ++k)
        if (s[k] == QLatin1Char('\n'))
            ++line;
    return j;
}

// A quote is not tried as a comment start, so text holding a quoted string counts as content. A
// lone minus or slash does too, because the skip does not move past it.
bool onlyCommentsAndBlanks(const QString &s)
{
    int line = 0;
    int i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        bool comment = (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/'));
        int j = comment ? skipQuotedOrComment(s, i, line) : i;
        if (j == i)
            return false;
        i = j;
    }
    return true;
}

} // namespace

std::vector<ScriptStatement> SplitScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const int n = script.size();
    int line = 1;
    int start = -1, startLine = 0;
    QString cur;
    int i = 0;
    // Ends the piece collected so far. cur and start are reset before the early returns, so a
    // dropped piece leaves nothing behind for the next one. For "SET TERM ^ ;" the text is "SET
    // TERM ^", term becomes "^" and nothing is added to out.
    auto finish = [&]() {
        QString text = cur.trimmed();
        cur.clear();
        start = -1;
        if (text.isEmpty() || onlyCommentsAndBlanks(text))
            return;
        auto m = setTerm.match(text);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out.push_back({text, startLine});
    };
    while (i < n) {
        QChar c = script[i];
        if (c.isSpace()) {
            if (c == QLatin1Char('\n'))
                ++line;
            if (start >= 0)
                cur += c;
            ++i;
            continue;
        }
        // A quoted string may span lines, so the number is kept from before the skip; a statement
        // that begins with one then reports its first line.
        int lineBefore = line;
        int j = skipQuotedOrComment(script, i, line);
        if (j != i) {
            bool comment = c == QLatin1Char('-') || c == QLatin1Char('/');
            // Comments ahead of a statement are dropped, those inside it stay in its text. Both
            // are passed over whole, so a terminator inside a comment or string does not split.
            if (start >= 0 || !comment) {
                if (start < 0) {
                    start = i;
                    startLine = lineBefore;
                }
                cur += QStringView(script).mid(i, j - i);
            }
            i = j;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(term)) {
            // the terminator just met is skipped, not the one a SET TERM it ends brings in
            const int termLength = int(term.size());
            if (start >= 0)
                finish();
            i += termLength;
            continue;
        }
        if (start < 0) {
            start = i;
            startLine = line;
        }
        cur += c;
        ++i;
    }
    // The last statement may come without a terminator.
    if (start >= 0)
        finish();
    return out;
}

bool ScriptRunner::Run(const QString &script, const QString &name)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    // Anchored at both ends, so ROLLBACK TO SAVEPOINT is not caught here and goes to the server.
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reconnect(QStringLiteral("^RECONNECT$"), QRegularExpression::CaseInsensitiveOption);
    // Matches by prefix: SET NAMES UTF8 is passed over, while SET STATISTICS INDEX goes to the
    // server because STATS does not match it.
    static const QRegularExpression isqlSet(QStringLiteral("^SET\\s+(AUTODDL|NAMES|SQL\\s+DIALECT|LIST|ECHO|BAIL|STATS|PLAN|COUNT|HEADING|WARNINGS)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    FDatabase->CheckConnected();
    std::unique_ptr<Transaction> own;
    Transaction *tr = UserTransaction;
    if (!tr) {
        own = std::make_unique<Transaction>(nullptr, FDatabase);
        own->Params = {QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("concurrency")};
        own->DefaultAction = EndAction::Rollback;
        tr = own.get();
    }
    const std::vector<ScriptStatement> statements = SplitScript(script);
    for (size_t n = 0; n < statements.size(); ++n) {
        const ScriptStatement &s = statements[n];
        try {
            if (commit.match(s.Text).hasMatch()) {
                if (tr->Active())
                    tr->Commit();
                continue;
            }
            if (rollback.match(s.Text).hasMatch()) {
                if (tr->Active())
                    tr->Rollback();
                continue;
            }
            if (reconnect.match(s.Text).hasMatch()) {
                if (tr->Active())
                    tr->Commit();
                if (OnReconnect) {
                    OnReconnect();
                } else {
                    FDatabase->Detach();
                    FDatabase->Attach();
                }
                continue;
            }
            if (isqlSet.match(s.Text).hasMatch())
                continue;
            // Execute calls EnsureActive, which is why nothing in this loop starts a transaction
            // again after a commit or rollback.
            Statement q(nullptr, tr);
            q.SetSQL(s.Text);
            q.Execute();
            bool ddl = q.Type() == StatementType::DDL;
            // The cursor is closed before the commit below. The count rises before that commit
            // too, and it is not reset between runs.
            q.Close();
            ++FExecuted;
            if (ddl && AutoDDL)
                tr->Commit();
        } catch (const Exception &e) {
            bool doRollBack = true, stop = true;
            if (OnError)
                OnError(ScriptError{int(n) + 1, s.Line, s.Text, e.message()}, doRollBack, stop);
            if (doRollBack) {
                // A failing rollback is swallowed, so the statement's own error is the one
                // reported.
                try {
                    if (tr->Active())
                        tr->Rollback();
                } catch (...) {
                }
            }
            if (OnError) {
                if (stop)
                    return false;
                continue;
            }
            QString head = s.Text.simplified();
            if (head.size() > 60)
                head = head.left(60) + QStringLiteral("…");
            // The last arg call fills %3 and %4 in one pass, so a "%4" inside the statement's text
            // is not taken for a placeholder.
            throw EDatabaseError(QStringLiteral("Ошибка в скрипте %1, строка %2: %3\n%4")
                                     .arg(name.isEmpty() ? QStringLiteral("(без имени)") : name)
                                     .arg(s.Line)
                                     .arg(head, e.message()));
        }
    }
    if (own && own->Active())
        own->Commit();
    return true;
}

} // namespace fb
