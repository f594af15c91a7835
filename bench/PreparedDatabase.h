#pragma once
// A database a benchmark prepares once in the build folder and reuses on later runs of the same
// program: "bench_<program>_<rows>.fdb", named after the program, so that two programs never open
// one file. The process holds a lock on it while it runs; a second process of the same program
// running meanwhile prepares a file of its own ("…_<process ID>.fdb"), removed when it ends.
#include "TestDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class PreparedDatabase
{
public:
    explicit PreparedDatabase(int rows)
    {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString stem = vex::test::BinaryDir(u"/") + program + QLatin1Char('_') + QString::number(rows);
        FLock = ::open(QFile::encodeName(stem + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FLock >= 0 && ::flock(FLock, LOCK_EX | LOCK_NB) == 0) {
            FPath = stem + QStringLiteral(".fdb");
        } else {
            FPath = stem + QLatin1Char('_') + QString::number(::getpid()) + QStringLiteral(".fdb");
            FOwn = true;
            QFile::remove(FPath);
        }
    }
    ~PreparedDatabase()
    {
        if (FOwn)
            QFile::remove(FPath);
        if (FLock >= 0)
            ::close(FLock);
    }
    PreparedDatabase(const PreparedDatabase &) = delete;
    PreparedDatabase &operator=(const PreparedDatabase &) = delete;

    const QString &Path() const { return FPath; }

private:
    QString FPath;
    int FLock = -1;
    bool FOwn = false;
};
