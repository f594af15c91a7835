// The real program on a copy of a test database: batch runs, their logs and exit codes.
#include "Codepage.h"
#include "TestDirs.h"
#include "TestFiles.h"
#include "FBLoginModel.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sched.h>

using namespace Qt::StringLiterals;

class shell_ProgramRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString db;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A copy of the program as a portable install: its data (settings, logs/) stay in its folder.
        ASSERT_TRUE(QFile::copy(vex::test::BinaryDir(u"/bin/vexlager"), dir.filePath(u"vexlager"_s)));
        ASSERT_TRUE(vex::test::MarkPortableFolder(dir.path()));
        QFile::setPermissions(dir.filePath(u"vexlager"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        db = dir.filePath(u"test.fdb"_s);
        ASSERT_TRUE(QFile::copy(testdb::FreshCopy(), db));
        auto att = testdb::Attach(db);
        uib::UIBExecSQLDB(u"insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"_s, {}, att.get(), true);
        uib::UIBExecSQLDB(u"insert into db_users_groups (id, name, admins) values (2, 'kassa', 0)"_s, {}, att.get(), true);
        AddProgramUser(att.get(), u"admin"_s, u"Zx9-secret"_s, 1);
        AddProgramUser(att.get(), u"kassa"_s, u"k1"_s, 2);
        att->Detach();
    }

    void script(const QString &name, const QString &text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // Starts the copy of the program offscreen in its folder (through launcher, a command that
    // runs it, when given).
    void start(QProcess &p, const QStringList &args, const QList<std::pair<QString, QString>> &more = {},
               const QStringList &launcher = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, dir.path());
        for (const auto &[name, value] : more)
            env.insert(name, value);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        if (launcher.isEmpty())
            p.start(dir.filePath(u"vexlager"_s), args);
        else
            p.start(launcher.first(), launcher.mid(1) + QStringList{dir.filePath(u"vexlager"_s)} + args);
        EXPECT_TRUE(p.waitForStarted(10000));
    }

    int run(const QStringList &args)
    {
        QProcess p;
        start(p, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end within 30 s";
            return -1;
        }
        lastErr = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << lastErr.toStdString();
        return p.exitCode();
    }
    // The standard error of the last run().
    QString lastErr;

    QStringList logLines(const QString &name)
    {
        QFile f(dir.filePath(u"logs/"_s + name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = Codepage::toUnicode(f.readAll());
        QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (QString &l : lines)
            l = l.trimmed();
        return lines;
    }

    // The files of the program's folder that a run left half written: a text file (settings,
    // logs, notes) whose last line has no end, or a temporary file of a save left behind.
    QStringList halfFiles()
    {
        QStringList half;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            static const QRegularExpression kTemporary(u"(\\.tmp|\\.part|~|\\.[a-z]+\\.[A-Za-z0-9]{6})$"_s);
            if (kTemporary.match(name).hasMatch()) {
                half << name;
                continue;
            }
            if (!name.endsWith(u".log"_s) && !name.endsWith(u".ini"_s))
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.size() > 0 && !f.readAll().endsWith('\n'))
                half << name;
        }
        return half;
    }
};

TEST_F(shell_ProgramRun, CleanBatchRunLogsStartAndExitWithoutPassword)
{
    script(u"ok.pas"_s, u"begin\nend.\n"_s);
    const int code = run({u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s,
                          u"-SCRIPT"_s, dir.filePath(u"ok.pas"_s)});
    EXPECT_EQ(code, 0);
    const QStringList lines = logLines(u"StartExit.log"_s);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"Старт с командной строкой: "_s));
    EXPECT_TRUE(lines[0].contains(u"-EXIT"_s));
    EXPECT_TRUE(lines[0].contains(u"-PASSWORD ***"_s)) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(u"Zx9-secret"_s));
    EXPECT_TRUE(lines[1].endsWith(u"Выход"_s));
}

TEST_F(shell_ProgramRun, ScriptsRunInOrderAndFailuresGoToTheirLog)
{
    script(u"a.pas"_s, u"begin\n  raise Exception.Create('a');\nend.\n"_s);
    script(u"b.pas"_s, u"begin\n  raise Exception.Create('b');\nend.\n"_s);
    script(u"c.pas"_s, u"begin\n  raise Exception.Create('x');\nend.\n"_s);
    const QString a = dir.filePath(u"a.pas"_s);
    const int code = run({u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s,
                          u"-SCRIPT"_s, a, u"-SCRIPT1"_s, dir.filePath(u"b.pas"_s), u"-SCRIPTX"_s,
                          dir.filePath(u"c.pas"_s), u"-SCRIPTLOG"_s, u"s1err"_s});
    EXPECT_EQ(code, 1);
    const QStringList errs = logLines(u"s1err.log"_s);
    ASSERT_EQ(errs.size(), 2) << errs.join(u'\n').toStdString();
    EXPECT_TRUE(errs[0].endsWith(u"a.pas: a"_s)) << errs[0].toStdString();
    EXPECT_TRUE(errs[1].endsWith(u"b.pas: b"_s)) << errs[1].toStdString();
    EXPECT_TRUE(logLines(u"StartExit.log"_s).join(u'\n').contains(u"Ошибка: Ошибка при выполнении скрипта \""_s + a + u"\":a"_s))
        << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"logs/mainscript.log"_s)));
}

