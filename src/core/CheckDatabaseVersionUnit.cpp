/*
 * Brings an older database up to the version the program needs, or reports that it cannot be
 * opened. Numbered SQL scripts run in ascending order, each storing its own version as its last
 * statement, and afterwards the program's accounts get rights on the new objects.
 * CheckDatabaseVersion does this interactively through the data module, with a question, exclusive
 * access and changes of login; UpgradeDatabaseScripts does it on a given attachment and returns an
 * outcome. The refusal functions answer beforehand whether the current account could upgrade at
 * all. The interactive check and the refusal share the replaceable hooks of DatabaseUpgradeSeams
 * and the same command-line keys that switch them off.
 */
#include "CheckDatabaseVersionUnit.h"

#include "ActiveProcessUnit.h"
#include "AppParamStr.h"
#include "ConfirmExitDBUnit.h"
#include "DataModule.h"
#include "DatabaseVersions.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "FbScriptRunner.h"
#include "FibHelpers.h"
#include "LoginParams.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "zvConfirmUnit.h"
#include "zvFibScripter.h"
#include "zvFiles.h"
#include "zvVariants.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kLogLimit = 10000000;
const QString kErrorHeader = QStringLiteral("Ошибка при проверке версии базы данных");
const QString kSysdba = QStringLiteral("SYSDBA");
// Any one of these keys on the command line turns off both the interactive upgrade and the
// refusal, so the database is then used at whatever version it has.
const QStringList kSkipKeys = {QStringLiteral("NOCHECKDBVERSION"), QStringLiteral("SCRIPT"), QStringLiteral("SCRIPT0"),
                               QStringLiteral("SCRIPT1")};

QString stamp() { return DateTimeToStr(dt::Now()); }

// Null, empty or non-numeric values all become 0, which the interactive check and the refusal
// treat as an unknown version and leave alone.
int versionOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return 0;
    bool ok = false;
    const int n = AsString(v).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Both connections of the data module end and nobody stays logged in: the main window then
// offers only what needs no database (another login among it).
void closeDatabase(IDMFibInterface &DM)
{
    fb::Database *db = DM.GetFibDB();
    try {
        // Each step has its own handler, so a failure to drop the other connections still lets the
        // main one detach and the login be cleared.
        DM.DropOtherConnections(db);
    } catch (const Exception &) {
    }
    try {
        if (db)
            db->Detach();
    } catch (const Exception &) {
    }
    UserProgram()->SetLogged(false);
}

} // namespace

QString NotUpgradedText(int Version, int MaxVersion)
{
    return QStringLiteral("База данных версии %1 не обновлена до версии %2 и закрыта: программа не работает с базой данных "
                          "прежней версии. Подключитесь к другой базе или обновите эту.")
        .arg(Version)
        .arg(MaxVersion);
}

// One object for the whole process, returned by reference: a hook set here stays in force until it
// is reset. An empty hook means the program's own behaviour.
TDatabaseUpgradeSeams &DatabaseUpgradeSeams()
{
    static TDatabaseUpgradeSeams seams;
    return seams;
}

// Reads the scripts built into the program as Qt resources. The leading digits of the name are the
// version, so 12_name.sql is version 12; a name without that form is passed over.
std::vector<TUpdateScript> ResourceUpdateScripts()
{
    static const QRegularExpression name(QStringLiteral("^(\\d+)_.*\\.sql$"), QRegularExpression::CaseInsensitiveOption);
    std::vector<TUpdateScript> out;
    QDir dir(QStringLiteral(":/schema/upgrade"));
    for (const QString &n : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = name.match(n);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(n));
        // An unreadable script raises instead of being skipped, since a gap would let later
        // scripts run on a structure they do not expect.
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось прочитать скрипт обновления ") + n);
        out.push_back({m.captured(1).toInt(), QString::fromUtf8(f.readAll())});
    }
    // The directory listing is in text order, where 10_ comes before 9_; the scripts have to run
    // in numeric order.
    std::sort(out.begin(), out.end(), [](const TUpdateScript &a, const TUpdateScript &b) { return a.Version < b.Version; });
    return out;
}

