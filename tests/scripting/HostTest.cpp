/*
 * Runs scripts end to end, through the host class TMyFastScript and through ExecuteCommandEx, to
 * pin down where a script is found, what its errors read like, how a command string is split and
 * who frees the host. The tests share one fixture that puts up a scripts folder, a recording UI
 * port and a fresh module list, and takes them down in reverse dependency order. Scripts answer
 * through the routines of TTestRecorder, which write to one process-wide record that a test reads
 * after the run. Modules have to be added before the first host is created, because the list
 * refuses additions after that.
 */
#include "AppDataFolderUnit.h"
#include "DbFilesStore.h"
#include "ExecuteCommand.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "FunctionSetDescription.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "RepoManagerService.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "ServiceRegistry.h"
#include "SettingsLinks.h"
#include "TestDatabase.h"
#include "zvShowHintUnit.h"
#include "fsObjects.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// What scripts hand to the test through Record(Name, Value), and how often calc.pas ran its main.
struct Recorded
{
    // Inserting under an existing name replaces the value, so a test can run the same script
    // several times and read the latest result without clearing the map.
    QMap<QString, Variant> values;
    int mainRuns = 0;
};
Recorded &recorded()
{
    // Lives for the whole process, so values from one test would reach the next if SetUp did not
    // assign a fresh Recorded.
    static Recorded r;
    return r;
}

void registerTestModule()
{
    // The handlers capture nothing and go through recorded(), so they do not depend on the
    // lifetime of any fixture.
    ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "TTestRecorder", [](ScriptScope &s) {
        s.AddMethod("procedure Record(const Name: string; Value: Variant)",
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        recorded().values.insert(c.ArgString(0), c.Arg(1));
                        return Variant();
                    }, "Peloria", "Запоминает значение для теста");
        s.AddMethod("procedure BumpMain", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            // Called from the main block of calc.pas, which lets a test tell a run of the script
            // from a mere call of one of its functions.
            ++recorded().mainRuns;
            return Variant();
        }, "Peloria", "Считает запуски");
        s.AddMethod("procedure TestExecSQL(const SQL: string; Params: array of variant; Db: TObject)",
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        // Turns the third script argument back into a database pointer;
                        // HeadlessScriptAgainstTheDatabase passes it in as an object variant.
                        fib::FibExecSQL(c.ArgString(0), c.ArgList(1), c.ArgObjectAs<fb::Database>(2));
                        return Variant();
                    }, "Peloria", "Исполняет SQL");
    });
}

// Scripts folder, modules and (optionally) the database file store of a fresh database.
class HostFixture : public DbTest
{
protected:
    QTemporaryDir tmp;
    std::shared_ptr<TRecordingUiPort> ui = std::make_shared<TRecordingUiPort>();
    // The port that was active before SetUp, put back by TearDown so that later tests do not write
    // into this recorder.
    std::shared_ptr<IUiPort> savedUi;
    // Stays null unless a test calls useStore(), so by default scripts come from disk alone.
    std::shared_ptr<DbFilesStore> store;

    QString scripts() const { return tmp.path() + "/scripts/"; }
    void put(const QString &path, const QByteArray &text)
    {
        // QFile does not create folders, and some tests write below folders that do not exist yet,
        // such as x/ or D/.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failed assertion leaves only this helper, not the calling test. The file is closed and
        // flushed when f goes out of scope, so a script loaded afterwards sees the whole text.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void putStore(const QString &name, const QByteArray &text)
    {
        store->DBFileFromBytes(name, text, 0, ptNone);
    }
    void useStore() { store = DbFilesStore::Register(db()); }

    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(scripts());
        SetScriptsPath(scripts());
        savedUi = SetUiPort(ui);
        // Reopens the list, which an earlier test closed by creating a host; without this the
        // registrations below would be refused.
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        registerTestModule();
        recorded() = Recorded();
    }
    void TearDown() override
    {
        // Hosts kept by a command go first, while the store, the UI port and the modules they were
        // created with are still in place.
        FreeKeptCommandObjects();
        // Both services are taken out whether or not the test registered them. The store leaves
        // the registry before the fixture drops its own pointer, and the database under it closes
        // last, in DbTest::TearDown.
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
        store.reset();
        SetUiPort(savedUi);
        SetScriptsPath(QString());
        ScriptModuleList::instance().ResetForTests();
        DbTest::TearDown();
    }
};
using scripting_Host = HostFixture;
using scripting_Runner = HostFixture;

