#pragma once
// The database upgrade. Shortly after start the program compares the database's structure
// version (DB_VARS.DB_VERSION) with the highest version it knows; when the database is older and
// the user agrees, it makes sure nobody else is attached and runs every missing upgrade script in
// ascending order, one transaction per script (AutoDDL off; COMMIT and RECONNECT inside a script
// end a phase). A script and its closing "update db_vars set db_version = N" commit together,
// so the version names the last script that completed; a failing statement rolls back the open
// phase, ends the upgrade and leaves the version where it was. Each script writes a log to the
// user data folder's "logs/update_logs/update_database.N.log" ("_k" added when taken).
// Versions 0 and missing are never upgraded; a database newer than the program is accepted.
// A command line with NOCHECKDBVERSION, SCRIPT, SCRIPT0 or SCRIPT1 skips the check.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IDMFibInterface;

struct TUpdateScript
{
    int Version = 0;
    QString Script;
};

// The program's upgrade scripts (":/schema/upgrade/NNN_<what>.sql"), in ascending order.
std::vector<TUpdateScript> ResourceUpdateScripts();

// What the check takes from outside; each empty member means the program's own.
struct TDatabaseUpgradeSeams
{
    std::function<std::vector<TUpdateScript>()> ScriptSource;  // ResourceUpdateScripts
    std::function<bool(IDMFibInterface &DM)> ExclusiveAccess;  // ConfirmExclusiveAccess
    std::function<QStringList()> Arguments;                    // the process' command line
};
TDatabaseUpgradeSeams &DatabaseUpgradeSeams();

class ClassHelper
{
public:
    // Sender must offer IDMFibInterface; otherwise nothing happens. Never raises: failures end
    // the check with the error alert "Ошибка при проверке версии базы данных".
    static void CheckDatabaseVersion(QObject *Sender);
};

// The log file of a run of the script: the first free of update_database.<Version>.log,
// update_database.<Version>_1.log, … in the user data folder's logs/update_logs/.
QString UpdateLogFileName(int Version);

// Runs one upgrade script on DM's main connection and writes its log; raises on failure
// ("Ошибка при исполнении скрипта, смотрите лог выполнения в файле " + the log's name), after
// rolling back the open phase.
void RunUpdateScript(int Version, const QString &Script, IDMFibInterface &DM);