TEST_F(shell_ProgramRun, BatchLoginNeverWaitsAndSetsTheExitCode)
{
    script(u"a.pas"_s, u"begin\n  raise Exception.Create('a');\nend.\n"_s);
    struct Case {
        QString user, password;
        bool autoMode;
        int code;
        QString line;
        bool held = false; // the database file open in another program on this computer
    };
    const Case cases[] = {
        {u"admin"_s, u"wrong"_s, false, 2, u"Пароль указан неверно!"_s},
        {u"kassa"_s, u"k1"_s, true, 2, u"Здесь можно входить только пользователям с правами администраторов."_s},
        {u"admin"_s, u"Zx9-secret"_s, true, 2, u"База данных уже открыта другой программой на этом компьютере"_s, true},
        {u"admin"_s, u"Zx9-secret"_s, true, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QDir(dir.filePath(u"logs"_s)).removeRecursively();
        std::unique_ptr<fb::Database> holder;
        if (c.held)
            holder = testdb::Attach(db);
        QStringList args{u"-USER"_s, c.user, u"-PASSWORD"_s, c.password, u"-DATABASE"_s, db, u"-EXIT"_s};
        if (c.autoMode)
            args << u"-AUTO"_s;
        if (c.code == 2)
            args << u"-SCRIPT"_s << dir.filePath(u"a.pas"_s);
        EXPECT_EQ(run(args), c.code) << c.user.toStdString();
        const QString log = logLines(u"StartExit.log"_s).join(u'\n');
        if (!c.line.isEmpty())
            EXPECT_TRUE(log.contains(c.line)) << log.toStdString();
        // A refusal told in Russian is not followed by a call to the support.
        EXPECT_FALSE(log.contains(u"Не могу сверить данные"_s)) << log.toStdString();
        if (c.code == 2) {
            const QStringList scripts = logLines(u"mainscript.log"_s);
            ASSERT_EQ(scripts.size(), 1);
            EXPECT_TRUE(scripts[0].endsWith(u"a.pas: a"_s));
        }
    }
}

// A cashier names a script on the command line that makes his own group an administrators' one:
// the script of the command line is refused in Russian and nothing is committed, unless his group
// holds the scripts' key; the administrator's run is never refused.
TEST_F(shell_ProgramRun, CommandLineScriptsNeedTheScriptsRight)
{
    script(u"promote.pas"_s, u"begin\n  DBExecSQL('update db_users_groups set admins = 1 where id = (select id_db_users_groups "
                             u"from db_users where upper(name) = ''KASSA'')', []);\nend.\n"_s);
    const QString admins = u"select admins from db_users_groups where id = 2;\n"_s;
    auto promoted = [&] {
        auto att = testdb::Attach(db);
        const bool yes = uib::UIBQueryValueDB(admins, {}, att.get()).toInt() == 1;
        uib::UIBExecSQLDB(u"update db_users_groups set admins = 0 where id = 2"_s, {}, att.get(), true);
        att->Detach();
        return yes;
    };
    struct Case
    {
        const char *what;
        QString user, password, keyRule; // keyRule: the scripts' key rule of kassa's group, "" none
        int code;
        bool runs;
    };
    const Case cases[] = {
        {"a new group", u"kassa"_s, u"k1"_s, QString(), 1, false},
        {"the key switched off", u"kassa"_s, u"k1"_s, u"0"_s, 1, false},
        {"the key ticked", u"kassa"_s, u"k1"_s, u"1"_s, 0, true},
        {"the administrator", u"admin"_s, u"Zx9-secret"_s, QString(), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath(u"logs"_s)).removeRecursively();
        {
            auto att = testdb::Attach(db);
            uib::UIBExecSQLDB(u"delete from db_policies where id_db_users_groups = 2"_s, {}, att.get(), true);
            if (!c.keyRule.isEmpty())
                uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values ('УСТАНОВКИ:СКРИПТЫ', 2, ?)"_s,
                                  {Variant(c.keyRule.toInt())}, att.get(), true);
            att->Detach();
        }
        EXPECT_EQ(run({u"-USER"_s, c.user, u"-PASSWORD"_s, c.password, u"-DATABASE"_s, db, u"-EXIT"_s, u"-SCRIPT"_s,
                       dir.filePath(u"promote.pas"_s)}),
                  c.code);
        EXPECT_EQ(promoted(), c.runs);
        const QString log = logLines(u"mainscript.log"_s).join(u'\n');
        if (c.runs)
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        else // refused before it starts, not at its first statement
            EXPECT_TRUE(log.endsWith(u"promote.pas: Скрипты, изменяющие данные, доступны только администраторам и группам с "
                                     u"правом \"SQL-скрипты и скрипты, изменяющие данные\"."_s)
                        && !log.contains(u"DBExecSQL"_s))
                << log.toStdString();
        // and on the terminal the program was started from
        if (!c.runs)
            EXPECT_TRUE(lastErr.contains(u"promote.pas\": Скрипты, изменяющие данные, доступны только администраторам"_s))
                << lastErr.toStdString();
    }
}

