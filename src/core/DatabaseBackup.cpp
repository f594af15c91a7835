/*
 * Backs up the open database to a file and restores such a file into a new database, both through
 * the engine's service. A connection description is first taken from the current user; each run
 * then resolves the password, starts the service and reads its lines until they end. The raw lines
 * go to a log, while TServicePhases turns them into a few captions for the window. Between lines
 * both runs let the caller process messages and ask whether to stop. Errors and stops end up as
 * text in the result, and a backup that did not finish is removed.
 */
#include "DatabaseBackup.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbService.h"
#include "FibHelpers.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Minutes are written nn because mm is the month. The stamp goes no finer than a minute, so two
// runs within one minute get the same log name and the same default file name.
const QString StampFormat = QStringLiteral("dd.mm.yyyy-hh.nn");
const QString BackupSection = QStringLiteral("bd_backup");
const QString DirKey = QStringLiteral("Dir");
// Server and local databases have separate keys for the folder and the last file, since a path on
// the server's machine means nothing for a local backup and the other way round.
const QString ServerDirKey = QStringLiteral("ServerDir");
const QString SysdbaFileKey = QStringLiteral("SysdbaPasswordFile");
const QString LastFileKey = QStringLiteral("LastFile");
const QString ServerLastFileKey = QStringLiteral("ServerLastFile");
const QString Sysdba = QStringLiteral("SYSDBA");
const QString NoSysdbaPasswordText = QStringLiteral(
    "Для базы данных на сервере нужен пароль SYSDBA: укажите файл пароля SYSDBA, доступный только "
    "владельцу (права 0600), первая строка которого - пароль");
const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QString NoDirText = QStringLiteral("Не указан каталог для сохранения резервной копии");
const QString BadNameText = QStringLiteral("Недопустимое имя файла резервной копии: ");
const QString StoppedText = QStringLiteral("Операция остановлена пользователем");
const QString StoppedLine = QStringLiteral("Остановлено пользователем: ");
const QString ErrorLine = QStringLiteral("Ошибка: ");
constexpr int LineWidth = 40;
constexpr qint64 LogLimit = 10000000;

// The service's verbose lines ("gbak:" cut off, spaces trimmed) by their first words, in the
// order the engine writes them; the first rule that matches gives the phase.
struct PhaseRule
{
    // Compared with the beginning of the line, after "gbak:" and a leading count have been cut
    // off, so a rule must not contain either.
    const char *Start;
    int Phase;
};
// The phase number in the rules is an index into this array: inserting a caption means renumbering
// the rules that follow it.
const char *const BackupPhaseLines[] = {"Подготовка…", "Сохранение описания базы данных…", "Копирование данных…",
                                        "Сохранение триггеров, прав и ограничений…", "Запись файла…"};
// Narrow rules must stand before the bare "writing", which takes whatever is left as phase 1. Were
// it first, "writing data for" would match it as well, and the lines on data and triggers would
// not move the phase on.
const PhaseRule BackupRules[] = {
    {"readied database", 0},      {"creating file", 0},           {"starting transaction", 0},
    {"database ", 0},             {"writing data for", 2},        {"records written", 2},
    {"writing triggers", 3},      {"writing trigger", 3},         {"writing privilege", 3},
    {"writing security", 3},      {"writing table constraints", 3}, {"writing constraint", 3},
    {"writing referential", 3},   {"writing check", 3},           {"writing SQL roles", 3},
    {"writing names mapping", 3}, {"writing", 1},                 {"closing file", 4},
};
const char *const RestorePhaseLines[] = {"Подготовка…",         "Создание базы данных…", "Восстановление описания базы данных…",
                                         "Копирование данных…", "Восстановление триггеров и прав…",
                                         "Создание индексов…",  "Завершение…"};