// Returns the text that ExecuteCommandEx hands back through its last parameter. By default the
// host is freed after the call; pass false for freeAfter to keep it alive.
QString run(const QString &cmd, int mode = 0, const QStringList &names = {}, const std::vector<Variant> &values = {},
            bool freeAfter = true)
{
    QString r;
    ExecuteCommandEx(cmd, mode, names, values, freeAfter, r);
    return r;
}

// Gives the message of an Exception or a marker text when nothing was thrown, so comparing with
// the marker shows whether a call failed. Exceptions of other types pass through and fail the
// test.
QString thrown(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST_F(scripting_Host, StoreFirstThenFoldersThenTheFileAndIncludesDiskFirst)
{
    useStore();
    // The two copies differ only in the value of m, so reading m after the run shows which one was
    // loaded.
    putStore("scripts\\abc.pas", "var m: string; begin m := 'store'; end.");
    put(scripts() + "abc.pas", "var m: string; begin m := 'disk'; end.");
    TMyFastScript h;
    h.LoadFromFile("abc.pas");
    ASSERT_TRUE(h.Compile()) << h.ErrorMsg.toStdString();
    h.Execute();
    EXPECT_EQ(h.GetVariable("m").toString(), QStringLiteral("store"));
    EXPECT_EQ(h.FileName(), QStringLiteral("scripts\\abc.pas"));
    EXPECT_EQ(h.Evaluate("ScriptFilename").toString(), QStringLiteral("scripts\\abc.pas"));
    ASSERT_GE(h.IncludePath.Count(), 2);
    // The include folders follow the origin of the main script: the store's folder comes first for
    // a stored script, then the scripts folder on disk.
    EXPECT_EQ(h.IncludePath[0], QStringLiteral("scripts\\"));
    EXPECT_EQ(h.IncludePath[1], scripts());
    EXPECT_EQ(fs::variantToObject(h.Evaluate("SelfScript")), &h);

    TMyFastScript upper;
    // The name already has its folder and a different letter case, yet it must reach the same
    // stored script: the lookup ignores case and does not add the folder twice.
    upper.LoadFromFile("Scripts\\abc.pas");
    ASSERT_TRUE(upper.Compile());
    upper.Execute();
    EXPECT_EQ(upper.GetVariable("m").toString(), QStringLiteral("store"));

    // a stored main including lib.pas: the disk copy first, the stored one once the disk one is gone
    putStore("scripts\\main.pas", "uses 'lib.pas';\nbegin end.");
    put(scripts() + "lib.pas", "function Who: string; begin Result := 'disk'; end;\nbegin end.");
    putStore("scripts\\lib.pas", "function Who: string; begin Result := 'store'; end;\nbegin end.");
    TMyFastScript m;
    m.LoadFromFile("main.pas");
    ASSERT_TRUE(m.Compile()) << m.ErrorMsg.toStdString();
    EXPECT_EQ(m.Evaluate("Who").toString(), QStringLiteral("disk"));
    // Only Compile is repeated, on the same host, so the include is looked up again at each
    // compilation and not remembered from the load.
    QFile::remove(scripts() + "lib.pas");
    ASSERT_TRUE(m.Compile()) << m.ErrorMsg.toStdString();
    EXPECT_EQ(m.Evaluate("Who").toString(), QStringLiteral("store"));

    // without a store the disk file loads silently
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    TMyFastScript d;
    d.LoadFromFile("abc.pas");
    EXPECT_EQ(d.FileName(), scripts() + "abc.pas");
    ASSERT_TRUE(d.Compile());
    d.Execute();
    EXPECT_EQ(d.GetVariable("m").toString(), QStringLiteral("disk"));
    EXPECT_EQ(d.IncludePath[0], scripts());
}

TEST_F(scripting_Host, NamesNotFoundDialectsAndIncludeFolders)
{
    struct Case
    {
        QString value, message;
    };
    // The message repeats the name exactly as given, quotes included; an empty name therefore
    // leaves two spaces in a row.
    const Case cases[] = {
        {"nosuch.pas", "Скрипт nosuch.pas не найден."},
        {"", "Скрипт  не найден."},
        {"\"nosuch.pas\"", "Скрипт \"nosuch.pas\" не найден."},
        {"/nonexistent/dir/x.pas", "Скрипт /nonexistent/dir/x.pas не найден."},
    };
    // One host serves all the cases, which also shows that a failed load leaves the file name
    // empty and the host usable.
    TMyFastScript h;
    for (const Case &c : cases) {
        EXPECT_EQ(thrown([&] { h.LoadFromFile(c.value); }), c.message);
        EXPECT_TRUE(h.FileName().isEmpty());
    }

    // A file whose name merely begins with nolib.pas must not satisfy the include.
    put(scripts() + "nolib.pas.main", "");
    put(scripts() + "usesno.pas", "uses 'nolib.pas';\nbegin end.");
    // Loading succeeds because includes are resolved by Compile; the missing unit is thus reported
    // through ErrorMsg and not by an exception.
    h.LoadFromFile("usesno.pas");
    EXPECT_FALSE(h.Compile());
    EXPECT_EQ(h.ErrorMsg, QStringLiteral("Модуль nolib.pas не найден скриптом!"));

    // A quoted absolute path outside the scripts folder: the quotes are dropped, and the file's
    // own folder becomes the first include folder.
    const QString vb = tmp.path() + "/x/y.vb";
    put(vb, "x = 1");
    TMyFastScript b;
    b.LoadFromFile("'" + vb + "'");
    EXPECT_EQ(b.SyntaxType, QStringLiteral("BasicScript"));
    EXPECT_EQ(b.FileName(), vb);
    EXPECT_EQ(b.IncludePath[0], tmp.path() + "/x/");
    // The extension is recognised as BasicScript, but recognising a language does not mean that it
    // compiles.
    EXPECT_FALSE(b.Compile());

    put(scripts() + "notes.txt", "begin end.");
    TMyFastScript t;
    t.LoadFromFile("notes.txt");
    EXPECT_EQ(t.SyntaxType, QString());
    struct Ext
    {
        const char *name, *syntax;
    };
    // Extensions match in any letter case, and a name without one counts as Pascal. In dir.x/a the
    // dot belongs to the folder, so the file has no extension. An unknown extension differs from a
    // missing one: notes.txt above gets an empty syntax.
    for (const Ext &e : {Ext{"a", "PascalScript"}, Ext{"a.PAS", "PascalScript"}, Ext{"a.cpp", "C++Script"},
                         Ext{"a.c", "C++Script"}, Ext{"a.VBS", "BasicScript"}, Ext{"a.bas", "BasicScript"},
                         Ext{"a.js", "JScript"}, Ext{"dir.x/a", "PascalScript"}})
        EXPECT_EQ(ScriptSyntaxByName(e.name), QString::fromLatin1(e.syntax)) << e.name;
}

TEST_F(scripting_Host, ErrorTextsEvaluateAndVariables)
{
    put(scripts() + "bad.pas", "var x: integer; begin x := ; end.");
    TMyFastScript h;
    h.LoadFromFile("bad.pas");
    EXPECT_FALSE(h.Compile());
    ASSERT_FALSE(h.ErrorMsg.isEmpty());
    // Column 28 is the semicolon after ":=", where an expression was expected. The main script has
    // no module name, which leaves two spaces before the position.
    const QString text = QStringLiteral("Ошибка : ") + h.ErrorMsg + QStringLiteral(" в модуле  (1:28)");
    EXPECT_EQ(h.GetErrorString(), text);
    try {
        h.RaiseErrorStr();
        FAIL();
    } catch (const MyScriptCompilerException &e) {
        EXPECT_EQ(e.message(), text);
    }
    h.HintErrorStr();
    CreateHintE(QStringLiteral("direct"), QString()); // an empty header as the alerts fill it
    auto hints = ui->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0].Text, text);
    // Header and duration are compared with those of a hint made directly, so the test keeps
    // holding if the defaults change.
    EXPECT_EQ(hints[0].Header, hints[1].Header);
    EXPECT_EQ(hints[0].Sec, hints[1].Sec);
    EXPECT_EQ(hints[0].HintType, mtError);
    h.ShowErrorStr();
    auto boxes = ui->Records(UiRecord::Message);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, text);
    EXPECT_EQ(boxes[0].MessageKind, TMessageKind::Error);

    EXPECT_TRUE(thrown([&] { h.Evaluate("1 div 0"); }).startsWith(QStringLiteral("Ошибка выполнения функции: ")));

    // The same host takes new text after a failed compilation; the earlier error must not stick.
    h.Lines().SetText("var ID: int64; begin ID := ID * 2; end.");
    ASSERT_TRUE(h.Compile());
    // Set between Compile and Execute: the text "15" is converted by the named type and lands in
    // the script's own ID, so the script doubles a number and gives 30 as Int64.
    h.SetVariable("ID", "int64", Variant("15"));
    h.Execute();
    Variant id = h.GetVariable("ID");
    EXPECT_EQ(id.type(), Variant::Int64);
    EXPECT_EQ(id.toInt64(), 30);
    // Extra is not declared in the script; setting it creates a variable that later expressions
    // can use.
    h.SetVariable("Extra", "string", Variant("x"));
    EXPECT_EQ(h.Evaluate("Extra").toString(), QStringLiteral("x"));
    h.SetVariable("Obj", "tDataSet", Variant(0));
    // The type name is matched in any letter case, and the text becomes a real Int64 value.
    h.SetVariable("Big", "INT64", Variant("7"));
    EXPECT_EQ(h.Evaluate("Big").type(), Variant::Int64);
}

