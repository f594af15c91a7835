/*
 * Drives the script engine as a host program would and checks what passes between the two sides.
 * Hosts register declarations, constants, classes and events with callbacks; a script is compiled,
 * executed, and its effects are read back through its variables, its error fields or values the
 * callbacks captured. Callbacks hold references to locals of the test, so those locals must stay
 * alive while scripts can still call them. Several tests recompile or rerun one engine object on
 * purpose, to show which state carries over and which is built afresh.
 */
#include "Codepage.h"
#include "fsObjects.h"
#include "fsScript.h"
#include "EngineTestText.h"
#include "ThrowsWithText.h"

#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

using fs::fsCallContext;

TEST(scripting, RegisteredHeadersParseTolerantly)
{
    using fs::fsParam;
    struct Case
    {
        const char *decl;
        const char *name;
        int kind;
        // Counts names, not groups: "const Section, Ident, Default: String" is three parameters
        // although the type is written once.
        int params;
        // A function declared without a type is expected to report Variant, while procedures and
        // constructors report an empty text.
        const char *result;
    };
    // Entries 0, 2, 4 and 6 are registered again by index further down, so new cases belong at the
    // end.
    const Case cases[] = {
        {"function zvRoundTo(Value: double; ADigit: Integer = 0; RoundTo: integer = rpDEFAULT) {rpDown,rpNearest,rpUp,rpTruncate,rpDefault}): double",
         "zvRoundTo", fs::fsHeader::Function, 3, "double"},
        {"function ProcessStackCount", "ProcessStackCount", fs::fsHeader::Function, 0, "Variant"},
        {"function GetWord(const Str: string; First: integer; SpaceChars: string = ' '#13#9; LeftTrim: boolean =true): string",
         "GetWord", fs::fsHeader::Function, 4, "string"},
        {"procedure EMailAddressDecode(const Text :string; var Name,Address :string; RecNumber :integer = 0)",
         "EMailAddressDecode", fs::fsHeader::Procedure, 4, ""},
        {"function Coalesce_Var(const Value1: Variant; const Value2: Variant; const Value3: int64=Null; const Value4: Int64=Null; const Value5: Int64=Null): Variant",
         "Coalesce_Var", fs::fsHeader::Function, 5, "Variant"},
        {"function FindKey(const KeyValues: array of const): Boolean", "FindKey", fs::fsHeader::Function, 1, "Boolean"},
        {"constructor Create(AString :string = ''; ACodePage :integer = 1251 {CP_UTF8 = 65001})", "Create",
         fs::fsHeader::Constructor, 2, ""},
        {"function ReadString(const Section, Ident, Default: String): String;", "ReadString", fs::fsHeader::Function, 3, "String"},
        {"procedure X(VAR a: THyperLink; b: PChar = nil; c: integer = -5);  ", "X", fs::fsHeader::Procedure, 3, ""},
    };
    for (const Case &c : cases) {
        fs::fsHeader h = fs::parseHeader(QString::fromUtf8(c.decl));
        EXPECT_EQ(h.name, QString::fromUtf8(c.name)) << c.decl;
        EXPECT_EQ(int(h.kind), c.kind) << c.decl;
        EXPECT_EQ(int(h.params.size()), c.params) << c.decl;
        EXPECT_EQ(h.resultType, QString::fromUtf8(c.result)) << c.decl;
    }
    fs::fsHeader e = fs::parseHeader("procedure EMailAddressDecode(const Text :string; var Name,Address :string; RecNumber :integer = 0)");
    // The var before "Name,Address" covers both names, but not the const Text in front of them. Of
    // the four parameters the last has a default, which leaves three required.
    EXPECT_FALSE(e.params[0].byRef());
    EXPECT_TRUE(e.params[1].byRef());
    EXPECT_TRUE(e.params[2].byRef());
    EXPECT_EQ(e.requiredCount(), 3);
    fs::fsHeader k = fs::parseHeader("function FindKey(const KeyValues: array of const): Boolean");
    EXPECT_TRUE(k.params[0].openArray);
    fs::fsHeader r = fs::parseHeader("function ReadString(const Section, Ident, Default: String): String;");
    // Default has a meaning of its own in Pascal declarations, yet here it must pass as an
    // ordinary parameter name.
    EXPECT_EQ(r.params[2].name, QStringLiteral("Default"));

    // Defaults resolve when a call omits them, whatever the registration order.
    TfsScript s;
    // Each call replaces the list, so it shows the arguments of the latest call with the omitted
    // ones already filled in.
    std::vector<Variant> got;
    auto keep = [&](fsCallContext &c) -> Variant {
        got = c.args;
        return Variant();
    };
    s.AddMethod(cases[0].decl, keep);
    // Added after the method whose default names it, and spelled rpDefault against rpDEFAULT
    // there: the name has to be looked up late and without regard to case.
    s.AddConst("rpDefault", "Integer", Variant(100));
    s.AddMethod(cases[2].decl, keep);
    s.AddMethod(cases[4].decl, keep);
    s.AddMethod(cases[6].decl, keep);
    // The variable i picks one call per run. It starts at 0, so the first run reaches zvRoundTo;
    // later runs set it from the host before Execute, which must keep that value.
    compileOk(s, "var i: integer; begin case i of 0: zvRoundTo(1.5); 1: GetWord('a', 1); 2: Coalesce_Var(1, 2); 3: Create; end; end.");
    s.Execute();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[2].identical(Variant(100)));
    EXPECT_TRUE(got[1].identical(Variant(0)));
    s.SetVariable("i", 1);
    s.Execute();
    ASSERT_EQ(got.size(), 4u);
    // The default ' '#13#9 joins a quoted space with two character codes: space, carriage return,
    // tab.
    EXPECT_EQ(got[2].toString(), QStringLiteral(" \r\t"));
    EXPECT_TRUE(got[3].identical(Variant(true)));
    s.SetVariable("i", 2);
    s.Execute();
    ASSERT_EQ(got.size(), 5u);
    // A Null default stays Null even though the parameter is declared int64.
    EXPECT_TRUE(got[2].isNull());
    s.SetVariable("i", 3);
    s.Execute();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].toString(), QString());
    // The braces after 1251 hold a comment containing its own equals sign, which must not disturb
    // the default.
    EXPECT_EQ(got[1].toInt(), 1251);
}