// The bare "restoring" comes after the longer "restoring ..." rules for the same reason: it
// catches only the remaining descriptions as phase 2.
const PhaseRule RestoreRules[] = {
    {"opened file", 0},          {"transportable backup", 0},  {"backup file is", 0},
    {"backup version is", 0},    {"created database", 1},      {"started transaction", 1},
    {"restoring data for", 3},   {"records restored", 3},      {"restoring privilege", 4},
    {"restoring trigger", 4},    {"restoring security class", 4}, {"restoring SQL role", 4},
    {"restoring names mapping", 4},
    {"restoring constraint", 4}, {"restoring", 2},             {"committing metadata", 2},
    {"creating indexes", 5},     {"activating and creating", 5}, {"fixing", 6},
    {"updating ownership", 6},   {"adding missing", 6},        {"adjusting", 6},
    {"finishing", 6},
};

QString centred(const QString &Text) { return StrCenter(Text, LineWidth, QLatin1Char('=')); }

// Canonical paths resolve symbolic links and "..", so two spellings of one file compare equal. If
// either file does not exist the answer is false, so a caller that needs to compare names of
// absent files must do so itself.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A static inside the function is built on first use, so a handler can be set during program start
// without depending on the order in which globals are built. The reference lets the setter assign
// to it.
TBackupDatabaseHandler &backupHandler()
{
    static TBackupDatabaseHandler h;
    return h;
}
} // namespace

// Returns a caption when the line moves the run into a later phase, and an empty string otherwise.
// "gbak: 1 records written" becomes "records written", which is phase 2 of a backup: coming from
// phase 1 it returns the third caption, and the next such line returns nothing.
QString TServicePhases::Next(const QString &ServiceLine)
{
    QString text = ServiceLine.trimmed();
    if (text.startsWith(QLatin1String("gbak:")))
        text = text.mid(5).trimmed();
    // "1 records written": the count first.
    int start = 0;
    while (start < text.size() && text.at(start).isDigit())
        ++start;
    text = text.mid(start).trimmed();
    const bool backup = FKind == Backup;
    const PhaseRule *rules = backup ? BackupRules : RestoreRules;
    const size_t count = backup ? std::size(BackupRules) : std::size(RestoreRules);
    for (size_t i = 0; i < count; ++i) {
        if (!text.startsWith(QLatin1String(rules[i].Start)))
            continue;
        // The phase only moves forward. A line that matches an earlier phase is dropped, so the
        // window never seems to go back, and each caption appears at most once per object.
        if (rules[i].Phase <= FPhase)
            return QString();
        FPhase = rules[i].Phase;
        return QString::fromUtf8(backup ? BackupPhaseLines[FPhase] : RestorePhaseLines[FPhase]);
    }
    return QString();
}

QString TServicePhases::Finished() { return QStringLiteral("Завершено"); }

TBackupConnection TBackupConnection::FromCurrentUser()
{
    TFBUserProgram *up = UserProgram();
    // Held until the return, so that server, port, database, user and password all come from the
    // same login and not from two.
    std::lock_guard<std::recursive_mutex> g(up->Mutex());
    TBackupConnection c;
    c.ServerName = up->ServerName();
    c.Port = up->Port();
    c.DatabaseName = fib::ExpandDatabaseFileName(up->DatabaseName());
    // A database string of a server in the file name gives the server and the port.
    QString server, port, file;
    // A server given separately wins; the database string is taken apart only when there is none.
    if (c.ServerName.isEmpty() && fib::SplitConnectString(c.DatabaseName, server, port, file)) {
        c.ServerName = server;
        c.Port = port;
        c.DatabaseName = file;
    }
    c.UserName = Sysdba;
    // The service is always entered as SYSDBA, so the login's password fits only if the login is
    // SYSDBA too, in any letter case. For another user Password stays empty and ResolvePassword
    // has to find it.
    if (up->UserName().compare(Sysdba, Qt::CaseInsensitive) == 0)
        c.Password = up->Password();
    c.SysdbaPasswordFile = SysdbaPasswordFileSetting();
    return c;
}

QString TBackupConnection::ServiceServer() const
{
    if (ServerName.isEmpty())
        return QString();
    // The service expects the port after a slash: server "srv" with port "3051" gives "srv/3051".
    // An empty result means a local database.
    return Port.isEmpty() ? ServerName : ServerName + QLatin1Char('/') + Port;
}

