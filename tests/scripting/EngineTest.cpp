/*
 * Checks the script engine directly through TfsScript, from single expressions to whole programs
 * with units. Most tests compile a text, run its main block with Execute and then read the global
 * variables or call routines from C++. Global variables keep their values between these calls, and
 * the tests rely on that. Errors reach C++ in different ways: Compile returns false, Evaluate sets
 * EvaluteRiseError and still returns a value, and Execute throws after filling in ErrorMsg and
 * ErrorPos.
 */
#include "FormatSettings.h"
#include "TestDirs.h"
#include <QFile>
#include "fsObjects.h"
#include "fsScript.h"
#include "EngineTestText.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

TEST(scripting, EvaluateOnNeverCompiledEngine)
{
    struct Case
    {
        const char *expr;
        Variant expected;
    };
    // Several rows fix precedence: "not" binds tighter than "=", so not 1 = 2 compares -2 with 2
    // and is false, and 2 * 3 div 4 goes left to right, 6 div 4 = 1. Division truncates toward
    // zero, so -7 div 2 is -3 and the remainder is -1. A numeric string added to a number is
    // converted, and Null + 1 stays Null, whose VarType is 1.
    const Case cases[] = {
        {"2 + 3 * 4", Variant(14)},
        {"10 - 2 - 3", Variant(5)},
        {"2 * 3 div 4", Variant(1)},
        {"not 1 = 2", Variant(false)},
        {"(1 < 2) and (3 > 2)", Variant(true)},
        {"$FF shl 1", Variant(510)},
        {"'12' + 1", Variant(13)},
        {"7 / 2", Variant(3.5)},
        {"-7 div 2", Variant(-3)},
        {"-7 mod 2", Variant(-1)},
        {"VarType(Null + 1)", Variant(1)},
        {"'A' = 'a'", Variant(false)},
        {"3 in [1, 3..4]", Variant(true)},
        {"5 in [1, 3..4]", Variant(false)},
        {"'it''s'#13#10", Variant(QStringLiteral("it's\r\n"))},
        {"#$41'b'", Variant(QStringLiteral("Ab"))},
        {"'a' + 'b'", Variant(QStringLiteral("ab"))},
        {"5 xor 3", Variant(6)},
        {"True or False and False", Variant(true)},
    };
    TfsScript s;
    for (const Case &c : cases) {
        Variant v = s.Evaluate(QString::fromUtf8(c.expr));
        EXPECT_FALSE(s.EvaluteRiseError) << c.expr << ": " << v.toString().toStdString();
        EXPECT_TRUE(VarSameValue(v, c.expected)) << c.expr << " gave " << v.toString().toStdString();
    }
    // One past the largest 32-bit integer widens to Int64 instead of wrapping to a negative
    // number.
    Variant big = s.Evaluate("2147483647 + 1");
    EXPECT_EQ(big.type(), Variant::Int64);
    EXPECT_EQ(big.toInt64(), 2147483648LL);
    Variant bad = s.Evaluate("1 +");
    EXPECT_TRUE(s.EvaluteRiseError);
    EXPECT_FALSE(bad.toString().isEmpty());
    // A good evaluation has to clear the flag left by the failed one before it.
    s.Evaluate("1");
    EXPECT_FALSE(s.EvaluteRiseError);
}

TEST(scripting, RoutinesVarParametersDefaultsAndCalls)
{
    TfsScript s;
    compileOk(s, "var n: integer; s: string;\n"
                 "function Fact(k: integer): int64; begin if k <= 1 then begin Result := 1; exit; end; Result := k * Fact(k - 1); end;\n"
                 "procedure Bump(var x: integer; d: integer = 2); begin x := x + d; end;\n"
                 "begin n := 0; Bump(n); Bump(n, 5); s := 'it''s'#13#10; end.");
    s.Execute();
    EXPECT_EQ(s.Evaluate("Fact(20)").toInt64(), 2432902008176640000LL);
    // The first Bump uses the default step 2 and the second passes 5, so n goes 0, 2, 7.
    EXPECT_EQ(s.GetVariable("n").toInt(), 7);
    EXPECT_EQ(s.Evaluate("Length(s)").toInt(), 6);
    // The doubled quote stands for one character, so the string is i, t, quote, s, CR, LF: length
    // 6, with the quote at position 3.
    EXPECT_EQ(s.Evaluate("Copy(s, 3, 2)").toString(), QStringLiteral("'s"));
    EXPECT_EQ(s.CallFunction("Fact", Variant(5)).toInt(), 120);
    // CallFunction1 writes var parameters back into the array. With d left out the default
    // applies, and 3 becomes 5.
    Variant params = Variant::arrayOf({Variant(3)});
    s.CallFunction1("Bump", params);
    EXPECT_EQ(params.at(0).toInt(), 5);
}

