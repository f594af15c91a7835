#include "TestDatabase.h"

#include "SchemaTemplate.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

namespace testdb {

namespace {

QString copyTo(const QString &from, const QString &name)
{
    static QAtomicInt counter;
    QString file = name.isEmpty() ? QStringLiteral("t%1.fdb").arg(counter.fetchAndAddRelaxed(1)) : name;
    QString path = QDir(Folder()).filePath(file);
    CopyDatabase(from, path);
    return path;
}

} // namespace

QString Folder()
{
    if (!ProcessFolder().isValid())
        throw EInOutError(QStringLiteral("Не удалось создать временную папку для тестовой базы"));
    return ProcessFolder().path();
}

QString FreshCopy(const QString &name)
{
    return copyTo(SchemaTemplate(), name);
}

QString PreparedCopy(const QString &key, const std::function<void(const QString &path)> &fill, const QString &name)
{
    const QString prepared = CachedFile(SchemaKey() + QLatin1Char('-') + key, [&](const QString &own) {
        CopyDatabase(SchemaTemplate(), own);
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
