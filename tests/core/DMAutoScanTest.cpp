// Watched folders of the data module on real folders and files: the watcher, the runs that
// hand new complete files to the folder's command, and the notifications of failures.
#include "DMFixture.h"
#include "DeviceService.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "CommandRunner.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The command runner of the scripting subsystem is above the core: this one keeps the calls.
struct RecordingRunner : ICommandRunner
{
    // names and values are parallel lists: values[i] is the value of the variable names[i]. The
    // tests read index 0 as FileNameList, 1 as AliasName and 2 as DirName.
    struct Call { QString command; int kind; QStringList names; std::vector<Variant> values; };
    std::vector<Call> calls;
    // When set, ExecuteCommandEx throws before it records anything, so a failed command leaves no
    // entry in calls.
    bool fail = false;
    void ExecuteCommand(const QString &, int) override {}
    QString ExecuteCommandEx(const QString &commandLine, int kind, const QStringList &varNames,
                             const std::vector<Variant> &varValues, bool) override
    {
        if (fail)
            throw Exception(QStringLiteral("скрипт не найден"));
        calls.push_back({commandLine, kind, varNames, varValues});
        return QString();
    }
    // The FileNameList of every call, names relative to root.
    QStringList batches(const QString &root) const
    {
        QStringList r;
        // Strips the root from every path of the list, not just the first:
        // "<root>/x/1.txt;<root>/x/2.txt" becomes "x/1.txt;x/2.txt". It relies on FileNameList
        // being the first variable.
        for (const Call &c : calls)
            r << c.values[0].toString().replace(root + QLatin1Char('/'), QString());
        return r;
    }
};

} // namespace

// Drives the watched folders of one connected data module with a temporary folder as the file tree
// and a recording runner in place of the real commands. A test writes its rows with setList,
// creates files with chosen ages, calls RunAutoScanDir with a row index, and reads from the runner
// which files were handed over. The tests call the runs directly rather than wait for queued ones.
// SetUp and TearDown clear the list file, the service registration and the queued runs, which
// would otherwise reach the next test.
class core_AutoScan : public DMFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        DMFixture::SetUp();
        FRunner = std::make_shared<RecordingRunner>();
        RegisterService<ICommandRunner>(FRunner);
        QFile::remove(TDeviceService::AutoScanDirFileName());
        // Indexes 0 to 3 cover the longest list used here, four rows. A file left by an earlier
        // test would otherwise carry over into this one.
        for (int i = 0; i < 4; ++i)
            QFile::remove(GetAppLocalDataFolder() + QStringLiteral("AutoScanDir%1.ini").arg(i));
        GetAppIniFile()->SetScanDirsDelay(5);
        FDM = Workstation();
    }
    void TearDown() override
    {
        // Runs may still be queued, by CheckAutoScanDir or by a busy file. They have to go before
        // DMFixture::TearDown destroys the data module they would work on.
        CancelDeferredCalls(QStringLiteral("TDM.RunAutoScanDir"));
        RegisterService<ICommandRunner>(nullptr);
        QFile::remove(TDeviceService::AutoScanDirFileName());
        DMFixture::TearDown();
    }
    // Writes the watched-folder list: (folder, command) rows.
    void setList(const std::vector<std::pair<QString, int>> &rows)
    {
        MemDataSet list;
        // Gives the empty data set its fields, which the loop below fills by name. The position of
        // a row in the saved list, counted from 0, is the index RunAutoScanDir takes.
        FDM->Devices().GetAutoScanDirIni(list);
        for (const auto &[dir, command] : rows) {
            list.Append();
            list.FieldByName(QStringLiteral("DirName"))->SetAsString(dir);
            list.FieldByName(QStringLiteral("AliasName"))->SetAsString(QStringLiteral("аптека"));
            list.FieldByName(QStringLiteral("DirCommand"))->SetAsInteger(command);
            list.FieldByName(QStringLiteral("DirFileName"))->SetAsString(QStringLiteral("import.pas"));
            list.Post();
        }
        FDM->Devices().SaveAutoScanDirIni(list);
    }
    // A complete file: written, then dated an hour back (older than the quiet time).
    QString file(const QString &relative, const QByteArray &content = "data", int minutesBack = 60)
    {
        const QString name = FRoot.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Flushed before the date is set: content still in the buffer would be written afterwards
        // and move the modification time back to now.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesBack), QFileDevice::FileModificationTime);
        return name;
    }
    QStringList batches() const { return FRunner->batches(FRoot.path()); }
    QTemporaryDir FRoot;
    std::shared_ptr<RecordingRunner> FRunner;
    TDM *FDM = nullptr;
};

