#pragma once
// A folder the code under test may not write into, for root as well, whom mode bits do not bind
// (make test and CI run as root). WithUnwritableFolder runs an attempt at writing there:
// - an ordinary user: the folder's mode 0555 for the attempt;
// - root: the folder made immutable for the attempt (FS_IOC_SETFLAGS with FS_IMMUTABLE_FL, as
//   "chattr +i" does: no file may be made, renamed or removed in it);
// - root on a file system without that flag: the attempt runs in a child process that has become
//   nobody (uid and gid 65534, no supplementary groups, as "setpriv --reuid=65534 --regid=65534
//   --clear-groups"), the folder left as root's 0755.
// The attempt returns an empty text when it went as expected, else what went wrong; it never
// skips. The folder's flag and mode are restored before the function returns.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unwritable_detail {

inline bool setImmutable(const QByteArray &path, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace unwritable_detail

// How the folder was made unwritable for the last attempt (for the test's trace).
inline QString &UnwritableFolderWay()
{
    static QString way;
    return way;
}

inline QString WithUnwritableFolder(const QString &folder, const std::function<QString()> &attempt)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        UnwritableFolderWay() = QStringLiteral("mode 0555");
        if (::chmod(path.constData(), 0555) != 0)
            return QStringLiteral("chmod 0555 refused for %1").arg(folder);
        const QString r = attempt();
        ::chmod(path.constData(), 0755);
        return r;
    }
    if (unwritable_detail::setImmutable(path, true)) {
        UnwritableFolderWay() = QStringLiteral("immutable");
        const QString r = attempt();
        unwritable_detail::setImmutable(path, false);
        return r;
    }
    // No immutable flag here: the attempt as nobody, in a child process.
    UnwritableFolderWay() = QStringLiteral("as nobody");
    ::chmod(path.constData(), 0755);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("pipe() failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("fork() failed");
    if (pid == 0) {
        ::close(pipeFds[0]);
        QByteArray answer;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            answer = "could not become nobody";
        else
            answer = attempt().toUtf8();
        (void)!::write(pipeFds[1], answer.constData(), size_t(answer.size()));
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        answer.append(buf, int(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the attempt as nobody ended abnormally (status %1)").arg(status);
    return QString::fromUtf8(answer);
}
