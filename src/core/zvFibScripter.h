#pragma once
// TzvFibScripter: the script runner of the database upgrade and of the administrators' SQL
// script window, over fb::ScriptRunner. DDL is not committed statement by statement (AutoDDL
// off): a script runs in the runner's transaction and its caller commits it. The first failing
// statement stops the run (ScripterExecuteError) and leaves its message, text and line in
// ErrorStr, ErrorSQLTExt and ErrorLineIndex; the open work is left to the caller, which must
// roll it back (the upgrade does). COMMIT and RECONNECT inside a script make the work before
// them durable.
#include "FbScriptRunner.h"

#include <QObject>
#include <QString>

class TzvFibScripter : public QObject
{
    Q_OBJECT
public:
    explicit TzvFibScripter(QObject *AOwner = nullptr);

    fb::Database *Database = nullptr;
    fb::Transaction *Transaction = nullptr; // the caller's (not owned)
    QString Script;
    bool AutoDDL = false;
    // What RECONNECT does after its commit; default: detach and attach Database.
    std::function<void()> OnReconnect;

    QString ErrorStr;
    int ErrorLineIndex = 0;
    QString ErrorSQLTExt;

    // The digits of the script's first line when it contains "Версия скрипта", else empty.
    QString ScriptVersion() const;
    static QString ScriptVersionOf(const QString &script);

    // Runs Script from its first statement; false when a statement failed (see ErrorStr).
    bool ExecuteScript();
    int ExecutedCount() const { return FExecuted; }

    // The error event: stores the failure, stops the run, leaves the rollback to the caller.
    void ScripterExecuteError(const fb::ScriptError &Error, bool &DoRollBack, bool &Stop);

private:
    int FExecuted = 0;
};
