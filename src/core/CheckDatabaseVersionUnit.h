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
// An older database that is not upgraded ("Нет" to the question, or others stayed attached) is
// closed: both connections end and nobody stays logged in. A failed upgrade ends the scripts'
// SYSDBA attachment and connects again under the login, or closes the database when that fails.
// The scripts' new objects are granted to every program account of the database
// (GrantUpgradeRights), whatever its name.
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
// After any script ran, every program account of the database gets the schema's rights on what
// was made (GrantUpgradeRights).
struct TUpgradeOutcome
{
    int From = 0;
    int Reached = 0;
    int Failed = 0;
    QString EngineText;
    QString Error;
    // Empty when the program's accounts were given the rights on what the scripts made.
    QString GrantsError;
};
TUpgradeOutcome UpgradeDatabaseScripts(fb::Database *Database, std::vector<TUpdateScript> Scripts,
                                       const std::function<void(int Version)> &OnScript = {});

// The schema's grants (base/990_grants.sql) for a database account of any name: every right on
// every object the database holds, as the base scripts give the default account PELORIA. The
// name is quoted as an identifier (exact case) inside the script's texts.
QString GrantsScriptFor(const QString &Account);
// The accounts that hold the program's rights in a database: every user and role but SYSDBA,
// PUBLIC and the database's owner with a right on DB_VARS, which every program account gets with
// the schema (the default PELORIA, one named by vexctl db account, any other given them).
QStringList ProgramAccounts(fb::Database *Database);
// The scripts grant what they create to PELORIA, the default account; every program account of
// the database (ProgramAccounts) gets the schema's rights on what it holds now, whatever its
// name, so saving works at once after an upgrade. Runs as the attachment's login, which must be
// allowed to grant. Empty on success, else the message; never raises.
QString GrantUpgradeRights(fb::Database *Database);

// The database version as DB_VARS.DB_VERSION holds it (0 when missing or not a number).
int DatabaseVersionOf(fb::Database *Database);
// The highest version the program's scripts reach (the build's highest known version when
// higher).
int ProgramDatabaseVersion(const std::vector<TUpdateScript> &Scripts);
// True for a database name without a server (the embedded engine in this process).
bool IsEmbeddedDatabase(const QString &DatabaseName);
// Whether the login of Database may run the upgrade scripts (see above).
bool MayRunUpgradeScripts(fb::Database *Database);
// The alert after "Нет" to the upgrade question: the older database was closed.
QString NotUpgradedText(int Version, int MaxVersion);
// The refusal of a database older than the program for a login that may not upgrade it.
QString UpgradeRefusalText(int Version, int MaxVersion);
// Empty when DM's database may be opened; else the refusal text: the database is older than the
// program and the login may not run the scripts. Never raises (a failed read allows).
QString DatabaseUpgradeRefusal(IDMFibInterface &DM);
QString DatabaseUpgradeRefusal(fb::Database *Database);
// The same for the current login's database on an attachment of its own, before the data
// module leaves the database it is on ("Подключиться к другой базе" refuses such a database and
// stays where it was). A database that cannot be attached is not refused here.
QString LoginUpgradeRefusal();