// The plain name is used for the first run of a version; when that file exists, a repeat asks for
// another name, so the earlier log is not appended to.
QString UpdateLogFileName(int Version)
{
    const QString dir = GetLogFilesDir() + QStringLiteral("update_logs/");
    const QString name = QStringLiteral("update_database.") + QString::number(Version) + QStringLiteral(".log");
    if (!QFileInfo::exists(dir + name))
        return dir + name;
    return GetUniqueFileName(dir, name);
}

void RunUpdateScript(int Version, const QString &Script, IDMFibInterface &DM) { RunUpdateScript(Version, Script, DM.GetFibDB()); }

// Runs one script and sets the version it stands for. Failure is reported by an exception after
// the log is written; EngineText, when given, gets the engine's own message if a statement of the
// script failed, but not if the final commit did.
void RunUpdateScript(int Version, const QString &Script, fb::Database *Database, QString *EngineText)
{
    TzvFibScripter Scripter;
    Scripter.setObjectName(QStringLiteral("Scripter"));
    const QString logName = UpdateLogFileName(Version);
    Scripter.Database = Database;
    Scripter.Transaction = fib::NewFibTransaction(&Scripter, Database, true, false);
    // The version update follows the script's last statement, so a script that fails part way does
    // not reach it. The newline in front keeps a closing line comment without a line end from
    // swallowing it.
    Scripter.Script = Script + QStringLiteral("\nupdate db_vars set db_version = ") + QString::number(Version) + QStringLiteral(";\n");
    QString log = QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Стартуем..."));
    // The log is gathered in memory and written once, on success or failure. Errors in writing it
    // are swallowed so that they do not change the outcome of the upgrade.
    auto writeLog = [&] {
        try {
            ForceUserDirectories(QFileInfo(logName).path());
            TLogFile(logName, false, kLogLimit).AddStr(log);
        } catch (...) {
        }
    };
    try {
        // ExecuteScript reports a failed statement by returning false. The rollback undoes just
        // the transaction open at that moment; whatever was committed before it stays.
        if (!Scripter.ExecuteScript()) {
            // The open phase never stays half done: the version must not claim it.
            try {
                if (Scripter.Transaction->Active())
                    Scripter.Transaction->Rollback();
            } catch (...) {
            }
            log += QStringLiteral("\r\n")
                   + QStringLiteral("%1 - При выполнении данной команды скрипта %2 произошла следующая ошибка %3")
                         .arg(stamp(), Scripter.ErrorSQLTExt, Scripter.ErrorStr);
            if (EngineText)
                *EngineText = Scripter.ErrorStr;
            // Thrown inside the try on purpose of the flow below: the handler adds its own line,
            // writes the log and passes the exception on.
            throw EDatabaseError(QStringLiteral("Ошибка при исполнении скрипта, смотрите лог выполнения в файле ") + logName);
        }
        // Added before the commit: if the commit raises, an error line follows this one, so the
        // last line of the log tells the outcome.
        log += QStringLiteral("\r\n") + QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Обновление прошло успешно!"));
        if (Scripter.Transaction->Active())
            Scripter.Transaction->Commit();
    } catch (const Exception &e) {
        try {
            if (Scripter.Transaction->Active())
                Scripter.Transaction->Rollback();
        } catch (...) {
        }
        log += QStringLiteral("\r\n") + QStringLiteral("%1 - %2").arg(stamp(), QStringLiteral("Ошибка: ") + e.message());
        writeLog();
        throw;
    }
    writeLog();
}

// From version 5 with scripts 4, 6 and 7, script 4 is skipped and 6 runs; if 7 then fails, the
// outcome has From 5, Reached 6 and Failed 7. Script failures are returned in the outcome, while
// an error in reading the starting version passes to the caller.
TUpgradeOutcome UpgradeDatabaseScripts(fb::Database *Database, std::vector<TUpdateScript> Scripts,
                                       const std::function<void(int Version)> &OnScript)
{
    std::sort(Scripts.begin(), Scripts.end(), [](const TUpdateScript &a, const TUpdateScript &b) { return a.Version < b.Version; });
    TUpgradeOutcome out;
    out.From = out.Reached = DatabaseVersionOf(Database);
    for (const TUpdateScript &s : Scripts) {
        // Compared with the version reached so far, not the starting one, so a second script with
        // the same number is skipped.
        if (s.Version <= out.Reached)
            continue;
        if (OnScript)
            OnScript(s.Version);
        try {
            RunUpdateScript(s.Version, s.Script, Database, &out.EngineText);
        } catch (const Exception &e) {
            out.Failed = s.Version;
            out.Error = e.message();
            // Later scripts build on this one, so the run ends here.
            break;
        }
        out.Reached = s.Version;
    }
    // Rights are granted even when a later script failed, because the scripts that finished are
    // committed and their objects are in use.
    if (out.Reached > out.From)
        out.GrantsError = GrantUpgradeRights(Database);
    return out;
}

