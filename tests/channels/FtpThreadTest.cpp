// The FTP thread against the stand-in server on 127.0.0.1: the client operations with each
// engine value's texts, receiving with resume after a cut connection, name clashes, date
// folders, the restart chain over two servers and the running count.
#include "Codepage.h"
#include "DateTime.h"
#include "EventLoopWait.h"
#include "FormatSettings.h"
#include "FtpStandIn.h"
#include "LogFileUnit.h"
#include "RecordingUiPort.h"
#include "StringList.h"
#include "zvFTPThread.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using ftptest::FtpStandIn;

// The start value is fixed, so equal sizes give equal bytes and a test can build the expected
// content again instead of keeping it. The top byte of each step is used, as the low bits of such
// a generator repeat after short periods.
QByteArray noise(int size)
{
    QByteArray b;
    b.reserve(size);
    quint32 x = 7;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b.append(char(x >> 24));
    }
    return b;
}

class channels_ftp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProcessFormatSettings(RussianFormatSettings());
        // Qt takes its data location on Linux from this variable, so it is pointed below the
        // temporary folder before any client exists.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("data")));
        QDir().mkpath(tmp.filePath("server"));
        QDir().mkpath(tmp.filePath("local"));
        server = std::make_unique<FtpStandIn>(tmp.filePath("server"));
        ui = std::make_shared<TRecordingUiPort>();
        oldUi = SetUiPort(ui);
    }
    void TearDown() override
    {
        SetUiPort(oldUi);
        // The clock set by a test would outlive it, so it is reset here for the tests that follow.
        dt::SetNowForTests(0);
    }
    // The connection data goes into both the F fields and the Curr values, because many tests call
    // operations without ever starting the thread.
    std::unique_ptr<TzvFTPThread> thread(TFTPEngine engine = ftpEnIndy)
    {
        auto t = std::make_unique<TzvFTPThread>(engine);
        t->FHost = "127.0.0.1";
        t->FPort = QString::number(server->Port());
        t->FUsername = "user";
        t->FPassword = "secret";
        // The unique_ptr owns the object; a thread that freed itself at its end would be deleted
        // twice.
        t->FreeOnTerminate = false;
        t->FLocalDirectory = tmp.filePath("local");
        t->SetCurrHost(t->FHost);
        t->SetCurrPort(t->FPort);
        t->SetCurrUsername(t->FUsername);
        t->SetCurrPassword(t->FPassword);
        return t;
    }
    // Starts the run and waits until its end has been handled in this thread.
    void run(TzvFTPThread &t)
    {
        bool handled = false;
        // Connected before Start, so even a run that ends at once cannot emit the signal unheard.
        QObject::connect(&t, &TzvTransferThread::RunHandled, [&] { handled = true; });
        t.Start();
        // A timeout is a fatal failure, but it returns only from run(); the calling test goes on
        // with its next line.
        ASSERT_TRUE(WaitUntil([&] { return handled; }));
    }
    QString server_(const QString &name) const { return tmp.filePath("server/" + name); }
    QString local(const QString &name) const { return tmp.filePath("local/" + name); }

    QTemporaryDir tmp;
    std::unique_ptr<FtpStandIn> server;
    std::shared_ptr<TRecordingUiPort> ui;
    std::shared_ptr<IUiPort> oldUi;
};

