#pragma once
// What the tests of the whole program share: running a helper program, letting the event loop
// settle, a home folder of the test's own, a database made as "make run" makes it ("vexctl db
// create" plus the administrator "admin" of the group "Администраторы"), and the program started
// as main.cpp starts it.
#include "AppIniFile.h"
#include "DM.h"
#include "FormatSettings.h"
#include "GlobalExceptReport.h"
#include "MainVexlagerUnit.h"
#include "Startup.h"
#include "TestDirs.h"
#include "zvFormSaver.h"

#include <QDir>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include "StringList.h"

#include <gtest/gtest.h>

namespace programrun {

inline QString Run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Creates the database with its administrator; the password goes through an owner-only file.
inline void CreateProgramDatabase(const QString &db, const QString &passwordFile, const QString &password)
{
    int code = -1;
    const QString vexctl = vex::test::BinaryDir(QStringLiteral("/bin/vexctl"));
    QString out = Run(vexctl, {QStringLiteral("db"), QStringLiteral("create"), db}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8() + '\n');
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    out = Run(vexctl,
              {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), db, QStringLiteral("--password-file"),
               passwordFile, QStringLiteral("--group"), QStringLiteral("Администраторы"), QStringLiteral("--admins"),
               QStringLiteral("admin")},
              &code);
    ASSERT_EQ(code, 0) << out.toStdString();
}

// HOME and XDG_CONFIG_HOME in a folder of the test while it lives (the file dialogs open in
// its "Documents").
class PrivateHome
{
public:
    explicit PrivateHome(const QString &root)
        : FHome(qgetenv("HOME")), FConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir().mkpath(root + QStringLiteral("/home/Documents"));
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    }
    ~PrivateHome()
    {
        qputenv("HOME", FHome);
        FConfig.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", FConfig);
    }

private:
    QByteArray FHome, FConfig;
};

// The tests of a suite share their process's data folder and its local settings, which the
// program reads once a process: each test starts from a new workstation's, the settings emptied
// and loaded again as the start-up loads them (the formats from the same process formats), and
// the windows' saved places and sizes gone with their file.
inline void FreshLocalSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    StringList sections;
    ini->ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        ini->EraseSection(sections[i]);
    ini->UpdateFile();
    ini->Load();
    CloseFormsLayoutFile();
    QFile::remove(FormsLayoutFileName());
}

// Starts the program as main.cpp does, logged in from the command line as the user ("admin"
// unless given), and runs the steps in place of its message loop on the shown main window.
// Errors: what to print when the login failed.
// russianFormats off: the program keeps the formats its start-up set from the local settings.
inline void RunAsMain(const QString &db, const QString &password, const std::function<void(TMainVexlagerForm *)> &steps,
                      const std::function<QString()> &errors = {}, bool russianFormats = true,
                      const QString &user = QStringLiteral("admin"))
{
    const QStringList args{QStringLiteral("vexlager"), QStringLiteral("-USER"),     user,
                           QStringLiteral("-PASSWORD"), password,                   QStringLiteral("-DATABASE"),
                           db};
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
            if (russianFormats)
                SetProcessFormatSettings(RussianFormatSettings());
            main->showNormal();
            main->setGeometry(20, 40, 1500, 900);
            Settle();
            steps(main);
        }
        return 0;
    };
    {
        Startup startup(args, s);
        EXPECT_EQ(startup.Run(), 0);
        EXPECT_TRUE(startup.LoggedIn()) << (errors ? errors().toStdString() : std::string());
        startup.TakeMainWindow().reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetExceptionHook({});
    dm.reset();
}

} // namespace programrun