TEST_F(scripting_Host, ScriptsDriveHostsThroughTheBinding)
{
    put(scripts() + "bad.pas", "var x: integer; begin x := ; end.");
    put(scripts() + "calc.pas", "function Sum(a, b: integer): integer; begin Result := a + b; end;\nbegin BumpMain; end.");
    TMyFastScript h;
    // A script creates a host of its own, fails to compile bad.pas in it and then reuses it for
    // calc.pas. CallFunction with 1 and 2 gives 3, and Evaluate of Sum(3, 4) gives 7.
    h.Lines().SetText("var h: TMyFastScript; ok: boolean; r: string; v, e: variant;\n"
                      "begin h := TMyFastScript.Create(nil); h.LoadFromFile('bad.pas'); ok := h.Compile; r := h.GetErrorString;\n"
                      "h.LoadFromFile('calc.pas'); h.Compile; v := h.CallFunction('Sum', [1, 2]); e := h.Evaluate('Sum(3, 4)');\n"
                      "h.Free; end.");
    ASSERT_TRUE(h.Compile()) << h.ErrorMsg.toStdString() << h.ErrorPos.toStdString();
    // Counted while the outer host already exists, so an equal count afterwards means that h.Free
    // in the script destroyed the inner one.
    int before = TMyFastScript::LiveCount();
    h.Execute();
    EXPECT_EQ(TMyFastScript::LiveCount(), before);
    EXPECT_FALSE(h.GetVariable("ok").toBool());
    EXPECT_TRUE(h.GetVariable("r").toString().startsWith(QStringLiteral("Ошибка : ")));
    EXPECT_EQ(h.GetVariable("v").toInt(), 3);
    EXPECT_EQ(h.GetVariable("e").toInt(), 7);

    // IsRunning can only be read from a script, so the assignment is refused at compilation and
    // nothing runs.
    h.Lines().SetText("var h: TMyFastScript; begin h := TMyFastScript.Create(nil); h.IsRunning := true; end.");
    EXPECT_FALSE(h.Compile());

    // Assigning a bare name to FileName resolves it as a load does: reading it back gives the full
    // path in the scripts folder.
    h.Lines().SetText("var h: TMyFastScript; n: string; c: integer;\n"
                      "begin h := TMyFastScript.Create(nil); h.FileName := 'calc.pas'; n := h.FileName;\n"
                      "h.SyntaxType := 'PascalScript'; c := h.Count; h.Free; end.");
    ASSERT_TRUE(h.Compile()) << h.ErrorMsg.toStdString();
    h.Execute();
    EXPECT_EQ(h.GetVariable("n").toString(), scripts() + "calc.pas");
    EXPECT_GT(h.GetVariable("c").toInt(), 0);
}

