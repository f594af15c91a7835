/*
 * Checks how TAppParamStr turns a command line into named values and answers questions about them,
 * and how the same class is offered to scripts. The tests pass argument lists through parse(),
 * while the script test uses the arguments of the running process. Spelling matters throughout: a
 * value given as its own argument keeps its case, one joined with an equals sign is upper-cased.
 * Passwords get special care, both in texts meant for logs and when read from a file.
 */
#include "AppParamStr.h"
#include "ScriptRegistry.h"
#include "TickStamp.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The program path comes first, as in a real command line; the parser takes AppPath from it and
// not a parameter.
TAppParamStr parse(const QStringList &args) { return TAppParamStr(QStringList{QStringLiteral("/opt/vex/vexlager")} + args); }
} // namespace

// Short names are folded into full ones when the value is a separate argument: -u bob sets USER.
// Joined with an equals sign the name stays as typed, so -U=bob sets U and leaves USER empty.
// Words that belong to no switch are dropped, quotes around a value are removed, and of repeated
// switches the last wins.
TEST(core, AppParamStrReadsSwitchesAndValues)
{
    struct Case
    {
        QStringList args;
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {{"-u", "bob", "-p", "my pass", "/db", "c:\\base\\store.fdb"}, "USER", "bob"},
        {{"-u", "bob", "-p", "my pass", "/db", "c:\\base\\store.fdb"}, "PASSWORD", "my pass"},
        {{"-u", "bob", "-p", "my pass", "/db", "c:\\base\\store.fdb"}, "DATABASE", "c:\\base\\store.fdb"},
        {{"-USER=bob"}, "USER", "BOB"},
        {{"-user", "bob"}, "USER", "bob"},
        {{"-U=bob"}, "USER", ""},
        {{"-U=bob"}, "U", "BOB"},
        {{"-UserName", "\"Иван Петров\""}, "USER", "Иван Петров"},
        {{"stray", "-server", "srv"}, "SERVER", "srv"},
        {{"-x=1", "lost", "-port", "3050"}, "X", "1"},
        {{"-server", "a", "-server", "b"}, "SERVER", "b"},
        {{"-AUTO", "-EXIT"}, "AUTO", ""},
        {{"-", "/", "", "-clientlib", "fb.so"}, "CLIENTLIB", "fb.so"},
        {{"-db", "/var/lib/vex/base.fdb", "/nosave"}, "DATABASE", "/var/lib/vex/base.fdb"},
        {{"-db", "/var/lib/vex/base.fdb", "/nosave"}, "NOSAVE", ""},
        {{"/db=/srv/x.fdb"}, "DB", "/SRV/X.FDB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.args).Values(c.name), c.expected) << qPrintable(c.args.join(' ')) << " " << qPrintable(c.name);

    const TAppParamStr p = parse({"-u", "bob", "-p", "my pass", "/db", "c:\\base\\store.fdb"});
    EXPECT_EQ(p.UserName(), QStringLiteral("bob"));
    EXPECT_EQ(p.Password(), QStringLiteral("my pass"));
    EXPECT_EQ(p.Database(), QStringLiteral("c:\\base\\store.fdb"));
    // Six arguments make three parameters, since a switch and its value count as one.
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(p.AppPath(), QStringLiteral("/opt/vex/"));

    const TAppParamStr flags = parse({"-AUTO", "-EXIT"});
    EXPECT_TRUE(flags.Auto());
    EXPECT_TRUE(flags.HasExit());
    // -EXIT alone is enough for Terminate().
    EXPECT_TRUE(flags.Terminate());
    EXPECT_FALSE(flags.NoSave());
    EXPECT_TRUE(flags.Find(QStringLiteral("auto")));
    EXPECT_EQ(parse({"/terminate"}).HasTerminate(), true);
    EXPECT_TRUE(parse({"-db", "/var/lib/vex/base.fdb", "/nosave"}).NoSave());

    // The first word has no switch before it, and the last follows a switch that already has its
    // value, so neither is kept.
    const TAppParamStr ignored = parse({"lost", "-x=1", "after"});
    EXPECT_EQ(ignored.Count(), 1);
    EXPECT_EQ(ignored.GetAllParams(), QStringLiteral("X=1\r\n"));
}

// The constructor has already parsed once, and Check goes over the same arguments without clearing
// the list. Two entries therefore become three: a joined parameter is appended, a separate one
// finds its old entry.
TEST(core, AppParamStrCheckAgainAddsTheParametersOnceMore)
{
    TAppParamStr p = parse({"-x=1", "-user", "bob"});
    p.Check();
    EXPECT_EQ(p.Count(), 3);  // X=1 twice, USER replaced in place
    EXPECT_EQ(p.GetAllParams(), QStringLiteral("X=1\r\nUSER=bob\r\nX=1\r\n"));
}

// MainScript goes by position among the script switches, MainScriptByNUMBER by the number in the
// name. With -script and -script7 the second script is position 1 but number 7. A plain -script
// counts as number 0, while -scriptlog and -scriptx are not scripts.
TEST(core, AppParamStrCountsScripts)
{
    const TAppParamStr p = parse({"-script0", "a.pas", "-scriptlog", "x.log", "-script1", "b.pas"});
    EXPECT_EQ(p.MainScript(0), QStringLiteral("a.pas"));
    EXPECT_EQ(p.MainScript(1), QStringLiteral("b.pas"));
    EXPECT_EQ(p.MainScript(2), QString());
    EXPECT_EQ(p.MainScriptByNUMBER(0), QStringLiteral("a.pas"));
    EXPECT_EQ(p.MainScriptByNUMBER(1), QStringLiteral("b.pas"));
    EXPECT_EQ(p.MainScriptLog(), QStringLiteral("x.log"));

    const TAppParamStr q = parse({"-script", "s.pas", "-script7", "z.pas", "-scriptx", "no.pas"});
    EXPECT_EQ(q.MainScript(0), QStringLiteral("s.pas"));
    EXPECT_EQ(q.MainScript(1), QStringLiteral("z.pas"));
    EXPECT_EQ(q.MainScript(2), QString());
    EXPECT_EQ(q.MainScriptByNUMBER(0), QStringLiteral("s.pas"));
    EXPECT_EQ(q.MainScriptByNUMBER(7), QStringLiteral("z.pas"));
}

TEST(core, SleepFromCommandLineWaitsTheGivenSeconds)
{
    QList<int> slept;
    // Records the milliseconds instead of waiting. The hook refers to a local list, so it is taken
    // out again before the test ends.
    SetSleepForTests([&slept](int ms) { slept << ms; });
    const QString prog = QStringLiteral("/opt/vex/vexlager");
    SleepFromCommandLine({prog, "-sleep", "x"});
    SleepFromCommandLine({prog, "-sleep", "2"});
    SleepFromCommandLine({prog, "-nosleep"});
    SetSleepForTests(nullptr);
    // Of the three command lines one waits: 2 seconds become 2000 ms. A value that is no number is
    // ignored, and -nosleep does not match.
    EXPECT_EQ(slept, QList<int>{2000});
}

// The password stays available through Password(), but both texts that may end up in a log show
// asterisks in its place.
TEST(core, AppParamStrKeepsThePasswordOutOfTexts)
{
    const TAppParamStr p = parse({"-u", "bob", "-p", "secret123", "-EXIT"});
    EXPECT_EQ(p.Password(), QStringLiteral("secret123"));
    for (const QString &text : {p.CommandLineForLog(), p.GetAllParams()}) {
        EXPECT_TRUE(text.contains(QStringLiteral("***"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("secret123"), Qt::CaseInsensitive)) << qPrintable(text);
    }
    // The rest of the line is kept as it was typed, with single blanks between arguments.
    EXPECT_EQ(p.CommandLineForLog(), QStringLiteral("/opt/vex/vexlager -u bob -p *** -EXIT"));

    // Covers the joined form and another switch name. A value containing a blank is still one
    // argument and is masked whole.
    const TAppParamStr q = parse({"-PASSWORD=secret123", "/pass", "x y"});
    // The joined form is upper-cased, so the search for the password has to ignore case or it
    // would miss a leak.
    EXPECT_EQ(parse({"-PASSWORD=secret123"}).Password(), QStringLiteral("SECRET123"));
    for (const QString &text : {q.CommandLineForLog(), q.GetAllParams()})
        EXPECT_FALSE(text.contains(QStringLiteral("secret123"), Qt::CaseInsensitive)) << qPrintable(text);
    EXPECT_EQ(q.CommandLineForLog(), QStringLiteral("/opt/vex/vexlager -PASSWORD=*** /pass ***"));
}

// The file counts only if its owner alone can read it. Its first line is the password, without the
// line end; later lines are ignored.
TEST(core, AppParamStrPasswordFileMustBePrivate)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Pw.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Tajna 1\r\nsecond line\n");
    f.close();
    // Set explicitly, because the mode of a new file depends on the umask of the process.
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(parse({"-PASSWORDFILE", file}).Values(QStringLiteral("PASSWORDFILE")), file);
    EXPECT_EQ(parse({"-PASSWORDFILE", file}).Password(), QStringLiteral("Tajna 1"));
    // A password given directly goes before the file.
    EXPECT_EQ(parse({"-PASSWORDFILE", file, "-p", "given"}).Password(), QStringLiteral("given"));
    // Once group and others may read the file it is refused, and the result is an empty password,
    // the same as for a missing file below.
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(parse({"-PASSWORDFILE", file}).Password(), QString());
    EXPECT_EQ(parse({"-PASSWORDFILE", file + QStringLiteral(".none")}).Password(), QString());
}

// Scripts are written against these declarations, so their exact text matters. The test then calls
// through the dispatcher to see that the declared names really work.
TEST(core, AppParamStrScriptModule)
{
    ScriptRegistry scope;
    RegisterCallMethodAppParamStr(scope);
    const ScriptBinding *b = scope.FindBinding(QStringLiteral("TCallMethodAppParamStr"));
    ASSERT_NE(b, nullptr);
    // Stops the test here if the number differs, as the lines below index the list.
    ASSERT_EQ(b->Functions().size(), 2u);
    EXPECT_EQ(b->Functions()[0].declaration, QStringLiteral("function ParamStr(Index: Integer): string"));
    EXPECT_EQ(b->Functions()[0].category, QStringLiteral("Shell(Drontex)"));
    EXPECT_EQ(b->Functions()[0].description, QStringLiteral("Возвращает параметр командной строки под номером Index"));
    EXPECT_EQ(b->Functions()[1].declaration, QStringLiteral("function ParamCount :integer"));
    EXPECT_EQ(b->Functions()[1].description, QStringLiteral("Возвращает количество параметров командной строки приложения"));
    const ScriptClassRecord *cls = b->FindClass(QStringLiteral("TAppParamStr"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->parent, QStringLiteral("TObject"));
    QStringList decls;
    for (const ScriptMethodRecord &m : cls->methods)
        decls << m.declaration;
    for (const char *d : {"constructor Create", "function Values(Index :String) :String",
                          "function MainScript(Index :integer=0) :String", "function MainScriptByNumber(Num :integer) :String",
                          "function Find(ParamName :String) :Boolean", "function GetAllParams :string", "procedure Check"})
        EXPECT_TRUE(decls.contains(QString::fromUtf8(d))) << d;

    // Calls through the dispatcher over this process's own command line.
    ScriptInstance none;
    // Index 0 is the program path; ParamCount does not include it, hence the minus one below.
    std::vector<Variant> args{Variant(0)};
    EXPECT_EQ(b->Call(none, QString(), QStringLiteral("ParamStr"), args).toString(), ProcessArguments().value(0));
    std::vector<Variant> noArgs;
    EXPECT_EQ(b->Call(none, QString(), QStringLiteral("ParamCount"), noArgs).toInt64(), ProcessArguments().size() - 1);
    ScriptInstance obj;
    // Create fills the empty instance it is given, and the method calls below need that same
    // instance.
    b->Call(obj, QStringLiteral("TAppParamStr"), QStringLiteral("Create"), noArgs);
    ASSERT_TRUE(obj);
    EXPECT_EQ(b->Call(obj, QStringLiteral("TAppParamStr"), QStringLiteral("Password"), noArgs).toString(), QString());
    EXPECT_EQ(b->Call(obj, QStringLiteral("TAppParamStr"), QStringLiteral("HasTerminate"), noArgs).toBool(), false);

    // A scope that already knows ParamStr keeps its own.
    ScriptRegistry other;
    // The existing function differs in letter case and parameter name but is still taken as the
    // same one. ParamStr is therefore skipped and ParamCount alone is added.
    other.AddBinding(QStringLiteral("Shell"), ScriptDispatcher())
        .AddFunction(QStringLiteral("function paramstr(I: Integer): string"), QStringLiteral("x"), QStringLiteral("y"));
    RegisterCallMethodAppParamStr(other);
    const ScriptBinding *b2 = other.FindBinding(QStringLiteral("TCallMethodAppParamStr"));
    ASSERT_EQ(b2->Functions().size(), 1u);
    EXPECT_EQ(b2->Functions()[0].declaration, QStringLiteral("function ParamCount :integer"));
}
