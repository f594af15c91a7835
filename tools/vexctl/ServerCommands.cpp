#include "ServerCommands.h"

#include "AppDataFolderUnit.h"
#include "Balances.h"
#include "CheckDatabaseVersionUnit.h"
#include "DatabaseBackup.h"
#include "FibHelpers.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbScriptRunner.h"
#include "Schema.h"
#include "UibHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <unistd.h>
#include <cstdio>

namespace {

void out(const QString &s) { std::fputs(s.toUtf8().constData(), stdout); }
void err(const QString &s) { std::fputs(s.toUtf8().constData(), stderr); }

// The built-in password of the database account: fine for an embedded file no network reaches.
const char *const kBuiltInPassword = "mardune";
const char *const kGrantsScript = "990_grants.sql";

// Options "--name value"; false (with the message shown) on anything else.
bool parseOptions(const QStringList &args, const QStringList &known, QMap<QString, QString> &values, QStringList &rest)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (known.contains(a) && i + 1 < args.size())
            values[a] = args[++i];
        else if (!a.startsWith(QLatin1String("--")))
            rest << a;
        else {
            err(QStringLiteral("Неизвестный параметр: %1\n").arg(a));
            return false;
        }
    }
    return true;
}

bool readPassword(const QString &file, QString &password)
{
    password = ReadPasswordFile(file);
    if (password.isEmpty()) {
        err(QStringLiteral("Пароль не прочитан из файла %1: файл должен быть доступен только владельцу "
                           "(права 0600) и начинаться с непустой строки\n")
                .arg(file));
        return false;
    }
    return true;
}

std::unique_ptr<fb::Database> sysdba(const QString &database, const QString &password)
{
    auto db = std::make_unique<fb::Database>();
    db->DatabaseName = database;
    db->UserName = QStringLiteral("SYSDBA");
    db->Password = password;
    return db;
}

QString sqlLiteral(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

} // namespace


int ServerDbCreate(const QString &database, const QStringList &options)
{
    QMap<QString, QString> o;
    QStringList rest;
    if (!parseOptions(options, {QStringLiteral("--sysdba-password-file")}, o, rest) || !rest.isEmpty())
        return 1;
    if (!o.contains(QStringLiteral("--sysdba-password-file"))) {
        err(QStringLiteral("Для базы на сервере нужен файл с паролем SYSDBA: --sysdba-password-file ФАЙЛ\n"));
        return 1;
    }
    QString password;
    if (!readPassword(o.value(QStringLiteral("--sysdba-password-file")), password))
        return 1;
    try {
        const std::vector<schema::Script> scripts = schema::CreationScripts(schema::Contents::ForUse);
        auto db = sysdba(database, password);
        db->ForcedWrites = 0;
        db->Create(16384);
        try {
            schema::FillCreated(*db, scripts);
        } catch (const Exception &e) {
            err(QStringLiteral("База %1 создана на сервере не до конца, удалите ее: %2\n").arg(database, e.message()));
            return 1;
        }
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось создать базу %1: %2\n").arg(database, e.message()));
        return 1;
    }
    out(database + QLatin1Char('\n'));
    return 0;
}

void CatchUpBalances(fb::Database *db)
{
    const QString line = CatchUpGoodsBalances(db);
    if (!line.isEmpty())
        out(line + QLatin1Char('\n'));
}

int ServerDbAccount(const QStringList &args)
{
    QMap<QString, QString> o;
    QStringList rest;
    const QString kDb = QStringLiteral("--db"), kSys = QStringLiteral("--sysdba-password-file"),
                  kPass = QStringLiteral("--password-file");
    if (!parseOptions(args, {kDb, kSys, kPass}, o, rest) || rest.size() > 1 || !o.contains(kDb) || !o.contains(kSys)
        || !o.contains(kPass)) {
        err(QStringLiteral("Использование: vexctl db account --db СТРОКА --sysdba-password-file ФАЙЛ "
                           "--password-file ФАЙЛ [ИМЯ]\n"));
        return 1;
    }
    const QString database = o.value(kDb);
    // The account the workstations' settings name ([security] DBUser of the program here).
    QString name = rest.value(0);
    if (name.isEmpty()) {
        SetProgramFilePath(GetProgramDir() + QStringLiteral("vexlager"));
        name = GetAppIniFile()->DBUser();
    }
    name = name.trimmed().toUpper();
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$]{0,30}$"));
    if (!identifier.match(name).hasMatch() || name == QLatin1String("SYSDBA")) {
        err(QStringLiteral("Недопустимое имя учетной записи базы: %1\n").arg(name));
        return 1;
    }
    QString sysPassword, password;
    if (!readPassword(o.value(kSys), sysPassword) || !readPassword(o.value(kPass), password))
        return 1;
    if (password == QLatin1String(kBuiltInPassword)) {
        err(QStringLiteral("Учетная запись %1 не создана: это пароль, встроенный в программу, он известен всем; "
                           "на сервере он открыл бы всю базу любому в сети. Задайте другой пароль.\n")
                .arg(name));
        return 1;
    }
    try {
        // The schema grants to the default account; this account gets the same rights.
        const QString grants = GrantsScriptFor(name);
        auto db = sysdba(database, sysPassword);
        db->Attach();
        // Not through the script runner: its messages quote the start of the statement.
        uib::UIBExecSQLDB(QStringLiteral("CREATE OR ALTER USER \"%1\" PASSWORD %2 USING PLUGIN Srp").arg(name, sqlLiteral(password)),
                          {}, db.get(), true);
        fb::ScriptRunner runner(db.get());
        runner.Run(grants, QString::fromLatin1(kGrantsScript));
        CatchUpBalances(db.get());
        db->Detach();
    } catch (const Exception &e) {
        err(QStringLiteral("Учетная запись %1 не создана на %2: %3\n").arg(name, database, e.message()));
        return 1;
    }
    out(name + QLatin1Char('\n'));
    return 0;
}