// lib.pas and other.pas use each other and the main script names both, so loading must cope with a
// cycle and still ask the host once for each.
TEST(scripting, UnitsAreCompiledOnceAndRunBeforeMain)
{
    TfsScript s;
    QMap<QString, QString> files = {
        {"lib.pas", "uses 'other.pas';\nvar Counter: integer;\nprocedure Hello; begin Counter := Counter + 10; end;\nbegin Counter := Counter + 1; end."},
        {"other.pas", "uses 'lib.pas';\nconst OtherConst = 5;\nend."},
        {"bad.pas", "var x: integer;\n\n\nbegin x := y; end."},
    };
    QStringList asked;
    // The map is read at call time, so files added later are found. An exception thrown here ends
    // up as a failed Compile with its message in ErrorMsg.
    s.OnGetUnit = [&](TfsScript *, const QString &name) {
        asked << name;
        if (!files.contains(name))
            throw Exception("Модуль " + name + " не найден скриптом!");
        return files.value(name);
    };
    compileOk(s, "uses 'lib.pas', 'other.pas';\nbegin Hello; Counter := Counter + OtherConst; end.");
    EXPECT_EQ(asked, QStringList({"lib.pas", "other.pas"}));
    s.Execute();
    // The unit's own body adds 1, Hello adds 10 and OtherConst adds 5, giving 16.
    EXPECT_EQ(s.GetVariable("Counter").toInt(), 16);
    // Unit bodies run again on every Execute: if lib.pas had run just the first time, this second
    // run would end at 15.
    s.SetVariable("Counter", 0);
    s.Execute();
    EXPECT_EQ(s.GetVariable("Counter").toInt(), 16);

    s.SetText("uses 'bad.pas';\nbegin end.");
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorUnit, QStringLiteral("bad.pas"));
    EXPECT_TRUE(s.ErrorPos.startsWith("4:"));

    s.SetText("uses 'missing.pas';\nbegin end.");
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorMsg, QStringLiteral("Модуль missing.pas не найден скриптом!"));

    // directives and includes
    files.insert("inc.pas", "procedure Inc2(var x: integer); begin x := x + 2; end;");
    // A macro set by the host acts like one defined in the source. With FAST and LOCAL both
    // defined, the two Inc2 calls run and the assignments of 100, 200 and 300 are skipped, so r
    // ends at 4.
    s.Macros.Add("FAST");
    compileOk(s, "var r: integer;\n{$I inc.pas}\n{$DEFINE LOCAL}\nbegin\n{$IFDEF FAST} Inc2(r); {$ELSE} r := 100; {$ENDIF}\n"
                 "{$IFNDEF LOCAL} r := 200; {$ENDIF}\n{$IFDEF LOCAL}{$IFDEF NOPE} r := 300; {$ENDIF} Inc2(r); {$ENDIF}\nend.");
    s.Execute();
    EXPECT_EQ(s.GetVariable("r").toInt(), 4);
}

