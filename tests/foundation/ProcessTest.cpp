/*
 * Exercises command line splitting, program starts and the age-based folder clean-up with real
 * processes and real files. The clean-up tests share a fixture that pins dt::Now() to a fixed
 * moment, and its helpers date files back from that moment, so what counts as old does not depend
 * on the day of the run. The pin must be in place before a file is dated, and TearDown resets it
 * because it outlives the single test.
 */
#include "ClearDirs.h"
#include "DateTime.h"
#include "FileExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(foundation, SplitCommandLineCases)
{
    struct Case
    {
        QString line, file, params;
    };
    // A name in single or double quotes loses them. An unclosed quote makes the whole text the
    // name, with no parameters. Outer spaces are trimmed, but the double space inside "-a  -b"
    // stays.
    const Case cases[] = {
        {QStringLiteral("'/opt/my prog/x' -a  -b "), QStringLiteral("/opt/my prog/x"), QStringLiteral("-a  -b")},
        {QStringLiteral("\"/opt/x -a"), QStringLiteral("\"/opt/x -a"), QString()},
        {QStringLiteral("   "), QString(), QString()},
        {QStringLiteral("prog"), QStringLiteral("prog"), QString()},
        {QStringLiteral("\"/opt/my prog/x\" a b"), QStringLiteral("/opt/my prog/x"), QStringLiteral("a b")},
        {QStringLiteral("  calc.exe  -x "), QStringLiteral("calc.exe"), QStringLiteral("-x")},
    };
    for (const auto &c : cases) {
        CommandLineREC rec;
        SplitCommandLine(c.line, rec);
        EXPECT_EQ(rec.FileName, c.file) << c.line.toStdString();
        EXPECT_EQ(rec.Params, c.params) << c.line.toStdString();
    }
    // Quotes group words and also join what touches them, so 'a b'c becomes the single item "a
    // bc".
    EXPECT_EQ(SplitCommandParams(QStringLiteral("-c \"exit 3\" 'a b'c  d")),
              (QStringList{QStringLiteral("-c"), QStringLiteral("exit 3"), QStringLiteral("a bc"), QStringLiteral("d")}));
}

TEST(foundation, FileExecuteStartsProgramsWithoutShell)
{
    // The result is the program's exit code. The quoted part must arrive as one argument: split in
    // two, sh would run a bare exit and return 0, not 3.
    EXPECT_EQ(FileExecuteWait(QStringLiteral("/bin/sh -c \"exit 3\"")), 3);
    EXPECT_EQ(FileExecuteWait(QStringLiteral("/nonexistent/prog")), 2);
    EXPECT_EQ(FileExecute(QStringLiteral("/nonexistent/prog")), 2);
    // A start without waiting reports success as a value above 32, which keeps it apart from the 2
    // of a program that cannot be started.
    EXPECT_GT(FileExecute(QStringLiteral("/bin/true")), 32);
    EXPECT_EQ(FileExecuteWait(QStringLiteral("true"), QString(), QString()), 0); // found on the search path

    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const QString dir = d.path();
    // A shell would end the command at the semicolon and create only x. One file named x;y shows
    // that the text reaches the program unchanged, and the $HOME case shows the same for
    // variables.
    EXPECT_EQ(FileExecuteWait(QStringLiteral("/usr/bin/touch ") + dir + QStringLiteral("/x;y")), 0);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/x;y")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/x")));
    EXPECT_EQ(FileExecuteWait(QStringLiteral("/usr/bin/touch ") + dir + QStringLiteral("/$HOME")), 0);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/$HOME")));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
    // The start folder is the program's argument-free working folder.
    EXPECT_EQ(FileExecuteWait(QStringLiteral("/usr/bin/touch"), QStringLiteral("here"), dir), 0);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/here")));
}

// A folder tree for the clean-up, with file times relative to an injected "now".
class foundation_ClearDirs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dt::SetNowForTests(dt::EncodeDateTime(2026, 3, 20, 12, 0, 0, 0));
    }
    void TearDown() override { dt::SetNowForTests(0); }
    QString path(const QString &rel) const { return tmp.path() + QLatin1Char('/') + rel; }
    void mkdir(const QString &rel) { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    // A file (or a link's own time) daysOld days before "now".
    void age(const QString &full, int daysOld)
    {
        // Times from dt are counted in days, so subtracting 10 from noon on the 20th gives noon on
        // the 10th.
        const qint64 secs = dt::ToQDateTime(dt::Now() - daysOld).toSecsSinceEpoch();
        struct timespec ts[2] = {{secs, 0}, {secs, 0}};
        // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the target would be changed and
        // the link would stay young.
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(full).constData(), ts, AT_SYMLINK_NOFOLLOW), 0);
    }
    void file(const QString &rel, int daysOld)
    {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Dating comes last, since creating the file stamps it with the real time.
        age(path(rel), daysOld);
    }
    // QFileInfo::exists follows links, so a link whose target has gone would read as absent
    // without the second test.
    bool exists(const QString &rel) const { return QFileInfo(path(rel)).exists() || QFileInfo(path(rel)).isSymLink(); }
    QTemporaryDir tmp;
};

