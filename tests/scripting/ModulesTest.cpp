/*
 * Checks the contract between script modules and the engine. A module is a function that registers
 * routines, classes and events on a ScriptScope; attaching runs the modules against a new
 * TfsScript, and script code then reaches their handlers through a CallContext. The module list is
 * process-wide and closes once a host exists, so the fixtures reset it around every test and a
 * test adds its modules before it creates a host. The last two tests leave the list aside and hand
 * engine-style natives directly to an engine scope and to a plain collector scope.
 */
#include "../foundation/TempProfile.h"
#include "Codepage.h"
#include "EngineScriptScope.h"
#include "LogFileUnit.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "fsObjects.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class TA : public QObject
{
public:
    // GetValue returns this, so a 5 in the script shows that the call reached the native object.
    int value = 5;
};
// Not derived from TA on purpose: scripts are told that it is, which lets a test reach the failing
// native cast.
class TB : public QObject
{
};

// A native object with a 5-argument event whose 4th argument is var.
class TGridLike : public QObject
{
public:
    std::function<void(QObject *sender, int col, int row, QString &text, bool selected)> OnGetCellParams;
    QString Fire(int col, int row)
    {
        // The starting text survives when no handler is attached, or when the attached one no
        // longer does anything. Fire's result thus shows whether a script took part.
        QString text = QStringLiteral("native");
        if (OnGetCellParams)
            OnGetCellParams(this, col, row, text, true);
        return text;
    }
};

struct Seen
{
    // Entry i here belongs to entry i of args; both grow together, once per recorded call.
    QStringList names;
    std::vector<std::vector<Variant>> args;
};

