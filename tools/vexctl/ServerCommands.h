#pragma once
// vexctl commands for a database on a Firebird server: creating it from the program's schema and
// creating or changing the program's database account. Passwords come only from files readable
// by their owner; they never reach the command line, a log or the terminal.
#include <QString>
#include <QStringList>

// True for "host:/path" and "host/port:/path" (a database on a server).
bool IsServerDatabaseString(const QString &text);
// db create СТРОКА --sysdba-password-file ФАЙЛ
int ServerDbCreate(const QString &database, const QStringList &options);
// db account --db СТРОКА --sysdba-password-file ФАЙЛ --password-file ФАЙЛ [ИМЯ]
int ServerDbAccount(const QStringList &args);
