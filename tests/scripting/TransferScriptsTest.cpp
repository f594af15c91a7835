// The transfer threads and the packers as scripts use them: a script starts an FTP receive from
// the stand-in server with an end script, polls the running count; packer functions and the
// zip kit classes over real files.
#include "Codepage.h"
#include "EventLoopWait.h"
#include "LogFileUnit.h"
#include "ExecuteCommand.h"
#include "FtpStandIn.h"
#include "ScriptRun.h"
#include "fsObjects.h"
#include "zvFTPThread.h"
#include "zvZIPUnit.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// Drives the FTP thread and the zip functions from script texts, then checks the result from C++
// through files on disk and through the script's variables, which stay readable in the host after
// the run. In the FTP test two scripts take part: the main one sets up and starts the thread, and
// the end script, run when the thread terminates, reports through a file the test waits for. The
// zip test works below the process's current folder, so it changes that folder and puts it back.
// The fixture adds the command runner to the start-up modules.
class scripting_channels : public ScriptModulesFixture
{
protected:
    void SetUp() override
    {
        ScriptModulesFixture::SetUp();
        RegisterCommandRunner();
    }
};

TEST_F(scripting_channels, ScriptStartsAnFtpReceiveWithAnEndScript)
{
    QDir().mkpath(path("server"));
    ASSERT_TRUE(vex::test::WriteTestFile(path("server/in/a.txt"), "один"));
    ASSERT_TRUE(vex::test::WriteTestFile(path("server/in/b.txt"), "два"));
    ftptest::FtpStandIn server(path("server"));
    // SelfThread and Sender are declared here but not assigned in the text; the run has to supply
    // them, and using one for the count and the other for the directory checks both. The outcome
    // goes to a file, which the test can wait for and read from outside that run.
    const QString endScript = QStringLiteral("var l: TStringList; SelfThread, Sender: TzvFTPThread;\n"
                                              "begin\n"
                                              "  l := TStringList.Create;\n"
                                              "  l.Add(IntToStr(SelfThread.ResultFilesCount) + ' ' + Sender.Directory);\n"
                                              "  l.SaveToFile('%1');\n"
                                              "  l.Free;\n"
                                              "end.")
                                   .arg(path("ended.txt"));
    ASSERT_TRUE(vex::test::WriteTestFile(path("end.pas"), endScript.toUtf8()));
    TMyFastScript host;
    // The count must start at zero, because the script's loop takes a return to zero as the end of
    // its own transfer.
    EXPECT_EQ(zvFTPGetCount(), 0);
    // The first arg call fills %1 with the port; the second fills %2 and %3 in one pass, so a
    // percent sign in a path is not taken for a placeholder. The SetCurr calls come before
    // DirExists, which the script calls while the thread is not yet started. FreeOnTerminate is
    // False so that the object outlives its run and can be examined below. The loop gives up after
    // 3000 waits of 10 ms, about 30 seconds, without raising anything itself.
    RunScriptText(host, QStringLiteral("var t: TzvFTPThread; before, waited: Integer; there: Boolean;\n"
                                       "begin\n"
                                       "  before := zvFTPGetCount;\n"
                                       "  t := TzvFTPThread.Create(ftpEnSynapse);\n"
                                       "  t.Host := '127.0.0.1'; t.Port := '%1';\n"
                                       "  t.Username := 'user'; t.Password := 'secret';\n"
                                       "  t.Directory := 'in'; t.LocalDirectory := '%2';\n"
                                       "  t.WorkMode := wmRead; t.LockingErrorType := letWarning;\n"
                                       "  t.SetCurrHost(t.Host); t.SetCurrPort(t.Port);\n"
                                       "  t.SetCurrUsername('user'); t.SetCurrPassword('secret');\n"
                                       "  there := t.DirExists('in/');\n"
                                       "  t.FreeOnTerminate := False;\n"
                                       "  t.OnTerminateScript := '%3';\n"
                                       "  t.Start;\n"
                                       "  waited := 0;\n"
                                       "  Sleep(20);\n"
                                       "  while (zvFTPGetCount > 0) and (waited < 3000) do begin Sleep(10); waited := waited + 1; end;\n"
                                       "end.")
                                    .arg(server.Port())
                                    .arg(path("local"), path("end.pas")));
    EXPECT_EQ(host.GetVariable("before").toInt(), 0);
    EXPECT_TRUE(host.GetVariable("there").toBool());
    // Waits up to 30 seconds for the end script's file, since the polling loop may have ended by
    // its limit. On failure the message carries the transfer log, decoded from the ANSI code page
    // it is read in.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(path("ended.txt")); }, 30000))
        << Codepage::fromAnsi(vex::test::ReadTestFile(GetLogFilesDir() + "ZVFTPTHREAD.log")).toStdString();
    // The count 2 stands for a.txt and b.txt, and "in" is the thread's Directory. SaveToFile ends
    // the line with a break, hence the trimming.
    EXPECT_EQ(QString::fromUtf8(vex::test::ReadTestFile(path("ended.txt"))).trimmed(), "2 in");
    EXPECT_EQ(vex::test::ReadTestFile(path("local/a.txt")), "один");
    EXPECT_EQ(zvFTPGetCount(), 0);
    // The script's variable t still refers to the thread object. The cast gives null for any other
    // type, and the ASSERT stops the test before such a pointer is used.
    auto *t = qobject_cast<TzvFTPThread *>(fs::variantToObject(host.GetVariable("t")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ResultFilesCount(), 2);
    EXPECT_EQ(t->ExceptionMessage(), "");
    // With FreeOnTerminate off the thread does not delete itself, so the test has to, after its
    // last use of t.
    delete t;
}

TEST_F(scripting_channels, PackerFunctionsAndTheZipKit)
{
    ASSERT_TRUE(vex::test::WriteTestFile(path("src/a.txt"), "AAA"));
    ASSERT_TRUE(vex::test::WriteTestFile(path("src/sub/b.txt"), "BBB"));
    // the kit extracts below the current folder
    QDir().mkpath(path("cwd"));
    // The current folder belongs to the whole process. The old one is kept so that tests running
    // later in the same process do not start below this temporary folder.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(path("cwd"));
    struct Back
    {
        QString dir;
        // A destructor does the restoring because a failing ASSERT leaves the test early, and this
        // still runs then.
        ~Back() { QDir::setCurrent(dir); }
    } back{oldCurrent};
    TMyFastScript host;
    // The four paths are filled in one arg call, and a repeated %2 or %3 gets the same path each
    // time. The 14 in Write is the length of 'content of one'. The entry is stored as one.txt and
    // asked for as ONE.TXT, so the lookup must ignore letter case. With the kit the order matters:
    // the tagged item is extracted first, then a.txt is deleted, and Save comes before
    // CloseArchive, so the final ZipExtractAll reads the changed archive.
    RunScriptText(host, QStringLiteral("var zip, src, one: TMemoryStream; names, extracted: string; list: TObjectList;\n"
                                       "    kit: TAbZipKit; found, absent, count: Integer; ok: Boolean;\n"
                                       "begin\n"
                                       "  zip := TMemoryStream.Create; src := TMemoryStream.Create;\n"
                                       "  src.Write('content of one', 14);\n"
                                       "  ZipAddSS(zip, src, 'one.txt');\n"
                                       "  zip.SaveToFile('%1');\n"
                                       "  list := TObjectList.Create;\n"
                                       "  names := ZipExtractAllSL(zip, list);\n"
                                       "  count := list.Count;\n"
                                       "  one := TMemoryStream.Create;\n"
                                       "  ok := ZipExtractSS(zip, one, 'ONE.TXT');\n"
                                       "  ZipAddDir('%2', '%3', '%3', '*.txt');\n"
                                       "  kit := TAbZipKit.Create(nil);\n"
                                       "  kit.OpenArchive('%2');\n"
                                       "  found := kit.FindFile('sub/b.txt');\n"
                                       "  absent := kit.FindFile('none.txt');\n"
                                       "  kit.Items[found].Tagged := True;\n"
                                       "  kit.ExtractTaggedItems;\n"
                                       "  kit.DeleteFiles('a.txt');\n"
                                       "  kit.Save;\n"
                                       "  kit.CloseArchive;\n"
                                       "  extracted := ZipExtractAll('%2', '%4');\n"
                                       "end.")
                                    .arg(path("one.zip"), path("dir.zip"), path("src"), path("out")));
    // one entry named after FileName
    TZipStreams streams;
    EXPECT_EQ(UnzipStreamNames(path("one.zip"), nullptr, streams), "one.txt");
    EXPECT_EQ(host.GetVariable("names").toString(), "one.txt");
    EXPECT_EQ(host.GetVariable("count").toInt(), 1);
    EXPECT_TRUE(host.GetVariable("ok").toBool());
    // Indexes count from zero and src holds two matching files, so 1 is the second entry,
    // sub/b.txt. A name that is not in the archive gives -1, not an error.
    EXPECT_EQ(host.GetVariable("found").toInt(), 1);
    EXPECT_EQ(host.GetVariable("absent").toInt(), -1);
    // the tagged item went below the current folder; Save dropped a.txt
    EXPECT_EQ(vex::test::ReadTestFile(path("cwd/sub/b.txt")), "BBB");
    // a.txt was in the archive during the extraction but not tagged, so its absence shows that
    // ExtractTaggedItems leaves untagged entries alone.
    EXPECT_FALSE(QFileInfo::exists(path("cwd/a.txt")));
    EXPECT_EQ(host.GetVariable("extracted").toString(), "sub/b.txt");
    // The folder sub is rebuilt below the target, and the returned name list uses a forward slash.
    EXPECT_EQ(vex::test::ReadTestFile(path("out/sub/b.txt")), "BBB");
}

} // namespace
