// The main window's bounds across starts of the program with one data folder: the first start
// opens it maximised; where the user leaves it (a size and place of its own, or maximised) is
// where the next start opens it, from the layout file of the data folder (its "WindowState",
// "Left", "Top", "Width", "Height"), whatever the display server does with a window.
#include "ProgramRun.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "StartupLines.h"

#include "IniFile.h"
#include "KnownForms.h"
#include "UiPort.h"
#include "zvFormSaver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace mainbounds {

// One start as main.cpp makes it (the start-up shows the main window itself); the steps run in
// place of the message loop, then the program ends and its main window goes.
void Start(const QString &db, const QString &password, const std::function<void(TMainVexlagerForm *)> &steps)
{
    const QStringList args{u"vexlager"_s, u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, password, u"-DATABASE"_s, db};
    auto dm = std::make_unique<TDM>();
    StartupServices s = ProgramStartupServices(dm.get(), args);
    TMainVexlagerForm *main = nullptr;
    s.CreateMainWindow = [&main](bool autoMode) -> std::unique_ptr<IStartupMainWindow> {
        main = new TMainVexlagerForm(autoMode);
        return std::make_unique<TMainWindowHandle>(main);
    };
    s.RunMessageLoop = [&] {
        EXPECT_NE(main, nullptr);
        if (main) {
            programrun::Settle();
            steps(main);
            programrun::Settle();
        }
        return 0;
    };
    {
        Startup startup(args, s);
        EXPECT_EQ(startup.Run(), 0);
        EXPECT_TRUE(startup.LoggedIn());
        startup.TakeMainWindow().reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetExceptionHook({});
    dm.reset();
    // The next start is another process: it reads the file from the disk.
    CloseFormsLayoutFile();
}

} // namespace mainbounds

TEST(app_MainWindowBounds, OpensMaximisedFirstThenAsTheUserLeftIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UsePrivateProgramFolder();
    if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
        for (const StartupLine &line : kStartup)
            line.call();
    programrun::PrivateHome home(dir.path());
    const QString db = dir.filePath(u"vexlager.fdb"_s), password = u"Bounds-1-pass"_s;
    programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
    ASSERT_FALSE(HasFatalFailure());
    auto port = std::make_shared<TRecordingUiPort>();
    auto previousPort = SetUiPort(port);
    // A data folder where the main window has never been.
    const QString section = u"MainVexlagerForm"_s;
    FormsLayoutFile().EraseSection(section);
    FormsLayoutFile().UpdateFile();
    CloseFormsLayoutFile();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(40, 30, qMin(1000, area.width() - 80), qMin(640, area.height() - 60));

    mainbounds::Start(db, password, [&](TMainVexlagerForm *main) {
        EXPECT_TRUE(main->isMaximized()) << "the first start";
        // The user makes it a window of its own.
        main->showNormal();
        main->setGeometry(left);
        programrun::Settle();
    });
    {
        IniFile ini(FormsLayoutFileName());
        EXPECT_EQ(ini.ReadInteger(section, u"WindowState"_s, -1), 0);
        EXPECT_EQ(ini.ReadInteger(section, u"Width"_s, -1), left.width());
        EXPECT_EQ(ini.ReadInteger(section, u"Height"_s, -1), left.height());
    }
    mainbounds::Start(db, password, [&](TMainVexlagerForm *main) {
        EXPECT_FALSE(main->isMaximized()) << "as the user left it";
        EXPECT_EQ(main->geometry(), left);
        // Now maximised by the user.
        main->showMaximized();
        programrun::Settle();
    });
    EXPECT_EQ(IniFile(FormsLayoutFileName()).ReadInteger(section, u"WindowState"_s, -1), 2);
    mainbounds::Start(db, password, [&](TMainVexlagerForm *main) {
        EXPECT_TRUE(main->isMaximized());
        EXPECT_EQ(main->normalGeometry(), left) << "its own size kept for when it is made normal again";
    });
    SetUiPort(previousPort);
}
