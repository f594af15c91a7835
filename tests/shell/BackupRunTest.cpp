// "vexctl db backup" run for real on a copy of a test database with enough rows that a backup
// takes a while: a stopped or failed backup leaves no file behind, a finished one is whole, and
// an existing file is replaced only when asked to.
#include "TestDatabase.h"
#include "TestDirs.h"
#include "UibHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

struct Ran
{
    int Code = -1;
    bool Normal = false;
    QString Output;
};

class shell_Backup : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString db;

    // One database for every test of the binary: the copy with its bulk rows is made once.
    static QString bulkDatabase()
    {
        static QTemporaryDir keep;
        static QString path;
        if (path.isEmpty()) {
            path = keep.filePath(u"bulk.fdb"_s);
            QFile::copy(testdb::FreshCopy(), path);
            auto att = testdb::Attach(path);
            uib::UIBExecSQLDB(u"create table BULK_ROWS (ID integer, TEXT_VALUE varchar(200))"_s, {}, att.get(), true);
            uib::UIBExecSQLDB(u"execute block as declare i integer = 0; begin while (i < 400000) do begin "
                              u"insert into BULK_ROWS values (:i, lpad(:i, 150, 'x')); i = i + 1; end end"_s,
                              {}, att.get(), true);
            att->Detach();
        }
        return path;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = bulkDatabase();
        ASSERT_TRUE(QFileInfo::exists(db));
    }

    void start(QProcess &p, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(vex::test::BinaryDir(u"/bin/vexctl"_s), QStringList{u"db"_s, u"backup"_s} + args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    Ran finish(QProcess &p)
    {
        Ran r;
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "vexctl did not end";
            return r;
        }
        r.Normal = p.exitStatus() == QProcess::NormalExit;
        r.Code = p.exitCode();
        r.Output = QString::fromUtf8(p.readAll());
        return r;
    }

    Ran backup(const QStringList &args)
    {
        QProcess p;
        start(p, args);
        return finish(p);
    }

    // The copy restores into a database with every bulk row.
    QString restoredRows(const QString &fbk)
    {
        const QString target = dir.filePath(u"restored.fdb"_s);
        QFile::remove(target);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(vex::test::BinaryDir(u"/bin/vexctl"_s), {u"db"_s, u"restore"_s, fbk, target});
        if (!p.waitForFinished(180000) || p.exitCode() != 0)
            return QString::fromUtf8(p.readAll());
        return testdb::Isql(target, u"set list on; select count(*) as N from BULK_ROWS;\n"_s).simplified();
    }
};

} // namespace

// SIGTERM or SIGINT at points through the run: a run the signal stopped ends with its Russian
// line and leaves no file; one that had finished before the signal leaves a whole copy.
TEST_F(shell_Backup, AStoppedBackupLeavesNoFileAndAFinishedOneIsWhole)
{
    const QString fbk = dir.filePath(u"copy.fbk"_s);
    int stopped = 0;
    const int delays[] = {300, 700, 1200, 1800, 2600, 4000};
    for (size_t i = 0; i < std::size(delays); ++i) {
        const int sig = i % 2 ? SIGINT : SIGTERM;
        SCOPED_TRACE(std::to_string(delays[i]) + " ms, " + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        QFile::remove(fbk);
        QProcess p;
        start(p, {db, fbk});
        if (!p.waitForFinished(delays[i]))
            ::kill(pid_t(p.processId()), sig);
        const Ran r = finish(p);
        if (r.Normal && r.Code == 0) {
            ASSERT_TRUE(QFileInfo::exists(fbk)) << r.Output.toStdString();
            continue;
        }
        ++stopped;
        // a signal before the program's handler is in place ends it the default way, before any file
        if (r.Normal) {
            EXPECT_EQ(r.Code, 1);
            EXPECT_TRUE(r.Output.contains(u"Остановлено пользователем"_s)) << r.Output.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(fbk)) << "left " << QFileInfo(fbk).size() << " bytes: " << r.Output.toStdString();
    }
    EXPECT_GT(stopped, 0) << "no run was stopped: the backup ended before every signal";
    // The last file left whole, or one made now, restores with every row.
    if (!QFileInfo::exists(fbk))
        ASSERT_EQ(backup({db, fbk}).Code, 0);
    EXPECT_EQ(restoredRows(fbk), u"N 400000"_s);
}

// A backup the engine fails (the database is not there) leaves no file either; an existing file
// is kept unless "--force" is given, and then replaced.
TEST_F(shell_Backup, AFailedBackupLeavesNoFileAndAnExistingOneIsReplacedOnlyWhenForced)
{
    const QString failed = dir.filePath(u"failed.fbk"_s);
    const Ran missing = backup({dir.filePath(u"no_such.fdb"_s), failed});
    EXPECT_EQ(missing.Code, 1) << missing.Output.toStdString();
    EXPECT_TRUE(missing.Output.contains(u"Ошибка: "_s)) << missing.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(failed)) << "a failed backup left its file";

    const QString fbk = dir.filePath(u"kept.fbk"_s);
    {
        QFile f(fbk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier copy");
    }
    const Ran refused = backup({db, fbk});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Output.contains(u"уже существует"_s) && refused.Output.contains(u"--force"_s)) << refused.Output.toStdString();
    EXPECT_EQ(QFileInfo(fbk).size(), qint64(15)) << "the earlier copy was touched";

    const Ran forced = backup({db, fbk, u"--force"_s});
    ASSERT_EQ(forced.Code, 0) << forced.Output.toStdString();
    EXPECT_EQ(restoredRows(fbk), u"N 400000"_s);
}