TEST_F(shell_ProgramRun, InteractiveRunReachesTheMessageLoopAfterItsScripts)
{
    script(u"a.pas"_s, u"begin\n  raise Exception.Create('a');\nend.\n"_s);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, dir.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    // (the administrator: a cashier's script of the command line is refused)
    p.start(dir.filePath(u"vexlager"_s), {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db,
                                          u"-SCRIPT"_s, dir.filePath(u"a.pas"_s)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The script runs once the main window exists; the program then waits for its user.
    QStringList scripts;
    for (int i = 0; i < 300 && scripts.isEmpty(); ++i) {
        p.waitForFinished(100);
        scripts = logLines(u"mainscript.log"_s);
    }
    ASSERT_EQ(scripts.size(), 1) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(scripts[0].endsWith(u"a.pas: a"_s));
    EXPECT_FALSE(p.waitForFinished(1500)) << "the program ended without its user";
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
}

// SIGTERM ends an interactive program like the tray's exit: exit code 0, the end line in the
// start-up log and the database file free for another process at once.
TEST_F(shell_ProgramRun, StopSignalEndsTheInteractiveProgramCleanly)
{
    const QString ready = dir.filePath(u"ready.txt"_s);
    // The command-line scripts run once the main window is there: the file says so.
    script(u"ready.pas"_s, u"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('ready');\n  L.SaveToFile('"_s
                               + ready + u"');\n  L.Free;\nend.\n"_s);
    QProcess p;
    start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-SCRIPT"_s, dir.filePath(u"ready.pas"_s)});
    ASSERT_EQ(p.state(), QProcess::Running);
    // The limits below only guard against a hang.
    for (int i = 0; i < 600 && !QFile::exists(ready) && p.state() == QProcess::Running; ++i)
        p.waitForFinished(100);
    ASSERT_TRUE(QFile::exists(ready)) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the program did not end after SIGTERM";
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = logLines(u"StartExit.log"_s);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u"Выход"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(testdb::Isql(db, u"select count(*) from db_users;\n"_s).contains(u"2"_s));
}

// A run without a user whose script never ends: the first SIGTERM stops the script (the event
// loop never runs while it loops), the program ends with exit code 1 and says why in its log.
// A script stuck in a call the engine cannot interrupt ends with the second signal, at once.
TEST_F(shell_ProgramRun, AStopSignalEndsAStuckScriptOfARunWithoutAUser)
{
    const QString ready = dir.filePath(u"ready.txt"_s);
    auto stuck = [&](const QString &body) {
        return u"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('ready');\n  L.SaveToFile('"_s + ready
               + u"');\n  L.Free;\n"_s + body + u"\nend.\n"_s;
    };
    script(u"loop.pas"_s, stuck(u"  while true do;"_s));
    // Sleep waits in slices that look at the stop request; a waited external program does not
    script(u"sleep.pas"_s, stuck(u"  Sleep(60000);"_s));
    script(u"wait.pas"_s, stuck(u"  ShellExecAndWait('/bin/sleep', '20');"_s));
    // A report preview runs a loop of its own, as a window that is not modal.
    script(u"preview.pas"_s, stuck(u"  m := TRepoManager.Create(nil);\n  m.GroupName := 'Документ';\n"
                                   u"  m.CurrentReportName := 'plain';\n  m.Execute(2);\n  m.Free;"_s)
                                 .replace(u"var L: TStringList;"_s, u"var L: TStringList; m: TRepoManager;"_s));
    {
        QFile layout(dir.filePath(u"plain.ini"_s));
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        layout.write(u"[QuickRep]\n"
                     u"ENABLED=1\n"
                     u"ZOOM=100\n"
                     u"PAGE.BOTTOMMARGIN=10\n"
                     u"PAGE.LEFTMARGIN=10\n"
                     u"PAGE.TOPMARGIN=10\n"
                     u"PAGE.RIGHTMARGIN=10\n"
                     u"PAGE.ORIENTATION=0\n"
                     u"PAGE.PAPERSIZE=9\n"
                     u"PAGE.COLUMNS=1\n"
                     u"PRINTIFEMPTY=1\n"
                     u"UNITS=0\n"
                     u"TYPE=TQUICKREP\n"
                     u"PARENT=\n"
                     u"Font.Name=Arial\n"
                     u"Font.Size=10\n"
                     u"\n"
                     u"[TitleBand1]\n"
                     u"TOP=0\n"
                     u"LEFT=0\n"
                     u"WIDTH=718\n"
                     u"HEIGHT=64\n"
                     u"ENABLED=1\n"
                     u"TYPE=TQRBAND\n"
                     u"PARENT=QUICKREP\n"
                     u"BANDTYPE=0\n"
                     u"\n"
                     u"[QRExprTitle]\n"
                     u"TOP=4\n"
                     u"LEFT=0\n"
                     u"WIDTH=718\n"
                     u"HEIGHT=26\n"
                     u"ENABLED=1\n"
                     u"TYPE=TQREXPR\n"
                     u"PARENT=TITLEBAND1\n"
                     u"Font.Name=Arial\n"
                     u"Font.Size=14\n"
                     u"Alignment=2\n"
                     u"AutoSize=0\n"
                     u"EXPRESSION='Привет' + ' мир'\n"_s.toUtf8());
        layout.close();
        QProcess ctl;
        ctl.start(vex::test::BinaryDir(u"/bin/vexctl"_s),
                  {u"layout"_s, u"store"_s, u"--db"_s, db, u"Документ[plain]"_s, dir.filePath(u"plain.ini"_s)});
        ASSERT_TRUE(ctl.waitForFinished(60000));
        ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAll().toStdString();
    }
    script(u"after.pas"_s, u"begin\n  raise Exception.Create('after');\nend.\n"_s);
    struct Case {
        const char *name;
        QStringList mode;
        QString script;
        int stops;
        int settle = 0; // ms between the script's mark and the signal
    };
    const Case cases[] = {
        {"batch run, loop", {u"-EXIT"_s}, u"loop.pas"_s, 1},
        {"automatic run, loop", {u"-AUTO"_s, u"-NOSYSTRAY"_s}, u"loop.pas"_s, 1},
        {"batch run, a sleep", {u"-EXIT"_s}, u"sleep.pas"_s, 1},
        {"automatic run, a sleep", {u"-AUTO"_s, u"-NOSYSTRAY"_s}, u"sleep.pas"_s, 1},
        {"batch run, a report preview", {u"-EXIT"_s}, u"preview.pas"_s, 1, 2000},
        {"automatic run, a report preview", {u"-AUTO"_s, u"-NOSYSTRAY"_s}, u"preview.pas"_s, 1, 2000},
        // last: the program it waits for outlives it
        {"batch run, a long call", {u"-EXIT"_s}, u"wait.pas"_s, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ready);
        QDir(dir.filePath(u"logs"_s)).removeRecursively();
        QProcess p;
        start(p, QStringList{u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db} + c.mode
                     + QStringList{u"-SCRIPT"_s, dir.filePath(c.script), u"-SCRIPT1"_s, dir.filePath(u"after.pas"_s)});
        for (int i = 0; i < 600 && !QFile::exists(ready) && p.state() == QProcess::Running; ++i)
            p.waitForFinished(100);
        ASSERT_TRUE(QFile::exists(ready)) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
        if (c.settle)
            p.waitForFinished(c.settle);
        ASSERT_EQ(p.state(), QProcess::Running) << logLines(u"StartExit.log"_s).join(u'\n').toStdString() << "\n"
                                                << logLines(u"mainscript.log"_s).join(u'\n').toStdString()
                                                << p.readAllStandardError().toStdString();
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        if (c.stops == 2) {
            EXPECT_FALSE(p.waitForFinished(500)) << "a call in progress is not cut by the first signal";
            ::kill(pid_t(p.processId()), SIGTERM);
        }
        const bool ended = p.waitForFinished(10000);
        const qint64 took = t.elapsed();
        if (!ended) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end after the stop signal";
            continue;
        }
        // the stop itself comes within a tenth of a second; the bound holds on a loaded machine
        EXPECT_LT(took, 5000);
        const QStringList lines = logLines(u"StartExit.log"_s);
        if (c.stops == 2) {
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal itself";
            continue;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[lines.size() - 2].endsWith(
            u"Получен сигнал остановки SIGTERM: выполнение скрипта прервано, программа завершается с кодом 1"_s))
            << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.last().endsWith(u"Выход"_s));
        // The script after the stopped one never ran.
        EXPECT_FALSE(QFile::exists(dir.filePath(u"logs/mainscript.log"_s)));
    }
}

