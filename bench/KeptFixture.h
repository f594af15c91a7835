#pragma once
// A benchmark's fixture made once and kept between runs in the build folder, as the tests keep
// their schema templates: "<build>/bench_fixtures/<name>_<volume>_<digest>.fdb", the digest over
// the schema's base scripts and what the caller adds (the source of the code that fills it), so a
// changed schema or filling never reuses an older file. Programs copy it and work on the copy;
// the kept file is never written to after it is made. Making it holds a lock of its name, so two
// programs that need the same fixture make it once. Older files of the same name and volume are
// removed when a new one is made.
//
// Only the full volumes are kept: the smoke runs make their small fixtures as before, so that
// their check of the making itself keeps its meaning.
#include "SchemaTemplate.h"
#include "TestDirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace benchfixture {

inline QString Folder()
{
    const QString folder = vex::test::BinaryDir(u"/bench_fixtures");
    QDir().mkpath(folder);
    return folder;
}

// The SHA-256 digest (16 hex digits) of a source file of the checkout, for a fixture's key.
inline QString SourceDigest(const QString &relativePath)
{
    QFile f(vex::test::SourceDir(u"/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось прочитать ") + f.fileName());
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().left(16));
}

// The key of a fixture: its name and volume, the schema's digest and the caller's extra text.
inline QString Key(const QString &name, const QString &volume, const QString &extra)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(testdb::SchemaKey().toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(extra.toUtf8());
    return name + QLatin1Char('_') + volume + QLatin1Char('_') + QString::fromLatin1(hash.result().toHex().left(16));
}

// The kept file of the key, made by make(file) into a file of this process when it is not there
// (make receives a database of the program's schema, forced writes off, and fills it), then put
// in place under the key with forced writes on, as a database made for use has them.
inline QString Kept(const QString &name, const QString &volume, const QString &extra,
                    const std::function<void(const QString &file)> &make)
{
    const QString key = Key(name, volume, extra);
    const QString target = Folder() + QLatin1Char('/') + key + QStringLiteral(".fdb");
    const int lock = ::open(QFile::encodeName(Folder() + QLatin1Char('/') + name + QLatin1Char('_') + volume + QStringLiteral(".lock"))
                                .constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    if (!QFileInfo::exists(target)) {
        for (const QFileInfo &old : QDir(Folder()).entryInfoList({name + QLatin1Char('_') + volume + QStringLiteral("_*.fdb")}, QDir::Files))
            QFile::remove(old.absoluteFilePath());
        const QString own = Folder() + QLatin1Char('/') + key + QStringLiteral(".%1.part").arg(::getpid());
        try {
            testdb::CopyDatabase(testdb::SchemaTemplate(), own);
            make(own);
            testdb::SetForcedWrites(own, true);
        } catch (...) {
            // a half-made file is never left behind for a later run to find
            QFile::remove(own);
            if (lock >= 0)
                ::close(lock);
            throw;
        }
        QFile::rename(own, target);
    }
    if (lock >= 0)
        ::close(lock);
    return target;
}

// The program's own working file at path, a copy of the kept file: copied when it is missing or
// was copied from another key (a mark "<path>.key" beside it names the key it came from). Returns
// whether it was copied (false: the program's file of the same key is reused as it is).
inline bool CopyInto(const QString &kept, const QString &path)
{
    const QString key = QFileInfo(kept).completeBaseName();
    QFile mark(path + QStringLiteral(".key"));
    if (QFileInfo::exists(path) && mark.open(QIODevice::ReadOnly) && QString::fromUtf8(mark.readAll()) == key)
        return false;
    mark.close();
    QFile::remove(mark.fileName());
    testdb::CopyDatabase(kept, path);
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(key.toUtf8());
    return true;
}

} // namespace benchfixture