std::unique_ptr<fb::Database> SysdbaDatabase(const QString &database, const QString &sysdbaPasswordFile)
{
    if (!fib::IsServerConnectString(database))
        return sysdba(QFileInfo(database).absoluteFilePath(), QString());
    if (sysdbaPasswordFile.isEmpty()) {
        err(QStringLiteral("Для базы на сервере нужен файл с паролем SYSDBA: --sysdba-password-file ФАЙЛ\n"));
        return nullptr;
    }
    QString password;
    if (!readPassword(sysdbaPasswordFile, password))
        return nullptr;
    return sysdba(database, password);
}

namespace {

// "БАЗА [ФАЙЛ] [--sysdba-password-file ФАЙЛ]": the positional arguments (exactly count) and the
// password file; false with the usage shown.
bool positionalWithSysdba(const QStringList &args, int count, const QString &usage, QStringList &rest, QString &sysFile)
{
    QMap<QString, QString> o;
    const QString kSys = QStringLiteral("--sysdba-password-file");
    if (!parseOptions(args, {kSys}, o, rest) || rest.size() != count) {
        err(usage);
        return false;
    }
    sysFile = o.value(kSys);
    return true;
}

// A service connection as SYSDBA to the database string's server (or the embedded engine).
bool serviceConnection(const QString &database, const QString &sysFile, TBackupConnection &c)
{
    QString server, port, file;
    c = {};
    c.UserName = QStringLiteral("SYSDBA");
    if (fib::SplitConnectString(database, server, port, file)) {
        c.ServerName = server;
        c.Port = port;
        c.DatabaseName = file;
        if (sysFile.isEmpty()) {
            err(QStringLiteral("Для базы на сервере нужен файл с паролем SYSDBA: --sysdba-password-file ФАЙЛ\n"));
            return false;
        }
        if (!readPassword(sysFile, c.Password))
            return false;
    } else
        c.DatabaseName = QFileInfo(database).absoluteFilePath();
    return true;
}

} // namespace

int DbUpgrade(const QStringList &args)
{
    QStringList rest;
    QString sysFile;
    if (!positionalWithSysdba(args, 1, QStringLiteral("Использование: vexctl db upgrade БАЗА [--sysdba-password-file ФАЙЛ]\n"), rest, sysFile))
        return 1;
    const QString database = rest[0];
    // The update logs go to the program's data folder, as the program's own upgrade writes them.
    SetProgramFilePath(GetProgramDir() + QStringLiteral("vexlager"));
    auto db = SysdbaDatabase(database, sysFile);
    if (!db)
        return 1;
    int version = 0;
    try {
        db->Attach();
        version = DatabaseVersionOf(db.get());
        if (version == 0) {
            err(QStringLiteral("В базе %1 нет версии структуры (DB_VARS.DB_VERSION): база не обновляется\n").arg(database));
            return 1;
        }
        const std::vector<TUpdateScript> scripts = ResourceUpdateScripts();
        const int top = ProgramDatabaseVersion(scripts);
        if (version >= top) {
            out(QStringLiteral("База %1 версии %2, обновление не требуется\n").arg(database).arg(version));
            return 0;
        }
        const int others = fib::OtherAttachmentsCount(db.get());
        if (others > 0) {
            err(QStringLiteral("К базе %1 подключены другие пользователи (%2): обновление выполняется, когда все вышли из программы\n")
                    .arg(database)
                    .arg(others));
            return 1;
        }
        const TUpgradeOutcome run =
            UpgradeDatabaseScripts(db.get(), scripts, [](int v) { out(QStringLiteral("Скрипт обновления %1\n").arg(v)); });
        version = run.Reached;
        if (run.Failed) {
            err(QStringLiteral("Скрипт обновления %1 не выполнен: %2\n%3\nВерсия базы осталась %4\n")
                    .arg(run.Failed)
                    .arg(run.EngineText.isEmpty() ? run.Error : run.EngineText, run.Error)
                    .arg(version));
            return 1;
        }
        if (version < top) {
            err(QStringLiteral("Нет скрипта обновления до версии %1: база осталась версии %2\n").arg(top).arg(version));
            return 1;
        }
        if (!run.GrantsError.isEmpty()) {
            err(run.GrantsError + QLatin1Char('\n'));
            return 1;
        }
        db->Detach();
    } catch (const Exception &e) {
        err(QStringLiteral("База %1 не обновлена: %2\n").arg(database, e.message()));
        return 1;
    }
    out(QStringLiteral("База %1 обновлена до версии %2\n").arg(database).arg(version));
    return 0;
}

