/*
 * Packs and unpacks 7z archives in a worker thread while the calling thread goes on handling its
 * events. Both other packing calls turn their arguments into a list of files and end in
 * SevenZipPack, which collects the items and has them written. SevenZipExtract first works out the
 * volumes, then unpacks them in the worker. Progress reaches the wait window through its link,
 * which is taken before the worker starts. A non-empty password is refused before any file is
 * looked at.
 */
#include "zvZIPUnit.h"
#include "zvZIPPrivate.h"

#include "SettingsLinks.h"
#include "zvFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

const QString kNoPassword = QStringLiteral("Архивы 7z с паролем не поддерживаются в этой системе");
const QString kNotFound = QStringLiteral("Архив %1 не найден");
const QString kPackThread = QStringLiteral("Ошибка в потоке упаковки: ");
const QString kExtractThread = QStringLiteral("Ошибка в потоке распаковки: ");
const QString kPlacing = QStringLiteral("Размещение файлов в архиве");
const QString kPacking = QStringLiteral("Упаковка файлов");
const QString kCollecting = QStringLiteral("Сбор файлов для упаковки");
const QString kExtracting = QStringLiteral("Извлечение файлов из архива");
const QString kDefaultLibrary = QStringLiteral("7z.dll");

// The volumes of an archive: name.001, name.002 … when the name is a first volume or only its
// volumes exist; else the name itself.
QStringList sevenZipVolumes(const QString &archiveName)
{
    // "a.7z.001" loses its last four characters and gives the base "a.7z"; the name "a.7z" gives
    // the same base when only "a.7z.001" exists. A file with exactly the asked name wins over its
    // volumes.
    QString base;
    static const QRegularExpression first(QStringLiteral("\\.001$"));
    if (first.match(archiveName).hasMatch())
        base = archiveName.left(archiveName.size() - 4);
    else if (!QFileInfo::exists(archiveName) && QFileInfo::exists(archiveName + QStringLiteral(".001")))
        base = archiveName;
    if (base.isEmpty())
        return {archiveName};
    QStringList volumes;
    // Numbers are padded to three digits (1 gives ".001", 12 gives ".012"). Counting stops at the
    // first missing volume, so without .003 a present .004 is not used. If the asked .001 is
    // missing itself, the list comes back empty.
    for (int i = 1;; ++i) {
        const QString v = base + QStringLiteral(".%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(v))
            break;
        volumes << v;
    }
    return volumes;
}

// Runs a job in a worker thread while the caller keeps its events live; the job's failure is
// raised with the prefix, a stop as the silent abort.
void runInWorker(const std::function<void()> &job, const QString &prefix)
{
    QString error;
    bool aborted = false;
    // An exception must not leave the thread function, so the outcome is kept in error or aborted
    // and raised again in the calling thread. Capturing these locals by reference works because
    // the loop below ends only when the thread has finished.
    std::unique_ptr<QThread> t(QThread::create([&] {
        try {
            job();
        } catch (const EAbort &) {
            aborted = true;
        } catch (const Exception &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
    }));
    t->start();
    // Every 10 ms the wait gives way to pending events, so the windows of this thread stay alive.
    // Without an application object it is a plain wait.
    while (!t->wait(10))
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    if (aborted)
        Abort();
    if (!error.isEmpty())
        throw Exception(prefix + error);
}

} // namespace

// ---- 7-Zip ----

QString SevenZipLibraryPath()
{
    const QString folder = SevenZipLibraryFolder();
    return folder.isEmpty() ? kDefaultLibrary : IncludeTrailingPathDelimiter(folder) + kDefaultLibrary;
}

// A ";" always separates entries here; a file name that contains one has to go through the list
// form of SevenZipPack.
void SevenZipPackFiles(const QString &archiveName, const QString &files, const QString &baseDirectory,
                       qint64 volumeSize, const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                       quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    SevenZipPack(archiveName, zvzip::splitList(files), baseDirectory, volumeSize, password, solidBlockSize, numberOfThreads,
                 dictionarySize, WaitForm, events);
}

void SevenZipPack(const QString &archiveName, const QStringList &files, const QString &baseDirectory,
                  qint64 volumeSize, const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                  quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    Q_UNUSED(solidBlockSize);
    Q_UNUSED(numberOfThreads);
    Q_UNUSED(dictionarySize);
    // Raised in the calling thread, so the message comes without the worker's prefix.
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    std::shared_ptr<WaitLink> link = WaitForm ? WaitForm->Link() : nullptr;
    runInWorker(
        [&] {
            // The window pointer is left null on purpose: the worker reaches the window through
            // the link only. The caller's progress events are called from the worker thread.
            zvzip::Progress p(nullptr, events, link);
            p.Text(kPlacing);
            QList<zvzip::Planned> items;
            for (const QString &entry : files)
                zvzip::collectEntry(entry, baseDirectory, true, QString(), items);
            p.Text(kPacking);
            zvzip::buildArchive(archiveName, nullptr, atUnknown, zvzip::unique(items), p, zvzip::WriteFormat::SevenZip, volumeSize);
        },
        kPackThread);
}

void SevenZipPackDirectory(const QString &archiveName, const QString &sourceFolders, const QString &baseDirectory,
                           const QString &fileMask, const QString &exclusionMask, qint64 volumeSize,
                           const QString &password, qint64 solidBlockSize, quint32 numberOfThreads,
                           quint32 dictionarySize, TMyWait *WaitForm, const TZipEvents &events)
{
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    if (WaitForm)
        WaitForm->SetAdvancedText(kCollecting);
    QStringList files;
    const QString mask = fileMask.trimmed().isEmpty() ? QStringLiteral("*.*") : fileMask;
    for (const QString &folder : zvzip::splitList(sourceFolders)) {
        QList<zvzip::Planned> found;
        zvzip::collectEntry(QDir(zvzip::slashes(folder)).filePath(mask), QString(), true, exclusionMask, found);
        for (const zvzip::Planned &p : found)
            files << p.path;
    }
    // The paths go on as a list, not joined by ";", so a ";" inside a file name does no harm.
    SevenZipPack(archiveName, files, baseDirectory, volumeSize, password, solidBlockSize, numberOfThreads,
                 dictionarySize, WaitForm, events);
}

QString SevenZipExtract(const QString &archiveName, const QString &directory, const QString &fileMask,
                        const QString &exclusionMask, const QString &password, TMyWait *WaitForm,
                        const TZipEvents &events)
{
    if (!password.isEmpty())
        throw Exception(kNoPassword);
    const QStringList volumes = sevenZipVolumes(archiveName);
    // An empty volume list, a missing file and a folder all end here, before a worker is started.
    if (volumes.isEmpty() || !QFileInfo(volumes.first()).isFile())
        throw Exception(kNotFound.arg(archiveName));
    std::shared_ptr<WaitLink> link = WaitForm ? WaitForm->Link() : nullptr;
    QString selected;
    runInWorker(
        [&] {
            zvzip::Progress p(nullptr, events, link);
            p.Text(kExtracting);
            zvzip::Source s;
            s.files = volumes;
            // The type stays atUnknown, so the reader detects the format from the data. The 0
            // means no limit on the unpacked size. The names land in selected, which is read only
            // after the worker has ended.
            zvzip::extractArchive(s, directory, zvzip::Selection{fileMask, exclusionMask}, p, 0, &selected);
        },
        kExtractThread);
    return selected;
}