TEST(channels, FtpListingLinesOfEveryForm)
{
    struct Case
    {
        const char *line;
        bool mlsd;
        bool ok;
        const char *name;
        bool dir, file;
        // Set only for plain files. Folders and links expect -1, even where the line carries a
        // number such as 4096.
        qint64 size;
    };
    // Spaces inside names must survive, and a link loses its " -> target" part and counts as
    // neither folder nor file. The "cdir" entry and the "total" line are refused, so neither turns
    // up as an item.
    const Case cases[] = {
        {"type=file;size=12;modify=20240102030405; a b.txt", true, true, "a b.txt", false, true, 12},
        {"type=dir;modify=20240102030405; sub", true, true, "sub", true, false, -1},
        {"type=cdir; .", true, false, "", false, false, -1},
        {"-rw-r--r-- 1 owner group        1234 Jan  2 03:04 file name.zip", false, true, "file name.zip", false, true, 1234},
        {"drwxr-xr-x 1 owner group 4096 Jan  2  2023 folder", false, true, "folder", true, false, -1},
        {"lrwxrwxrwx 1 owner group 4 Jan  2 03:04 link -> target", false, true, "link", false, false, -1},
        {"01-02-24  03:04AM       <DIR>          dosdir", false, true, "dosdir", true, false, -1},
        {"01-02-24  03:04PM                 5678 dos file.txt", false, true, "dos file.txt", false, true, 5678},
        {"total 12", false, false, "", false, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TFtpListItem it;
        ASSERT_EQ(ParseFtpListLine(c.line, c.mlsd, it), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(it.Name, c.name);
        EXPECT_EQ(it.IsDir, c.dir);
        EXPECT_EQ(it.IsFile, c.file);
        EXPECT_EQ(it.Size, c.size);
    }
}

TEST_F(channels_ftp, OperationsOverTheStandIn)
{
    // The tree behind the sums below: a.txt has 5 bytes and sub/c.txt has 7, so "in" gives 5 alone
    // and 5 + 7 = 12 with its subfolder. The two temporary files, one with its extension in
    // capitals, must add nothing.
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/a.txt"), "12345"));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/b.zvftptmp"), "temporary"));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/sub/c.txt"), "1234567"));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/sub/D.ZVFTPTMP"), "temp"));
    auto t = thread();

    for (const char *root : {"", "/", "\\", "  "})
        EXPECT_TRUE(t->DirExists(root)) << root;
    EXPECT_TRUE(server->Commands().isEmpty()); // no request for these

    // active data connections
    auto active = thread();
    // With passive mode off, the one listing must cost exactly one PORT and no PASV. The list also
    // shows that GetFileList leaves out the folder "sub" but, unlike DirSize, keeps the temporary
    // name.
    active->SetCurrPassive(false);
    StringList files;
    active->GetFileList(&files, "in");
    EXPECT_EQ(files.toQStringList(), QStringList({"a.txt", "b.zvftptmp"}));
    EXPECT_EQ(server->Count("PORT"), 1);
    EXPECT_EQ(server->Count("PASV"), 0);
    server->ClearCommands();

    for (bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        server->Mlsd = mlsd;
        // A new client for each form, so nothing learned about the server in the first turn
        // carries over.
        auto c = thread();
        EXPECT_EQ(c->DirSize("in", "", false), 5);
        EXPECT_EQ(c->DirSize("in"), 12);
        EXPECT_EQ(c->DirSize("/in/", "*.txt"), 5); // the mask also hides the folders
        // Even a mask that asks for the temporary files finds nothing to count.
        EXPECT_EQ(c->DirSize("/in/", "*.zvftptmp"), 0);
        EXPECT_TRUE(c->DirExists("in/sub/"));
        EXPECT_FALSE(c->DirExists("in/none"));
        EXPECT_EQ(server->Count("MLSD") > 0, mlsd);
        // Without this the MLSD requests of the first turn would still be counted in the LIST
        // turn.
        server->ClearCommands();
    }
    server->Mlsd = false;
    server->DosListing = true;
    EXPECT_EQ(thread()->DirSize("in"), 12);
    server->Mlsd = true;

    EXPECT_EQ(t->Size("in/a.txt"), 5);
    QDateTime stamp(QDate(2024, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    {
        // setFileTime needs an open file, and the block closes it before the server is asked for
        // its time.
        QFile f(server_("in/a.txt"));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    // With true the result keeps the server's UTC clock reading, 05:06:07, in whatever zone the
    // test runs. Without it the time is converted: three hours east of UTC it would read 08:06:07.
    EXPECT_EQ(dt::ToQDateTime(t->FileDate("in/a.txt", true)), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(dt::ToQDateTime(t->FileDate("in/a.txt")), stamp.toLocalTime());
    // A file that is not there gives 0, not an exception.
    EXPECT_EQ(t->FileDate("in/none.txt"), 0);

    // Creates all three levels in one call. The rename below relies on "out" being there.
    t->ForceDir("/out/deep/er/");
    EXPECT_TRUE(QFileInfo(server_("out/deep/er")).isDir());
    t->Rename("in/a.txt", "out/a.txt");
    EXPECT_TRUE(QFileInfo::exists(server_("out/a.txt")));
    t->RemoveDir("out/deep/er");
    EXPECT_FALSE(QFileInfo::exists(server_("out/deep/er")));

    StringList names;
    t->GetFileList(&names, "in/sub");
    // Capitals sort before small letters here, so "D" precedes "c".
    EXPECT_EQ(names.toQStringList(), QStringList({"D.ZVFTPTMP", "c.txt"}));
    // Unlike GetFileList, this also names the folder. The list still held two names from the call
    // before, so the result replaces the content and does not add to it.
    t->List(&names, "in", false);
    EXPECT_EQ(names.toQStringList(), QStringList({"b.zvftptmp", "sub"}));

    // a refused command: each engine value's own text; Indy gives the server's reply line
    server->Refuse("DELE");
    struct Case
    {
        TFTPEngine engine;
        QString text;
    };
    const Case cases[] = {
        {ftpEnIndy, "550 DELE refused by the stand-in"},
        {ftpEnSynapse, "Не могу сделать запрос DeleteFile"},
        {ftpEnICS, "Не могу удалить файл (Dele)"},
    };
    // The refused file stays on the server, so all three engine values meet the same situation.
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.engine));
        auto e = thread(k.engine);
        try {
            e->Delete("out/a.txt");
            ADD_FAILURE() << "no refusal";
        } catch (const ExceptionZvFtpThread &x) {
            EXPECT_EQ(x.message(), k.text);
        }
    }
    // For this engine value Noop fails with the general exception class. Handlers are tried in
    // order, so the special class has to be caught first; behind the general one it would never be
    // reached.
    auto ics = thread(ftpEnICS);
    try {
        ics->Noop();
        ADD_FAILURE() << "no refusal";
    } catch (const ExceptionZvFtpThread &) {
        ADD_FAILURE() << "the common class expected";
    } catch (const Exception &x) {
        EXPECT_EQ(x.message(), "Не могу вызвать NOOP для TFTPClient. Обратитесь в техподдержку.");
    }
    t->Noop();
    // Logins since the last ClearCommands must all have sent the password unchanged.
    for (const QString &line : server->Commands())
        EXPECT_FALSE(line.startsWith("PASS") && line != "PASS secret");
}