TEST_F(core_AutoScan, ABusyFileFollowsLaterAndTheVariablesAreData)
{
    // The folder is stored in double quotes on purpose; the DirName variable checked below must
    // arrive without them and with a closing slash.
    setList({{QLatin1Char('"') + FRoot.path() + QLatin1Char('"'), 2}});
    file(QStringLiteral("a.xml"));
    const QString busy = file(QStringLiteral("b.xml"));
    // flock locks belong to the open file description, so this lock also conflicts with another
    // open of the same file inside this process. That lets one process play both the writer and
    // the scanner.
    const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Taken as a base because the queue may already hold other calls; only the difference is
    // checked.
    const int queued = ProcessStackCount();
    FDM->Devices().RunAutoScanDir(0);
    ASSERT_EQ(FRunner->calls.size(), 1u);
    const RecordingRunner::Call &c = FRunner->calls[0];
    EXPECT_EQ(c.command, QStringLiteral("import.pas"));
    EXPECT_EQ(c.kind, 2);
    // Folder, alias and file list travel as named values beside the command, whose text stays
    // exactly "import.pas".
    EXPECT_EQ(c.names, (QStringList{QStringLiteral("FileNameList"), QStringLiteral("AliasName"), QStringLiteral("DirName")}));
    EXPECT_EQ(c.values[1].toString(), QStringLiteral("аптека"));
    EXPECT_EQ(c.values[2].toString(), FRoot.path() + QLatin1Char('/'));
    EXPECT_EQ(ProcessStackCount(), queued + 1) << "the busy file queues the run again";
    ::close(fd);
    // A file written just now is not complete yet either.
    file(QStringLiteral("c.xml"), "new", 0);
    // With the lock gone, b.xml is handed over once in these two runs. a.xml is not repeated, and
    // c.xml, dated now, is still held back.
    FDM->Devices().RunAutoScanDir(0);
    FDM->Devices().RunAutoScanDir(0);
    EXPECT_EQ(batches(), (QStringList{QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
}

TEST_F(core_AutoScan, OneSubfolderPerRunAndChangedFilesAgain)
{
    setList({{FRoot.path(), 1}});
    file(QStringLiteral("x/1.txt"));
    file(QStringLiteral("x/2.txt"));
    const QString y = file(QStringLiteral("y/3.txt"));
    // Three runs give two batches: both files of x joined by a semicolon, then the file of y. The
    // third run finds nothing new and calls no command.
    FDM->Devices().RunAutoScanDir(0);
    FDM->Devices().RunAutoScanDir(0);
    FDM->Devices().RunAutoScanDir(0);
    EXPECT_EQ(batches(), (QStringList{QStringLiteral("x/1.txt;x/2.txt"), QStringLiteral("y/3.txt")}));

    // Read: no change. Rewritten: handed over again.
    QFile r(y);
    // Reading leaves the size and the modification time alone, so the next run must not count the
    // file as changed.
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    r.readAll();
    r.close();
    FDM->Devices().RunAutoScanDir(0);
    EXPECT_EQ(FRunner->calls.size(), 2u);
    // Both size and date differ now: 4 bytes become 9, and the time moves from 60 to 30 minutes
    // back, still old enough to count as complete. Only x/2.txt comes again; its neighbour x/1.txt
    // does not.
    file(QStringLiteral("x/2.txt"), "rewritten", 30);
    FDM->Devices().RunAutoScanDir(0);
    // value(2) gives an empty string when there is no third batch, so a missing call fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(batches().value(2), QStringLiteral("x/2.txt"));
}

TEST_F(core_AutoScan, WatcherTakesOnlyRowsWithAFolderAndACommand)
{
    const QString a = FRoot.path() + QStringLiteral("/a"), b = FRoot.path() + QStringLiteral("/b"),
                  c = FRoot.path() + QStringLiteral("/c/d");
    // Row 1 has no folder and row 2 has command 0, so only rows 0 and 3 qualify.
    setList({{a, 1}, {QString(), 1}, {b, 0}, {c, 3}});
    const int queued = ProcessStackCount();
    FDM->Devices().CheckAutoScanDir();
    EXPECT_EQ(FDM->Devices().WatchedFolders(), (QStringList{a, c}));
    EXPECT_TRUE(QFileInfo(c).isDir()) << "a missing watched folder is made with its parents";
    EXPECT_FALSE(QFileInfo(b).exists());
    EXPECT_EQ(ProcessStackCount(), queued + 2) << "a first run of every watched folder";
    // A subfolder made later is watched after the next run; a removed folder is made again.
    QDir().mkpath(a + QStringLiteral("/sub"));
    FDM->Devices().RunAutoScanDir(0);
    EXPECT_TRUE(FDM->Devices().WatchedFolders().contains(a + QStringLiteral("/sub")));
    QDir(c).removeRecursively();
    // Index 3 is c: the index counts all rows of the list, including the two that are not watched.
    FDM->Devices().RunAutoScanDir(3);
    EXPECT_TRUE(QFileInfo(c).isDir());
}

TEST_F(core_AutoScan, AFailingCommandLeavesAnErrorNotification)
{
    setList({{FRoot.path(), 1}});
    file(QStringLiteral("a.txt"));
    FRunner->fail = true;
    // The runner's exception must not leave this call; it ends up as a row in notify_logs, with
    // the exception text in msg.
    FDM->Devices().RunAutoScanDir(0);
    const VarArr row = uib::UIBQueryValuesDB(QStringLiteral("select notify_log_type, subject, msg from notify_logs"), {}, db());
    // Three values are the three selected columns. Stopping here when no row was written keeps the
    // reads below within the array.
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].toInt64(), atError);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Ошибка при работе с каталогом: "));
    EXPECT_EQ(row[2].toString(), QStringLiteral("скрипт не найден"));
}