// A module over the contract: the shapes of a real one (var parameters, defaults, mixed-case
// names, classes with read-only, indexed and event members).
ScriptModuleFactory testModule(std::shared_ptr<Seen> seen)
{
    // The factory and the handlers hold shared copies of seen, so the record outlives whichever of
    // the test, the list or the host goes first.
    return [seen](ScriptScope &s) {
        auto record = [seen](const QString &name, CallContext &c) {
            seen->names << name;
            // The arguments are copied before the handler does its work, so the record keeps the
            // incoming values even when a var argument is rewritten afterwards.
            std::vector<Variant> a;
            for (int i = 0; i < c.Count(); ++i)
                a.push_back(c.Arg(i));
            seen->args.push_back(a);
        };
        // One handler stands behind several declarations and tells them apart by name, which the
        // engine passes in upper case however the declaration spells it.
        ScriptHandler dispatch = [record](QObject *, ClassEntry *, const QString &name, CallContext &c) -> Variant {
            record(name, c);
            if (name == QLatin1String("INCSTR") || name == QLatin1String("INCSTRF")) {
                QString v = c.ArgString(0);
                QString d = c.ArgString(2);
                // The delimiter goes in only when there is already text: 'a', 'b' and ';' give
                // "a;b", while an empty value would give just "b".
                v += (v.isEmpty() ? QString() : d) + c.ArgString(1);
                if (name == QLatin1String("INCSTR")) {
                    // A var parameter changes only through SetArg; v is a local copy, and the
                    // procedure itself returns nothing.
                    c.SetArg(0, v);
                    return Variant();
                }
                return ScriptResult::String(v);
            }
            if (name == QLatin1String("DBEXECSQL"))
                return ScriptResult::Integer(1);
            return Variant(); // GETWORD, NOBRANCH …: no branch
        };
        const QString cat = QStringLiteral("Strings(Drontex)");
        s.AddMethod("procedure IncStr(Var Value :string; AddValue :String; Delimiter :string = '')", dispatch, cat, "Добавить");
        s.AddMethod("function IncStrF(Value :string; AddValue :String; Delimiter :string = '') :string", dispatch, cat, "Добавить");
        s.AddMethod("function DBExecSQL(const SQL: string): integer", dispatch, "Peloria", "SQL");
        // The default mixes a quoted space with the character codes 13 and 9, so the declaration
        // parser has to join them into one three-character string.
        s.AddMethod("function GetWord(const Str: string; First: integer; SpaceChars: string = ' '#13#9; LeftTrim: boolean =true): string",
                    dispatch, cat, "Слово");
        s.AddMethod("function NoBranch(a: integer): string", dispatch, cat, "Нет ветки");
        // The name is already taken, so this registration is dropped. A script calling NoBranch
        // gets the empty result of the first one, not "second".
        s.AddMethodIfNew("function NoBranch(a: integer): string",
                         [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant("second"); });
        s.AddMethod("function Conv(Kind: integer; V: Variant): Variant",
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) -> Variant {
                        // Each kind pairs an argument reader with a result wrapper of the same
                        // type, so one routine covers the conversions in both directions. Kind 4
                        // returns the length of the list it received.
                        switch (c.ArgInteger(0)) {
                        case 0: return Variant(int(c.ArgChar(1).unicode()));
                        case 1: return ScriptResult::Currency(c.ArgCurrency(1));
                        case 2: return ScriptResult::Word(c.ArgWord(1));
                        case 3: return ScriptResult::DateTime(c.ArgDateTime(1));
                        case 4: return Variant(int(c.ArgList(1).size()));
                        case 5: return ScriptResult::Byte(c.ArgByte(1));
                        case 6: return ScriptResult::Cardinal(c.ArgCardinal(1));
                        }
                        return Variant();
                    }, cat, "Преобразования");

        ClassEntry *a = s.AddClass("TA", "TObject");
        a->AddConstructor("constructor Create", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            // The new object has no parent, so the script that created it has to free it, as
            // x.Free does in the class test.
            return ScriptResult::Object(new TA);
        });
        a->AddMethod("function GetValue: integer", [](QObject *inst, ClassEntry *, const QString &, CallContext &) {
            // The cast checks the real C++ class of the instance; calling this on a TB raises
            // EInvalidCast.
            return Variant(CallContext::Cast<TA>(inst)->value);
        });
        // Only a getter is given, which makes the property read-only for scripts.
        a->AddProperty("Fixed", "integer", [](QObject *, ClassEntry *, const QString &) { return Variant(42); });
        // One handler serves reading and writing; the suffix .GET or .SET on the name tells which.
        // When writing, the assigned value follows the indexes as the last argument.
        a->AddIndexProperty("CellValue", "Col, Row: Integer", "Variant",
                            [record](QObject *, ClassEntry *, const QString &name, CallContext &c) -> Variant {
                                record(name, c);
                                return Variant(c.ArgInteger(0) * 10 + c.ArgInteger(1));
                            });
        // The parent named here counts for scripts only, so GetValue compiles on a TB although the
        // C++ classes are unrelated.
        ClassEntry *b = s.AddClass("TB", "TA");
        b->AddConstructor("constructor Create", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            return ScriptResult::Object(new TB);
        });
        ClassEntry *g = s.AddClass("TGridLike", "TObject");
        g->AddEvent("OnGetCellParams", [](QObject *inst, ScriptEventHandler h) {
            auto *grid = CallContext::Cast<TGridLike>(inst);
            // Assigning nil in a script arrives as an empty handler. The native event has to be
            // cleared too, or the grid would go on calling into nothing.
            if (!h) {
                grid->OnGetCellParams = nullptr;
                return;
            }
            // Bridges the native signature to the script one. The handler is captured by value
            // because the event fires long after this setter has returned.
            grid->OnGetCellParams = [h](QObject *sender, int col, int row, QString &text, bool sel) {
                std::vector<Variant> args{ScriptObjectToValue(sender), Variant(col), Variant(row), Variant(text), Variant(sel)};
                h(args);
                // Copies the var argument back from its position, index 3. If the script did not
                // change it, the native text stays as it was.
                text = args[3].toString();
            };
        });
    };
}

class ModulesFixture : public ::testing::Test
{
protected:
    // Reset on both sides: before, so that a list closed elsewhere accepts modules again, and
    // after, so that nothing registered here reaches other tests.
    void SetUp() override { ScriptModuleList::instance().ResetForTests(); }
    void TearDown() override { ScriptModuleList::instance().ResetForTests(); }

    // Attaching runs the factories of the list on the new engine and closes the list, so modules
    // have to be added before this call.
    static std::unique_ptr<TfsScript> host()
    {
        auto s = std::make_unique<TfsScript>();
        AttachScriptModules(s.get());
        return s;
    }
    // Returns void because gtest's fatal assertions need it. A failed compilation ends only this
    // helper; the test goes on after it.
    static void compileOk(TfsScript &s, const QString &text)
    {
        s.SetText(text);
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
    }
};
using scripting_Modules = ModulesFixture;

} // namespace

