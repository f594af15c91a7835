/*
 * Walks a folder tree depth first, deletes the entries last written before a day limit and, if
 * asked, the folders left empty. ClearAndDelDirs checks the arguments once for the starting
 * folder, then clearDir recurses, keeping lists of what remains so that each level can tell its
 * caller whether the folder itself went. The thread class makes the same call with arguments
 * copied into its fields.
 */
#include "ClearDirs.h"

#include "DateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries of a folder (hidden ones too), without following links: sub-folders are real
// folders only; everything else, links included, counts as a file.
void listEntries(const QString &dir, QStringList &folders, QStringList &files)
{
    const QDir d(dir);
    // QDir::System brings in broken links, sockets and the like; an entry left out of the lists
    // would make a folder look empty when rmdir still refuses it.
    const auto infos = d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                       QDir::Name);
    for (const QFileInfo &fi : infos) {
        // isDir answers for a link's target, so the link test is what keeps the walk inside the
        // tree.
        if (fi.isDir() && !fi.isSymLink())
            folders.append(fi.absoluteFilePath());
        else
            files.append(fi.absoluteFilePath());
    }
}

// The entry's own last-write time (a link's, not its target's); 0 when it cannot be read.
DateTime entryTime(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return dt::FromQDateTime(QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000
                                                            + st.st_mtim.tv_nsec / 1000000));
}

bool removeEntry(const QString &path)
{
    // On Linux unlink refuses a folder, and rmdir then removes it if it is empty.
    return ::unlink(QFile::encodeName(path).constData()) == 0
        || ::rmdir(QFile::encodeName(path).constData()) == 0;
}

// Removes a folder with everything in it, links as links; stops at the first failure.
bool removeTree(const QString &dir)
{
    QStringList folders, files;
    listEntries(dir, folders, files);
    for (const QString &f : files)
        if (!removeEntry(f))
            return false;
    for (const QString &f : folders)
        if (!removeTree(f))
            return false;
    return ::rmdir(QFile::encodeName(dir).constData()) == 0;
}

bool refused(const QString &dir)
{
    // Resolves links and ".." first, so another spelling of the root or home folder is recognised
    // as well.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty())
        return true; // nothing there
    if (canonical == QLatin1String("/"))
        return true;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return !home.isEmpty() && canonical == home;
}

bool clearDir(const QString &DirName, int Days, bool WithSubDirs, bool DeleteRootDir, bool DeleteSubdDirsInRoot)
{
    QStringList folders, files;
    listEntries(DirName, folders, files);
    if (WithSubDirs) {
        // The flags shift by one level: a first-level folder goes when emptied only if
        // DeleteSubdDirsInRoot is set, while deeper ones get true. For root/a/b, an emptied b is
        // removed in either case, a only with the flag. Running backwards keeps the indexes valid
        // after removeAt.
        for (int i = folders.size() - 1; i >= 0; --i)
            if (clearDir(folders[i], Days, WithSubDirs, DeleteSubdDirsInRoot, true))
                folders.removeAt(i);
    }
    const DateTime limit = dt::Date() - Days;
    for (int i = files.size() - 1; i >= 0; --i) {
        if (entryTime(files[i]) < limit) {
            removeEntry(files[i]);
            files.removeAt(i);
        }
    }
    // A file whose deletion failed has left the list too; removeTree lists the folder anew, tries
    // again and returns false if it still cannot be removed.
    if (DeleteRootDir && folders.isEmpty() && files.isEmpty())
        return removeTree(DirName);
    return false;
}

} // namespace

bool ClearAndDelDirs(const QString &DirName, int Days, bool WithSubDirs, bool DeleteRootDir, bool DeleteSubdDirsInRoot)
{
    if (DirName.isEmpty() || Days <= 0 || refused(DirName))
        return false;
    return clearDir(QFileInfo(DirName).absoluteFilePath(), Days, WithSubDirs, DeleteRootDir, DeleteSubdDirsInRoot);
}

void TCleanAndDelDirsThread::run()
{
    ClearAndDelDirs(pDirName, pDays, pWithSubDirs, pDeleteRootDir, pDeleteSubDirsInRoot);
}

TCleanAndDelDirsThread *ClearAndDelDirsThreaded(const QString &DirName, int Days, bool WithSubDirs, bool DeleteRootDir,
                                                bool DeleteSubdDirsInRoot)
{
    auto *t = new TCleanAndDelDirsThread;
    t->pDirName = DirName;
    t->pDays = Days;
    t->pWithSubDirs = WithSubDirs;
    t->pDeleteRootDir = DeleteRootDir;
    t->pDeleteSubDirsInRoot = DeleteSubdDirsInRoot;
    // Connected before start, so that a quick run cannot finish unnoticed. The object belongs to
    // the calling thread, whose event loop carries out the deletion.
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    return t;
}
