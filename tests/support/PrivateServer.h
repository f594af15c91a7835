#pragma once
// A Firebird server of this test binary alone: its own root folder with firebird.conf, a free
// port of 127.0.0.1, its own lock folder and its own security database with SYSDBA and the
// program's database account under random passwords. It runs as the current user and never
// touches the system's server, port 3050 or the system's security database.
#include <QString>

namespace testsrv {

struct Account
{
    QString User;
    QString Password;
};

class PrivateServer
{
public:
    // The server of this binary, started on first use and stopped when the binary ends. When it
    // cannot start, Error() says why (a missing binary names tools/deps.sh).
    static PrivateServer &Get();
    ~PrivateServer();

    bool Running() const { return FPid > 0; }
    const QString &Error() const { return FError; }
    quint16 Port() const { return FPort; }
    // The folder for database files; the server writes there.
    QString DataFolder() const;
    const Account &Sysdba() const { return FSysdba; }
    // The program's database account ([security] DBUser, "PELORIA" by default).
    const Account &User() const { return FUser; }
    // "127.0.0.1/port:DataFolder()/file".
    QString DatabaseString(const QString &file) const;
    // A file readable by its owner only whose first line is the password.
    QString PasswordFile(const Account &account) const;
    // A fresh database of the program's schema in DataFolder() (unique name if empty); its
    // database string.
    QString FreshDatabase(const QString &name = QString());

    // Stops the server (SIGTERM, a wait of 10 s, SIGKILL only if it hangs) and starts it again
    // on the same port; both true when the server ended or answers.
    bool Stop();
    bool Start();

private:
    PrivateServer();
    bool prepare();
    QString FRoot;
    QString FError;
    quint16 FPort = 0;
    qint64 FPid = 0;
    Account FSysdba;
    Account FUser;
};

} // namespace testsrv
