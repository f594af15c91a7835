// The start-up in-process over the program's own services and a real main window, with the
// window's start-up calls recorded and the message loop standing in: the three ways of running.
#include "MainWindowFixture.h"

#include "ActiveProcessUnit.h"
#include "GlobalExceptReport.h"
#include "Startup.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// The main window as the start-up drives it, with its calls recorded.
class RecordingMainWindow : public IStartupMainWindow
{
public:
    RecordingMainWindow(TMainVexlagerForm *form, QStringList &log) : FReal(form), FLog(log) {}
    void ShowMainWindow() override
    {
        FLog << u"show"_s;
        FReal.ShowMainWindow();
    }
    void SetTrayActive(bool Active) override
    {
        Tray = Active;
        FReal.SetTrayActive(Active);
    }
    bool IsActionAvailable(const QString &ActionName) override { return FReal.IsActionAvailable(ActionName); }
    void TriggerAction(const QString &ActionName) override { FReal.TriggerAction(ActionName); }
    TMainVexlagerForm *Form() const { return FReal.Form(); }
    bool Tray = false;

private:
    TMainWindowHandle FReal;
    QStringList &FLog;
};
} // namespace

TEST_F(shell_MainWindow, StartupModes)
{
    ini()->WriteBool(u"common"_s, u"auto_multiprice_open"_s, true);
    RegisterKnownForm<TMultiPriceUIForm>();
    QStringList log;
    RegisterActionHandler(u"ActionMultiprice"_s, [&log] {
        log << u"multiprice"_s;
        OpenKnownFormInMainWindow(u"TMultiPriceUIForm"_s);
    });

    struct Case {
        const char *what;
        QStringList keys;
        const char *user, *password;
        bool logged, shown, tray, loop, multiprice;
    };
    const Case cases[] = {
        {"interactive", {}, "kassa", "k1", true, true, false, true, true},
        {"automatic", {u"-AUTO"_s}, "admin", "Zx9-secret", true, false, true, true, false},
        {"automatic, user not an administrator", {u"-AUTO"_s}, "kassa", "k1", false, false, false, false, false},
        {"automatic without tray", {u"-AUTO"_s, u"-NOSYSTRAY"_s}, "admin", "Zx9-secret", true, false, false, true, false},
        {"batch", {u"-EXIT"_s}, "kassa", "k1", true, false, false, false, false},
        {"batch, automatic", {u"-TERMINATE"_s, u"-AUTO"_s}, "admin", "Zx9-secret", true, false, false, false, false},
    };
    // kassa's group holds the multiprice's key.
    for (const char *key : {"MULTIPRICE"})
        uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values (?, 2, 1)"_s,
                          {Variant(QString::fromLatin1(key))}, db(), true);
    DropPolicyCaches();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The port of the run before was put back when its start-up ended.
        ASSERT_EQ(&UiPort(), static_cast<IUiPort *>(port.get()));
        UserProgram()->Clear();
        dm = std::make_unique<TDM>();
        SetExceptionHook({});
        log.clear();
        int versionChecks = 0;
        SetDatabaseVersionCheck([&](QObject *sender) {
            EXPECT_EQ(sender, dm.get());
            ++versionChecks;
            log << u"version"_s;
        });

        QStringList args{u"vexlager"_s, u"-USER"_s, QString::fromUtf8(c.user), u"-PASSWORD"_s,
                         QString::fromUtf8(c.password), u"-DATABASE"_s, path()};
        args << c.keys << u"-SCRIPT"_s << u"a.pas"_s << u"-SCRIPT1"_s << u"b.pas"_s;
        StartupServices s = ProgramStartupServices(dm.get(), args);
        auto connect = s.Connect;
        s.Connect = [&, connect](bool reconnect) {
            EXPECT_FALSE(ExceptionHook()) << "the exception hook is set before the connection";
            connect(reconnect);
        };
        RecordingMainWindow *window = nullptr;
        s.CreateMainWindow = [&](bool autoMode) -> std::unique_ptr<IStartupMainWindow> {
            EXPECT_TRUE(ExceptionHook()) << "the exception hook is not set after the connection";
            auto w = std::make_unique<RecordingMainWindow>(new TMainVexlagerForm(autoMode), log);
            window = w.get();
            return w;
        };
        s.RunScript = [&](const QString &cmd, QString &) {
            log << u"script "_s + cmd;
            // A call queued by a script waits for the scripts to end.
            PostDeferredCall(nullptr, 0, [&log](QObject *) { log << u"queued by a script"_s; });
        };
        s.RunMessageLoop = [&] {
            log << u"loop"_s;
            // The queue's timer ticks a second later.
            SetDeferredCallClockForTests([] { return dt::Now() + 1000.0 / dt::MSecsPerDay; });
            RunDeferredCalls(false);
            SetDeferredCallClockForTests({});
            return 0;
        };
        // Not an administrator in automatic mode: the login dialog is shown and cancelled.
        Startup startup(args, s);
        const int code = startup.Run();

        EXPECT_EQ(startup.LoggedIn(), c.logged);
        EXPECT_EQ(window != nullptr, c.logged);
        if (window) {
            EXPECT_EQ(window->Tray, c.tray);
            EXPECT_EQ(window->Form()->AutoMode(), c.keys.contains(u"-AUTO"_s));
            // The program's title is the program's own, never appended to every window's title.
            EXPECT_EQ(qApp->property("ApplicationTitle").toString(), u"Vexlager - торговый учет"_s);
            EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        }
        QStringList expected;
        if (c.shown)
            expected << u"show"_s;
        expected << u"script a.pas"_s << u"script b.pas"_s;
        if (c.loop)
            expected << u"loop"_s;
        if (c.multiprice)
            expected << u"multiprice"_s;
        if (c.logged)
            expected << u"version"_s;
        // Without a main window no message loop runs: the program ends after the scripts.
        const bool batch = c.keys.contains(u"-EXIT"_s) || c.keys.contains(u"-TERMINATE"_s);
        if (c.loop || batch)
            expected << u"queued by a script"_s << u"queued by a script"_s;
        EXPECT_EQ(log.join(u" | "_s).toStdString(), expected.join(u" | "_s).toStdString());
        EXPECT_EQ(versionChecks, c.logged ? 1 : 0);
        int multiprices = 0;
        if (window)
            for (QWidget *w : children(*window->Form()))
                multiprices += QByteArray(w->metaObject()->className()) == "TMultiPriceUIForm";
        EXPECT_EQ(multiprices, c.multiprice ? 1 : 0);
        if (batch)
            EXPECT_EQ(code, 0);
        if (c.logged)
            EXPECT_TRUE(ExceptionHook());

        RunDeferredCalls(true);
        startup.TakeMainWindow().reset();
        SetExceptionHook({});
        dm.reset();
    }
    SetDatabaseVersionCheck({});
    UnregisterActionHandler(u"ActionMultiprice"_s);
}
