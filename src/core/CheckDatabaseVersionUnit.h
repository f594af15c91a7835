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
//
// Who may run the scripts: they create tables and alter procedures, which the program's own
// database account may not. On an embedded file they run as SYSDBA (the embedded engine needs
// no password; the file's own access rights guard it); on a server only a login as SYSDBA, as
// the database's owner or in the role RDB$ADMIN runs them. Any other login is not asked the
// question: the program refuses to open the database (DatabaseUpgradeRefusal) and names
// "vexctl db upgrade", which the server's administrator runs. A program that lacks a script up to
// its own version says so instead of reporting an upgrade that did not happen.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IDMFibInterface;
namespace fb {
class Database;
}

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
// The same on any attachment (vexctl's); EngineText, when given, receives the failing
// statement's engine message.
void RunUpdateScript(int Version, const QString &Script, fb::Database *Database, QString *EngineText = nullptr);

// The upgrade of a database without the program's windows (vexctl db upgrade): every script
// above the database's version in ascending order, each by RunUpdateScript, OnScript told
// before each. Stops at the first failure: Failed names that script, EngineText the engine's
// message, Error the whole message, and Reached stays at the last script that succeeded.
struct TUpgradeOutcome
{
    int From = 0;
    int Reached = 0;
    int Failed = 0;
    QString EngineText;
    QString Error;
};
TUpgradeOutcome UpgradeDatabaseScripts(fb::Database *Database, std::vector<TUpdateScript> Scripts,
                                       const std::function<void(int Version)> &OnScript = {});

// The database version as DB_VARS.DB_VERSION holds it (0 when missing or not a number).
int DatabaseVersionOf(fb::Database *Database);
// The highest version the program's scripts reach (the build's highest known version when
// higher).
int ProgramDatabaseVersion(const std::vector<TUpdateScript> &Scripts);
// True for a database name without a server (the embedded engine in this process).
bool IsEmbeddedDatabase(const QString &DatabaseName);
// Whether the login of Database may run the upgrade scripts (see above).
bool MayRunUpgradeScripts(fb::Database *Database);
// The refusal of a database older than the program for a login that may not upgrade it.
QString UpgradeRefusalText(int Version, int MaxVersion);
// Empty when DM's database may be opened; else the refusal text: the database is older than the
// program and the login may not run the scripts. Never raises (a failed read allows).
QString DatabaseUpgradeRefusal(IDMFibInterface &DM);