TEST_F(scripting_Host, DescriptionOfAFreshHost)
{
    const QString xml = DescribeFunctionSet();
    QTemporaryDir d;
    QFile f(d.path() + "/set.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    // Closed before xmllint starts, so that the other process reads the complete text.
    f.close();
    QProcess lint;
    lint.start("xmllint", {"--noout", f.fileName()});
    // Also fails when xmllint is not installed, since waiting on a process that could not start
    // returns false.
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // These are matched character by character, including the spacing of the declarations, such as
    // the two spaces before GetErrorString.
    for (const char *needle : {"<Category name=\"CommonUtils(Drontex)\">",
                               "text=\"function GetLogFilesDir :string\" description=\"Получить имя стандартного каталога логов для приложения\"",
                               "<Class text=\"TLogFile = TObject\">", "text=\"function AddStr(const Mess :string) :string\"",
                               "<Class text=\"TMyFastScript = TComponent\">", "text=\"function  GetErrorString :string\"",
                               "text=\"property IsRunning: boolean\"", "<Variable text=\"SelfScript: TMyFastScript\"/>",
                               "<Variable text=\"ScriptFilename: string\"/>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(needle))) << needle;
    // Length has to stand inside the ctString category: the search starts at the opening tag and
    // must hit before the next closing tag. A missing text gives -1 and fails one of the
    // comparisons.
    int ctString = xml.indexOf("<Category name=\"ctString\">");
    ASSERT_GE(ctString, 0);
    int length = xml.indexOf("text=\"function Length(", ctString);
    EXPECT_GT(length, ctString);
    EXPECT_LT(length, xml.indexOf("</Category>", ctString));
}

TEST_F(scripting_Runner, ScriptCommandsValuesAndVariables)
{
    put(scripts() + "calc.pas", "function Sum(a, b: integer): integer; begin Result := a + b; end;\nbegin BumpMain; end.");
    put(scripts() + "run.pas", "var Mode: string; ID: int64;\nbegin Record('Mode', Mode); Record('ID2', ID * 2); end.");
    // Calls after "?" are separated by "&" and their results joined with a comma. The main block
    // does not run for them, which the zero count confirms; without "?" it runs once and the
    // result is empty.
    EXPECT_EQ(run("calc.pas?Sum(1,2)&Sum(3,4)"), QStringLiteral("3, 7"));
    EXPECT_EQ(recorded().mainRuns, 0);
    EXPECT_EQ(run("calc.pas"), QString());
    EXPECT_EQ(recorded().mainRuns, 1);

    // A value without a type stays a string, while ID:int64=15 becomes a number and is recorded
    // doubled as 30.
    run("run.pas?Mode=2&ID:int64=15");
    EXPECT_TRUE(recorded().values["Mode"].identical(Variant("2")));
    EXPECT_EQ(recorded().values["ID2"].toInt64(), 30);
    // When a name comes both in the command and in the list, the command wins: Mode is 5, not 1.
    // ID comes from the list alone, spaces around its colon are ignored, and 4 doubles to 8.
    run("run.pas?Mode=5", 0, {"Mode", "ID : int64"}, {Variant("1"), Variant(4)});
    EXPECT_EQ(recorded().values["Mode"].toString(), QStringLiteral("5"));
    EXPECT_EQ(recorded().values["ID2"].toInt64(), 8);
    // A name without a matching value is skipped instead of reading past the end of the values.
    run("run.pas", 3, {"Mode", "Unpaired"}, {Variant("1")});
    EXPECT_EQ(recorded().values["Mode"].toString(), QStringLiteral("1"));

    EXPECT_EQ(run("?1+2"), QStringLiteral("3"));
    EXPECT_EQ(run("\"?2*3\""), QStringLiteral("6"));
    // One failing expression fails the whole command; the 3 from the first one is not returned.
    EXPECT_TRUE(thrown([] { run("?1+2&1 div 0"); }).startsWith(QStringLiteral("Ошибка выполнения функции: ")));

    put(scripts() + "fail.pas", "var x: integer; begin x := 0; x := 1 div x; end.");
    QString failed = thrown([] { run("fail.pas"); });
    EXPECT_NE(failed, QStringLiteral("<no exception>"));
    put(scripts() + "bad.pas", "var x: integer; begin x := ; end.");
    EXPECT_TRUE(thrown([] { run("bad.pas"); }).startsWith(QStringLiteral("Ошибка : ")));

    put(scripts() + "x.vb", "x = 1");
    EXPECT_EQ(thrown([] { run("x.vb"); }), QStringLiteral("Ошибка : Язык скрипта BasicScript не поддерживается в модуле  ()"));
    // No x.js was written, yet the message is not "not found": the kind of script is refused
    // before the file is looked for.
    EXPECT_EQ(thrown([] { run("x.js"); }), QStringLiteral("Активные скрипты (VBScript, JScript) недоступны в этой системе"));
    EXPECT_EQ(thrown([] { run("nosuch.pas"); }), QStringLiteral("Скрипт nosuch.pas не найден."));
}

TEST_F(scripting_Runner, ProgramsStartWithoutAShell)
{
    // A program that started gives a result above 32; a program that cannot be found gives 2, and
    // so does an empty command.
    EXPECT_GT(run("/bin/true").toInt(), 32);
    EXPECT_EQ(run("/nonexistent/prog"), QStringLiteral("2"));
    EXPECT_EQ(run("a.exe?b", 1), QStringLiteral("2"));
    EXPECT_EQ(run("", 0), QStringLiteral("2"));

    const QString dir = tmp.path() + "/D";
    // The program writes its working folder to the file named by its first argument, which is the
    // part of the command after "?".
    put(dir + "/p.sh", "#!/bin/sh\npwd > \"$1\"\n");
    QFile::setPermissions(dir + "/p.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = tmp.path() + "/out.txt";
    EXPECT_GT(run(dir + "/p.sh?" + out).toInt(), 32);
    QElapsedTimer t;
    t.start();
    // The command returns without waiting for the program. The shell creates out.txt empty before
    // pwd writes to it, so the loop waits for a size above zero and not just for the file.
    while (QFileInfo(out).size() == 0 && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before the comparison.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()).trimmed(), QDir(dir).canonicalPath());
}

TEST_F(scripting_Runner, ReportCommandsReachOneManagerEach)
{
    auto factory = RegisterRecordingRepoManagerFactory();
    // The text before the bracket is the group, the bracketed text the report, and the word after
    // "?" the mode: preview gives 2, print gives 1, and no word gives 0.
    run("Накладная[Вариант 2].fr3?preview");
    run("Отчет.qrsa");
    // Unlike a script command, the report gets the value from the list, 7, and not the 5 in the
    // text; it arrives as a single variable.
    run("R.fr3?ID=5&print", 0, {"ID:int64"}, {Variant(qint64(7))});
    auto recs = factory->Records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]->GroupName, QStringLiteral("Накладная"));
    EXPECT_EQ(recs[0]->CurrentReportName, QStringLiteral("Вариант 2"));
    EXPECT_EQ(recs[0]->Executed, std::vector<int>({2}));
    EXPECT_EQ(recs[1]->GroupName, QStringLiteral("Отчет"));
    EXPECT_EQ(recs[1]->CurrentReportName, QString());
    EXPECT_EQ(recs[1]->Executed, std::vector<int>({0}));
    ASSERT_EQ(recs[2]->Variables.size(), 1u);
    EXPECT_EQ(recs[2]->Variables[0].first, QStringLiteral("ID"));
    EXPECT_EQ(recs[2]->Variables[0].second.toInt64(), 7);
    EXPECT_EQ(recs[2]->Executed, std::vector<int>({1}));

    struct Mode
    {
        const char *text;
        int mode;
    };
    for (const Mode &m : {Mode{"design", 3}, Mode{"EDIT", 3}, Mode{"EXPORT", 5}, Mode{"7", 7}, Mode{"abc", 0}, Mode{"", 0}})
        EXPECT_EQ(ReportModeOf(QString::fromLatin1(m.text)), m.mode) << m.text;
    // A report name of 1500 characters is cut to 1000, and a mode given as a digit is used as it
    // is.
    run("G[" + QString(1500, 'v') + "].xls?4", 0);
    EXPECT_EQ(factory->Records().back()->CurrentReportName.size(), 1000);
    EXPECT_EQ(factory->Records().back()->Executed, std::vector<int>({4}));
}

TEST_F(scripting_Runner, FreeAfterDecidesWhoFreesTheHost)
{
    put(scripts() + "fail.pas", "var x: integer; begin x := 0; x := 1 div x; end.");
    int before = TMyFastScript::LiveCount();
    // The host must be freed on the way out of a failed run too, hence the count comparison after
    // the exception.
    EXPECT_NE(thrown([] { run("fail.pas", 0, {}, {}, true); }), QStringLiteral("<no exception>"));
    EXPECT_EQ(TMyFastScript::LiveCount(), before);

    // kept: an event handler the script attached still runs after the call
    ScriptModuleList::instance().ResetForTests();
    struct Holder : QObject
    {
        ScriptEventHandler onPing;
    };
    // Static so that the handlers can reach the local Holder without capturing it; it is cleared
    // at the end because h dies with the test.
    static Holder *holder = nullptr;
    Holder h;
    holder = &h;
    ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "THolder", [](ScriptScope &s) {
        ClassEntry *c = s.AddClass("THolder", "TObject");
        c->AddEvent("OnPing", [](QObject *, ScriptEventHandler f) { holder->onPing = f; });
        s.AddMethod("function TheHolder: THolder", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            return ScriptResult::Object(holder, "THolder");
        });
    });
    registerTestModule();
    put(scripts() + "hook.pas", "procedure Ping(var V: Variant); begin V := V + 1; end;\n"
                                "var o: THolder; begin o := TheHolder; o.OnPing := @Ping; end.");
    // With freeAfter false the host stays alive in the kept list, so the routine attached to
    // OnPing still has a script to run in.
    run("hook.pas", 0, {}, {}, false);
    EXPECT_EQ(TMyFastScript::LiveCount(), before + 1);
    EXPECT_EQ(KeptCommandObjectCount(), 1);
    std::vector<Variant> args{Variant(1)};
    ASSERT_TRUE(bool(h.onPing));
    // V is a var parameter, so the script's result comes back in the same vector: 1 becomes 2.
    h.onPing(args);
    EXPECT_EQ(args[0].toInt(), 2);
    FreeKeptCommandObjects();
    EXPECT_EQ(TMyFastScript::LiveCount(), before);
    // The Holder still has its handler after the host is gone. Calling it must do nothing, so the
    // argument stays 1.
    args[0] = Variant(1);
    h.onPing(args);
    EXPECT_EQ(args[0].toInt(), 1);
    holder = nullptr;
}