TEST_F(scripting_Modules, HandlersReceiveUpperNamesDefaultsAndWriteVarArgumentsBack)
{
    auto seen = std::make_shared<Seen>();
    ScriptModuleList::instance().Add(ScriptModuleSlot::Library, "TTestModule", testModule(seen));
    auto s = host();
    // IncStr changes s to "a;b" first, and IncStrF then builds on that and gives "a;b;c". GetWord
    // is called with two of its four arguments so that the defaults have to be filled in.
    compileOk(*s, "var s, t, w, nb: string; p, r: integer;\n"
                  "begin s := 'a'; IncStr(s, 'b', ';'); t := IncStrF(s, 'c', ';'); r := DBExecSQL('x');\n"
                  "w := GetWord('  foo bar', p); nb := NoBranch(1); end.");
    s->Execute();
    EXPECT_EQ(s->GetVariable("s").toString(), QStringLiteral("a;b"));
    EXPECT_EQ(s->GetVariable("t").toString(), QStringLiteral("a;b;c"));
    EXPECT_EQ(s->GetVariable("r").toInt(), 1);
    EXPECT_EQ(s->GetVariable("nb").toString(), QString()); // declared, no branch: Empty; the second stays out
    EXPECT_EQ(seen->names, QStringList({"INCSTR", "INCSTRF", "DBEXECSQL", "GETWORD", "NOBRANCH"}));
    // The handler sees all four arguments although the script passed two. The default separators
    // arrive as real characters and the default true as a Boolean, not as text.
    ASSERT_EQ(seen->args[3].size(), 4u);
    EXPECT_EQ(seen->args[3][2].toString(), QStringLiteral(" \r\t"));
    EXPECT_TRUE(seen->args[3][3].identical(Variant(true)));
}

TEST_F(scripting_Modules, ClassMembersPropertiesIndexPropertiesAndCasts)
{
    auto seen = std::make_shared<Seen>();
    ScriptModuleList::instance().Add(ScriptModuleSlot::Library, "TTestModule", testModule(seen));
    auto s = host();
    // Writing index 2, 3 records the arguments 2, 3 and 7. Reading index 4, 5 records the two
    // indexes and gives 4 * 10 + 5 = 45.
    compileOk(*s, "var x: TA; v, f, c: integer;\nbegin x := TA.Create; v := x.GetValue; f := x.Fixed;\n"
                  "x.CellValue[2, 3] := 7; c := x.CellValue[4, 5]; x.Free; end.");
    s->Execute();
    EXPECT_EQ(s->GetVariable("v").toInt(), 5);
    EXPECT_EQ(s->GetVariable("f").toInt(), 42);
    EXPECT_EQ(s->GetVariable("c").toInt(), 45);
    ASSERT_EQ(seen->names, QStringList({"CELLVALUE.SET", "CELLVALUE.GET"}));
    ASSERT_EQ(seen->args[0].size(), 3u);
    EXPECT_EQ(seen->args[0][0].toInt(), 2);
    EXPECT_EQ(seen->args[0][1].toInt(), 3);
    EXPECT_EQ(seen->args[0][2].toInt(), 7);
    ASSERT_EQ(seen->args[1].size(), 2u);
    EXPECT_EQ(seen->args[1][0].toInt(), 4);

    // a read-only property refuses assignment at compile time
    s->SetText("var x: TA; begin x := TA.Create; x.Fixed := 1; end.");
    EXPECT_FALSE(s->Compile());
    EXPECT_TRUE(s->ErrorMsg.contains("Fixed")) << s->ErrorMsg.toStdString();

    // a TA method on a TB object (class TB descends from TA for scripts, not in C++)
    compileOk(*s, "var y: TB; v: integer; begin y := TB.Create; v := y.GetValue; end.");
    try {
        s->Execute();
        FAIL() << "no exception";
    } catch (const EInvalidCast &) {
    }
    // a member reached with an object of an unrelated class
    QObject plain;
    s->AddObject("Plain", &plain);
    compileOk(*s, "var v: integer; begin v := TA(Plain).GetValue; end.");
    EXPECT_TRUE(ThrowsWithText([&] { s->Execute(); }, QStringLiteral("У класса TObject нет метода или свойства GetValue")));
}

