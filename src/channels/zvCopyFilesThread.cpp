/*
 * Copies files between a local folder and a shared one, a folder level at a time, descending into
 * subfolders when FWithSubDirs is set. Execute measures the total size, then starts send or
 * receive; each gives a file a temporary name, has copyFile fill it in steps, and gives it its
 * final name after the last byte. The length of a leftover temporary is the offset at which a
 * later run resumes. FCurrSize and FResultFilesCount accumulate across the recursion. Failures
 * leave as exceptions, while a stop unwinds through early returns.
 */
#include "zvCopyFilesThread.h"

#include "MoneyText.h"
#include "UiPort.h"
#include "zvFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cmath>
#include <sys/file.h>

namespace {

const QString kTempPrefix = QStringLiteral("_ZVCFTEMP_");
const QString kTempExt = QStringLiteral(".ZVCFTMP");
const QString kReading = QStringLiteral("Чтение из каталога");
const QString kWriting = QStringLiteral("Запись в каталог");

// Guards gRunning, which runs in different threads may change and read at the same time.
QMutex gCountLock;
qint64 gRunning = 0;

// The name is upper-cased to match any letter case, so kTempExt itself must stay in upper case.
bool isTemp(const QString &name) { return name.toUpper().endsWith(kTempExt); }

// S with a trailing separator, nothing when S is empty.
QString withSeparator(const QString &dir) { return dir.isEmpty() ? QString() : IncludeTrailingPathDelimiter(dir); }

// The files directly in a folder matching the ";"-separated masks (all when empty), by name.
QFileInfoList filesIn(const QString &dir, const QString &masks)
{
    QFileInfoList out;
    // The listing is complete before the loop starts, so files created while copying are not
    // picked up by the same pass.
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (masks.trimmed().isEmpty() || MatchesMasks(fi.fileName(), masks))
            out << fi;
    return out;
}

// A file opened and held under an exclusive advisory lock until it goes.
class LockedFile
{
public:
    LockedFile(const QString &name, QIODevice::OpenMode mode) : FFile(name)
    {
        // Throwing from here is leak-free: FFile is already constructed, so its destructor closes
        // the descriptor, and closing is also what releases the lock.
        if (!FFile.open(mode))
            throw EInOutError(QStringLiteral("Не удалось открыть файл %1: %2").arg(name, FFile.errorString()));
        // LOCK_NB makes a busy file fail at once instead of blocking the thread. The lock belongs
        // to this opening of the file, so a second opening within the same process conflicts too.
        if (::flock(FFile.handle(), LOCK_EX | LOCK_NB) != 0)
            throw EInOutError(QStringLiteral("Не удалось открыть файл %1: файл занят другим процессом").arg(name));
    }
    QFile &file() { return FFile; }

private:
    QFile FFile;
};

} // namespace

TzvCopyFilesThread::TzvCopyFilesThread(int currErrorCount, QObject *parent) : TzvTransferThread(currErrorCount, parent) {}

// The wait has to happen here, while this class's part of the object exists: a running Execute
// still uses its overrides and FSendBufferSize.
TzvCopyFilesThread::~TzvCopyFilesThread()
{
    requestInterruption();
    wait();
}

QString TzvCopyFilesThread::WaitText() const
{
    return QStringLiteral("Идет ") + (FWorkMode == wmRead ? QStringLiteral("чтение") : QStringLiteral("запись"))
           + QStringLiteral(" данных ") + (FWorkMode == wmRead ? QStringLiteral("из каталога") : QStringLiteral("в каталог"))
           + QStringLiteral(": ") + FDirectory;
}

QString TzvCopyFilesThread::DirText() const
{
    return FWorkMode == wmRead ? QStringLiteral("чтения из каталога") : QStringLiteral("записи в каталог");
}

QString TzvCopyFilesThread::ReadingHeader() const { return kReading; }
QString TzvCopyFilesThread::WritingHeader() const { return kWriting; }
QString TzvCopyFilesThread::StoppedText() const { return QStringLiteral("Операция ") + DirText() + QStringLiteral("  остановлена"); }

// Zero sets no limit. With 3, error counts 0, 1 and 2 allow another start and 3 refuses it.
bool TzvCopyFilesThread::MayRestart() const { return FMaxErrorCount == 0 || CurrErrorCount() <= FMaxErrorCount - 1; }