namespace {

// A stop signal during a backup: the run ends at its next line and removes its unfinished file.
volatile sig_atomic_t gBackupStop = 0;

void noteBackupStop(int sig) { gBackupStop = sig; }
void noteEngineBackupStop()
{
    if (!gBackupStop)
        gBackupStop = SIGTERM;
}

void armBackupStop()
{
    struct sigaction sa = {};
    sa.sa_handler = noteBackupStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    // The database library puts its own handlers in place at its first call and tells of a stop
    // through here while they hold.
    fb::OnShutdownBySignal(&noteEngineBackupStop);
}

} // namespace

namespace {

// Whether this computer sees into the folder a server writes a backup to: the server runs here
// (a loopback name) and the folder is one this user may look into.
bool serverFolderVisible(const QString &server, const QString &dir)
{
    const QString host = server.trimmed().toLower();
    const bool here = host == QLatin1String("localhost") || host == QLatin1String("::1")
                      || QRegularExpression(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$")).match(host).hasMatch();
    if (!here)
        return false;
    const QFileInfo folder(dir);
    return folder.isDir() && ::access(QFile::encodeName(dir).constData(), X_OK) == 0;
}

} // namespace

int DbBackup(const QStringList &args)
{
    QStringList rest;
    QString sysFile;
    QStringList positional = args;
    const bool force = positional.removeAll(QStringLiteral("--force")) > 0;
    if (!positionalWithSysdba(positional, 2,
                              QStringLiteral("Использование: vexctl db backup БАЗА ФАЙЛ.fbk [--force] [--sysdba-password-file ФАЙЛ]\n"),
                              rest, sysFile))
        return 1;
    SetProgramFilePath(GetProgramDir() + QStringLiteral("vexlager"));
    TDatabaseBackup run;
    if (!serviceConnection(rest[0], sysFile, run.Connection))
        return 1;
    const QString target = run.Connection.OnServer() ? rest[1] : QFileInfo(rest[1]).absoluteFilePath();
    run.Dir = QFileInfo(target).path();
    run.ArchFilename = QFileInfo(target).fileName();
    if (!run.ArchFilename.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive)) {
        err(QStringLiteral("Файл резервной копии должен иметь расширение .fbk: %1\n").arg(rest[1]));
        return 1;
    }
    // An earlier backup is replaced only when asked to. A server writes the file in its own
    // folder: where this computer cannot look into that folder (the server's account owns it,
    // or the server is another computer), an earlier file cannot be seen, and the backup is not
    // made without --force.
    if (!force && run.Connection.OnServer() && !serverFolderVisible(run.Connection.ServerName, run.Dir)) {
        err(QStringLiteral("Папка %1 сервера не видна с этого компьютера: нельзя проверить, есть ли уже файл %2; резервная копия "
                           "не сделана. Укажите новое имя файла (например, с датой) или --force, чтобы заменить прежний\n")
                .arg(run.Dir, target));
        return 1;
    }
    if (!force && QFileInfo::exists(target)) {
        err(QStringLiteral("Файл %1 уже существует, резервная копия не сделана; --force заменяет его\n").arg(target));
        return 1;
    }
    armBackupStop();
    // The library's own handlers would shut the engine down under the running service (which can
    // leave the run waiting on it for good): the run's handler is put back each time the run
    // looks at the stop, and the run ends itself at its next line.
    run.ProcessMessages = [] { armBackupStop(); };
    run.StopRequested = [] { return gBackupStop != 0; };
    run.Run();
    if (!run.Result().isEmpty()) {
        err(run.Result() + QLatin1Char('\n'));
        return 1;
    }
    out(run.BackupPath() + QLatin1Char('\n'));
    return 0;
}

int DbRestore(const QStringList &args)
{
    QStringList rest;
    QString sysFile;
    if (!positionalWithSysdba(args, 2, QStringLiteral("Использование: vexctl db restore ФАЙЛ.fbk НОВАЯ_БАЗА [--sysdba-password-file ФАЙЛ]\n"), rest, sysFile))
        return 1;
    SetProgramFilePath(GetProgramDir() + QStringLiteral("vexlager"));
    TDatabaseRestore run;
    // The new database's string names the server; the backup file is a path on that server.
    if (!serviceConnection(rest[1], sysFile, run.Connection))
        return 1;
    run.TargetFile = run.Connection.DatabaseName;
    run.Connection.DatabaseName.clear();
    run.BackupFile = run.Connection.OnServer() ? rest[0] : QFileInfo(rest[0]).absoluteFilePath();
    run.Run();
    if (!run.Result().isEmpty()) {
        err(run.Result() + QLatin1Char('\n'));
        return 1;
    }
    out(run.TargetFile + QLatin1Char('\n'));
    return 0;
}
