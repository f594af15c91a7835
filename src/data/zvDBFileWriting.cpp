// Writing a file as the table savers write it: the folder tried first, so that a refusal is told
// in the user's words, the file written beside its target and put in its place only once
// complete (declared in zvDB.h).
#include "zvDB.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

QString FileWriteErrorText(int error, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Нет права записи в папку ") + shown;
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Диск заполнен: ") + shown;
    case ENOENT:
        return QStringLiteral("Нет папки ") + shown;
    case ENOTDIR:
        return shown + QStringLiteral(" - не папка");
    default:
        return QString();
    }
}

namespace {

// Whether the disk of the folder has no room left for an ordinary user.
bool DiskFull(const QString &folder)
{
    struct statvfs st;
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 && st.f_bavail == 0;
}

// A name beside the target that no file has yet.
QString freeTempName(const QFileInfo &info)
{
    for (int i = 0;; ++i) {
        const QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".%1.part").arg(i);
        if (!QFileInfo::exists(temp))
            return temp;
    }
}

// Creates and removes the file: its refusal is told in the user's words, not the writer's.
void probeFile(const QString &temp, const QString &target)
{
    const int probe = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (probe < 0) {
        const int error = errno;
        const QString text = FileWriteErrorText(error, QFileInfo(target).absolutePath());
        throw EInOutError(!text.isEmpty() ? text
                                          : QStringLiteral("Не удалось создать файл ") + target + QStringLiteral(": ")
                                                + QString::fromLocal8Bit(std::strerror(error)));
    }
    ::close(probe);
    ::unlink(QFile::encodeName(temp).constData());
}

} // namespace

void CheckFolderWritable(const QString &target)
{
    probeFile(freeTempName(QFileInfo(target)), target);
}

void WriteFileReplacing(const QString &target, const std::function<void(const QString &tempName)> &write)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString temp = freeTempName(info);
    probeFile(temp, target);
    try {
        write(temp);
    } catch (...) {
        QFile::remove(temp);
        if (DiskFull(folder))
            throw EInOutError(FileWriteErrorText(ENOSPC, folder));
        throw;
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        throw EInOutError(QStringLiteral("Не удалось удалить файл ") + target);
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        throw EInOutError(QStringLiteral("Не удалось создать файл ") + target);
    }
}
