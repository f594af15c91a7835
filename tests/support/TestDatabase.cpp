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

// The tests' template: the schema database with a page cache of 64 pages written in its header.
// A test's database is small and lives for one test, and the engine maps and clears its whole
// page cache (2,048 pages of 16 KB by default) for every database it opens: about a tenth of a
// short test's processor time. Benchmarks keep the default (their template is SchemaTemplate()).
const QString &TestTemplate()
{
    static const QString path = CachedFile(SchemaKey() + QStringLiteral("-buffers64"), [](const QString &own) {
        CopyDatabase(SchemaTemplate(), own);
        QProcess p;
        p.start(QStringLiteral("fbsvcmgr"), {QStringLiteral("service_mgr"), QStringLiteral("user"), QStringLiteral("SYSDBA"),
                                             QStringLiteral("action_properties"), QStringLiteral("dbname"), own,
                                             QStringLiteral("prp_page_buffers"), QStringLiteral("64")});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw EInOutError(QStringLiteral("fbsvcmgr не задал размер кэша тестовой базы: ")
                              + QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()));
    });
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
    return copyTo(TestTemplate(), name);
}

QString PreparedCopy(const QString &key, const std::function<void(const QString &path)> &fill, const QString &name)
{
    const QString prepared = CachedFile(SchemaKey() + QLatin1Char('-') + key, [&](const QString &own) {
        CopyDatabase(TestTemplate(), own);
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
