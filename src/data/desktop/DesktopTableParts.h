#pragma once

// Small pieces shared by the desktop table classes' sources.

#include "MemDataSet.h"

#include <QString>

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

} // namespace DesktopTableParts
