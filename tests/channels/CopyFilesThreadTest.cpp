// The shared-folder thread over two temporary folders: receiving and sending with subfolders,
// date folders and name clashes, resuming a partial temporary, a temporary locked by another
// holder, and the restart chain.
#include "DateTime.h"
#include "EventLoopWait.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "zvCopyFilesThread.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Runs the copying thread on real files, with two subfolders of one temporary folder as the shared
// and the local end. A test gets a thread from the fixture, sets its fields before starting it,
// and turns the event loop until the thread reports its run handled. It then compares the files on
// disk, the result count, the exception text and the hints the recording port collected. The
// message port and the test clock outlive a test, so both are reset after each one.
class channels_copy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        ui = std::make_shared<TRecordingUiPort>();
        oldUi = SetUiPort(ui);
    }
    void TearDown() override
    {
        SetUiPort(oldUi);
        dt::SetNowForTests(0);
    }
    QString shared(const QString &n = {}) const { return tmp.filePath("shared/" + n); }
    QString local(const QString &n = {}) const { return tmp.filePath("local/" + n); }
    std::unique_ptr<TzvCopyFilesThread> thread(TWorkMode mode = wmRead)
    {
        auto t = std::make_unique<TzvCopyFilesThread>();
        // The unique_ptr owns the thread and the tests read its results after the run, so it must
        // not delete itself.
        t->FreeOnTerminate = false;
        t->FWorkMode = mode;
        t->FDirectory = tmp.filePath("shared");
        t->FLocalDirectory = tmp.filePath("local");
        return t;
    }
    void run(TzvCopyFilesThread &t)
    {
        bool handled = false;
        // Connected before Start, so that a quick run cannot finish unnoticed.
        QObject::connect(&t, &TzvTransferThread::RunHandled, [&] { handled = true; });
        t.Start();
        // A timeout is recorded as a failure but leaves only this helper; the calling test goes
        // on.
        ASSERT_TRUE(WaitUntil([&] { return handled; }));
    }
    QStringList alerts(TMsgDlgType kind) const
    {
        QStringList out;
        for (const UiRecord &r : ui->Records(UiRecord::PrepareHint))
            if (r.HintType == kind)
                out << r.Text;
        return out;
    }

    QTemporaryDir tmp;
    std::shared_ptr<TRecordingUiPort> ui;
    std::shared_ptr<IUiPort> oldUi;
};

