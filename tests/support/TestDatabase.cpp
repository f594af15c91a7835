#include "TestDatabase.h"

#include "Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace testdb {

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vex_test_db_XXXXXX"));
    return dir;
}

// Where schema templates are kept between test processes: CTest runs every test in a
// process of its own, and running the whole schema for each would cost seconds per test.
QString templateCacheFolder()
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
QString cachedFile(const QString &key, const std::function<void(const QString &own)> &make)
{
    QDir cache(templateCacheFolder());
    const QString target = cache.filePath(key + QStringLiteral(".fdb"));
    if (QFileInfo::exists(target))
        return target;

    for (const QFileInfo &old : cache.entryInfoList({QStringLiteral("*.fdb"), QStringLiteral("*.part")}, QDir::Files))
        if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
            QFile::remove(old.absoluteFilePath());

    // Made under a name of this process and renamed into place, so a process never copies a
    // half-made file; when two make it at once, the first rename wins.
    const QString own = tempDir().filePath(key + QStringLiteral(".fdb"));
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
const QString &schemaKey()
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

QString templatePath()
{
    static QString path = cachedFile(schemaKey(), [](const QString &own) {
        schema::CreateDatabase(own);
        // Test databases are thrown away: their commits need not wait for the disk.
        fb::Database db;
        db.DatabaseName = own;
        db.UserName = QStringLiteral("SYSDBA");
        db.ForcedWrites = 0;
        db.Attach();
        db.Detach();
    });
    return path;
}

QString copyTo(const QString &from, const QString &name)
{
    static QAtomicInt counter;
    QString file = name.isEmpty() ? QStringLiteral("t%1.fdb").arg(counter.fetchAndAddRelaxed(1)) : name;
    QString path = QDir(Folder()).filePath(file);
    QFile::remove(path);
    if (!QFile::copy(from, path))
        throw EInOutError(QStringLiteral("Не удалось скопировать тестовую базу в ") + path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return path;
}

} // namespace

QString Folder()
{
    if (!tempDir().isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временную папку для тестовой базы"));
    return tempDir().path();
}

QString FreshCopy(const QString &name)
{
    return copyTo(templatePath(), name);
}

QString PreparedCopy(const QString &key, const std::function<void(const QString &path)> &fill, const QString &name)
{
    const QString prepared = cachedFile(schemaKey() + QLatin1Char('-') + key, [&](const QString &own) {
        if (!QFile::copy(templatePath(), own))
            throw EInOutError(QStringLiteral("Не удалось скопировать тестовую базу в ") + own);
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        fill(own);
    });
    return copyTo(prepared, name);
}

std::unique_ptr<fb::Database> Attach(const QString &path)
{
    auto db = std::make_unique<fb::Database>();
    db->DatabaseName = path;
    db->UserName = QStringLiteral("SYSDBA");
    db->Attach();
    return db;
}

QString Isql(const QString &path, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), path});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "isql-fb не запускается";
        return {};
    }
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.trimmed().isEmpty())
        ADD_FAILURE() << "isql-fb: " << err.toStdString() << out.toStdString();
    return out;
}

} // namespace testdb

void DbTest::SetUp()
{
    FPath = testdb::FreshCopy();
    FDb = testdb::Attach(FPath);
}

fb::Database *DbTest::Other()
{
    FOthers.push_back(testdb::Attach(FPath));
    return FOthers.back().get();
}

void DbTest::CloseAll()
{
    for (auto &o : FOthers)
        o.reset();
    FOthers.clear();
    FDb.reset();
}

void DbTest::TearDown()
{
    CloseAll();
    QFile::remove(FPath);
}
