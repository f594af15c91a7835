#pragma once
// The schema database made once and kept between processes: the base scripts are run once into
// a template file in a shared folder (VEX_TEST_TEMPLATES, else <temp>/vex_test_templates) under
// a digest of the scripts, and test and benchmark processes of the same schema copy that file
// instead of running the scripts again (seconds of the engine's work per process).
// Header only, so that benchmarks use it without the test libraries.
#include "Exceptions.h"
#include "FbClient.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace testdb {

// The temporary folder of this process (removed when it ends).
inline QTemporaryDir &ProcessFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vex_test_db_XXXXXX"));
    return dir;
}

// Where schema templates are kept between processes.
inline QString TemplateCacheFolder()
{
    QString folder = qEnvironmentVariable("VEX_TEST_TEMPLATES");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/vex_test_templates");
    QDir().mkpath(folder);
    return folder;
}

// A file kept in the cache folder under key: when it is not there yet, make(own) fills a file of
// this process, which is then put in place under the key. Files of other keys untouched for a
// day are removed.
inline QString CachedFile(const QString &key, const std::function<void(const QString &own)> &make)
{
    QDir cache(TemplateCacheFolder());
    const QString target = cache.filePath(key + QStringLiteral(".fdb"));
    if (QFileInfo::exists(target))
        return target;

    for (const QFileInfo &old : cache.entryInfoList({QStringLiteral("*.fdb"), QStringLiteral("*.part")}, QDir::Files))
        if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
            QFile::remove(old.absoluteFilePath());

    // Made under a name of this process and renamed into place, so a process never copies a
    // half-made file; when two make it at once, the first rename wins.
    const QString own = ProcessFolder().filePath(key + QStringLiteral(".fdb"));
    QFile::remove(own);
    make(own);
    const QString staging = cache.filePath(key + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid()));
    QFile::remove(staging);
    if (!QFile::copy(own, staging))
        return own;
    if (!QFile::rename(staging, target)) {
        QFile::remove(staging);
        if (!QFileInfo::exists(target))
            return own;
    }
    QFile::remove(own);
    return target;
}

// A digest of every base script, so a changed schema never reuses an older file.
inline const QString &SchemaKey()
{
    static const QString key = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView("async writes\0", 13));
        for (const schema::Script &s : schema::BaseScripts()) {
            hash.addData(s.Name.toUtf8());
            hash.addData(QByteArrayView("\0", 1));
            hash.addData(s.Text.toUtf8());
            hash.addData(QByteArrayView("\0", 1));
        }
        return QString::fromLatin1(hash.result().toHex().left(32));
    }();
    return key;
}

// Sets the database file's forced-writes flag (through an attachment of its own).
inline void SetForcedWrites(const QString &path, bool on)
{
    fb::Database db;
    db.DatabaseName = path;
    db.UserName = QStringLiteral("SYSDBA");
    db.ForcedWrites = on ? 1 : 0;
    db.Attach();
    db.Detach();
}

// The kept schema database (schema::CreateDatabase with the bare schema), forced writes off: a
// test's database is thrown away, so its commits need not wait for the disk. Never written to:
// callers copy it.
inline const QString &SchemaTemplate()
{
    static const QString path = CachedFile(SchemaKey(), [](const QString &own) {
        schema::CreateDatabase(own);
        SetForcedWrites(own, false);
    });
    return path;
}

// Copies the file from to a new file to (replacing it), readable and writable by its owner and
// group as the engine makes its files.
inline void CopyDatabase(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw EInOutError(QStringLiteral("Не удалось скопировать тестовую базу в ") + to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

} // namespace testdb
