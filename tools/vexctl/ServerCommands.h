#pragma once
// vexctl commands for a database on a Firebird server: creating it from the program's schema and
// creating or changing the program's database account. Passwords come only from files readable
// by their owner; they never reach the command line, a log or the terminal.
#include <QString>
#include <QStringList>

namespace fb { class Database; }

// True for "host:/path" and "host/port:/path" (a database on a server).
bool IsServerDatabaseString(const QString &text);
// db create СТРОКА --sysdba-password-file ФАЙЛ
int ServerDbCreate(const QString &database, const QStringList &options);
// db account --db СТРОКА --sysdba-password-file ФАЙЛ --password-file ФАЙЛ [ИМЯ]
int ServerDbAccount(const QStringList &args);

// vexctl turns no event loop: balances left queued by a save interrupted between its commit and
// its balance step are caught up on every program database it attaches to, the line printed.
void CatchUpBalances(fb::Database *db);
