/*
 * Gathers a log line in memory, writes it to disk in one go, and offers the same calls to scripts.
 * The constructor only settles the file name, makes its folder and sets aside a file that has
 * grown too large; the file itself is opened in CloseStr. CreateStr must come first for each line,
 * because FLine keeps its bytes after they are written and is reset by the next CreateStr. FLine
 * is shared by these calls, so threads using one log must hold the lock over the whole sequence,
 * not over single calls.
 */
#include "LogFileUnit.h"
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ScriptRegistry.h"
#include "zvFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The extension of the name part, the dot included ("" when none).
QString extensionOf(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole text. Cutting the folders
    // off first keeps a dot in a folder name, as in "v1.2/trace", from passing for an extension.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString timeStamp() { return FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss.zzzz"), dt::Now()); }

// Reads errno, so it has to run before any other call that could change it.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
} // namespace

bool ForceUserDirectories(const QString &dir)
{
    // A relative path is resolved against the current folder, so building up from the root below
    // is right for both kinds.
    QString path = QFileInfo(dir).absoluteFilePath();
    QString built;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        QByteArray p = QFile::encodeName(built);
        // For "/a/b" this makes "/a", then "/a/b". A folder that is already there is accepted and
        // keeps the rights it has.
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported when a plain file bears the name, so the end result is checked once
    // more.
    return QFileInfo(path).isDir();
}

QString GetLogFilesDir() { return GetAppLocalDataFolder() + QStringLiteral("logs/"); }

QString GetSQLLogFileName(const QString &fileName)
{
    if (QFileInfo(fileName).isAbsolute()) {
        ForceUserDirectories(QFileInfo(fileName).absolutePath());
        return fileName;
    }
    const QString dir = GetLogFilesDir() + QStringLiteral("SQL/");
    ForceUserDirectories(dir);
    QString name = dir + fileName;
    if (extensionOf(fileName).isEmpty())
        name += QStringLiteral(".sql");
    return name;
}

TLogFile::TLogFile(const QString &fileName, bool createNew, qint64 maxFileSize)
{
    QString name = fileName;
    const QString ext = extensionOf(name);
    if (ext.isEmpty() || ext == QLatin1String("."))
        name += QStringLiteral(".log");
    if (!QFileInfo(name).isAbsolute())
        name = GetLogFilesDir() + name;
    FFilename = name;
    const QString dir = QFileInfo(name).absolutePath() + QLatin1Char('/');
    ForceUserDirectories(dir);

    // Runs before any line is written, so the size is compared once per object; a log that grows
    // past the limit later is set aside by the next object made for it.
    if (!createNew && maxFileSize > 0 && GetFileSize(name) >= maxFileSize) {
        const QString base = dir + ExtractFileNameWithoutExt(name);
        const QString nameExt = extensionOf(name);
        QString target;
        for (int n = 1;; ++n) {
            target = base + QString::number(n) + nameExt;
            // exists() follows links and is false for a link whose goal is gone, hence the second
            // test. With trace1.log taken, the loop settles on trace2.log.
            if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
                break;
        }
        // the old file goes only once its copy is complete; otherwise it is kept and appended to
        if (QFile::copy(name, target))
            QFile::remove(name);
        else
            QFile::remove(target);
    }
    FLine.clear();
}

QString TLogFile::CreateStr(const QString &mess)
{
    FLine = Codepage::toAnsi(timeStamp() + QStringLiteral("  ") + mess);
    // The text is read back from the stored bytes, so the caller sees what the file will hold.
    return Codepage::fromAnsi(FLine);
}

QString TLogFile::AddToStr(const QString &mess)
{
    FLine += ' ' + Codepage::toAnsi(mess);
    return Codepage::fromAnsi(FLine);
}

QString TLogFile::CloseStr(const QString &mess)
{
    QString line = AddToStr(mess);
    // O_APPEND puts each write at the current end of the file even when another process is writing
    // to it too. The mode 0600 counts only when the file is created here.
    int fd = ::open(QFile::encodeName(FFilename).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return line;
    // The line end goes into a copy, so FLine and the returned text stay without it.
    const QByteArray bytes = FLine + "\r\n";
    qsizetype done = 0;
    // write may take fewer bytes than asked for; done moves on by what was taken and the rest is
    // offered again.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal came before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, otherwise the loop could turn forever without progress.
        if (n <= 0) {
            // The error text is fetched before close, which may overwrite errno.
            QString err = errnoText();
            ::close(fd);
            throw EInOutError(QStringLiteral("Ошибка записи в файл %1: %2").arg(FFilename, err));
        }
        done += n;
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0)
        throw EInOutError(QStringLiteral("Ошибка закрытия файла %1: %2").arg(FFilename, errnoText()));
    return line;
}

QString TLogFile::AddStr(const QString &mess)
{
    CreateStr(mess);
    return CloseStr(QString());
}

// Script binding -------------------------------------------------------------------------

void RegisterLogFileScriptBinding(ScriptRegistry &registry)
{
    auto dispatch = [](ScriptInstance &instance, const QString &, const QString &method, std::vector<Variant> &args,
                       Variant &result) {
        // An argument the script left out reads as an empty Variant instead of running past the
        // end of args.
        auto arg = [&args](size_t i) { return i < args.size() ? args[i] : Variant(); };
        // This call and CREATE come before the instance check below because they need no object.
        // Method names are compared exactly, in upper case.
        if (method == QLatin1String("GETLOGFILESDIR")) {
            result = GetLogFilesDir();
            return;
        }
        if (method == QLatin1String("CREATE")) {
            instance = std::make_shared<TLogFile>(arg(0).toString(), arg(1).toBool(), arg(2).toInt64());
            return;
        }
        using Op = QString (TLogFile::*)(const QString &);
        // The four methods share one signature, so a member pointer picks the method and a single
        // call below serves them all.
        Op op = method == QLatin1String("CREATESTR") ? &TLogFile::CreateStr
              : method == QLatin1String("ADDTOSTR")  ? &TLogFile::AddToStr
              : method == QLatin1String("ADDSTR")    ? &TLogFile::AddStr
              : method == QLatin1String("CLOSESTR")  ? &TLogFile::CloseStr
                                                     : nullptr;
        if (!op)
            return; // any other name: an empty value
        if (!instance)
            throw Exception(QStringLiteral("Объект TLogFile не создан"));
        // The cast relies on CREATE above, which puts a TLogFile into instance.
        result = (static_cast<TLogFile *>(instance.get())->*op)(arg(0).toString());
    };
    ScriptBinding &b = registry.AddBinding(QStringLiteral("TCallMethodLogFile"), dispatch);
    const QString cls = QStringLiteral("TLogFile");
    b.AddClass(cls, QStringLiteral("TObject"));
    // The names declared from here on must match, in upper case, those compared in dispatch; a
    // method declared only here would return an empty value.
    b.AddMethod(cls, QStringLiteral("constructor Create(const FileName :string; CreateNew :Boolean  =false; MaxFileSize :int64 = 0)"));
    b.AddMethod(cls, QStringLiteral("function CreateStr(const Mess :string) :string"));
    b.AddMethod(cls, QStringLiteral("function AddToStr(const Mess :string) :string"));
    b.AddMethod(cls, QStringLiteral("function AddStr(const Mess :string) :string"));
    b.AddMethod(cls, QStringLiteral("function CloseStr(const Mess :string) :string"));
    b.AddFunction(QStringLiteral("function GetLogFilesDir :string"), QStringLiteral("CommonUtils(Drontex)"),
                  QStringLiteral("Получить имя стандартного каталога логов для приложения"));
}
