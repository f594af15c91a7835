#pragma once

// Small pieces shared by the desktop table classes' sources.

#include "MemDataSet.h"

#include <QString>
#include <QThread>
#include <sys/file.h>

namespace DesktopTableParts {

// A dataset whose store another dataset takes over after a read.
struct StoreGrab : MemDataSet
{
    using DataSet::Store;
};

inline QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// The exclusive advisory lock of a table file, tried every 50 ms for five seconds.
inline bool LockWithRetry(int fd)
{
    for (int i = 0; i < 100; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace DesktopTableParts