// A stop signal that comes while a run without a user is starting ends the run before any script
// starts, with the program's own exit code 1: an endless script is never begun. The run pauses a
// second before its login ("-SLEEP 1"), and the signal comes within that pause, a while after the
// run's first line in its log, from which on the program takes it.
// VEX_STOP_TEST_PLANT, for the test's own planted-fault runs: "late" signals only once the script
// has begun, "kill" ends the program by SIGKILL instead; each must fail the test.
TEST_F(shell_ProgramRun, AStopSignalDuringTheLoginOfARunWithoutAUserEndsItBeforeItsScripts)
{
    const QString plant = qEnvironmentVariable("VEX_STOP_TEST_PLANT");
    const QString began = dir.filePath(u"began.txt"_s);
    script(u"loop.pas"_s, u"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('began');\n  L.SaveToFile('"_s + began
                              + u"');\n  L.Free;\n  while true do;\nend.\n"_s);
    const QList<int> delays = plant.isEmpty() ? QList<int>{0, 100, 300, 500, 700} : QList<int>{0};
    for (const int delay : delays) {
        for (const QString &mode : {u"-EXIT"_s, u"-AUTO"_s}) {
            SCOPED_TRACE(mode.toStdString() + " after " + std::to_string(delay) + " ms");
            QFile::remove(began);
            QDir(dir.filePath(u"logs"_s)).removeRecursively();
            QProcess p;
            start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, mode, u"-NOSYSTRAY"_s,
                      u"-SLEEP"_s, u"1"_s, u"-SCRIPT"_s, dir.filePath(u"loop.pas"_s)});
            // The limit only guards against a hang.
            for (int i = 0; i < 3000 && p.state() == QProcess::Running
                            && !logLines(u"StartExit.log"_s).join(u'\n').contains(u"Старт с командной строкой"_s);
                 ++i)
                p.waitForFinished(10);
            if (plant == u"late"_s)
                for (int i = 0; i < 300 && p.state() == QProcess::Running && !QFile::exists(began); ++i)
                    p.waitForFinished(100);
            if (p.waitForFinished(delay) || p.state() != QProcess::Running)
                FAIL() << "ended by itself: " << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
            QElapsedTimer t;
            t.start();
            ::kill(pid_t(p.processId()), plant == u"kill"_s ? SIGKILL : SIGTERM);
            const bool ended = p.waitForFinished(20000);
            if (!ended) {
                p.kill();
                p.waitForFinished();
                ADD_FAILURE() << "the program did not end after the stop signal";
                continue;
            }
            EXPECT_LT(t.elapsed(), 5000);
            EXPECT_FALSE(QFile::exists(began)) << "the script began after the stop signal";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal, not by the program";
            if (p.exitStatus() == QProcess::NormalExit)
                EXPECT_EQ(p.exitCode(), 1) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
        }
    }
}

