#pragma once
// vexctl commands for a database on a Firebird server: creating it from the program's schema and
// creating or changing the program's database account. Passwords come only from files readable
// by their owner; they never reach the command line, a log or the terminal.
#include <QString>
#include <QStringList>

#include <memory>

namespace fb { class Database; }

// db create СТРОКА --sysdba-password-file ФАЙЛ
int ServerDbCreate(const QString &database, const QStringList &options);
// db account --db СТРОКА --sysdba-password-file ФАЙЛ --password-file ФАЙЛ [ИМЯ]
int ServerDbAccount(const QStringList &args);
// db upgrade БАЗА [--sysdba-password-file ФАЙЛ]
int DbUpgrade(const QStringList &args);
// db backup БАЗА ФАЙЛ.fbk [--force] [--sysdba-password-file ФАЙЛ]
int DbBackup(const QStringList &args);
// db restore ФАЙЛ.fbk НОВАЯ_БАЗА [--sysdba-password-file ФАЙЛ]
int DbRestore(const QStringList &args);

// The database of a command as SYSDBA: a server's database string needs the SYSDBA password
// file (the message shown and null without it); a file name is opened by the embedded engine,
// without a password. Not attached yet.
std::unique_ptr<fb::Database> SysdbaDatabase(const QString &database, const QString &sysdbaPasswordFile);

// vexctl turns no event loop: balances left queued by a save interrupted between its commit and
// its balance step are caught up on every program database it attaches to, the line printed.
void CatchUpBalances(fb::Database *db);
