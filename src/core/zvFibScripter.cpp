/*
 * Runs an SQL script through a local fb::ScriptRunner and keeps the outcome in the object's
 * fields. ExecuteScript clears the previous error, hands the runner its settings and lets
 * ScripterExecuteError record a failure.
 */
#include "zvFibScripter.h"

TzvFibScripter::TzvFibScripter(QObject *AOwner) : QObject(AOwner) {}

QString TzvFibScripter::ScriptVersionOf(const QString &script)
{
    const QString first = script.section(QLatin1Char('\n'), 0, 0);
    if (!first.contains(QStringLiteral("Версия скрипта")))
        return QString();
    QString digits;
    // Digits are taken from the whole line, not just after the marker: "Версия скрипта 1.25" gives
    // "125".
    for (QChar c : first)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

QString TzvFibScripter::ScriptVersion() const { return ScriptVersionOf(Script); }

void TzvFibScripter::ScripterExecuteError(const fb::ScriptError &Error, bool &DoRollBack, bool &Stop)
{
    ErrorStr = Error.Message;
    ErrorSQLTExt = Error.Text;
    ErrorLineIndex = Error.Line;
    Stop = true;
    DoRollBack = false;
}

bool TzvFibScripter::ExecuteScript()
{
    ErrorStr.clear();
    ErrorSQLTExt.clear();
    ErrorLineIndex = 0;
    // Database takes precedence over the transaction's own database; with neither there is nothing
    // to run on.
    fb::Database *db = Database ? Database : (Transaction ? Transaction->DefaultDatabase() : nullptr);
    if (!db)
        throw EDatabaseError(QStringLiteral("Не задана база данных для выполнения скрипта"));
    fb::ScriptRunner runner(db);
    runner.AutoDDL = AutoDDL;
    runner.UserTransaction = Transaction;
    runner.OnReconnect = OnReconnect;
    runner.OnError = [this](const fb::ScriptError &e, bool &rollBack, bool &stop) { ScripterExecuteError(e, rollBack, stop); };
    const bool ok = runner.Run(Script, objectName());
    FExecuted = runner.ExecutedCount();
    // A failure recorded by the error event gives false whatever Run returned.
    return ok && ErrorStr.isEmpty();
}