// The incremented error count travels through the constructor, which is how MayRestart sees it in
// the next run. The new thread has no parent and is not started here.
TzvTransferThread *TzvCopyFilesThread::NewRestart()
{
    auto *t = new TzvCopyFilesThread(CurrErrorCount() + 1);
    CopySettingsTo(t);
    return t;
}

void TzvCopyFilesThread::CountRun(int delta)
{
    QMutexLocker lock(&gCountLock);
    gRunning += delta;
}

qint64 zvCFGetCount()
{
    QMutexLocker lock(&gCountLock);
    return gRunning;
}

void TzvCopyFilesThread::Execute()
{
    if (FLocalDirectory.isEmpty())
        throw Exception(QStringLiteral("Локальный каталог не указан"));
    PostText(QStringLiteral("Определяется объем считываемых данных"));
    if (IsStopped())
        return;
    if (FWorkMode == wmWrite) {
        FFullSize = GetDirSize(FLocalDirectory, FFilesToTransfer, QStringLiteral("*") + kTempExt, FWithSubDirs);
        PostText(QStringLiteral("Копирование файлов"));
        if (IsStopped())
            return;
        send(FDirectory, FLocalDirectory);
    } else {
        QDir().mkpath(FLocalDirectory);
        // A missing shared folder counts as 0 bytes when FFailIfNotSrcDirExists is off, in step
        // with receive, which then returns without copying. A negative size is raised to 0.
        FFullSize = (QFileInfo(FDirectory).isDir() || FFailIfNotSrcDirExists)
                        ? qMax<qint64>(0, GetDirSize(FDirectory, FFilesToTransfer, QString(), FWithSubDirs))
                        : 0;
        PostText(QStringLiteral("Копирование файлов"));
        if (IsStopped())
            return;
        receive(FDirectory, FLocalDirectory);
    }
    if (IsStopped())
        return;
    if (FShowResultFilesCount)
        Alert(mtCustom,
              QStringLiteral("Процедура ") + DirText() + QStringLiteral(" завершена. Скопировано файлов: ")
                  + QString::number(FResultFilesCount),
              QString());
}

// Returns true once offset reaches size. If they are equal from the start (an empty file or a
// fully written temporary), nothing is read and the caller goes on to the final name. Both files
// are closed on return, before the caller renames.
bool TzvCopyFilesThread::copyFile(const QString &source, const QString &temp, qint64 offset, qint64 size)
{
    LockedFile in(source, QIODevice::ReadOnly);
    // A resumed file is opened ReadWrite because WriteOnly alone would truncate it in Qt and lose
    // the bytes already there.
    LockedFile out(temp, offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite);
    if (!out.file().seek(offset))
        throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(temp, out.file().errorString()));
    const qint64 step = qMax<qint64>(1, FSendBufferSize);
    // At least 1 byte, so the loop advances, and at most 64 MiB, so the cast to int fits. With a
    // step of 16384, a 40000-byte file goes as 16384, 16384 and 7232.
    QByteArray buffer(int(qMin<qint64>(step, 64 << 20)), Qt::Uninitialized);
    qint64 copied = 0;
    ResetFileProgress();
    while (offset < size) {
        // the source stands at offset after the step before; it is moved only when it does not
        if (in.file().pos() != offset && !in.file().seek(offset))
            throw EInOutError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(source, in.file().errorString()));
        const qint64 n = in.file().read(buffer.data(), qMin<qint64>(size - offset, buffer.size()));
        // Reading nothing before size is reached means the source became shorter than measured, so
        // it counts as an error too.
        if (n <= 0)
            throw EInOutError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(source, in.file().errorString()));
        if (out.file().write(buffer.constData(), n) != n)
            throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(temp, out.file().errorString()));
        offset += n;
        // Counts the bytes of this run alone; the resumed part is already in FCurrSize.
        copied += n;
        if (IsStopped() || FStoppedByUser)
            return false;
        if (ReportFileProgress(copied))
            return false;
    }
    return true;
}