TEST_F(scripting_Modules, ArgumentAndResultConversions)
{
    auto seen = std::make_shared<Seen>();
    ScriptModuleList::instance().Add(ScriptModuleSlot::Library, "TTestModule", testModule(seen));
    auto s = host();
    struct Case
    {
        const char *expr;
        Variant expected;
        // The type code that VarType must report inside the script, checked apart from the value
        // because equal values can have different types.
        int varType;
    };
    // Currency keeps four decimals, so 1.23456 is stored as the raw value 12346. A plain 5 is no
    // array and gives an empty list, while bounds 0 to 2 give three items. 4000000000 does not fit
    // a signed 32-bit integer, hence the 64-bit expected value.
    const Case cases[] = {
        {"Conv(0, '')", Variant(0), 3},
        {"Conv(0, 'xyz')", Variant(int('x')), 3},
        {"Conv(1, 1.23456)", Variant(Currency::fromRaw(12346)), 6},
        {"Conv(2, 65535)", Variant(65535), 18},
        {"Conv(3, 45000.5)", Variant::fromDateTime(45000.5), 7},
        {"Conv(4, 5)", Variant(0), 3},
        {"Conv(4, VarArrayCreate([0, 2], 12))", Variant(3), 3},
        {"Conv(5, 200)", Variant(200), 17},
        {"Conv(6, 4000000000)", Variant(qint64(4000000000LL)), 19},
    };
    for (const Case &c : cases) {
        Variant v = s->Evaluate(c.expr);
        // Evaluate on the bare engine reports a failure through this flag and returns the message
        // as its value, so the flag has to be checked before the value is compared.
        ASSERT_FALSE(s->EvaluteRiseError) << c.expr << ": " << v.toString().toStdString();
        EXPECT_TRUE(VarSameValue(v, c.expected)) << c.expr << " gave " << v.toString().toStdString();
        EXPECT_EQ(s->Evaluate(QStringLiteral("VarType(%1)").arg(QLatin1String(c.expr))).toInt(), c.varType) << c.expr;
    }
}

TEST_F(scripting_Modules, EveryHostHasItsOwnRegistrations)
{
    int processValue = 1;
    int made = 0;
    // The factory runs once per host. What it reads or creates while running belongs to that host
    // alone.
    ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "TValues", [&](ScriptScope &s) {
        // The value is taken when the host is attached: the first host keeps 1 even after
        // processValue changes to 2.
        s.AddVariable("ProcessValue", "integer", Variant(processValue));
        // Created inside the factory, so each host counts for itself: two calls on the first give
        // 1 and 2, and the second still starts at 1.
        auto counter = std::make_shared<int>(0);
        ++made;
        s.AddMethod("function Bump: integer", [counter](QObject *, ClassEntry *, const QString &, CallContext &) {
            return Variant(++*counter);
        });
    });
    auto first = host();
    processValue = 2;
    auto second = host();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(first->Evaluate("ProcessValue").toInt(), 1);
    EXPECT_EQ(second->Evaluate("ProcessValue").toInt(), 2);
    EXPECT_EQ(first->Evaluate("Bump").toInt(), 1);
    EXPECT_EQ(first->Evaluate("Bump").toInt(), 2);
    EXPECT_EQ(second->Evaluate("Bump").toInt(), 1);
    // Registering straight on one engine's scope is still possible after attaching and does not
    // touch the shared list, so the first host does not know the name.
    EngineScriptScope(second.get()).AddConst("OnlySecond", "integer", Variant(7));
    EXPECT_EQ(second->Evaluate("OnlySecond").toInt(), 7);
    first->Evaluate("OnlySecond");
    EXPECT_TRUE(first->EvaluteRiseError);

    // the list is closed once a host exists
    EXPECT_TRUE(ThrowsWithText([&] { ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "TLate", {}); }, QStringLiteral("Модуль скриптов TLate добавлен после создания первого скрипта")));
}

TEST_F(scripting_Modules, SlotsOrderModulesWhateverTheCallOrder)
{
    QStringList order;
    // Builds modules that note when they run and all register the same routine, so the answer of
    // Who names the module that came first.
    auto mod = [&](const char *name) {
        return [&order, name](ScriptScope &s) {
            order << name;
            // first registration wins
            s.AddMethod("function Who: string", [name](QObject *, ClassEntry *, const QString &, CallContext &) {
                return Variant(QString::fromLatin1(name));
            });
        };
    };
    ScriptModuleList &l = ScriptModuleList::instance();
    // Added out of order on purpose. Slots decide the sequence, and within one slot the order of
    // adding holds: product comes before product2, and the report manager runs last although it
    // was added first.
    l.Add(ScriptModuleSlot::ReportManager, "TCallMethodRepoManager", mod("repo"));
    l.Add(ScriptModuleSlot::Product, "TProduct", mod("product"));
    l.Add(ScriptModuleSlot::FuncMath, "TcallmethodclassMath", mod("math"));
    l.Add(ScriptModuleSlot::FuncObjects, "TcallmethodclassObjects", mod("objects"));
    l.Add(ScriptModuleSlot::Product, "TProduct2", mod("product2"));
    // the engine's own names and classes stay: a module cannot shadow them
    l.Add(ScriptModuleSlot::Product, "TShadow", [](ScriptScope &s) {
        // Would answer -1 if it took effect; the engine's own Length is already there and keeps
        // giving 3 for 'abc'.
        s.AddMethod("function Length(S: Variant): Integer", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            return Variant(-1);
        });
        // Asking for an existing class returns the engine's entry unchanged: its parent stays
        // TPersistent although TObject is named here, and its members are still present.
        ClassEntry *c = s.AddClass("TComponent", "TObject");
        EXPECT_EQ(c->ParentName(), QStringLiteral("TPersistent"));
        EXPECT_TRUE(c->HasMember("Name"));
    });
    auto s = host();
    EXPECT_EQ(order, QStringList({"objects", "math", "product", "product2", "repo"}));
    EXPECT_EQ(s->Evaluate("Who").toString(), QStringLiteral("objects"));
    EXPECT_EQ(s->Evaluate("Length('abc')").toInt(), 3);
}

