#pragma once
// Deleting old files in a folder tree (also offered to user scripts), in the calling thread
// or on a thread of its own.
//
// Symbolic links are never followed: a link is a file here (its own time counts) and is
// removed as a link, its target untouched. A folder name that resolves to the file-system
// root or to the user's home folder itself is refused (false, nothing touched).
#include <QString>
#include <QThread>

// Deletes the files of DirName older than today minus Days days (the sub-folders too with
// WithSubDirs; there sub-folders emptied below the first level are removed). With
// DeleteRootDir an emptied DirName is removed as well. True when DirName itself was removed.
bool ClearAndDelDirs(const QString &DirName, int Days, bool WithSubDirs = true, bool DeleteRootDir = false,
                     bool DeleteSubdDirsInRoot = false);

// The same on a thread that frees itself; the result is dropped.
class TCleanAndDelDirsThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
    QString pDirName;
    int pDays = 0;
    bool pWithSubDirs = true;
    bool pDeleteRootDir = false;
    bool pDeleteSubDirsInRoot = false;

protected:
    void run() override;
};

// Returns the started thread (it deletes itself when done; callers need not keep it).
TCleanAndDelDirsThread *ClearAndDelDirsThreaded(const QString &DirName, int Days, bool WithSubDirs = true,
                                                bool DeleteRootDir = false, bool DeleteSubdDirsInRoot = false);