TEST_F(channels_ftp, ReceiveResumesACutDownloadAndStartsOverWithoutResume)
{
    const QByteArray data = noise(3 << 20);
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/big.bin"), data));
    // The temporary name carries the file's full size, 3 << 20 = 3145728, and a date and time, not
    // the number of bytes received so far. A later run can therefore find the part again by
    // building the same name.
    const QRegularExpression tempName("^_ZVFTPTEMP_big\\.bin_3145728_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.ZVFTPTMP$");
    auto temps = [&] {
        QStringList out;
        for (const QString &n : QDir(local("")).entryList(QDir::Files))
            if (tempName.match(n).hasMatch())
                out << n;
        return out;
    };

    for (bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "CanResume" : "no resume");
        // Clears what the previous turn received. The folder itself goes too, so the run has to
        // create it.
        QDir(local("")).removeRecursively();
        // Only the next download is cut, after 1048576 of 3145728 bytes; the second client gets
        // its file whole.
        server->CutNextRetrAfter = 1 << 20;
        auto first = thread();
        first->FDirectory = "in";
        run(*first);
        EXPECT_FALSE(first->ExceptionMessage().isEmpty());
        EXPECT_TRUE(first->StoppedByError());
        // Fatal on a wrong count, since the next line takes the first entry. The part must be
        // exactly as long as the cut, and the final name must not exist yet.
        ASSERT_EQ(temps().size(), 1);
        EXPECT_EQ(QFileInfo(local(temps().first())).size(), 1 << 20);
        EXPECT_FALSE(QFileInfo::exists(local("big.bin")));

        server->ClearCommands();
        auto second = thread();
        second->FDirectory = "in";
        second->FCanResume = resume;
        run(*second);
        EXPECT_EQ(second->ExceptionMessage(), "");
        EXPECT_EQ(second->ResultFilesCount(), 1);
        // With resume the client asks to go on at byte 1048576. Without it that request must not
        // appear, and the file still has to come out whole.
        EXPECT_EQ(server->Commands().contains(QString("REST %1").arg(1 << 20)), resume);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
        EXPECT_TRUE(vex::test::ReadTestFile(local("big.bin")) == data);
        EXPECT_TRUE(temps().isEmpty());
    }
}