TEST_F(scripting_Modules, DataModuleModulesAnswerEmptyWithoutADataModule)
{
    // The true after the factory marks the module as needing a data module. None exists here, so
    // the call answers Empty without an error and the handler's 99 never appears.
    ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "TDbFuncs", [](ScriptScope &s) {
        s.AddMethod("function DBValue: integer", [](QObject *, ClassEntry *, const QString &, CallContext &) {
            return Variant(99);
        });
    }, true);
    auto s = host();
    Variant v = s->Evaluate("DBValue");
    EXPECT_FALSE(s->EvaluteRiseError);
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(scripting_Modules, EventsCallTheScriptRoutineWhileTheHostLives)
{
    auto seen = std::make_shared<Seen>();
    ScriptModuleList::instance().Add(ScriptModuleSlot::Library, "TTestModule", testModule(seen));
    // Declared before the host so that it outlives it; the last check fires the event after the
    // script is gone.
    TGridLike grid;
    auto s = host();
    s->AddObject("G", &grid);
    // TGridLike has no meta-object of its own, so its script class has to be named for the
    // compiler to find OnGetCellParams on G.
    fs::setObjectClassName(fs::objectId(&grid), "TGridLike");
    // The handler turns column 1 and row 2 into 'cell 12' by adding them to the character code of
    // '0'. The mode variable decides whether a run attaches it or detaches it.
    compileOk(*s, "procedure P(Sender: TObject; ACol, ARow: Integer; var Text: string; Sel: Boolean);\n"
                  "begin if Sel then Text := 'cell ' + Chr(48 + ACol) + Chr(48 + ARow); end;\n"
                  "var mode: integer;\n"
                  "begin if mode = 0 then G.OnGetCellParams := @P else G.OnGetCellParams := nil; end.");
    // Compiling alone attaches nothing; the assignment happens in Execute.
    EXPECT_EQ(grid.Fire(1, 2), QStringLiteral("native"));
    s->Execute();
    EXPECT_EQ(grid.Fire(1, 2), QStringLiteral("cell 12"));
    s->SetVariable("mode", 1);
    s->Execute();
    EXPECT_FALSE(grid.OnGetCellParams);
    EXPECT_EQ(grid.Fire(1, 2), QStringLiteral("native"));
    // Attached once more, so that the host is destroyed while the grid still holds its handler.
    // The later call must leave the text alone instead of reaching the dead script.
    s->SetVariable("mode", 0);
    s->Execute();
    s.reset();
    EXPECT_EQ(grid.Fire(3, 4), QStringLiteral("native"));
}

class scripting_RecordedModules : public TempProfile
{
protected:
    void SetUp() override
    {
        // The temporary profile goes up first and comes down last, so it covers the registration
        // and the reset as well as the test itself.
        TempProfile::SetUp();
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        TempProfile::TearDown();
    }
};