TEST_F(foundation_ClearDirs, OldFilesGoLinksAreNotFollowed)
{
    mkdir(QStringLiteral("c/s1/s2"));
    mkdir(QStringLiteral("outside"));
    file(QStringLiteral("c/old"), 10);
    file(QStringLiteral("c/s1/s2/old"), 10);
    file(QStringLiteral("outside/keep"), 10);
    ASSERT_EQ(symlink(QFile::encodeName(path(QStringLiteral("outside"))).constData(),
                      QFile::encodeName(path(QStringLiteral("c/s1/s2/link"))).constData()),
              0);
    // The link has to be old as well, so that s2 can be emptied and removed.
    age(path(QStringLiteral("c/s1/s2/link")), 10);

    // The result is false because c itself stays. The emptied s1/s2 goes, while s1 remains as a
    // first-level folder.
    EXPECT_FALSE(ClearAndDelDirs(path(QStringLiteral("c")), 5));
    EXPECT_FALSE(exists(QStringLiteral("c/s1/s2")));
    EXPECT_FALSE(exists(QStringLiteral("c/old")));
    EXPECT_TRUE(exists(QStringLiteral("c/s1")));
    EXPECT_TRUE(exists(QStringLiteral("c")));
    // This file is 10 days old too, past the limit of 5, so it survives only because the link is
    // not followed.
    EXPECT_TRUE(exists(QStringLiteral("outside/keep")));
}

TEST_F(foundation_ClearDirs, RootFolderAndRefusals)
{
    mkdir(QStringLiteral("a"));
    file(QStringLiteral("a/o1"), 10);
    // A hidden file must be found and deleted as well, or the folder would not be empty and could
    // not go.
    file(QStringLiteral("a/.o2"), 10);
    EXPECT_TRUE(ClearAndDelDirs(path(QStringLiteral("a")), 5, true, true));
    EXPECT_FALSE(exists(QStringLiteral("a")));
    // A first-level sub-folder stays unless DeleteSubdDirsInRoot, and keeps its parent.
    mkdir(QStringLiteral("e/sub"));
    file(QStringLiteral("e/sub/o"), 10);
    EXPECT_FALSE(ClearAndDelDirs(path(QStringLiteral("e")), 5, true, true));
    EXPECT_TRUE(exists(QStringLiteral("e/sub")));
    EXPECT_TRUE(ClearAndDelDirs(path(QStringLiteral("e")), 5, true, true, true));
    EXPECT_FALSE(exists(QStringLiteral("e")));

    mkdir(QStringLiteral("b"));
    file(QStringLiteral("b/young"), 1);
    file(QStringLiteral("b/old"), 10);
    // With a limit of 5 days the 10-day file goes and the 1-day file stays, which in turn keeps
    // the folder.
    EXPECT_FALSE(ClearAndDelDirs(path(QStringLiteral("b")), 5, true, true));
    EXPECT_TRUE(exists(QStringLiteral("b/young")));
    EXPECT_FALSE(exists(QStringLiteral("b/old")));

    file(QStringLiteral("b/old2"), 10);
    // A limit of 0 is refused outright and does not mean "everything": the 10-day file is still
    // there afterwards.
    EXPECT_FALSE(ClearAndDelDirs(path(QStringLiteral("b")), 0, true, true));
    EXPECT_FALSE(ClearAndDelDirs(QString(), 5));
    EXPECT_TRUE(exists(QStringLiteral("b/old2")));

    // The limit of 100000 days is about 273 years. Should a refusal ever stop working, no real
    // file would be old enough to be deleted by this test.
    EXPECT_FALSE(ClearAndDelDirs(QStringLiteral("/"), 100000, true, true));
    EXPECT_FALSE(ClearAndDelDirs(QDir::homePath(), 100000, true, true));
    // The trailing "/." spells the same folder differently and must be refused too.
    EXPECT_FALSE(ClearAndDelDirs(QDir::homePath() + QStringLiteral("/."), 100000, true, true));
    EXPECT_TRUE(QFileInfo::exists(QDir::homePath()));
}

TEST_F(foundation_ClearDirs, ThreadedCleanUp)
{
    mkdir(QStringLiteral("t"));
    file(QStringLiteral("t/old"), 10);
    QThread *t = ClearAndDelDirsThreaded(path(QStringLiteral("t")), 5, true, true);
    QPointer<QThread> guard(t);
    // The folder may be checked only after the thread has finished.
    ASSERT_TRUE(t->wait(10000));
    // No event loop runs in the test, so pending deferred deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(exists(QStringLiteral("t")));
}

} // namespace
