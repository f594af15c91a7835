/*
 * Turns a program name or a whole command line into a started process, or hands a document or
 * address to the desktop. The line forms split their text and pass the parts on to the three-part
 * forms, which first resolve the name to a Target and then act on its kind. FileExecute detaches
 * the program and returns at once. FileExecuteWait spawns a child itself and polls it, running the
 * event loop meanwhile. A flag shared through terminating() ends that polling when the application
 * quits.
 */
#include "FileExecute.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The first character picks the delimiter, and the search starts at index 1 so that an opening
// quote is not taken for its own end. "/opt/my app/run" -x in double quotes gives the name /opt/my
// app/run and the parameters -x; cat notes.txt splits at the blank.
void SplitCommandLine(const QString &CommandLine, CommandLineREC &Rec)
{
    Rec.FileName = CommandLine.trimmed();
    Rec.Params.clear();
    if (Rec.FileName.isEmpty())
        return;
    const QString line = Rec.FileName;
    const QChar first = line.at(0);
    const QChar delim = (first == QLatin1Char('"') || first == QLatin1Char('\'')) ? first : QLatin1Char(' ');
    const int p = line.indexOf(delim, 1);
    // Without a second delimiter the whole trimmed text stays the name and Params stays empty.
    if (p < 0)
        return;
    Rec.Params = line.mid(p + 1).trimmed();
    Rec.FileName = line.left(p);
    // The text was trimmed, so only an opening quote can match here, not a blank.
    if (Rec.FileName.startsWith(delim))
        Rec.FileName.remove(0, 1);
}

// A one-pass scanner with two states: inside a quote everything but the same quote mark is text,
// outside it blanks end an argument. Quotes may sit in mid-word, so a"b c"d becomes the single
// argument ab cd.
QStringList SplitCommandParams(const QString &Params)
{
    QStringList args;
    QString cur;
    bool inArg = false;
    QChar quote;
    for (const QChar c : Params) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // Set by the quote itself, so that "" yields an empty argument instead of vanishing.
            inArg = true;
        } else if (c.isSpace()) {
            if (inArg)
                args.append(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it; a quote left open also ends here, with the text
    // gathered so far.
    if (inArg)
        args.append(cur);
    return args;
}

namespace {

bool looksLikeUrl(const QString &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    // Rejects names without a colon (-1) and one-letter prefixes such as C:/x, where the colon is
    // at index 1.
    if (colon < 2)
        return false;
    for (int i = 0; i < colon; ++i) {
        const QChar c = name.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return name.mid(colon).startsWith(QLatin1String("://")) || name.startsWith(QLatin1String("mailto:"));
}

// What a name stands for: a program to start, something to open, or nothing found.
struct Target
{
    enum Kind { Program, Document, Url, NotFound, NotPermitted } kind = NotFound;
    QString path;
};

// Looks at the name in a fixed order: address, bare name, relative path, absolute path. Every
// early return of t leaves the kind at NotFound.
Target resolve(const QString &FileName, const QString &StartDir)
{
    Target t;
    if (FileName.isEmpty())
        return t;
    if (looksLikeUrl(FileName)) {
        t.kind = Target::Url;
        t.path = FileName;
        return t;
    }
    QString path = FileName;
    if (!FileName.contains(QLatin1Char('/'))) {
        // A bare name: a file of the start folder, else a program on the search path.
        const QString inDir = StartDir.isEmpty() ? QString() : QDir(StartDir).filePath(FileName);
        if (!inDir.isEmpty() && QFileInfo::exists(inDir))
            path = inDir;
        else {
            const QString found = QStandardPaths::findExecutable(FileName);
            if (found.isEmpty())
                return t;
            path = found;
        }
    } else if (QDir::isRelativePath(FileName) && !StartDir.isEmpty()) {
        // With StartDir /srv, bin/tool becomes /srv/bin/tool. When StartDir is empty the path is
        // left alone and QFileInfo reads it from the process's current folder.
        path = QDir(StartDir).filePath(FileName);
    }
    const QFileInfo fi(path);
    if (!fi.exists())
        return t;
    // Made absolute because the child may change its folder before the program is loaded, which
    // would shift a relative path.
    t.path = fi.absoluteFilePath();
    // isFile is needed since folders usually carry the execute bit too. A file without that bit
    // counts as a document; what is neither file nor folder, such as a device, is not permitted.
    if (fi.isFile() && fi.isExecutable())
        t.kind = Target::Program;
    else if (fi.isFile() || fi.isDir())
        t.kind = Target::Document;
    else
        t.kind = Target::NotPermitted;
    return t;
}

bool openByDesktop(const Target &t)
{
    const QUrl url = t.kind == Target::Url ? QUrl(t.path) : QUrl::fromLocalFile(t.path);
    return QDesktopServices::openUrl(url);
}

// /opt/app/run gives /opt/app. A bare name and a program directly under the root (slash at 0) give
// an empty folder.
QString startDirOf(const CommandLineREC &rec)
{
    const int slash = rec.FileName.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? rec.FileName.left(slash) : QString();
}

// Once set, the flag is not cleared again, so later waits also stop at their first poll unless the
// program has already ended.
std::atomic<bool> &terminating()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Notices the application's quit request, which a nested wait loop would otherwise miss.
class QuitWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            terminating() = true;
        // False lets the event go on to the application, which still has to act on it.
        return false;
    }
};

void watchTermination()
{
    // QPointer turns null when the application object is destroyed, so a later one gets its own
    // watcher, while repeated calls for the same one install nothing twice.
    static QPointer<QCoreApplication> watched;
    auto *app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    app->installEventFilter(new QuitWatcher(app));
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { terminating() = true; });
}

