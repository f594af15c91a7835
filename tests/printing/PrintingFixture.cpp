/*
 * Holds the fixture parts that need the database file store, and a helper that feeds a script to
 * isql-fb and returns its output followed by its errors.
 */
#include "PrintingFixture.h"

#include "DbFilesStore.h"

#include <QProcess>
#include "StringList.h"

void printing_Manager::useStore()
{
    store = DbFilesStore::Register(db());
}

void printing_Manager::storeFile(const QString &name, const QByteArray &data)
{
    // useStore has to run first; without a store the test fails here instead of calling through a
    // null pointer.
    ASSERT_TRUE(store);
    StringList lines;
    lines.SetText(QString::fromUtf8(data));
    store->DBFileFromStrings(name, lines, ptNone, 0);
}

QString IsqlUtf8(const QString &path, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QStringLiteral("-u"), QStringLiteral("SYSDBA"), path});
    if (!p.waitForStarted())
        return QStringLiteral("isql-fb не запускается");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}
