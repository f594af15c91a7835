// Packets in files: a rewrite replaces the file in one step, so a crash during the rewrite
// leaves the last completed save, and the file keeps its permissions.
#include "Exceptions.h"
#include "MemDataSet.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

// A process killed while it rewrites the file after every row: the file always loads, holding
// at least every row the process reported saved before the kill, each intact.
TEST(data, AKillDuringARewriteLeavesTheLastCompletedSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("cash_cashform.cds"));
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess p;
        p.start(vex::test::BinaryDir(u"/bin/data_rewrite_probe"), {file});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Let it run a different length each round, then kill it wherever it is.
        const qint64 target = 40 + 17 * round;
        qint64 reported = 0;
        QByteArray pending;
        while (reported < target && p.state() == QProcess::Running) {
            p.waitForReadyRead(10000);
            pending += p.readAllStandardOutput();
            const qsizetype end = pending.lastIndexOf('\n');
            if (end >= 0) {
                reported = pending.left(end).split('\n').last().toLongLong();
                pending.remove(0, end + 1);
            }
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        pending += p.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n'))
            if (!line.isEmpty())
                reported = qMax(reported, line.toLongLong());
        ASSERT_GE(reported, target);

        MemDataSet ds;
        ASSERT_NO_THROW(ds.LoadFromFile(file));
        ASSERT_GE(ds.RecordCount(), reported);
        qint64 n = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ++n;
            ASSERT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(), n);
            ASSERT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Товар %1").arg(n));
            ASSERT_EQ(ds.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString(),
                      QString(4000, QLatin1Char('0' + n % 10)));
        }
        QFile::remove(file);
    }
}

TEST(data, ARewriteKeepsTheFilesPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("order.cds"));
    MemDataSet ds;
    ds.GetFieldDefs().Add(QStringLiteral("ID"), ftInteger, 0);
    ds.CreateDataSet();
    auto add = [&](int id) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        ds.Post();
    };
    auto mode = [&] {
        struct stat st = {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    add(1);
    ds.SaveToFile(file, PacketFormat::Binary);
    for (int m : {0640, 0600, 0664}) {
        SCOPED_TRACE(m);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(m)), 0);
        add(m);
        ds.SaveToFile(file, PacketFormat::Binary);
        EXPECT_EQ(mode(), m);
        MemDataSet back;
        back.LoadFromFile(file);
        EXPECT_EQ(back.RecordCount(), ds.RecordCount());
    }
    // Nothing of the rewrites is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("order.cds")});
}
