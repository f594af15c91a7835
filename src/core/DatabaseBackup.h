#pragma once
// A backup copy of the program's database made by the database engine's own backup service
// (the server's when the login names one, else the embedded engine in this process), with the
// service's verbose output line by line to a log file, one Russian line per phase of the run to
// the caller (the backup window's memo) and the log, and a stop between two lines.
//
// Promises:
// - The file goes into Dir, joined with the file-name part of ArchFilename only (any folder in
//   ArchFilename is dropped), or with "<program>_data_dd.mm.yyyy-hh.nn.fbk" when it is empty;
//   a trailing separator of Dir or its absence gives the same path.
// - An existing file of that path is deleted before the run only when its name ends in ".fbk"
//   and it is not the database file; any other existing file ends the run with
//   "Недопустимое имя файла резервной копии: " + name and nothing is deleted.
// - Result() is empty after a successful run, else the line that ended it: "Ошибка: " + the
//   message, or "Остановлено пользователем: " + the stop's message. An empty Dir ends the run
//   before it starts with the alert "Не указан каталог для сохранения резервной копии" and an
//   empty result.
// - The log "logs/backup/backup_dd.mm.yyyy-hh.nn.log" (limit 10,000,000 bytes) gets every line of
//   the service; the caller gets only the Russian lines (the phases of TServicePhases and the
//   run's own lines), time-stamped as in the log; the services login's password reaches neither.
// - A run stopped or failed after the target was made ready removes the file it began (empty or
//   cut, it would pass for a backup); a server's file where this user sees and may remove it.
// - After success the file is remembered as the last backup (LastBackupFileSetting), which the
//   restore window proposes.
// - The file is readable and writable by its owner only (0600): an embedded backup writes into a
//   file made with that mode; a server's file is given the mode when this user may change it.
//
// Rights: the engine backs up and restores only for SYSDBA or the database's owner, and the
// program's own database account is neither. The services therefore log in as SYSDBA: on an
// embedded file without a password (the engine runs in this process; the file's own access
// rights guard it), on a server with the SYSDBA password read from a file readable by its owner
// only, as vexctl takes it (SysdbaPasswordFile). A login that is SYSDBA itself keeps its password.
#include "DateTime.h"

class TLogFile;

#include <QString>
#include <functional>

namespace fb {
class Service;
}

// Where the backup is read from, as the current login gives it.
struct TBackupConnection
{
    QString ServerName; // empty: the embedded engine
    QString Port;
    QString DatabaseName; // the file as the engine sees it
    QString UserName;
    QString Password;
    // A server's SYSDBA password, first line of this file, when Password is empty.
    QString SysdbaPasswordFile;
    // The current login's database as SYSDBA (its password only when the login is SYSDBA).
    static TBackupConnection FromCurrentUser();
    bool OnServer() const { return !ServerName.isEmpty(); }
    // "host[/port]" of the services manager, empty for the embedded engine.
    QString ServiceServer() const;
    // Fills Password from SysdbaPasswordFile for a server when it is empty; raises with the
    // Russian reason when no password can be had.
    void ResolvePassword();
};

// The phases of a backup or a restore told in Russian from the service's own verbose lines (the
// engine's English text, "writing data for table …", "creating indexes …"). Next gives the line
// of a phase when a service line starts a later phase than the last one told, else an empty
// text: each phase is told once and never goes back; an unknown line keeps the phase. Finished
// gives "Завершено".
class TServicePhases
{
public:
    enum Kind { Backup, Restore };
    explicit TServicePhases(Kind K) : FKind(K) {}
    QString Next(const QString &ServiceLine);
    static QString Finished();

private:
    Kind FKind;
    int FPhase = -1;
};

class TDatabaseBackup
{
public:
    TDatabaseBackup();
    ~TDatabaseBackup();
    TDatabaseBackup(const TDatabaseBackup &) = delete;
    TDatabaseBackup &operator=(const TDatabaseBackup &) = delete;