TEST_F(scripting_RecordedModules, RecordedBindingsBecomeModules)
{
    // each recorded declaration parses and lands once
    int records = 0;
    for (const ScriptModule &m : ScriptModuleList::instance().Modules()) {
        (void)m;
    }
    {
        // A second registry, filled from the log binding alone, gives the expected number of
        // declarations. The check thus follows the binding instead of a fixed count.
        ScriptRegistry r;
        RegisterLogFileScriptBinding(r);
        for (const ScriptBinding &b : r.Bindings()) {
            records += int(b.Functions().size());
            for (const ScriptClassRecord &c : b.Classes())
                records += int(c.methods.size());
        }
    }
    TfsScript s;
    AttachScriptModules(&s);
    fs::fsClassEntry *log = s.Scope().FindClass("TLogFile");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->parentName, QStringLiteral("TObject"));
    // One of the records is the global function GetLogFilesDir and the rest are members of
    // TLogFile, hence the one added here.
    EXPECT_EQ(int(log->Members().size()) + 1, records); // + GetLogFilesDir
    EXPECT_EQ(s.Evaluate("GetLogFilesDir").toString(), GetLogFilesDir());

    // no global name twice
    QSet<QString> names;
    // Script names ignore letter case, so two names that differ only in case would clash; they are
    // compared in upper case.
    for (const fs::ItemP &i : s.Scope().Items()) {
        EXPECT_FALSE(names.contains(i->name.toUpper())) << i->name.toStdString();
        names.insert(i->name.toUpper());
    }

    s.SetText("var l: TLogFile; begin l := TLogFile.Create('scripttest'); l.AddStr('Привет'); l.Free; end.");
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    // The script frees its log object, so the number of live objects must return to this value.
    int before = fs::liveObjectCount();
    s.Execute();
    EXPECT_EQ(fs::liveObjectCount(), before);
    QFile f(GetLogFilesDir() + "scripttest.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log is written in the ANSI code page, so the bytes have to be decoded before Cyrillic
    // text can be compared.
    QString text = Codepage::fromAnsi(f.readAll());
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("Привет"))) << text.toStdString();
    // The first check allows any trailing white space; this one fixes the exact line end, one
    // space followed by CR and LF.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Привет \r\n"))) << text.toStdString();
}

namespace {
// Q_OBJECT in a source file needs the moc include at the end of it. Count can be read and written,
// while Title has no WRITE part and must be read-only in scripts.
class TPublished : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ count WRITE setCount)
    Q_PROPERTY(QString Title READ title)
public:
    int count() const { return FCount; }
    void setCount(int v) { FCount = v; }
    QString title() const { return QStringLiteral("t"); }
    int FCount = 1;
};
} // namespace

TEST_F(scripting_Modules, QtPropertiesArePublishedAndTheFirstMemberStays)
{
    TPublished obj;
    ScriptModuleList::instance().Add(ScriptModuleSlot::Product, "TPub", [](ScriptScope &s) {
        // Passing the meta-object is enough to publish the Qt properties; neither Count nor Title
        // is registered by hand.
        ClassEntry *c = s.AddClass("TPublished", "TObject", &TPublished::staticMetaObject);
        c->AddMethod("function Kind: string", [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant("first"); });
        // Of two members with the same name the first stays, so Kind answers "first".
        c->AddMethod("function Kind: string", [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant("second"); });
        // Count already exists as a published property, so this is ignored; otherwise the script
        // would read -1 instead of the real count.
        c->AddMethodIfNew("function Count: integer", [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(-1); });
        // The property is declared as Title, so this also shows that member names are looked up
        // without regard to case.
        EXPECT_TRUE(c->HasMember("title"));
        EXPECT_TRUE(c->HasMember("Free")); // inherited
        EXPECT_FALSE(c->HasMember("Nothing"));
    });
    auto s = host();
    s->AddObject("P", &obj);
    // Ties the object to the class registered above, so that the compiler resolves P.Count and the
    // other members.
    fs::setObjectClassName(fs::objectId(&obj), "TPublished");
    // Reads 1 through the getter, adds 41 and stores 42 through setCount.
    compileOk(*s, "var k, t: string; n: integer; begin P.Count := P.Count + 41; n := P.Count; t := P.Title; k := P.Kind; end.");
    s->Execute();
    EXPECT_EQ(obj.FCount, 42);
    EXPECT_EQ(s->GetVariable("n").toInt(), 42);
    EXPECT_EQ(s->GetVariable("t").toString(), QStringLiteral("t"));
    EXPECT_EQ(s->GetVariable("k").toString(), QStringLiteral("first"));
    s->SetText("begin P.Title := 'x'; end.");
    EXPECT_FALSE(s->Compile());
}