// Account must be spelled exactly as the database stores it, because a quoted identifier is
// case-sensitive.
QString GrantsScriptFor(const QString &Account)
{
    QFile f(QStringLiteral(":/schema/base/990_grants.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Скрипт прав схемы не найден"));
    QString grants = QString::fromUtf8(f.readAll());
    // The name stands inside the texts of EXECUTE STATEMENT: a quoted identifier (its quotes
    // doubled) within a string literal (its apostrophes doubled).
    QString quoted = Account;
    // The order matters: identifier quotes first, then apostrophes for the surrounding literal.
    // O'NEIL becomes "O'NEIL" and then "O''NEIL", which the engine reads back as the original
    // name.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The closing apostrophe is part of the search text, so the replacement touches only grants
    // that end their string literal with this account, and it has to be put back.
    grants.replace(QStringLiteral("TO PELORIA'"), QStringLiteral("TO ") + quoted + QLatin1Char('\''));
    return grants;
}

// Takes the accounts to be those with a privilege on DB_VARS, leaving out SYSDBA, PUBLIC and the
// table's owner. The names come back as one value joined by line feeds, which is split and sorted
// here for a steady order.
QStringList ProgramAccounts(fb::Database *Database)
{
    const Variant names = fib::FIBQueryValueDB(
        QStringLiteral("select cast(list(distinct trim(p.rdb$user), ascii_char(10)) as varchar(8000)) from rdb$user_privileges p "
                       "where p.rdb$relation_name = 'DB_VARS' and p.rdb$user_type in (8, 13) "
                       "and trim(p.rdb$user) not in ('SYSDBA', 'PUBLIC') "
                       "and trim(p.rdb$user) <> (select trim(r.rdb$owner_name) from rdb$relations r "
                       "where r.rdb$relation_name = 'DB_VARS')"),
        {}, Database);
    if (names.isNull() || names.isEmpty())
        return {};
    QStringList out = AsString(names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.sort();
    return out;
}

// Returns the problem as text instead of raising, because the scripts are already committed by
// then and missing rights do not undo them. The first account that fails ends the loop, so those
// after it get nothing in this run.
QString GrantUpgradeRights(fb::Database *Database)
{
    try {
        fb::ScriptRunner runner(Database);
        for (const QString &account : ProgramAccounts(Database))
            runner.Run(GrantsScriptFor(account), QStringLiteral("990_grants.sql"));
        return QString();
    } catch (const Exception &e) {
        return QStringLiteral("Права учетных записей программы на новые объекты не выданы: ") + e.message();
    }
}

int DatabaseVersionOf(fb::Database *Database)
{
    return versionOf(fib::FIBQueryValueDB(QStringLiteral("select db_version from db_vars"), {}, Database));
}

// The higher of the built-in constant and the newest script: with constant 7 and scripts up to 9
// the answer is 9, and with no scripts it is 7.
int ProgramDatabaseVersion(const std::vector<TUpdateScript> &Scripts)
{
    int top = VexDatabaseVersionsMax;
    for (const TUpdateScript &s : Scripts)
        top = std::max(top, s.Version);
    return top;
}

bool IsEmbeddedDatabase(const QString &DatabaseName) { return !fib::IsServerConnectString(DatabaseName); }

// An embedded file may be upgraded under any login, because CheckDatabaseVersion attaches to it as
// SYSDBA for the scripts. On a server the current account itself must be an administrator.
bool MayRunUpgradeScripts(fb::Database *Database)
{
    if (IsEmbeddedDatabase(Database->DatabaseName))
        return true;
    return fib::IsDatabaseAdministrator(Database);
}

QString UpgradeRefusalText(int Version, int MaxVersion)
{
    return QStringLiteral("Версия базы данных (%1) ниже версии, требуемой данной версией программы (%2).\n\n"
                          "Учетная запись программы не может обновить базу на сервере. Обновление выполняет "
                          "администратор сервера командой\n"
                          "vexctl db upgrade СЕРВЕР/ПОРТ:ПУТЬ --sysdba-password-file ФАЙЛ\n\n"
                          "До обновления программа не открывает эту базу данных.")
        .arg(Version)
        .arg(MaxVersion);
}

QString DatabaseUpgradeRefusal(IDMFibInterface &DM) { return DatabaseUpgradeRefusal(DM.GetFibDB()); }

// Asks over a short attachment of its own, so the data module's connections are not touched. An
// empty answer can also mean that the attachment failed; that error is not reported here.
QString LoginUpgradeRefusal()
{
    try {
        fb::Database probe;
        SetLoginParams(&probe);
        probe.Attach();
        const QString refusal = DatabaseUpgradeRefusal(&probe);
        probe.Detach();
        return refusal;
    } catch (const Exception &) {
        return QString();
    }
}

// Empty text means there is no reason found to refuse, including when the version is unknown or an
// error occurred. Text comes back only for a known older version that this account may not
// upgrade.
QString DatabaseUpgradeRefusal(fb::Database *db)
{
    try {
        TDatabaseUpgradeSeams &seams = DatabaseUpgradeSeams();
        const TAppParamStr params(seams.Arguments ? seams.Arguments() : ProcessArguments());
        for (const QString &key : kSkipKeys)
            if (params.Find(key))
                return QString();
        if (!db || !db->Connected())
            return QString();
        const int version = DatabaseVersionOf(db);
        if (version == 0)
            return QString();
        int top = 0;
        // A replacement source counts as the complete set, so the built-in constant is left out;
        // an empty one gives 0 and no refusal.
        if (seams.ScriptSource)
            for (const TUpdateScript &s : seams.ScriptSource())
                top = std::max(top, s.Version);
        else
            top = ProgramDatabaseVersion(ResourceUpdateScripts());
        // The version is compared first, so the account's rights are looked up just for a database
        // that is behind.
        if (version >= top || MayRunUpgradeScripts(db))
            return QString();
        return UpgradeRefusalText(version, top);
    } catch (const Exception &) {
        return QString();
    }
}

// Sender has to be the data module; with any other object, or null, nothing happens.
void ClassHelper::CheckDatabaseVersion(QObject *Sender)
{
    auto *DM = dynamic_cast<IDMFibInterface *>(Sender);
    if (!DM)
        return;
    TDatabaseUpgradeSeams &seams = DatabaseUpgradeSeams();
    const TAppParamStr params(seams.Arguments ? seams.Arguments() : ProcessArguments());
    for (const QString &key : kSkipKeys)
        if (params.Find(key))
            return;
    TActiveProcess running;
    try {
        const int version = versionOf(DM->GET_FIB_DB_VARS(QStringLiteral("db_version")));
        if (version == 0)
            return;
        std::vector<TUpdateScript> scripts = seams.ScriptSource ? seams.ScriptSource() : ResourceUpdateScripts();
        std::sort(scripts.begin(), scripts.end(), [](const TUpdateScript &a, const TUpdateScript &b) { return a.Version < b.Version; });
        // A script source given in place of the program's stands for the whole set.
        qint64 maxVersion = seams.ScriptSource ? 0 : DM->GET_DATABASE_VERSIONS_MAX();
        if (!scripts.empty())
            maxVersion = std::max<qint64>(maxVersion, scripts.back().Version);
        if (version >= maxVersion)
            return;
        fb::Database *db = DM->GetFibDB();
        // The account may not run the scripts: no question, the refusal (the start-up does not
        // open such a database at all; this is a login changed while the program runs).
        if (!MayRunUpgradeScripts(db)) {
            CreateHintE(UpgradeRefusalText(version, int(maxVersion)), kErrorHeader);
            return;
        }
        // A program without the scripts up to its own version must not claim an upgrade.
        if (scripts.empty() || scripts.back().Version < maxVersion)
            throw EDatabaseError(QStringLiteral("В программе нет скрипта обновления базы данных до версии ") + QString::number(maxVersion)
                                 + QStringLiteral(": база не обновлена"));
        const QString question = QStringLiteral("Версия текущей базы данных (") + QString::number(version)
                                 + QStringLiteral(") ниже версии,\nтребуемой данной версией программы (")
                                 + QString::number(maxVersion) + QStringLiteral(").\n\nПроизвести обновление версии базы данных?");
        // Not upgraded (the user said no, or others stayed attached): the program does not
        // work on a structure older than its own, so the database is closed.
        const auto notUpgraded = [&] {
            // The message comes after the closing, when its statement that the database is closed
            // already holds.
            closeDatabase(*DM);
            CreateHintW(NotUpgradedText(version, int(maxVersion)), QStringLiteral("Обновление базы данных"));
        };
        if (GetConfirm(question) != 1) {
            notUpgraded();
            return;
        }
        // Nothing is disconnected until the user has agreed; exclusive access is then asked for
        // with the module's other connections already dropped.
        DM->DropOtherConnections(DM->GetFibDB());
        const bool exclusive = seams.ExclusiveAccess ? seams.ExclusiveAccess(*DM) : ConfirmExclusiveAccess(*DM);
        if (!exclusive) {
            notUpgraded();
            return;
        }
        DM->Connect(false);
        std::vector<TUpdateScript> ahead;
        // From version 5, scripts 4, 6 and 7 leave 6 and 7 here. The texts are moved out, so
        // scripts must not be run from after this. The list cannot be empty: the newest script was
        // checked above to reach maxVersion, which is above version.
        for (TUpdateScript &s : scripts)
            if (s.Version > version)
                ahead.push_back(std::move(s));
        // On an embedded file the scripts run as SYSDBA whatever the login: the program's
        // account may not alter what SYSDBA made. The reconnect after each restores the login.
        const bool asSysdba = IsEmbeddedDatabase(db->DatabaseName) && db->UserName.compare(kSysdba, Qt::CaseInsensitive) != 0;
        bool scriptsLogin = false;
        // Does nothing when the login needs no change or is already switched, so it can be called
        // before each script. The login fields take effect at the next attach, hence the detach
        // first, and the flag is set only once the attach has succeeded.
        const auto toScriptsLogin = [&] {
            if (!asSysdba || scriptsLogin)
                return;
            db->Detach();
            db->UserName = kSysdba;
            // An embedded attachment does not check a password, so the user's own is removed along
            // with the role.
            db->Password.clear();
            db->RoleName.clear();
            db->Attach();
            scriptsLogin = true;
        };
        // Both connections again under the login (SetLoginParams), which the new structure needs.
        const auto toLogin = [&] {
            // Cleared before connecting, so that if the connection fails a later toScriptsLogin
            // still attaches afresh.
            scriptsLogin = false;
            DM->Connect(true);
        };
        bool ranAny = false;
        try {
            // Declared inside the try, so the wait window is gone before the handler below runs.
            TMyWait wait(QStringLiteral("Обновление до версии ") + QString::number(maxVersion));
            wait.SetProgressBounds(0, int(ahead.size()));
            wait.ShowProgress();
            for (size_t i = 0; i < ahead.size(); ++i) {
                // For two scripts the order is SYSDBA, first script, login, SYSDBA, second script,
                // rights, login.
                toScriptsLogin();
                RunUpdateScript(ahead[i].Version, ahead[i].Script, db);
                ranAny = true;
                // The rights are granted once, after the last script and before toLogin, while the
                // attachment still has the power to grant them.
                if (i + 1 == ahead.size()) {
                    const QString grants = GrantUpgradeRights(db);
                    if (!grants.isEmpty())
                        CreateHintE(grants, kErrorHeader);
                }
                toLogin();
                wait.IncProgress();
            }
        } catch (const Exception &) {
            // What the scripts before the failure made is the accounts' too; then the scripts'
            // SYSDBA attachment ends: the program goes on under its own account, or closes.
            if (ranAny) {
                // A failed grant is ignored here, so that the return to the login below still
                // takes place and the original error is the one shown.
                try {
                    toScriptsLogin();
                    GrantUpgradeRights(db);
                } catch (const Exception &) {
                }
            }
            try {
                toLogin();
            } catch (const Exception &) {
                closeDatabase(*DM);
            }
            // Goes on to the outer handler, which shows the error; the final reconnect and the
            // success message are skipped.
            throw;
        }
        DM->Connect(true);
        CreateHintI(QStringLiteral("Обновление базы завершено"));
    } catch (const Exception &e) {
        // Program exceptions end here as an alert, so the caller gets no sign of whether the
        // upgrade took place.
        CreateHintE(e.message(), kErrorHeader);
    }
}