TEST(scripting, ArraysCaseAndStringIndex)
{
    TfsScript s;
    compileOk(s, QStringLiteral(
        "var a: array[1..3, 1..2] of integer; i, j, t: integer; r, w: string;\n"
        "begin\n"
        "  for i := 1 to 3 do for j := 1 to 2 do a[i, j] := i * 10 + j;\n"
        "  t := 0; i := 0;\n"
        "  repeat i := i + 1; if i = 2 then continue; t := t + a[i, 2]; until i >= 3;\n"
        "  case t of 0..9: r := 'small'; 44: r := 'forty-four'; else r := 'other'; end;\n"
        "  w := 'Привет'; w[1] := 'п';\n"
        "end."));
    s.Execute();
    // "continue" in a repeat loop goes on to the until test, so only i = 2 is skipped and t is
    // a[1, 2] + a[3, 2] = 12 + 32 = 44.
    EXPECT_EQ(s.GetVariable("t").toInt(), 44);
    EXPECT_EQ(s.GetVariable("r").toString(), QStringLiteral("forty-four"));
    // Assigning to w[1] replaces one whole character, not one byte of a Cyrillic letter.
    EXPECT_EQ(s.GetVariable("w").toString(), QStringLiteral("привет"));
}

TEST(scripting, ExceptionsUnwindThroughFinallyAndReachCpp)
{
    TfsScript s;
    compileOk(s, "var L: string;\n"
                 "procedure P; begin try L := L + 'a'; raise Exception.Create('boom'); finally L := L + 'f'; end; end;\n"
                 "begin try P; except L := L + 'e'; end; end.");
    s.Execute();
    // The order is the body, then finally, then the caller's except block.
    EXPECT_EQ(s.GetVariable("L").toString(), QStringLiteral("afe"));

    TfsScript e;
    compileOk(e, QStringLiteral("begin raise Exception.Create('Ошибка X'); end."));
    try {
        e.Execute();
        FAIL() << "no exception";
    } catch (const Exception &x) {
        EXPECT_EQ(x.message(), QStringLiteral("Ошибка X"));
    }
    EXPECT_EQ(e.ErrorMsg, QStringLiteral("Ошибка X"));
    // Line and column count from 1: "raise" starts after the six characters of "begin ".
    EXPECT_EQ(e.ErrorPos, QStringLiteral("1:7"));
}

TEST(scripting, NativeExceptionsKeepTheirClass)
{
    TfsScript s;
    s.AddMethod("procedure Fail(Kind: integer)", [](fs::fsCallContext &c) -> Variant {
        // Kind 1 throws a conversion error and other values a silent abort.
        if (c.args[0].toInt() == 1)
            throw EConvertError(QStringLiteral("не число"));
        Abort();
    });
    s.AddMethod("function Handled: string", [](fs::fsCallContext &c) -> Variant {
        return Variant(c.engine->CurrentExceptionClass() + ":" + c.engine->CurrentExceptionMessage());
    });
    // A bare raise passes on the caught exception, and C++ must receive its original class, not a
    // general script error.
    compileOk(s, "var seen: string; k: integer;\nbegin try Fail(k); except seen := Handled; raise; end; end.");
    s.SetVariable("k", 1);
    EXPECT_THROW(s.Execute(), EConvertError);
    EXPECT_EQ(s.GetVariable("seen").toString(), QStringLiteral("EConvertError:не число"));
    EXPECT_EQ(s.ErrorMsg, QStringLiteral("не число"));
    s.SetVariable("k", 2);
    EXPECT_THROW(s.Execute(), EAbort);
    // An abort leaves no message, and the text from the run before is gone as well.
    EXPECT_TRUE(s.ErrorMsg.isEmpty());
}