// A routine registered as the engine's own native: on an engine's scope the script calls it with
// its var argument written back, the first registration of the name staying; on a scope that is
// no engine's (a collector of declarations) it is registered through a handler that gives it the
// call's arguments and writes them all back.
TEST_F(scripting_Modules, EngineNativesOnTheEngineAndOnAnotherScope)
{
    const QString declaration = QStringLiteral("function Cut(var s: String; n: Integer): Integer");
    // Works on the engine's own call context: it overwrites the first argument with the text from
    // position n on and returns the number of arguments. With 'abcdef' and 2 the text becomes
    // 'cdef' and the result is 2.
    const fs::fsNativeFn cut = [](fs::fsCallContext &c) -> Variant {
        c.args[0] = Variant(c.args[0].toString().mid(c.args[1].toInt()));
        return Variant(int(c.args.size()));
    };

    TfsScript engine;
    EngineScriptScope scope(&engine);
    AddEngineNative(scope, declaration, cut, QStringLiteral("ctString"), QStringLiteral("Cuts"), true);
    // Same declaration again with another body; if it replaced the first, Q would be -1.
    AddEngineNative(scope, declaration, [](fs::fsCallContext &) { return Variant(-1); });
    engine.SetText(QStringLiteral("var s: string; n: Integer; R, Q: Variant;\nbegin\n  s := 'abcdef';\n"
                                  "  n := Cut(s, 2);\n  R := s;\n  Q := n;\nend."));
    ASSERT_TRUE(engine.Compile()) << engine.ErrorMsg.toStdString();
    ASSERT_TRUE(engine.Run()) << engine.ErrorMsg.toStdString();
    EXPECT_TRUE(engine.GetVariable(QStringLiteral("R")).identical(Variant(QStringLiteral("cdef"))));
    EXPECT_TRUE(engine.GetVariable(QStringLiteral("Q")).identical(Variant(2)));

    // A scope that is not an engine's. It only keeps what AddMethod receives, so the native has to
    // arrive wrapped in an ordinary handler that can be called without an engine.
    class Collector : public ScriptScope
    {
    public:
        QStringList Declarations, Categories;
        ScriptHandler Handler;
        void AddMethod(const QString &declaration, ScriptHandler handler, const QString &category,
                       const QString &) override
        {
            Declarations << declaration;
            Categories << category;
            Handler = std::move(handler);
        }
        void AddEnum(const QString &, const QString &) override {}
        void AddEnumSet(const QString &, const QString &) override {}
        void AddConst(const QString &, const QString &, const Variant &) override {}
        void AddVariable(const QString &, const QString &, const Variant &) override {}
        ClassEntry *AddClass(const QString &, const QString &, const QMetaObject *) override { return nullptr; }
        ClassEntry *FindClass(const QString &) override { return nullptr; }
        bool Find(const QString &) const override { return false; }
        QObject *Host() const override { return nullptr; }
    };
    // A call context over a plain vector. Access through at() throws on a wrong index, so a
    // wrapper that reads or writes too far fails the test.
    class Call : public CallContext
    {
    public:
        std::vector<Variant> Args;
        int Count() const override { return int(Args.size()); }
        const Variant &Arg(int i) const override { return Args.at(size_t(i)); }
        void SetArg(int i, const Variant &value) override { Args.at(size_t(i)) = value; }
        QObject *Host() const override { return nullptr; }
    };
    Collector other;
    AddEngineNative(other, declaration, cut, QStringLiteral("ctString"), QStringLiteral("Cuts"), true);
    EXPECT_EQ(other.Declarations, QStringList{declaration});
    EXPECT_EQ(other.Categories, QStringList{QStringLiteral("ctString")});
    ASSERT_TRUE(other.Handler);
    Call call;
    call.Args = {Variant(QStringLiteral("abcdef")), Variant(4)};
    // There is no instance and no class here, so the wrapper must work from the context alone.
    // Cutting 'abcdef' at 4 leaves 'ef'.
    const Variant r = other.Handler(nullptr, nullptr, QStringLiteral("CUT"), call);
    EXPECT_TRUE(r.identical(Variant(2)));
    EXPECT_TRUE(call.Args[0].identical(Variant(QStringLiteral("ef"))));
    // Arguments that the native did not touch are written back with the same value and type.
    EXPECT_TRUE(call.Args[1].identical(Variant(4)));
}