// A stop signal inside the login itself of a run without a user: while an attachment of the login
// is made (the first loads the database engine, whose library puts its own signal handlers in
// place) and while the groups and their rights are read. The program notes each step of its login
// as it begins (VEX_TEST_LOGIN_STEPS), and the signal comes as soon as the step is noted, or after
// the step has waited a while (VEX_TEST_LOGIN_HOLD_MS). Each run ends within 5 s by the program's
// own code 1 and its stop line, before its script, and every file it wrote is whole.
TEST_F(shell_ProgramRun, AStopSignalInsideTheLoginOfARunWithoutAUserEndsItBeforeItsScripts)
{
    const QString began = dir.filePath(u"began.txt"_s);
    const QString steps = dir.filePath(u"steps.txt"_s);
    script(u"loop.pas"_s, u"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('began');\n  L.SaveToFile('"_s + began
                              + u"');\n  L.Free;\n  while true do;\nend.\n"_s);
    struct Case {
        const char *step;
        int occurrence; // the step's n-th note
        int hold;       // ms each step waits after its note
        QString mode, user, password;
    };
    const Case cases[] = {
        {"attach", 1, 0, u"-EXIT"_s, u"admin"_s, u"Zx9-secret"_s},
        {"attach", 1, 0, u"-AUTO"_s, u"admin"_s, u"Zx9-secret"_s},
        {"attach", 1, 300, u"-EXIT"_s, u"kassa"_s, u"k1"_s},
        {"attach", 2, 0, u"-EXIT"_s, u"kassa"_s, u"k1"_s},
        {"attach", 2, 0, u"-AUTO"_s, u"admin"_s, u"Zx9-secret"_s},
        {"rights", 1, 0, u"-EXIT"_s, u"kassa"_s, u"k1"_s},
        {"rights", 1, 0, u"-AUTO"_s, u"admin"_s, u"Zx9-secret"_s},
        {"rights", 1, 300, u"-EXIT"_s, u"admin"_s, u"Zx9-secret"_s},
    };
    const auto noted = [&] {
        QFile f(steps);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " " + c.step + " #" + std::to_string(c.occurrence) + ", held " + std::to_string(c.hold) + " ms");
        QFile::remove(began);
        QFile::remove(steps);
        QDir(dir.filePath(u"logs"_s)).removeRecursively();
        QProcess p;
        start(p, {u"-USER"_s, c.user, u"-PASSWORD"_s, c.password, u"-DATABASE"_s, db, c.mode, u"-NOSYSTRAY"_s, u"-SCRIPT"_s,
                  dir.filePath(u"loop.pas"_s)},
              {{u"VEX_TEST_LOGIN_STEPS"_s, steps}, {u"VEX_TEST_LOGIN_HOLD_MS"_s, QString::number(c.hold)}});
        // The limit only guards against a hang.
        for (int i = 0; i < 30000 && p.state() == QProcess::Running && noted().count(QString::fromLatin1(c.step)) < c.occurrence; ++i)
            p.waitForFinished(1);
        ASSERT_EQ(p.state(), QProcess::Running) << "ended by itself, steps: " << noted().join(u' ').toStdString() << "\n"
                                                << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
        ::kill(pid_t(p.processId()), SIGTERM);
        QElapsedTimer t;
        t.start();
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end after the stop signal";
            continue;
        }
        EXPECT_LT(t.elapsed(), 5000);
        const QStringList lines = logLines(u"StartExit.log"_s);
        EXPECT_FALSE(QFile::exists(began)) << "the script began after the stop signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal, not by the program";
        if (p.exitStatus() == QProcess::NormalExit)
            EXPECT_EQ(p.exitCode(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.join(u'\n').contains(u"Получен сигнал остановки SIGTERM"_s)) << lines.join(u'\n').toStdString();
        EXPECT_EQ(halfFiles(), QStringList());
    }
}

