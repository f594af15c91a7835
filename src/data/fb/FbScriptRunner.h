#pragma once
// Runs isql-style scripts: statements split at the current terminator (SET TERM changes it),
// comments and strings skipped when splitting, COMMIT and ROLLBACK honoured. By default each DDL
// statement is committed at once (isql's AUTODDL) and the first failing statement ends the run
// with an exception, after its open work is rolled back.
//
// Options for callers that want more control (the database upgrade):
// - AutoDDL off: DDL runs in the current transaction like any statement and is committed with it.
// - A caller's transaction: the script runs in it; the runner never commits it at the end (the
//   caller does), though COMMIT and RECONNECT inside the script do.
// - RECONNECT: commits the open work, detaches and attaches the database again (a phase of DDL
//   made visible to the next one).
// - An error callback: receives the statement's number, line, text and the server's message and
//   decides whether the open work is rolled back and whether the run stops. With a callback the
//   runner never throws for a failing statement; the callback has the last word.
#include "FbClient.h"

#include <functional>

namespace fb {

struct ScriptStatement
{
    QString Text; // without its terminator
    int Line = 0; // 1-based line of its first character
};

// Splits a script; SET TERM lines are consumed and not returned.
std::vector<ScriptStatement> SplitScript(const QString &script);

struct ScriptError
{
    int StatementNo = 0; // 1-based among the statements of the script
    int Line = 0;
    QString Text;
    QString Message;
};

// DoRollBack (default true): the open work is rolled back; Stop (default true): the run ends.
using ScriptErrorHandler = std::function<void(const ScriptError &error, bool &DoRollBack, bool &Stop)>;

class ScriptRunner
{
public:
    explicit ScriptRunner(Database *db) : FDatabase(db) {}
    // Each DDL statement is committed at once (default on).
    bool AutoDDL = true;
    // The caller's transaction (not owned); none: the runner's own, committed at the end.
    Transaction *UserTransaction = nullptr;
    ScriptErrorHandler OnError;
    // What RECONNECT does after the commit; default: detach and attach the runner's database.
    std::function<void()> OnReconnect;

    // Runs one script; name appears in error messages. Without OnError throws EDatabaseError
    // naming the script, the statement's line and the start of its text, with the server's
    // message. Returns false when a failing statement stopped the run (only with OnError).
    bool Run(const QString &script, const QString &name = QString());
    int ExecutedCount() const { return FExecuted; }

private:
    Database *FDatabase;
    int FExecuted = 0;
};

} // namespace fb