TEST(scripting, LineEventEvaluateAndTerminate)
{
    TfsScript s;
    compileOk(s, "var i, t: integer;\nprocedure Q(k: integer); var loc: integer; begin loc := k * 2;\n  t := t + loc; end;\n"
                 "begin\n  for i := 1 to 3 do\n    Q(i);\nend.");
    QStringList seen;
    s.OnRunLine = [&](TfsScript *e, const QString &unit, const QString &pos) {
        if (pos.startsWith("6:"))
            seen << "i=" + e->Evaluate("i").toString();
        if (pos.startsWith("3:"))
            seen << "loc=" + e->Evaluate("loc").toString() + ",k=" + e->Evaluate("k + 0").toString();
    };
    s.Execute();
    EXPECT_EQ(seen, QStringList({"i=1", "loc=2,k=1", "i=2", "loc=4,k=2", "i=3", "loc=6,k=3"}));
    EXPECT_TRUE(s.IsExecutableLine(3));
    EXPECT_FALSE(s.IsExecutableLine(1));

    TfsScript loop;
    compileOk(loop, "begin while true do; end.");
    int calls = 0;
    // The empty loop has no other way out, so it must raise the line event on each pass. Terminate
    // ends it at once, with no further event, and Execute returns normally without an error text.
    loop.OnRunLine = [&](TfsScript *e, const QString &, const QString &) {
        if (++calls == 1000)
            e->Terminate();
    };
    loop.Execute();
    EXPECT_EQ(calls, 1000);
    EXPECT_TRUE(loop.ErrorMsg.isEmpty());
    EXPECT_FALSE(loop.IsRunning());
}

// After the overflow the same engine object is compiled again and a recursion 1000 deep succeeds,
// so the failed run must not leave its stack in use.
TEST(scripting, DeepRecursionIsAScriptErrorNotACrash)
{
    TfsScript s;
    compileOk(s, "function R(n: integer): integer; begin if n = 0 then Result := 0 else Result := R(n - 1) + 1; end;\n"
                 "var x: integer;\nbegin x := R(100000); end.");
    EXPECT_THROW(s.Execute(), EStackOverflow);
    EXPECT_EQ(s.ErrorMsg, QStringLiteral("Переполнение стека скрипта"));
    compileOk(s, "var x: integer; function R(n: integer): integer; begin if n = 0 then Result := 0 else Result := R(n - 1) + 1; end;\n"
                 "begin x := R(1000); end.");
    s.Execute();
    EXPECT_EQ(s.GetVariable("x").toInt(), 1000);
}

namespace {
// Created without a parent, so no other QObject deletes it: its end comes from the script's Free
// or from the engine.
class TTestObj : public QObject
{
public:
    using QObject::QObject;
};
} // namespace