// SIGTERM while the card of a new goods item waits for its user: the card is opened in the
// program as a user opens it ("Справочник товаров", then Insert in the goods book) by a probe the
// program loads as a Qt plugin, which notes the card in a file. The card is closed, the program
// ends by its own exit code 0 within 5 s with the exit line in its log, and no goods item was added.
// VEX_STOP_TEST_PLANT=kill, for the test's own planted-fault run, ends the program by SIGKILL.
TEST_F(shell_ProgramRun, AStopSignalWithTheGoodsCardOpenEndsTheProgramCleanly)
{
    const QString plant = qEnvironmentVariable("VEX_STOP_TEST_PLANT");
    const QString notes = dir.filePath(u"card.txt"_s);
    auto noted = [&] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    };
    const QString goodsBefore = testdb::Isql(db, u"select count(*) from goods;\n"_s);
    QProcess p;
    start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db},
          {{u"QT_PLUGIN_PATH"_s, vex::test::BinaryDir(u"/tests/plugins"_s)},
           {u"QT_QPA_GENERIC_PLUGINS"_s, u"vexgoodscardprobe"_s},
           {u"VEX_PROBE_FILE"_s, notes}});
    // The limit only guards against a hang.
    for (int i = 0; i < 600 && noted().isEmpty() && p.state() == QProcess::Running; ++i)
        p.waitForFinished(100);
    ASSERT_EQ(noted(), QStringList{u"open TEditGoodsForm"_s})
        << "the card did not open: " << logLines(u"StartExit.log"_s).join(u'\n').toStdString()
        << p.readAllStandardError().toStdString();
    // The card waits: the program does not end by itself.
    EXPECT_FALSE(p.waitForFinished(300));
    ASSERT_EQ(p.state(), QProcess::Running);
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(p.processId()), plant == u"kill"_s ? SIGKILL : SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the program did not end after the stop signal";
    }
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal, not by the program";
    if (p.exitStatus() == QProcess::NormalExit)
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(noted(), (QStringList{u"open TEditGoodsForm"_s, u"card closed"_s, u"quit"_s}))
        << "the card is closed before the program ends";
    const QStringList lines = logLines(u"StartExit.log"_s);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u"Выход"_s)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(testdb::Isql(db, u"select count(*) from goods;\n"_s), goodsBefore) << "the card saved a goods item";
}

// A stop while the run's first attachment loads the database engine: the engine's library puts
// its own handlers in place then and passes the signal on to the program's, and notes the stop
// to the program on a thread of its own. Each run, SIGTERM or SIGINT at a point between the
// first log line and the script's start, ends with the program's own code 1 and its stop line,
// never by the signal itself. The window is short on an idle machine: the program shares one
// processor with a busy loop, as on a loaded one.
TEST_F(shell_ProgramRun, AStopWhileTheEngineLoadsEndsTheRunWithTheProgramsOwnStopLine)
{
    script(u"loop.pas"_s, u"var i: integer;\nbegin\n  i := 0;\n  while true do i := i + 1;\nend.\n"_s);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    int core = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            core = c;
    QProcess hog;
    hog.start(u"taskset"_s, {u"-c"_s, QString::number(core), u"sh"_s, u"-c"_s, u"while :; do :; done"_s});
    ASSERT_TRUE(hog.waitForStarted(10000));
    struct Ended
    {
        QProcess &p;
        ~Ended()
        {
            p.kill();
            p.waitForFinished();
        }
    } endHog{hog};
    for (int run = 0; run < 12; ++run) {
        const int sig = run % 2 ? SIGINT : SIGTERM;
        const int delay = 50 * (run % 6) + 25 * (run / 6);
        SCOPED_TRACE((sig == SIGINT ? "SIGINT" : "SIGTERM") + std::string(" ") + std::to_string(delay) + " ms after the first line");
        QDir(dir.filePath(u"logs"_s)).removeRecursively();
        QProcess p;
        start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s, u"-SCRIPT"_s,
                  dir.filePath(u"loop.pas"_s)},
              {}, {u"taskset"_s, u"-c"_s, QString::number(core)});
        // The limit only guards against a hang.
        for (int i = 0; i < 3000 && p.state() == QProcess::Running
                        && !logLines(u"StartExit.log"_s).join(u'\n').contains(u"Старт с командной строкой"_s);
             ++i)
            p.waitForFinished(5);
        p.waitForFinished(delay);
        ASSERT_EQ(p.state(), QProcess::Running) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
        ::kill(pid_t(p.processId()), sig);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end after the stop signal";
            continue;
        }
        const QStringList lines = logLines(u"StartExit.log"_s);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself: " << lines.join(u'\n').toStdString();
        if (p.exitStatus() != QProcess::NormalExit)
            continue;
        EXPECT_EQ(p.exitCode(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.join(u'\n').contains(u"Получен сигнал остановки "_s + (sig == SIGINT ? u"SIGINT"_s : u"SIGTERM"_s)))
            << lines.join(u'\n').toStdString();
    }
}

