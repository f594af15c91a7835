#include "TestDatabase.h"

#include "Schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testdb {

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vex_test_db_XXXXXX"));
    return dir;
}

QString templatePath()
{
    static QString path = [] {
        QString p = tempDir().filePath(QStringLiteral("template.fdb"));
        schema::CreateDatabase(p);
        return p;
    }();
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
    static QAtomicInt counter;
    QString tpl = templatePath();
    QString file = name.isEmpty() ? QStringLiteral("t%1.fdb").arg(counter.fetchAndAddRelaxed(1)) : name;
    QString path = QDir(Folder()).filePath(file);
    QFile::remove(path);
    if (!QFile::copy(tpl, path))
        throw EInOutError(QStringLiteral("Не удалось скопировать тестовую базу в ") + path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return path;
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
