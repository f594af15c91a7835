#include "ServerCommands.h"

#include "AppDataFolderUnit.h"
#include "Balances.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbScriptRunner.h"
#include "Schema.h"
#include "UibHelpers.h"

#include <QRegularExpression>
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

bool IsServerDatabaseString(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._\\-\\[\\]]+(/[A-Za-z0-9_\\-]+)?:.+$"));
    return re.match(text).hasMatch();
}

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
        QString grants;
        for (const schema::Script &s : schema::BaseScripts())
            if (s.Name == QLatin1String(kGrantsScript))
                grants = s.Text;
        if (grants.isEmpty())
            throw EInOutError(QStringLiteral("Скрипт прав схемы не найден"));
        // The schema grants to the default account; this account gets the same rights.
        grants.replace(QStringLiteral("TO PELORIA'"), QStringLiteral("TO \"%1\"'").arg(name));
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