// SIGTERM during one step of a script of long steps and no loop: the step in progress ends,
// the script's next statement is not run, and the program ends with code 1 and its stop line.
TEST_F(shell_ProgramRun, AStopBetweenTheStatementsOfAStraightScriptEndsIt)
{
    QString text = u"var l, m: TStringList; i: integer;\nbegin\n  l := TStringList.Create; m := TStringList.Create;\n"
                   u"  for i := 1 to 400000 do l.Add('строка номер ' + IntToStr(i) + ' ...............................');\n"_s;
    for (int step = 1; step <= 4; ++step)
        text += u"  m.Add('%1'); m.SaveToFile('%2'); l.Add('step %1'); l.SaveToFile('%3');\n"_s.arg(step).arg(
            dir.filePath(u"mark%1.txt"_s.arg(step)), dir.filePath(u"big.txt"_s));
    script(u"steps.pas"_s, text + u"end.\n"_s);
    QProcess p;
    start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s, u"-SCRIPT"_s,
              dir.filePath(u"steps.pas"_s)});
    // The limit only guards against a hang.
    for (int i = 0; i < 12000 && p.state() == QProcess::Running && !QFile::exists(dir.filePath(u"mark2.txt"_s)); ++i)
        p.waitForFinished(5);
    ASSERT_EQ(p.state(), QProcess::Running) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the program did not end after the stop signal";
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(u"mark3.txt"_s))) << "the script went on after the stop";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QStringList lines = logLines(u"StartExit.log"_s);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(
        u"Получен сигнал остановки SIGTERM: выполнение скрипта прервано, программа завершается с кодом 1"_s))
        << lines.join(u'\n').toStdString();
}

// SIGTERM while one long statement of a script runs in the engine: the stop cancels the
// statement at once instead of waiting for its end (minutes here), its work is rolled back (the
// row it wrote first is not in the database), the script's next step is not run, and the program
// ends with code 1 and its stop line.
TEST_F(shell_ProgramRun, AStopCancelsTheStatementAScriptIsRunning)
{
    script(u"long.pas"_s,
           u"var f: TStringList;\nbegin\n  f := TStringList.Create; f.Add('began'); f.SaveToFile('%1');\n"
           u"  DBExecSQL('execute block as declare i integer = 0; begin insert into orgs (name) values (''stop-probe''); "
           u"while (i < 1000000000) do i = i + 1; end', []);\n"
           u"  f.SaveToFile('%2');\nend.\n"_s.arg(dir.filePath(u"began.txt"_s), dir.filePath(u"after.txt"_s)));
    QProcess p;
    start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s, u"-SCRIPT"_s,
              dir.filePath(u"long.pas"_s)});
    for (int i = 0; i < 12000 && p.state() == QProcess::Running && !QFile::exists(dir.filePath(u"began.txt"_s)); ++i)
        p.waitForFinished(5);
    ASSERT_EQ(p.state(), QProcess::Running) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
    // Well inside the statement.
    p.waitForFinished(1000);
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the program did not end after the stop signal: the statement was not cancelled";
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(u"after.txt"_s))) << "the script went on after the stop";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QStringList lines = logLines(u"StartExit.log"_s);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(
        u"Получен сигнал остановки SIGTERM: выполнение скрипта прервано, программа завершается с кодом 1"_s))
        << lines.join(u'\n').toStdString();
    auto att = testdb::Attach(db);
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from orgs where name = 'stop-probe'"_s, {}, att.get()).toInt(), 0);
}

