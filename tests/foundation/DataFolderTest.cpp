#include "AppDataFolderUnit.h"
#include "TestDirs.h"
#include "ErrorReport.h"
#include "RecordingUiPort.h"
#include "TempProfile.h"

#include <QProcess>

class foundation_DataFolder : public TempProfile
{
};

TEST_F(foundation_DataFolder, MarkersDecideTheFolder)
{
    // The fixture's program folder carries the portable marker: the data stay beside the program.
    EXPECT_EQ(GetAppLocalDataFolder(), programDir());
    ASSERT_TRUE(QFile::remove(programDir() + QStringLiteral("portable.flag")));
    // Without markers: the user's data folder.
    const QString user = path(QStringLiteral("data/vexlager/"));
    EXPECT_EQ(GetAppLocalDataFolder(), user);
    EXPECT_FALSE(IsDataLocationInAppData());

    SetDataLocationInAppData(true);
    SetDataLocationInAppData(true);
    EXPECT_EQ(QDir(programDir()).entryList(QDir::Files), QStringList({QStringLiteral("locationinappdata.flag")}));
    EXPECT_EQ(fileBytes(programDir() + QStringLiteral("locationinappdata.flag")), QByteArray("Use App Folder!\r\n"));
    EXPECT_TRUE(IsDataLocationInAppData());
    // Below the user's data folder, as the README says.
    QString expected = user + QStringLiteral("copies/") + QString(programDir() + QStringLiteral("vexlager")).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('/');
    EXPECT_EQ(GetAppLocalDataFolder(), expected);
    EXPECT_TRUE(expected.startsWith(user));
    // The folder of this copy wins over the portable marker.
    putFile(programDir() + QStringLiteral("portable.flag"), "");
    EXPECT_EQ(GetAppLocalDataFolder(), expected);
    QFile::remove(programDir() + QStringLiteral("portable.flag"));

    SetDataLocationInAppData(false);
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("locationinappdata.flag")));
    SetDataLocationInAppData(false);
    EXPECT_EQ(GetAppLocalDataFolder(), user);

    EXPECT_FALSE(IsDataLocationInRegistry());
    SetDataLocationInRegistry(true);
    EXPECT_TRUE(IsDataLocationInRegistry());
    EXPECT_EQ(fileBytes(programDir() + QStringLiteral("locationinregistry.flag")), QByteArray("Use registry!\r\n"));

    EXPECT_FALSE(FlagFileExists(QStringLiteral("DEBUG")));
    putFile(programDir() + QStringLiteral("DEBUG.flag"), "");
    EXPECT_TRUE(FlagFileExists(QStringLiteral("DEBUG")));
    EXPECT_EQ(GetAppRegistryKey(), QStringLiteral("Software\\Drontex\\") + programDir() + QStringLiteral("vexlager"));
}

TEST_F(foundation_DataFolder, ReadOnlyProgramFolderUsesTheUsersDataFolder)
{
    // the folder of process 1 is not writable, not even for the superuser
    SetProgramFilePath(QStringLiteral("/proc/1/vexlager"));
    EXPECT_EQ(GetAppLocalDataFolder(), path(QStringLiteral("data/vexlager/")));
}

// What an earlier run left beside the program is taken over once by a user's folder that has no
// settings yet: settings files and the folders of layouts and receipts, not logs or markers.
TEST_F(foundation_DataFolder, EarlierFilesBesideTheProgramAreTakenOverOnce)
{
    ASSERT_TRUE(QFile::remove(programDir() + QStringLiteral("portable.flag")));
    const struct
    {
        const char *name;
        bool taken;
    } files[] = {{"vexlager.ini", true},           {"vexlager.Forms.ini", true}, {"GridSaver.ini", true},
                 {"AudioFiles.cds", true},         {"Grids/TInInvoiceForm.Grid.ini", true},
                 {"Forms/TDemoForm.ini", true},    {"cashtmp/1_cashform.cds", true},
                 {"logs/StartExit.log", false},    {"Errors/err_1.log", false},
                 {"DEBUG.flag", false},            {"vexlager.fdb", false}};
    for (const auto &f : files)
        putFile(programDir() + QString::fromUtf8(f.name), QByteArray("earlier ") + f.name);
    const QString user = path(QStringLiteral("data/vexlager/"));
    EXPECT_EQ(GetAppLocalDataFolder(), user);
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString name = QString::fromUtf8(f.name);
        EXPECT_EQ(QFile::exists(user + name), f.taken);
        if (f.taken)
            EXPECT_EQ(fileBytes(user + name), QByteArray("earlier ") + f.name);
        EXPECT_TRUE(QFile::exists(programDir() + name)); // the originals stay
    }
    // Once: later changes beside the program are not taken over again.
    putFile(user + QStringLiteral("vexlager.ini"), "mine");
    putFile(programDir() + QStringLiteral("vexlager.ini"), "later");
    putFile(programDir() + QStringLiteral("qr.ini"), "later");
    EXPECT_EQ(GetAppLocalDataFolder(), user);
    EXPECT_EQ(fileBytes(user + QStringLiteral("vexlager.ini")), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(user + QStringLiteral("qr.ini")));
}