TEST_F(scripting_Modules, ShortFormNativesOnTheEngineAndOnAnotherScope)
{
    // Cut(var s; n) in the engine's short form: reads both arguments, then writes the text.
    const QString declaration = QStringLiteral("procedure Cut(var s: String; n: Integer)");
    // The short form gets pointers to the values to read and separate pointers to the variables to
    // write. Text and n are local copies before the write, so the result holds even if both
    // pointers lead to the same variable.
    const fs::fsDirectFn cut = [](const Variant *const *args, Variant *const *vars) -> Variant {
        QString text = args[0]->isNullOrEmpty() ? QString() : args[0]->toString();
        const int n = args[1]->toInt();
        *vars[0] = Variant(text.mid(n));
        return Variant();
    };
    // The same call on four kinds of variable: 'abcdef' cut at 2 gives 'cdef', the array element
    // gives 'vw', the variant 123 gives '23', and the integer 4567 gives '67', which has to return
    // to x as the number 67.
    const QString script = QStringLiteral(
        "var s: string; a: array[0..0] of string; v: Variant; x: Integer; R, Q: Variant;\nbegin\n"
        "  s := 'abcdef';\n  Cut(s, 2);\n  a[0] := 'uvw';\n  Cut(a[0], 1);\n  v := 123;\n  Cut(v, 1);\n"
        "  x := 4567;\n  Cut(x, 2);\n  R := s + '|' + a[0] + '|' + v;\n  Q := x;\nend.");
    {
        // on the engine: straight into a string variable, through the general form for the others
        TfsScript engine;
        EngineScriptScope scope(&engine);
        AddEngineNative(scope, declaration, cut);
        auto *item = dynamic_cast<fs::fsRoutineItem *>(engine.Find(QStringLiteral("Cut")));
        ASSERT_TRUE(item);
        // Set when the engine kept the short form, so the results below come from a routine that
        // really has it.
        EXPECT_TRUE(item->direct);
        engine.SetText(script);
        ASSERT_TRUE(engine.Compile()) << engine.ErrorMsg.toStdString();
        ASSERT_TRUE(engine.Run()) << engine.ErrorMsg.toStdString();
        EXPECT_EQ(engine.GetVariable(QStringLiteral("R")).toString(), QStringLiteral("cdef|vw|23"));
        EXPECT_TRUE(engine.GetVariable(QStringLiteral("Q")).identical(Variant(67)));
    }
    {
        // a scope whose calls need a data module: no short form, and without the module nothing runs
        TfsScript engine;
        // The second argument makes calls on this scope depend on a data module. The short form
        // has no place for that check, so the routine must be kept without it.
        EngineScriptScope scope(&engine, true);
        AddEngineNative(scope, declaration, cut);
        auto *item = dynamic_cast<fs::fsRoutineItem *>(engine.Find(QStringLiteral("Cut")));
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->direct);
    }

    // on another scope: the handler gives the context's arguments, Empty for those it lacks
    class Collector : public ScriptScope
    {
    public:
        ScriptHandler Handler;
        void AddMethod(const QString &, ScriptHandler handler, const QString &, const QString &) override
        {
            Handler = std::move(handler);
        }
        void AddEnum(const QString &, const QString &) override {}
        void AddEnumSet(const QString &, const QString &) override {}
        void AddConst(const QString &, const QString &, const Variant &) override {}
        void AddVariable(const QString &, const QString &, const Variant &) override {}
        ClassEntry *AddClass(const QString &, const QString &, const QMetaObject *) override { return nullptr; }
        ClassEntry *FindClass(const QString &) override { return nullptr; }
        bool Find(const QString &) const override { return false; }
        QObject *Host() const override { return nullptr; }
    };
    // Count reports exactly the arguments given, which lets the last call below pass fewer than
    // the declaration has.
    class Call : public CallContext
    {
    public:
        std::vector<Variant> Args;
        int Count() const override { return int(Args.size()); }
        const Variant &Arg(int i) const override { return Args.at(size_t(i)); }
        void SetArg(int i, const Variant &value) override { Args.at(size_t(i)) = value; }
        QObject *Host() const override { return nullptr; }
    };
    Collector other;
    AddEngineNative(other, declaration, cut);
    ASSERT_TRUE(other.Handler);
    Call call;
    call.Args = {Variant(QStringLiteral("abcdef")), Variant(4)};
    other.Handler(nullptr, nullptr, QStringLiteral("CUT"), call);
    EXPECT_TRUE(call.Args[0].identical(Variant(QStringLiteral("ef"))));
    EXPECT_TRUE(call.Args[1].identical(Variant(4)));
    // One argument is missing: n is read as Empty, which converts to 0, so the whole text stays.
    // Writing back index 1 would throw from at(), so the handler has to stop at the arguments the
    // context really has.
    call.Args = {Variant(QStringLiteral("xyz"))};
    other.Handler(nullptr, nullptr, QStringLiteral("CUT"), call);
    EXPECT_TRUE(call.Args[0].identical(Variant(QStringLiteral("xyz"))));
}

#include "ModulesTest.moc"