TEST_F(scripting_Runner, HeadlessScriptAgainstTheDatabase)
{
    fib::FibExecSQL("create table T_JOB (N integer)", {}, db());
    useStore();
    putStore("scripts\\job.pas", "var Db: TObject;\nbegin TestExecSQL('insert into T_JOB (N) values (:N)', [7], Db); end.");
    QString r;
    // The database travels as an object variant under a typed name, the same way as any other
    // command variable.
    ExecuteCommandEx("job.pas", 0, {"Db:TpFibDatabase"}, {fs::objectToVariant(db())}, true, r);
    EXPECT_EQ(r, QString());
    // The store lets go of the database before the connections are closed. The row is then read by
    // file path, so finding 7 shows that the insert was committed.
    store.reset();
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    CloseAll();
    EXPECT_TRUE(testdb::Isql(path(), "select N from T_JOB;").contains("7"));
}

TEST_F(scripting_Runner, ScriptingStartAndEnd)
{
    const QString saved = GetProgramFilePath();
    // InitScripting derives the scripts folder from the folder of the program file, replacing the
    // one set by the fixture.
    SetProgramFilePath(tmp.path() + "/prog/vexlager");
    InitScripting();
    EXPECT_EQ(ScriptsPath(), tmp.path() + "/prog/scripts/");
    auto runner = GetService<ICommandRunner>();
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->ExecuteCommandEx("?5*5", 0, {}, {}, true), QStringLiteral("25"));
    DoneScripting();
    EXPECT_EQ(ScriptsPath(), QString());
    // The local runner pointer is still held here, so this checks that the registry entry is gone,
    // not that the object was destroyed.
    EXPECT_FALSE(GetService<ICommandRunner>());
    SetProgramFilePath(saved);
}