// Every file costs a data connection that the stand-in offers at once. Received through the
// thread, 40 small files take well under a second; a client that waits a second whenever a PASV
// reply comes before it watches the data connection takes half a minute or more.
TEST_F(channels_ftp, ManySmallFilesWithoutASecondLostOnEach)
{
    const int files = 40;
    // Each file is one byte longer than the one before, so content stored under the wrong name
    // would be noticed.
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(vex::test::WriteTestFile(server_(QString("in/s%1.bin").arg(i)), noise(1024 + i)));
    auto t = thread();
    t->FDirectory = "in";
    QElapsedTimer took;
    took.start();
    run(*t);
    // The limit lies between the two cases: one lost second on each of 40 files would already make
    // 40 seconds.
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_EQ(t->ExceptionMessage(), "");
    EXPECT_EQ(t->ResultFilesCount(), files);
    for (int i = 0; i < files; ++i)
        EXPECT_TRUE(vex::test::ReadTestFile(local(QString("s%1.bin").arg(i))) == noise(1024 + i)) << i;
}

TEST_F(channels_ftp, ClashingNamesAndDateFolders)
{
    // Fixes the day, so the date folder is called 2025-06-07 whenever the test runs.
    dt::SetNowForTests(dt::EncodeDate(2025, 6, 7));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/a.txt"), "new"));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/sub/b.txt"), "sub"));
    ASSERT_TRUE(vex::test::WriteTestFile(local("2025-06-07/a.txt"), "old"));
    // The order matters: the renaming turn must leave "old" in place, and the rewriting turn then
    // replaces it.
    for (bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "RewriteFiles" : "renamed");
        auto t = thread();
        t->FDirectory = "in";
        t->FUseDateAsSubDir = true;
        t->FRewriteFiles = rewrite;
        run(*t);
        EXPECT_EQ(t->ExceptionMessage(), "");
        EXPECT_EQ(t->ResultFilesCount(), 2);
        EXPECT_EQ(vex::test::ReadTestFile(local("sub/2025-06-07/b.txt")), "sub"); // the date under each subfolder
        // Sorted by name the plain file comes first, because "." sorts before the digits that
        // follow "a" in the renamed one.
        const QStringList top = QDir(local("2025-06-07")).entryList(QDir::Files, QDir::Name);
        if (rewrite) {
            EXPECT_EQ(vex::test::ReadTestFile(local("2025-06-07/a.txt")), "new");
        } else {
            EXPECT_EQ(vex::test::ReadTestFile(local("2025-06-07/a.txt")), "old");
            ASSERT_EQ(top.size(), 2) << top.join(",").toStdString();
            ASSERT_EQ(top[0], "a.txt");
            EXPECT_TRUE(QRegularExpression("^a\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\.txt$").match(top[1]).hasMatch())
                << top[1].toStdString();
            EXPECT_EQ(vex::test::ReadTestFile(local("2025-06-07/" + top[1])), "new");
            // Removes the renamed copy, so the second turn again starts with a single a.txt.
            QFile::remove(local("2025-06-07/" + top[1]));
        }
    }

    // sending: a clash on the server gets "_" and the time unless RewriteFiles
    ASSERT_TRUE(vex::test::WriteTestFile(local("send/x.txt"), "x1"));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("out/x.txt"), "x0"));
    auto s = thread();
    s->FWorkMode = wmWrite;
    s->FLocalDirectory = local("send");
    s->FDirectory = "out";
    run(*s);
    EXPECT_EQ(s->ExceptionMessage(), "");
    const QStringList sent = QDir(server_("out")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(sent.size(), 2) << sent.join(",").toStdString();
    EXPECT_TRUE(QRegularExpression("^x_\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\.txt$").match(sent[1]).hasMatch());
    EXPECT_EQ(vex::test::ReadTestFile(server_("out/" + sent[1])), "x1");
}

