#pragma once
// The Firebird services manager through the client library: the backup and restore services of
// the engine.
//
// "service_mgr" reaches the embedded engine in this process; "host[/port]:service_mgr" a server,
// which then reads the database and writes the backup file itself (so the file's folder must be
// one the server can see and write). The login's password goes only into the attach parameters;
// nothing here writes it anywhere.
//
// A started service is read line by line: NextLine waits at most WaitSeconds for the next line of
// the service's output, so a caller between two calls can look at a Stop button. An error of the
// service (a file that cannot be written, a login refused) is raised as EFbError by the call that
// finds it. Detaching (or destroying) the object ends the caller's side of a running service.
#include "Exceptions.h"

#include <QString>

namespace Firebird {
class IService;
}

namespace fb {

class Service
{
public:
    Service() = default;
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // Empty: the embedded engine; else "host" or "host/port".
    QString ServerName;
    QString UserName = QStringLiteral("SYSDBA");
    QString Password;

    // The services manager's name for ServerName ("service_mgr" or "host[/port]:service_mgr").
    QString ServiceManagerName() const;
    void Attach();
    void Detach();
    bool Attached() const { return FService != nullptr; }

    // Starts a verbose backup of DatabaseName (a file name as the engine or the server sees it)
    // into BackupFile.
    void StartBackup(const QString &DatabaseName, const QString &BackupFile, bool Verbose = true);
    // Starts a verbose restore of BackupFile into the new database file DatabaseName (both as the
    // engine or the server sees them). The restore only creates: an existing file ends it with the
    // engine's error and is left as it was.
    void StartRestore(const QString &BackupFile, const QString &DatabaseName, bool Verbose = true);
    // The next output line. False when the output has ended; true with Line set, or with Line
    // empty and TimedOut when no line came within WaitSeconds.
    bool NextLine(QString &Line, bool &TimedOut, int WaitSeconds = 1);

private:
    Firebird::IService *FService = nullptr;
    bool FRunning = false;
};

} // namespace fb