TEST(scripting, GlobalsHostVariablesAndConversions)
{
    TfsScript s;
    compileOk(s, "var c: integer = 10; begin c := c + 1; end.");
    s.Execute();
    s.Execute();
    // The initial value 10 is not assigned again by the second Execute, so two runs give 12.
    EXPECT_EQ(s.GetVariable("c").toInt(), 12);
    s.SetVariable("c", Variant("15"));
    // The string is converted to the variable's declared type; identical also compares the type.
    EXPECT_TRUE(s.GetVariable("c").identical(Variant(15)));
    EXPECT_TRUE(ThrowsWithText([&] { s.SetVariable("c", Variant("x")); }, QStringLiteral("Could not convert variant of type (UnicodeString) into type (Int64)")));
    EXPECT_TRUE(s.GetVariable("nosuch").isNull());
    s.SetVariable("newvar", Variant(5));
    EXPECT_EQ(s.Evaluate("newvar * 2").toInt(), 10);

    TfsScript h;
    h.AddVariable("ID", "int64", Variant("15"));
    compileOk(h, "var ID: int64; begin ID := ID * 2; end.");
    h.Execute();
    // The script's own declaration of ID keeps the value the host set before compiling, 15,
    // already converted to int64.
    EXPECT_TRUE(h.GetVariable("id").identical(Variant(qint64(30))));

    TfsScript b;
    compileOk(b, "var b: byte; begin b := 300; end.");
    EXPECT_THROW(b.Execute(), ERangeError);

    TfsScript m;
    compileOk(m, "var MyVar: integer; begin MYVAR := 3; myvar := myVar + 1; end.");
    m.Execute();
    EXPECT_EQ(m.GetVariable("MyVar").toInt(), 4);
}

TEST(scripting, CompileErrorsNameTheirPlace)
{
    TfsScript s;
    s.SetText("var a: integer;\nbegin\n  a := b + 1;\nend.");
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorPos, QStringLiteral("3:8"));
    EXPECT_TRUE(s.ErrorMsg.contains("b"));
    EXPECT_EQ(s.ErrorUnit, QString());
    // LastError counts lines and columns from 0, while ErrorPos counts from 1, so 2 and 7 here are
    // the same place as "3:8".
    EXPECT_EQ(s.LastError.line, 2);
    EXPECT_EQ(s.LastError.column, 7);
    EXPECT_EQ(s.LastError.sourceLine, QStringLiteral("  a := b + 1;"));
    // The exception report's script-error mode reads the same place, 1-based.
    EXPECT_EQ(ScriptErrorComment(s.LastError.toErrorRec()), QStringLiteral("Строка: 3\r\nПозиция: 8\r\n  a := b + 1;"));

    s.SetText("begin\n  ShowMessage('abc);\nend.");
    EXPECT_FALSE(s.Compile());
    EXPECT_TRUE(s.ErrorPos.startsWith("2:")) << s.ErrorPos.toStdString();

    s.SetText("const C = 1; begin C := 2; end.");
    EXPECT_FALSE(s.Compile());

    s.SetText("begin end.");
    s.SyntaxType = "BasicScript";
    EXPECT_FALSE(s.Compile());
    EXPECT_TRUE(s.ErrorMsg.contains("BasicScript"));
    s.SyntaxType = "pascalscript";

    // Extreme nesting has to end in an ordinary compile error instead of exhausting the stack.
    s.SetText("var x: integer; begin x := " + QString(100000, '(') + "1" + QString(100000, ')') + "; end.");
    EXPECT_FALSE(s.Compile());
    EXPECT_FALSE(s.ErrorMsg.isEmpty());

    // A literal passed as a var parameter, too many or too few arguments, and break outside a loop
    // are all refused at compile time.
    const char *refused[] = {
        "procedure P(var x: integer); begin end; begin P(1); end.",
        "procedure P(x: integer); begin end; begin P(1, 2); end.",
        "procedure P(x: integer); begin end; begin P; end.",
        "begin break; end.",
        "var i: integer; begin i := Length(); end.",
    };
    for (const char *t : refused) {
        s.SetText(t);
        EXPECT_FALSE(s.Compile()) << t;
    }
}

TEST(scripting, WholeDialectFixture)
{
    QString dir = vex::test::SourceDir(u"/tests/scripting/data/");
    auto read = [&](const QString &name) {
        QFile f(dir + name);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception("Модуль " + name + " не найден скриптом!");
        return QString::fromUtf8(f.readAll());
    };
    TfsScript s;
    // The engine asks for the text of a used unit by name, and an unknown name ends in the
    // exception thrown by read.
    s.OnGetUnit = [&](TfsScript *, const QString &name) { return read(name); };
    compileOk(s, read("dialect_all.pas"));
    s.Execute();
    EXPECT_EQ(s.GetVariable("Trace").toString(), read("dialect_all.expected"));
}
