#pragma once
// Where the purchasing window tests leave their pictures: VEX_SCREENSHOT_DIR, else the build
// folder's screenshots/.
#include "TestDirs.h"

#include <QDir>
#include <QString>

inline QString OfferScreenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}
