#pragma once
// The source and build folders of the checkout a test or benchmark runs from, found at run time.
//
// Every test and benchmark program lands in <build>/bin, so the build folder is the parent of the
// program's own folder; configuring writes the source folder into <build>/source-dir.txt. Nothing
// of either path is compiled in, so the compiler cache serves a clone in any folder.
// A missing or empty source-dir.txt throws std::runtime_error: the build folder was not configured.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringView>

#include <stdexcept>
#include <unistd.h>

namespace vex::test {

inline QString BinaryDir(QStringView tail = {})
{
    static const QString dir = [] {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) throw std::runtime_error("readlink /proc/self/exe failed");
        QString exe = QString::fromLocal8Bit(buf, int(n));
        exe.truncate(exe.lastIndexOf(u'/'));      // <build>/bin
        exe.truncate(exe.lastIndexOf(u'/'));      // <build>
        return exe;
    }();
    return dir + tail.toString();
}

inline QString SourceDir(QStringView tail = {})
{
    static const QString dir = [] {
        QFile f(BinaryDir(u"/source-dir.txt"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("source-dir.txt is missing in the build folder");
        const QString s = QString::fromUtf8(f.readAll()).trimmed();
        if (s.isEmpty()) throw std::runtime_error("source-dir.txt is empty");
        return s;
    }();
    return dir + tail.toString();
}

// The folder a picture test saves into: VEX_SCREENSHOT_DIR when set ("make screenshots" sets the
// checkout's screenshots/), else <build>/test-pictures, so the pictures are made in every test run.
inline QString PictureDir()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = BinaryDir(u"/test-pictures");
    QDir().mkpath(dir);
    return dir;
}

} // namespace vex::test