TEST_F(foundation_DataFolder, FailedMarkerTestIsReportedAndFallsBack)
{
    // a program folder that is a link to itself cannot be tested for markers (ELOOP)
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop")), path(QStringLiteral("loop"))));
    SetProgramFilePath(path(QStringLiteral("loop/prog")));
    auto port = std::make_shared<TRecordingUiPort>();
    auto previous = SetUiPort(port);
    EXPECT_EQ(GetAppLocalDataFolder(), path(QStringLiteral("loop/")));
    EXPECT_FALSE(IsDataLocationInRegistry());
    SetUiPort(previous);
    const QList<HintSpec> alerts = port->OpenHints();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].HintType, mtError);
    EXPECT_TRUE(alerts[0].Msg.startsWith(QStringLiteral("Не могу обратиться к локальному каталогу пользователя\r")));
    EXPECT_GT(alerts[0].Msg.length(), 55);
    EXPECT_TRUE(alerts[1].Msg.startsWith(QStringLiteral("Не могу проверить флаг реестра\r")));

    // a handler of the program's own replaces the alert
    QStringList reports;
    ErrorReportHandler old = SetErrorReportHandler([&reports](const QString &m) { reports << m; });
    IsDataLocationInRegistry();
    SetErrorReportHandler(old);
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(foundation_DataFolder, TwoCopiesWithMarkersGetTheirOwnFolders)
{
    const QString probe = vex::test::BinaryDir(u"/bin/foundation_datafolder_probe");
    ASSERT_TRUE(QFile::exists(probe)) << probe.toStdString();
    QStringList outputs;
    for (const QString &copy : {QStringLiteral("one"), QStringLiteral("two")}) {
        const QString dir = path(copy) + QLatin1Char('/');
        QDir().mkpath(dir);
        ASSERT_TRUE(QFile::copy(probe, dir + QStringLiteral("probe")));
        putFile(dir + QStringLiteral("locationinappdata.flag"), "Use App Folder!");
        QProcess p;
        p.start(dir + QStringLiteral("probe"), {});
        ASSERT_TRUE(p.waitForFinished());
        outputs << QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(outputs.last(), path(QStringLiteral("data/vexlager/copies/")) + QString(dir + QStringLiteral("probe")).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('/'));
    }
    EXPECT_NE(outputs[0], outputs[1]);
}

// A copy with the marker whose settings an earlier version kept beside the data folder
// (".../Drontex/<path>/") takes them over once into its folder below the data folder; its own
// settings, once there, are never replaced.
TEST_F(foundation_DataFolder, ACopysFolderTakesOverTheEarlierFolderOnce)
{
    ASSERT_TRUE(QFile::remove(programDir() + QStringLiteral("portable.flag")));
    SetDataLocationInAppData(true);
    const QString name = QString(programDir() + QStringLiteral("vexlager")).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('/');
    const QString earlier = path(QStringLiteral("data/Drontex/")) + name;
    QDir().mkpath(earlier + QStringLiteral("Grids"));
    putFile(earlier + QStringLiteral("vexlager.ini"), "[security]\r\nDBUser=APTEKA\r\n");
    putFile(earlier + QStringLiteral("Grids/TForm.ini"), "grid");
    const QString folder = GetAppLocalDataFolder();
    EXPECT_EQ(folder, path(QStringLiteral("data/vexlager/copies/")) + name);
    EXPECT_EQ(fileBytes(folder + QStringLiteral("vexlager.ini")), QByteArray("[security]\r\nDBUser=APTEKA\r\n"));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("Grids/TForm.ini")), QByteArray("grid"));
    putFile(folder + QStringLiteral("vexlager.ini"), "mine");
    putFile(earlier + QStringLiteral("vexlager.ini"), "later");
    GetAppLocalDataFolder();
    EXPECT_EQ(fileBytes(folder + QStringLiteral("vexlager.ini")), QByteArray("mine"));
    SetDataLocationInAppData(false);
}