TEST_F(channels_ftp, RestartChainAlternatesServersAndCounts)
{
    QDir().mkpath(tmp.filePath("server2"));
    // Declared before the client, so it is destroyed after it and can answer until the end.
    FtpStandIn second(tmp.filePath("server2"));
    server->RefuseLogin = true;
    second.RefuseLogin = true;
    EXPECT_EQ(zvFTPGetCount(), 0);
    int ends = 0;
    auto t = thread();
    t->FDirectory = "in";
    t->FRestartOnError = true;
    // Both servers refuse the login, so three attempts go main, alternative, main. That is why
    // PASS is counted twice on the first server and once on the second.
    t->FMaxErrorCount = 3;
    t->FHostAlternative = "127.0.0.1";
    t->FPortAlternative = QString::number(second.Port());
    // Set on the first thread only, yet expected three times, so each restarted thread must take
    // the handler over.
    t->OnTerminate = [&](TzvTransferThread *) { ++ends; };
    // Returns after the first attempt; the restarts go on by themselves and are awaited below.
    run(*t);
    EXPECT_TRUE(t->StoppedByError());
    ASSERT_TRUE(WaitUntil([&] { return ends == 3 && zvFTPGetCount() == 0; }, 60000));
    // Leaves time for a fourth attempt to show itself before the counts are checked again.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(server->Count("PASS"), 2);
    EXPECT_EQ(second.Count("PASS"), 1);
    EXPECT_EQ(zvFTPGetCount(), 0);
}

TEST_F(channels_ftp, RunningCountAroundAFailingRunAndLockWarningInTheLog)
{
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/slow.bin"), noise(1 << 20)));
    ASSERT_TRUE(vex::test::WriteTestFile(server_("in/bad\\name.txt"), "a name no local path may take"));
    // Slows the transfer, so that the count of 1 can be observed while the run is still going.
    server->DelayPerChunkUs = 50000;
    server->CutNextRetrAfter = 1 << 19; // the run fails half-way
    auto t = thread();
    t->FDirectory = "in";
    EXPECT_EQ(zvFTPGetCount(), 0);
    // Not done through run(), as the count has to be read between the start and the end.
    bool handled = false;
    QObject::connect(t.get(), &TzvTransferThread::RunHandled, [&] { handled = true; });
    t->Start();
    EXPECT_TRUE(WaitUntil([] { return zvFTPGetCount() == 1; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return handled; }));
    EXPECT_EQ(zvFTPGetCount(), 0);
    EXPECT_FALSE(t->ExceptionMessage().isEmpty());
    EXPECT_EQ(t->ResultFilesCount(), 0);
    const QStringList left = QDir(local("")).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith("_ZVFTPTEMP_slow.bin_1048576_")); // the bad name was never fetched
    server->DelayPerChunkUs = 0;

    // a temporary held by another process: one warning, logged though alerts are off
    QDir(local("")).removeRecursively();
    QDir().mkpath(local(""));
    auto probe = thread();
    // The lock must be on the very file the client will open, so the name is built from the time
    // the client itself reads from the server.
    const QDateTime mtime = dt::ToQDateTime(probe->FileDate("in/slow.bin"));
    const QString temp = local("_ZVFTPTEMP_slow.bin_1048576_" + mtime.toString("yyyy_MM_dd_hh_mm_ss") + ".ZVFTPTMP");
    ASSERT_TRUE(vex::test::WriteTestFile(temp, "part"));
    const int fd = ::open(QFile::encodeName(temp).constData(), O_RDONLY);
    // A flock lock belongs to the open file, not to the process. The client's own open therefore
    // meets it just as if another process held it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto w = thread();
    w->FDirectory = "in";
    w->FLockingErrorType = letWarning;
    run(*w);
    ::close(fd);
    // With letWarning a locked temporary ends neither in an exception nor in a received file.
    EXPECT_EQ(w->ExceptionMessage(), "");
    EXPECT_EQ(w->ResultFilesCount(), 0);
    EXPECT_TRUE(ui->Records(UiRecord::ShowHint).isEmpty());
    // The log is stored in the ANSI code page and has to be decoded before the Russian texts can
    // be compared.
    const QString log = Codepage::fromAnsi(vex::test::ReadTestFile(GetLogFilesDir() + "ZVFTPTHREAD.log"));
    EXPECT_TRUE(log.contains("Чтение с FTP: Не могу заблокировать временный файл " + temp)) << log.toStdString();
    EXPECT_TRUE(log.contains("Недопустимое имя файла на сервере: bad\\name.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains("secret"));
}

} // namespace
