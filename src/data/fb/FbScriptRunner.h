#pragma once
// Runs isql-style scripts: statements split at the current terminator (SET TERM changes it),
// comments and strings skipped when splitting, COMMIT and ROLLBACK honoured, each DDL
// statement committed at once (isql's AUTODDL). The first failing statement ends the run.
#include "FbClient.h"

namespace fb {

struct ScriptStatement
{
    QString Text; // without its terminator
    int Line = 0; // 1-based line of its first character
};

// Splits a script; SET TERM lines are consumed and not returned.
std::vector<ScriptStatement> SplitScript(const QString &script);

class ScriptRunner
{
public:
    explicit ScriptRunner(Database *db) : FDatabase(db) {}
    // Runs one script; name appears in error messages. Throws EDatabaseError naming the
    // script, the statement's line and the start of its text, with the server's message.
    void Run(const QString &script, const QString &name = QString());
    int ExecutedCount() const { return FExecuted; }

private:
    Database *FDatabase;
    int FExecuted = 0;
};

} // namespace fb