// Does nothing for a local database or when a password is already there. Otherwise the password
// comes from the file, and an empty one raises an exception. Both runs call it just before they
// connect, not at construction, so a SysdbaPasswordFile changed in between still counts.
void TBackupConnection::ResolvePassword()
{
    if (!OnServer() || !Password.isEmpty())
        return;
    Password = ReadPasswordFile(SysdbaPasswordFile);
    if (Password.isEmpty())
        throw Exception(NoSysdbaPasswordText);
}

TDatabaseBackup::TDatabaseBackup()
    : Connection(TBackupConnection::FromCurrentUser()), Now([] { return dt::Now(); }),
      ProgramName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())
{
}

TDatabaseBackup::~TDatabaseBackup() { delete FLog; }

QString TDatabaseBackup::DefaultFileName(DateTime Start) const
{
    // The .fbk ending matters beyond the name: prepareTarget agrees to replace an existing file
    // only if it has it.
    return ProgramName + QStringLiteral("_data_") + FormatDateTime(StampFormat, Start) + QStringLiteral(".fbk");
}

QString TDatabaseBackup::FileNamePart(const QString &Name)
{
    // Both kinds of separator count, whichever comes last. With neither, both searches give -1 and
    // the cut starts at 0, so the whole name is kept; a name that ends in a separator gives an
    // empty part, and Run then uses the default name.
    const int cut = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
    return Name.mid(cut + 1);
}

QString TDatabaseBackup::JoinPath(const QString &Dir, const QString &Name)
{
    if (Dir.endsWith(QLatin1Char('/')) || Dir.endsWith(QLatin1Char('\\')))
        return Dir + Name;
    return Dir + QLatin1Char('/') + Name;
}

// The log returns the line as it wrote it, and the window shows that same text without the
// surrounding blanks. With no log open the text goes to the window as it is.
void TDatabaseBackup::writeLine(const QString &Text)
{
    QString line = Text;
    if (FLog)
        line = FLog->AddStr(Text).trimmed();
    if (OnLine)
        OnLine(line);
}

void TDatabaseBackup::prepareTarget(const QString &Path, const QString &Name)
{
    if (!QFileInfo::exists(Path))
        return;
    // Only an earlier backup is replaced: never the database or another file a name points at.
    if (!Name.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive) || sameFile(Path, Connection.DatabaseName)
        || !QFileInfo(Path).isFile())
        throw Exception(BadNameText + Name);
    // An old backup has to be gone before the run, because for a local database the new file is
    // created with O_EXCL, which fails if the name is taken.
    if (!QFile::remove(Path))
        throw Exception(QStringLiteral("Не удалось удалить файл ") + Path);
}