TEST(scripting, ObjectsThroughTheHandleTable)
{
    TfsScript s;
    int pings = 0;
    fs::fsClassEntry *c = s.AddClass("TTestObj", "TObject");
    c->AddConstructor("constructor Create", [](fsCallContext &) -> Variant { return fs::objectToVariant(new TTestObj); });
    c->AddMethod("procedure Ping", [&](fsCallContext &) -> Variant {
        ++pings;
        return Variant();
    });
    // The handle is kept as a number before Free, then cast back to an object. The second Ping
    // must be refused before its callback runs, hence a count of 1.
    compileOk(s, "var o: TTestObj; i: integer;\nbegin o := TTestObj.Create; o.Ping; i := Integer(o); o.Free;\n"
                 "TTestObj(i).Ping; end.");
    // The refusal names the handle the script was given, whatever the process handed out before.
    QString refusal;
    try {
        s.Execute();
    } catch (const Exception &e) {
        refusal = e.message();
    }
    EXPECT_EQ(pings, 1);
    const int freed = s.GetVariable("i").toInt();
    EXPECT_GT(freed, 0);
    // The tail of the pattern demands a non-digit or the end, so that handle 12 is not taken for
    // the start of 120.
    EXPECT_TRUE(refusal.contains(QRegularExpression(QStringLiteral("Неверная ссылка на объект: %1(\\D|$)").arg(freed))))
        << refusal.toStdString();
    EXPECT_EQ(fs::objectById(quint32(freed)), nullptr);
    QObject fresh;
    // Handles are not handed out again: an object registered after the free gets a larger number,
    // so a stale handle cannot come to mean a new object.
    EXPECT_GT(fs::objectId(&fresh), quint32(freed));

    // owners free what they own; the engine frees what the script left without an owner
    QPointer<QObject> owned, loose;
    {
        // The engine lives in this inner block so that its destruction can be observed. The child
        // goes with its owner during the run, whereas loose survives the run and is deleted with
        // the engine, which clears the QPointer.
        TfsScript e;
        e.AddClass("TTestObj", "TObject")->AddConstructor("constructor Create", [](fsCallContext &) -> Variant {
            return fs::objectToVariant(new TTestObj);
        });
        compileOk(e, "var owner, child, loose: TObject;\nbegin owner := TComponent.Create(nil); child := TComponent.Create(owner);\n"
                     "loose := TTestObj.Create; owner.Free; end.");
        e.Execute();
        loose = fs::objectById(quint32(e.GetVariable("loose").toInt()));
        owned = fs::objectById(quint32(e.GetVariable("child").toInt()));
        EXPECT_TRUE(loose);
        EXPECT_FALSE(owned);
    }
    EXPECT_FALSE(loose);

    TfsScript n;
    // Free on nil does nothing, as in Delphi, and raises no error.
    compileOk(n, "var o: TObject; b: boolean; begin o := nil; o.Free; b := Assigned(o); end.");
    n.Execute();
    EXPECT_FALSE(n.GetVariable("b").toBool());
}

TEST(scripting, SourceBytesAndEventHandlers)
{
    QString text = QStringLiteral("var s: string; begin s := 'Привет'; end.");
    // The same text arrives as Windows-1251 and as UTF-8 with a byte order mark; the engine has to
    // tell them apart from the bytes alone, or the Cyrillic literal comes out garbled.
    for (QByteArray bytes : {Codepage::fromUnicode(text, Codepage::Cp1251), QByteArray("\xEF\xBB\xBF") + text.toUtf8()}) {
        TfsScript s;
        s.SetSourceBytes(bytes);
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
        s.Execute();
        EXPECT_EQ(s.GetVariable("s").toString(), QStringLiteral("Привет"));
    }

    Variant handler;
    // Held by pointer so it can be deleted halfway through, while the handler reference taken from
    // it lives on.
    auto *s = new TfsScript;
    fs::fsClassEntry *c = s->AddClass("TEventHolder", "TObject");
    c->AddEvent("OnValue", [&](fsCallContext &) -> Variant { return handler; },
                [&](fsCallContext &ctx) -> Variant {
                    handler = *ctx.value;
                    return Variant();
                });
    QObject holder;
    s->AddObject("Holder", &holder);
    // The holder is a plain QObject, so the script finds OnValue through this class name tied to
    // its handle.
    fs::setObjectClassName(fs::objectId(&holder), "TEventHolder");
    compileOk(*s, "procedure Handler(Sender: TObject; var Value: Variant); begin Value := Value + 1; end;\n"
                  "procedure H2(Sender: TObject; var Value: Variant); begin Value := Value * 10; end;\n"
                  "begin Holder.OnValue := @Handler; end.");
    s->Execute();
    std::vector<Variant> args = {fs::objectToVariant(&holder), Variant(41)};
    fs::callRoutineRef(handler, args);
    // Value is a var parameter, so the result is written back into the argument list: 41 + 1. H2
    // would have given 410.
    EXPECT_EQ(args[1].toInt(), 42);
    delete s;
    args[1] = Variant(1);
    // With its script gone the reference calls nothing: the result is empty and the argument stays
    // 1 instead of becoming 2.
    EXPECT_TRUE(fs::callRoutineRef(handler, args).isEmpty());
    EXPECT_EQ(args[1].toInt(), 1);
}