bool applicationTerminating()
{
    return terminating() || QCoreApplication::closingDown();
}

} // namespace

int FileExecute(const QString &FileName, const QString &Params, const QString &StartDir, TExecState)
{
    const Target t = resolve(FileName, StartDir);
    switch (t.kind) {
    case Target::NotFound:
        return 2;
    case Target::NotPermitted:
        return 5;
    case Target::Document:
    case Target::Url:
        return openByDesktop(t) ? ExecuteStarted : 31;
    case Target::Program:
        break;
    }
    const QString dir = StartDir.isEmpty() ? QString() : StartDir;
    // Any failed start gives 5, whatever the cause; an empty dir leaves the program in the current
    // folder.
    return QProcess::startDetached(t.path, SplitCommandParams(Params), dir) ? ExecuteStarted : 5;
}

int FileExecute(const QString &CommandLine, TExecState InitialState)
{
    CommandLineREC rec;
    SplitCommandLine(CommandLine, rec);
    return FileExecute(rec.FileName, rec.Params, startDirOf(rec), InitialState);
}

int FileExecuteWait(const QString &FileName, const QString &Params, const QString &StartDir, TExecState)
{
    watchTermination();
    const Target t = resolve(FileName, StartDir);
    switch (t.kind) {
    case Target::NotFound:
        return ENOENT;
    case Target::NotPermitted:
        return EACCES;
    case Target::Document:
    case Target::Url:
        return openByDesktop(t) ? 0 : 1;
    case Target::Program:
        break;
    }

    // Started directly with its argument list; the exit code is read without a shell.
    const QByteArray program = QFile::encodeName(t.path);
    QList<QByteArray> argBytes{program};
    for (const QString &a : SplitCommandParams(Params))
        argBytes.append(a.toLocal8Bit());
    // argv holds bare pointers into argBytes, so that list must stay unchanged and alive until
    // posix_spawn returns. The program path is argument 0 and a null pointer ends the array.
    std::vector<char *> argv;
    for (auto &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(StartDir);
    // The folder change takes place in the child; the application's own current folder is
    // untouched.
    if (!StartDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno, so rc can be passed
    // on as the result.
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return rc;

    int exitCode = ExecuteStillActive;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll. It comes before the quit test, so a program that has already
        // ended reports its real code even while the application closes.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // An exit status lies in 0 to 255 and so cannot be mistaken for ExecuteStillActive
            // (259). Death by a signal follows the shell habit: signal 9 gives 137.
            if (WIFEXITED(status))
                exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                exitCode = 128 + WTERMSIG(status);
            break;
        }
        if (r < 0) {
            exitCode = errno ? errno : 1;
            break;
        }
        if (applicationTerminating())
            break;
        QThread::msleep(50);
        // Keeps windows painting and lets a quit request arrive. Other handlers can run here, so
        // callers must expect their state to change during the wait.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    return exitCode;
}

int FileExecuteWait(const QString &CommandLine, TExecState InitialState)
{
    CommandLineREC rec;
    SplitCommandLine(CommandLine, rec);
    return FileExecuteWait(rec.FileName, rec.Params, startDirOf(rec), InitialState);
}