void TzvCopyFilesThread::receive(const QString &sharedDir, const QString &localDir)
{
    QString target = IncludeTrailingPathDelimiter(localDir);
    // The recursion passes localDir rather than target, so the date folder is added at each level:
    // subfolder A fills localDir/A/date.
    if (FUseDateAsSubDir)
        target += TodayDirName() + QLatin1Char('/');
    if (!QFileInfo(sharedDir).isDir() && !FFailIfNotSrcDirExists)
        return;
    for (const QFileInfo &fi : filesIn(sharedDir, FFilesToTransfer)) {
        const QString name = fi.fileName();
        const QString source = withSeparator(sharedDir) + name;
        if (isTemp(name))
            continue;
        const qint64 size = GetFileSize(source);
        PostText(FileLine(source, size));
        if (IsStopped())
            return;
        QDir().mkpath(target);
        // Size and time are part of the name, so a source changed since the last run gets a fresh
        // temporary instead of being appended to old data.
        const QString temp = target + TempName(kTempPrefix, name, size, fi.lastModified(), kTempExt);
        qint64 offset = 0;
        if (QFileInfo::exists(temp)) {
            if (!CanExclusiveOpen(temp)) {
                TempLocked(temp);
                continue;
            }
            if (FCanResume)
                offset = QFileInfo(temp).size();
            else
                QFile::remove(temp);
        }
        // Resumed bytes count as done at once, the rest after placing: for size 1000 and offset
        // 300, first 300, then 700.
        FCurrSize += offset;
        const qint64 start = offset;
        if (!copyFile(source, temp, offset, size))
            return;
        // A file that was not placed keeps its source and is not counted.
        if (!PlaceReceived(temp, target, name))
            continue;
        FCurrSize += size - start;
        if (FDeleteAfterLoad && !QFile::remove(source))
            throw EInOutError(QStringLiteral("Не удалось удалить файл ") + source);
        ++FResultFilesCount;
    }
    if (FWithSubDirs)
        for (const QFileInfo &sub : QDir(sharedDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            receive(withSeparator(sharedDir) + sub.fileName(), IncludeTrailingPathDelimiter(localDir) + sub.fileName());
            if (IsStopped())
                return;
        }
}

void TzvCopyFilesThread::send(const QString &sharedDir, const QString &localDir)
{
    QString e = withSeparator(sharedDir);
    if (FUseDateAsSubDir)
        e += TodayDirName() + QLatin1Char('/');
    QFileInfoList files;
    for (const QFileInfo &fi : filesIn(localDir, FFilesToTransfer))
        if (!isTemp(fi.fileName()))
            files << fi;
    // The folder is created when there is something to send, so empty local folders do not appear
    // on the shared side.
    if (!files.isEmpty() && !QDir().mkpath(e))
        throw EInOutError(QStringLiteral("Не удалось создать папку ") + e);
    for (const QFileInfo &fi : files) {
        const qint64 size = fi.size();
        QString name = fi.fileName();
        PostText(FileLine(fi.filePath(), size));
        if (IsStopped())
            return;
        if (!CanExclusiveOpen(fi.filePath())) {
            SourceLocked(name);
            continue;
        }
        const QString temp = TempName(kTempPrefix, name, size, fi.lastModified(), kTempExt);
        QSet<QString> listed;
        // Read again for each file, so names added by earlier files are seen. Upper case makes the
        // comparisons ignore letter case.
        for (const QFileInfo &x : QDir(e).entryInfoList(QDir::Files | QDir::Hidden))
            listed.insert(x.fileName().toUpper());
        qint64 offset = 0;
        if (listed.contains(temp.toUpper())) {
            if (FCanResume)
                offset = QFileInfo(e + temp).size();
            else
                QFile::remove(e + temp);
        }
        FCurrSize += offset;
        const qint64 start = offset;
        if (!copyFile(fi.filePath(), e + temp, offset, size))
            return;
        // The clash is settled after the copy, so an old file stays in place until its replacement
        // is complete. It must be removed first because QFile::rename does not overwrite.
        if (listed.contains(name.toUpper())) {
            if (FRewriteFiles) {
                QFile::remove(e + name);
            } else {
                name = ClashName(name);
            }
        }
        if (!QFile::rename(e + temp, e + name))
            throw EInOutError(QStringLiteral("Не удалось переименовать ") + e + temp + QStringLiteral(" в ") + e + name);
        FCurrSize += size - start;
        // The local file is deleted after the rename succeeded; a failed deletion ends the run
        // before the file is counted.
        if (FDeleteAfterLoad && !QFile::remove(fi.filePath()))
            throw EInOutError(QStringLiteral("Не удалось удалить файл ") + fi.filePath());
        ++FResultFilesCount;
    }
    if (FWithSubDirs)
        for (const QFileInfo &sub : QDir(localDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            send(withSeparator(sharedDir) + sub.fileName(), IncludeTrailingPathDelimiter(localDir) + sub.fileName());
            // send returns no result, so a stop inside the subfolder has to be checked again here.
            if (IsStopped())
                return;
        }
}