TEST_F(channels_copy, ReceiveAndSendWithDateFoldersAndClashes)
{
    // Fixes today's date, which names the date folder 2025-06-07 expected below.
    dt::SetNowForTests(dt::EncodeDate(2025, 6, 7));
    QDir().mkpath(shared());
    auto empty = thread();
    run(*empty);
    EXPECT_EQ(empty->ResultFilesCount(), 0);
    EXPECT_EQ(alerts(mtCustom), QStringList{"Процедура чтения из каталога завершена. Скопировано файлов: 0"});

    ASSERT_TRUE(vex::test::WriteTestFile(shared("a.txt"), "new"));
    ASSERT_TRUE(vex::test::WriteTestFile(shared("skip.log"), "no"));
    ASSERT_TRUE(vex::test::WriteTestFile(shared("sub/b.txt"), "sub"));
    // Sets up the clash: this name is already taken in the date folder and its content must
    // survive.
    ASSERT_TRUE(vex::test::WriteTestFile(local("2025-06-07/a.txt"), "old"));
    auto t = thread();
    t->FFilesToTransfer = "*.txt";
    // The date folder goes under the subfolder: sub/b.txt arrives as sub/2025-06-07/b.txt.
    t->FUseDateAsSubDir = true;
    t->FSendBufferSize = 2; // several steps per file
    run(*t);
    EXPECT_EQ(t->ExceptionMessage(), "");
    EXPECT_EQ(t->ResultFilesCount(), 2);
    EXPECT_EQ(vex::test::ReadTestFile(local("sub/2025-06-07/b.txt")), "sub");
    EXPECT_EQ(vex::test::ReadTestFile(local("2025-06-07/a.txt")), "old");
    const QStringList top = QDir(local("2025-06-07")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(top.size(), 2) << top.join(",").toStdString();
    // The new copy carries digits shaped like a date and time down to milliseconds before its
    // extension. A dot sorts before a digit, so a.txt is top[0] and the renamed copy top[1].
    EXPECT_TRUE(QRegularExpression("^a\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\.txt$").match(top[1]).hasMatch());
    EXPECT_EQ(vex::test::ReadTestFile(local("2025-06-07/" + top[1])), "new");

    auto r = thread();
    r->FFilesToTransfer = "a.txt";
    r->FRewriteFiles = true;
    r->FWithSubDirs = false;
    r->FDeleteAfterLoad = true;
    run(*r);
    EXPECT_EQ(vex::test::ReadTestFile(local("a.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(shared("a.txt")));

    // sending: a clash in the shared folder gets "_" and the time
    ASSERT_TRUE(vex::test::WriteTestFile(local("out/x.txt"), "x1"));
    ASSERT_TRUE(vex::test::WriteTestFile(shared("x.txt"), "x0"));
    auto s = thread(wmWrite);
    // A folder of its own keeps the files received above from being sent back.
    s->FLocalDirectory = local("out");
    s->FSendBufferSize = 1 << 20; // larger than the file: one step
    run(*s);
    EXPECT_EQ(s->ExceptionMessage(), "");
    EXPECT_EQ(vex::test::ReadTestFile(shared("x.txt")), "x0");
    QStringList sent = QDir(shared()).entryList({"x_*.txt"}, QDir::Files);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(vex::test::ReadTestFile(shared(sent[0])), "x1");
    EXPECT_TRUE(QDir(shared()).entryList({"*.ZVCFTMP"}, QDir::Files).isEmpty());
}

TEST_F(channels_copy, PartialTemporaryResumedOrStartedOver)
{
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data.append(char('a' + i % 26));
    ASSERT_TRUE(vex::test::WriteTestFile(shared("big.bin"), data));
    const QFileInfo fi(shared("big.bin"));
    // The name must match the thread's own exactly: source name, size and modification time to the
    // second. A source of another size would therefore not pick up this part.
    const QString temp = local("_ZVCFTEMP_big.bin_100000_" + fi.lastModified().toString("yyyy_MM_dd_hh_mm_ss") + ".ZVCFTMP");
    for (bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "started over");
        // Removes the big.bin of the previous round, which would otherwise be a name clash.
        QDir(local()).removeRecursively();
        // with resume the first part is taken as it lies; without it is copied again
        ASSERT_TRUE(vex::test::WriteTestFile(temp, resume ? data.left(30000) : QByteArray(30000, 'Z')));
        auto t = thread();
        t->FCanResume = resume;
        run(*t);
        EXPECT_EQ(t->ExceptionMessage(), "");
        // The source has only lower-case letters, so a leftover Z would show that the old part was
        // kept. Comparing inside EXPECT_TRUE avoids printing 100000 bytes on failure.
        EXPECT_TRUE(vex::test::ReadTestFile(local("big.bin")) == data);
        EXPECT_FALSE(QFileInfo::exists(temp));
    }
}

TEST_F(channels_copy, LockedTemporaryWarnsAndTheRunGoesOn)
{
    ASSERT_TRUE(vex::test::WriteTestFile(shared("a.bin"), "aaaa"));
    ASSERT_TRUE(vex::test::WriteTestFile(shared("b.bin"), "bbbb"));
    const QFileInfo fi(shared("a.bin"));
    const QString temp = local("_ZVCFTEMP_a.bin_4_" + fi.lastModified().toString("yyyy_MM_dd_hh_mm_ss") + ".ZVCFTMP");
    ASSERT_TRUE(vex::test::WriteTestFile(temp, "aa"));
    // A flock belongs to the opened file, not to the process, so this separate open blocks the
    // thread although both run in one process. Closing the descriptor releases the lock.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto t = thread();
    t->FLockingErrorType = letWarning;
    run(*t);
    ::close(fd);
    EXPECT_EQ(t->ExceptionMessage(), "");
    // Only b.bin counts; the locked a.bin is passed over.
    EXPECT_EQ(t->ResultFilesCount(), 1);
    EXPECT_EQ(vex::test::ReadTestFile(local("b.bin")), "bbbb");
    EXPECT_EQ(alerts(mtWarning),
              QStringList{"Не могу заблокировать временный файл " + temp + "\r\nВозможно, файл уже принимается."});

    // with letException the same lock ends the run as an error
    const int fd2 = ::open(QFile::encodeName(temp).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd2, LOCK_EX), 0);
    // The locking error type is left unset here, so this also pins letException as the default.
    auto e = thread();
    run(*e);
    ::close(fd2);
    EXPECT_EQ(e->ExceptionMessage(),
              "Чтение из каталога: Не могу заблокировать временный файл " + temp + "\r\nВозможно, файл уже принимается.");
    EXPECT_TRUE(e->StoppedByError());
}

TEST_F(channels_copy, RestartChainMakesOneMoreAttemptThanTheCount)
{
    QList<qint64> buffers;
    QStringList scripts;
    auto t = thread();
    t->FLocalDirectory.clear(); // every attempt fails
    t->FRestartOnError = true;
    // The first run is not counted as a restart: 1 + 3 gives the four attempts expected below.
    t->FMaxErrorCount = 3;
    t->FSendBufferSize = 100;
    t->FOnTerminateScript = "end.pas";
    t->OnTerminate = [&](TzvTransferThread *sender) {
        // The values come from the sender, because the handler is called for the restarted
        // attempts too.
        auto *c = static_cast<TzvCopyFilesThread *>(sender);
        buffers << c->FSendBufferSize;
        scripts << c->FOnTerminateScript;
    };
    EXPECT_EQ(zvCFGetCount(), 0);
    run(*t);
    EXPECT_EQ(t->ExceptionMessage(), "Локальный каталог не указан");
    // The helper returns after the first attempt; the others follow by themselves, so wait for the
    // fourth entry and for the count to drop to zero.
    ASSERT_TRUE(WaitUntil([&] { return buffers.size() == 4 && zvCFGetCount() == 0; }, 30000));
    // Leaves time for a fifth attempt to appear, which would break the lists below.
    QThread::msleep(700);
    QCoreApplication::processEvents();
    // Restarted attempts use 16384 instead of the 100 set above, and carry no end script, so only
    // the first attempt has one.
    EXPECT_EQ(buffers, QList<qint64>({100, 16384, 16384, 16384}));
    EXPECT_EQ(scripts, QStringList({"end.pas", "", "", ""}));
    EXPECT_EQ(zvCFGetCount(), 0);
    EXPECT_EQ(alerts(mtError).count("Локальный каталог не указан"), 4);
}

} // namespace