// Makes one backup and leaves its outcome in FResult: empty after a completed run, otherwise the
// text of the stop or the error. The object can be run again, since the result, the path and the
// log are reset at the start.
void TDatabaseBackup::Run()
{
    FResult.clear();
    FBackupPath.clear();
    // Taken once, so the log name, the default file name and the elapsed time all refer to the
    // same moment.
    const DateTime start = Now();
    delete FLog;
    FLog = new TLogFile(QStringLiteral("backup/backup_") + FormatDateTime(StampFormat, start) + QStringLiteral(".log"), false,
                        LogLimit);
    fb::Service service;
    // The file this run made (none was there, or an earlier backup was removed for it): a run
    // that does not end whole leaves no empty or cut copy that looks like a backup.
    bool made = false;
    // The order matters: the service is detached before its file is removed, and the log is closed
    // last because the removal is still written to it. An error from Detach is swallowed so that
    // the remaining steps are carried out.
    auto finish = [&] {
        try {
            service.Detach();
        } catch (...) {
        }
        // A completed run has an empty FResult, so its file stays. A failed one loses its file
        // only if made is set, that is, if the name was this run's to use.
        if (made && !FResult.isEmpty() && QFileInfo::exists(FBackupPath) && QFile::remove(FBackupPath))
            FLog->AddStr(QStringLiteral("Незавершенный файл резервной копии удален: ") + FBackupPath);
        delete FLog;
        FLog = nullptr;
    };
    if (Dir.isEmpty()) {
        CreateHintE(NoDirText, QStringLiteral("Внимание!"), 0);
        finish();
        return;
    }
    try {
        QString name = FileNamePart(ArchFilename);
        if (name.isEmpty())
            name = DefaultFileName(start);
        FBackupPath = JoinPath(Dir, name);
        prepareTarget(FBackupPath, name);
        // Set only after prepareTarget has returned. If that call refuses, the file under this
        // name is somebody else's, and finish must not delete it.
        made = true;
        if (ProcessMessages)
            ProcessMessages();
        if (StopRequested && StopRequested())
            throw EAbort(StoppedText);
        if (OnClear)
            OnClear();
        Connection.ResolvePassword();
        service.ServerName = Connection.ServiceServer();
        service.UserName = Connection.UserName;
        service.Password = Connection.Password;
        // The embedded engine writes into a file of this user made readable by him only.
        if (!Connection.OnServer()) {
            // Creating the file first fixes its mode at 0600 from the beginning, so there is no
            // moment when others can read it. Only its existence is needed, hence the close right
            // away; the engine then opens it by name.
            const int fd = ::open(QFile::encodeName(FBackupPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                throw EInOutError(QStringLiteral("Не удалось создать файл резервной копии ") + FBackupPath);
            ::close(fd);
        }
        writeLine(centred(QStringLiteral(" Старт ")));
        service.StartBackup(Connection.DatabaseName, FBackupPath);
        TServicePhases phases(TServicePhases::Backup);
        QString line;
        bool timedOut = false;
        // A wait that runs out also returns true, with timedOut set. That keeps the loop turning
        // while the engine is silent, so messages are processed and a stop is noticed during a
        // long step.
        while (service.NextLine(line, timedOut, 1)) {
            // After a timeout there is no new line, so nothing must be logged or matched.
            if (!timedOut) {
                // The engine's own text goes to the log; the window gets the phase in Russian.
                FLog->AddStr(line);
                const QString phase = phases.Next(line);
                if (!phase.isEmpty())
                    writeLine(phase);
            }
            if (ProcessMessages)
                ProcessMessages();
            if (StopRequested && StopRequested())
                throw EAbort(StoppedText);
        }
        // A server's file, where this user may change it (the server runs as him or the file is
        // shared with him), is closed to others too.
        if (QFileInfo::exists(FBackupPath))
            QFile::setPermissions(FBackupPath, OwnerOnly);
        writeLine(TServicePhases::Finished());
        // Reached only when the service's lines have ended without an exception, so the remembered
        // name does not point to a file that finish removed.
        WriteLastBackupFileSetting(FBackupPath, Connection);
        const DateTime elapsed = Now() - start;
        writeLine(centred(QStringLiteral(" Файл создан ")));
        writeLine(QStringLiteral("Время, затраченное на создание резервной копии: %1").arg(FormatDateTime(QStringLiteral("hh:nn:ss"), elapsed)));
        writeLine(centred(QStringLiteral(" Архивация данных завершена ")));
        CreateHint(QStringLiteral("Операция завершена."), QStringLiteral("Резервное копирование"), 180, mtCustom);
    } catch (const EAbort &e) {
        writeLine(QString());
        // The handler for EAbort stands before the one for Exception because handlers are tried in
        // order; this way a stop is reported as a stop and not as an error.
        FResult = StoppedLine + e.message();
        writeLine(FResult);
        writeLine(QString());
    } catch (const Exception &e) {
        writeLine(QString());
        // A stop signal also makes the database library close its connections under the run:
        // the error it then raises is the stop's.
        FResult = StopRequested && StopRequested() ? StoppedLine + StoppedText : ErrorLine + e.message();
        writeLine(FResult);
        writeLine(QString());
    } catch (...) {
        // For exceptions of other types the text has no details, but it must not be empty: that is
        // what makes finish remove the incomplete file before the exception travels on.
        FResult = ErrorLine;
        finish();
        throw;
    }
    finish();
}

// Falls back to the folder of the database file for a server, and to the application's local data
// folder otherwise. The same default is used when there are no settings at all.
QString BackupDirSetting(const TBackupConnection &Connection)
{
    const QString key = Connection.OnServer() ? ServerDirKey : DirKey;
    const QString byDefault = Connection.OnServer() ? QFileInfo(Connection.DatabaseName).path() : GetAppLocalDataFolder();
    TAppIniFile *ini = GetAppIniFile();
    return ini ? ini->ReadString(BackupSection, key, byDefault) : byDefault;
}

void WriteBackupDirSetting(const QString &Dir, const TBackupConnection &Connection)
{
    if (TAppIniFile *ini = GetAppIniFile())
        ini->WriteString(BackupSection, Connection.OnServer() ? ServerDirKey : DirKey, Dir);
}

QString LastBackupFileSetting(const TBackupConnection &Connection)
{
    TAppIniFile *ini = GetAppIniFile();
    return ini ? ini->ReadString(BackupSection, Connection.OnServer() ? ServerLastFileKey : LastFileKey, QString()) : QString();
}

void WriteLastBackupFileSetting(const QString &File, const TBackupConnection &Connection)
{
    if (TAppIniFile *ini = GetAppIniFile())
        ini->WriteString(BackupSection, Connection.OnServer() ? ServerLastFileKey : LastFileKey, File);
}

QString SysdbaPasswordFileSetting()
{
    TAppIniFile *ini = GetAppIniFile();
    return ini ? ini->ReadString(BackupSection, SysdbaFileKey, QString()) : QString();
}

void WriteSysdbaPasswordFileSetting(const QString &File)
{
    if (TAppIniFile *ini = GetAppIniFile())
        ini->WriteString(BackupSection, SysdbaFileKey, File);
}

// ---- the restore

TDatabaseRestore::TDatabaseRestore() : Connection(TBackupConnection::FromCurrentUser()), Now([] { return dt::Now(); }) {}

namespace {
QString existingTargetText(const QString &file)
{
    return QStringLiteral("Файл %1 уже существует: восстановление выполняется только в новый файл").arg(file);
}
} // namespace

// Turns down a restore that cannot work before any service is started, throwing with a text for
// the user. Being the first step of Run's try block, its exceptions become the run's result.
void TDatabaseRestore::check() const
{
    if (BackupFile.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указан файл резервной копии"));
    if (TargetFile.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указан файл новой базы данных"));
    const QString open = Connection.DatabaseName;
    // Two comparisons, because each covers a case the other misses: absolute paths match even if
    // the file is not visible on this machine, while sameFile sees through symbolic links but
    // needs both files to exist.
    if (!open.isEmpty() && (QFileInfo(TargetFile).absoluteFilePath() == QFileInfo(open).absoluteFilePath() || sameFile(TargetFile, open)))
        throw Exception(QStringLiteral("Восстановление в файл открытой базы данных невозможно: укажите новый файл"));
    // A server's file may not be visible here; the engine refuses an existing one itself (and
    // Run says it in these words).
    if (QFileInfo::exists(TargetFile))
        throw Exception(existingTargetText(TargetFile));
}

// Restores BackupFile into Target, which may differ from TargetFile: for a local database Run
// passes a temporary name. Log takes the engine's raw lines, Line the captions meant for the
// window as well.
void TDatabaseRestore::runService(const QString &Target, TLogFile &Log, const std::function<void(const QString &)> &Line)
{
    fb::Service service;
    // Swallows its own errors, so that a failing Detach cannot replace the exception being
    // rethrown below.
    auto detach = [&] {
        try {
            service.Detach();
        } catch (...) {
        }
    };
    try {
        Connection.ResolvePassword();
        service.ServerName = Connection.ServiceServer();
        service.UserName = Connection.UserName;
        service.Password = Connection.Password;
        Line(centred(QStringLiteral(" Старт ")));
        service.StartRestore(BackupFile, Target);
        TServicePhases phases(TServicePhases::Restore);
        QString text;
        bool timedOut = false;
        while (service.NextLine(text, timedOut, 1)) {
            if (!timedOut) {
                Log.AddStr(text);
                const QString phase = phases.Next(text);
                if (!phase.isEmpty())
                    Line(phase);
            }
            if (ProcessMessages)
                ProcessMessages();
            if (StopRequested && StopRequested())
                throw EAbort(StoppedText);
        }
    } catch (...) {
        detach();
        throw;
    }
    detach();
}

// Unlike the backup, the first failure is only recorded in FResult and written out once at the
// end. Exceptions that are neither EAbort nor Exception leave the method.
void TDatabaseRestore::Run()
{
    FResult.clear();
    TLogFile log(QStringLiteral("restore/restore_") + FormatDateTime(StampFormat, Now()) + QStringLiteral(".log"), false, LogLimit);
    auto line = [&](const QString &text) {
        const QString stamped = log.AddStr(text).trimmed();
        if (OnLine)
            OnLine(stamped);
    };
    try {
        check();
        if (Connection.OnServer()) {
            runService(TargetFile, log, line);
            if (QFileInfo::exists(TargetFile))
                QFile::setPermissions(TargetFile, OwnerOnly);
        } else {
            // The engine makes its files readable by its group: the new database grows in a
            // folder of this user only and is moved out, closed to others, when whole.
            const QFileInfo target(TargetFile);
            // The folder is made beside the target, not in the system's temporary folder, because
            // a hard link works only within one file system. It is removed with its contents when
            // the block is left, so an interrupted restore leaves no partial database behind.
            QTemporaryDir work(target.absolutePath() + QStringLiteral("/.restore-XXXXXX"));
            if (!work.isValid())
                throw EInOutError(QStringLiteral("Не удалось создать файл ") + TargetFile);
            const QString made = work.filePath(target.fileName());
            runService(made, log, line);
            // link fails if the target name exists, where a rename would silently replace it; a
            // file that appeared after the check is therefore kept. The permissions are narrowed
            // first, so the database never shows under its final name open to others. Once the
            // temporary folder is gone, the new name is the only one left.
            if (!QFile::setPermissions(made, OwnerOnly)
                || ::link(QFile::encodeName(made).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
                throw EInOutError(QStringLiteral("Не удалось создать файл ") + TargetFile);
        }
        line(TServicePhases::Finished());
        line(centred(QStringLiteral(" Восстановление завершено ")));
    } catch (const EAbort &e) {
        FResult = StoppedLine + e.message();
    } catch (const Exception &e) {
        // The engine's refusal of an existing file ("database … already exists. To replace it,
        // use the -REP switch") as the check above says it.
        const bool exists = e.message().contains(QLatin1String("already exists"), Qt::CaseInsensitive)
                            && e.message().contains(QLatin1String("-REP"));
        // Only a message holding both marks gets the friendlier text; any other engine error is
        // passed on in its own words.
        FResult = ErrorLine + (exists ? existingTargetText(TargetFile) : e.message());
    }
    if (!FResult.isEmpty())
        line(FResult);
}

// Replaces the way BackupDatabase works. An empty handler brings back the direct run.
void SetBackupDatabaseHandler(TBackupDatabaseHandler Handler) { backupHandler() = std::move(Handler); }

// Returns the result text, empty after a completed run. With a handler set, everything is left to
// it, ShowForm included; the direct run has no window and ignores that flag. An Exception is
// turned into the returned text, so callers have to look at the string.
QString BackupDatabase(const QString &OutputDir, bool ShowForm, const QString &pArchFilename)
{
    try {
        if (backupHandler())
            return backupHandler()(OutputDir, ShowForm, pArchFilename);
        TDatabaseBackup run;
        run.Dir = OutputDir;
        run.ArchFilename = pArchFilename;
        run.Run();
        WriteBackupDirSetting(OutputDir);
        return run.Result();
    } catch (const Exception &e) {
        return ErrorLine + e.message();
    }
}