    QString Dir;
    QString ArchFilename;
    TBackupConnection Connection;

    // Seams: the clock, the program's name, the window's event pump and its stop button.
    std::function<DateTime()> Now;
    QString ProgramName;
    std::function<void()> ProcessMessages;
    std::function<bool()> StopRequested;
    // The run starts (the memo is cleared) and every written line.
    std::function<void()> OnClear;
    std::function<void(const QString &Line)> OnLine;

    // Runs the backup; the result as Result().
    void Run();
    const QString &Result() const { return FResult; }
    // The file of the last run (empty before one).
    const QString &BackupPath() const { return FBackupPath; }
    // The default name for a start time; the path for a folder and a name.
    QString DefaultFileName(DateTime Start) const;
    static QString JoinPath(const QString &Dir, const QString &Name);
    // The file-name part of a name that may carry a folder ("/" or "\").
    static QString FileNamePart(const QString &Name);

private:
    QString FResult;
    QString FBackupPath;
    TLogFile *FLog = nullptr;
    void writeLine(const QString &Text);
    void prepareTarget(const QString &Path, const QString &Name);
};

// A restore of a backup file into a new database file ("Восстановление из резервной копии") by
// the engine's restore service: the server's for a server login (both files as the server sees
// them), else the embedded engine. It only creates: an existing target file, the open database
// above all, is refused before the service starts. Result() is empty after success, else
// "Ошибка: " + the message, or "Остановлено пользователем: " + the stop's message (the
// half-made file is then the engine's to remove; a local one is removed here).
// The caller gets one Russian line per phase (TServicePhases); the log
// "logs/restore/restore_dd.mm.yyyy-hh.nn.log" gets those and every line of the service.
// A local restore is made in a new folder of the target's folder readable by this user only and
// moved to the target when whole, which is then readable and writable by its owner only (0600):
// no other user ever sees the data; a server's file is given that mode when this user may.
class TDatabaseRestore
{
public:
    TDatabaseRestore();
    TBackupConnection Connection; // its DatabaseName is the open database, never a target
    QString BackupFile;
    QString TargetFile;
    std::function<DateTime()> Now;
    std::function<void()> ProcessMessages;
    std::function<bool()> StopRequested;
    std::function<void(const QString &Line)> OnLine;

    void Run();
    const QString &Result() const { return FResult; }

private:
    QString FResult;
    void check() const;
    void runService(const QString &Target, TLogFile &Log, const std::function<void(const QString &)> &Line);
};

// The script function BackupDatabase: a run into OutputDir (with the window when the windows
// library installed one); "" after success, else the run's result, or "Ошибка: " + the
// message of an error raised on the way.
QString BackupDatabase(const QString &OutputDir, bool ShowForm = true, const QString &pArchFilename = QString());
using TBackupDatabaseHandler = std::function<QString(const QString &OutputDir, bool ShowForm, const QString &ArchFilename)>;
// The windows library's run (the backup window); none: a run without a window.
void SetBackupDatabaseHandler(TBackupDatabaseHandler Handler);
// The remembered folder and its writing: [bd_backup] Dir for an embedded database (default the
// user's data folder), [bd_backup] ServerDir for a server's (default the database file's own
// folder on the server, which the server can write).
QString BackupDirSetting(const TBackupConnection &Connection = TBackupConnection::FromCurrentUser());
void WriteBackupDirSetting(const QString &Dir, const TBackupConnection &Connection = TBackupConnection::FromCurrentUser());
// The last backup made ([bd_backup] LastFile, ServerLastFile for a server's database), empty
// before the first.
QString LastBackupFileSetting(const TBackupConnection &Connection = TBackupConnection::FromCurrentUser());
void WriteLastBackupFileSetting(const QString &File, const TBackupConnection &Connection = TBackupConnection::FromCurrentUser());
// The remembered SYSDBA password file of server backups ([bd_backup] SysdbaPasswordFile).
QString SysdbaPasswordFileSetting();
void WriteSysdbaPasswordFileSetting(const QString &File);