// The real program in automatic mode serving its HTTP JSON service, called by curl as another
// program would: a save of a draft outgoing invoice selling 20 units of a lot that holds 7, with
// no marks at all, leaves it a draft (holding it is the outgoing saver's work), and a mark on a
// row of another invoice is refused in Russian with nothing stored.
TEST_F(shell_ProgramRun, TheServiceOfARunningProgramSavesOnlyWhatTheWindowWould)
{
    qint64 adminId = 0, draft = 0, otherRow = 0;
    {
        auto att = testdb::Attach(db);
        auto id = [&](const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, att.get()).toInt64(); };
        adminId = uib::UIBQueryValueDB(u"select id from db_users where name = 'admin'"_s, {}, att.get()).toInt64();
        const qint64 storage = id(u"insert into orgs (name, is_storage) values ('Склад', 1) returning id"_s);
        const qint64 goods = id(u"insert into goods (code, name) values ('T1', 'Парацетамол') returning id"_s);
        const qint64 in = id(u"insert into in_invoices (date_doc, number_doc, id_storage, doc_status) values (current_date, 1, :s, 0) "
                             u"returning id"_s,
                             {storage});
        const qint64 card = id(u"insert into cards (id_goods, seria) values (:g, 'A1') returning id"_s, {goods});
        const qint64 lot = id(u"insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              u"price_out) values (:i, :g, :c, 7, 1, 50, 65) returning id"_s,
                              {in, goods, card});
        id(u"update in_invoices set doc_status = 1 where id = :i returning id"_s, {in});
        draft = id(u"insert into out_invoices (date_doc, number_doc, id_storage, doc_status) values (current_date, 77, :s, 0) "
                   u"returning id"_s,
                   {storage});
        id(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
           u"values (:o, :l, :g, 20, 1, 65) returning id"_s,
           {draft, lot, goods});
        const qint64 other = id(u"insert into out_invoices (date_doc, number_doc, id_storage, doc_status) values (current_date, 78, :s, 0) "
                                u"returning id"_s,
                                {storage});
        otherRow = id(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
                      u"values (:o, :l, :g, 1, 1, 65) returning id"_s,
                      {other, lot, goods});
        att->Detach();
    }
    // A port nobody listens on now, for the service's own settings.
    int port = 0;
    {
        QProcess py;
        py.start(u"python3"_s, {u"-c"_s, u"import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"_s});
        py.waitForFinished(10000);
        port = QString::fromLatin1(py.readAllStandardOutput()).trimmed().toInt();
    }
    ASSERT_GT(port, 0);
    {
        QFile ini(dir.filePath(u"vexlager.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[httpserver]\r\nActive=1\r\nPort=%1\r\n").arg(port).toLatin1());
    }
    script(u"wait.pas"_s, u"var i: integer; f: TStringList;\nbegin\n  f := TStringList.Create; f.Add('in'); f.SaveToFile('%1');\n"
                          u"  for i := 1 to 600 do Sleep(100);\nend.\n"_s.arg(dir.filePath(u"in.txt"_s)));
    QProcess p;
    start(p, {u"-USER"_s, u"admin"_s, u"-PASSWORD"_s, u"Zx9-secret"_s, u"-DATABASE"_s, db, u"-EXIT"_s, u"-SCRIPT"_s, dir.filePath(u"wait.pas"_s)});
    for (int i = 0; i < 12000 && p.state() == QProcess::Running && !QFile::exists(dir.filePath(u"in.txt"_s)); ++i)
        p.waitForFinished(5);
    ASSERT_EQ(p.state(), QProcess::Running) << logLines(u"StartExit.log"_s).join(u'\n').toStdString();
    auto curl = [&](const QString &path, const QString &body) {
        QProcess c;
        c.start(u"curl"_s, {u"-s"_s, u"-m"_s, u"20"_s, u"-u"_s, u"admin:Zx9-secret"_s, u"--data-binary"_s, body,
                            u"http://127.0.0.1:%1%2"_s.arg(port).arg(path)});
        c.waitForFinished(30000);
        return QString::fromUtf8(c.readAllStandardOutput());
    };
    const QString saved = curl(u"/SAVEOUTINVOICE"_s, u"{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[]}"_s.arg(adminId).arg(draft));
    const QString planted = curl(u"/SAVEOUTINVOICE"_s, u"{\"ID_DB_USER\":\"%1\",\"ID\":\"%2\",\"DATA\":[{\"ID\":\"%3\",\"MARKS_NEW\":"
                                                       u"[{\"SGTIN\":\"PLANTED1\"}]}]}"_s.arg(adminId).arg(draft).arg(otherRow));
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the program did not end after the stop signal";
    }
    EXPECT_EQ(saved, u"{\"RESULT\":\"SUCCESS\"}"_s);
    EXPECT_EQ(planted, u"{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"Строка с ID=%1 не относится к накладной с ID=%2: марки не сохранены\"}"_s
                           .arg(otherRow)
                           .arg(draft));
    auto att = testdb::Attach(db);
    EXPECT_EQ(uib::UIBQueryValueDB(u"select doc_status from out_invoices where id = :id"_s, {draft}, att.get()).toInt(), 0);
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from out_invoices_marks"_s, {}, att.get()).toInt(), 0);
}
