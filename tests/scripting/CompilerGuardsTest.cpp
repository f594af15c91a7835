// What the compiler refuses to do: run any of the script, build trees it cannot walk or free,
// or let a declaration allocate more memory than the program has. The inputs under
// data/fuzz/ are the ones that once crashed, hung or leaked in it.
#include "FormatSettings.h"
#include "TestDirs.h"
#include "fsObjects.h"
#include "fsScript.h"
#include "EngineTestText.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <gtest/gtest.h>

using fs::fsCallContext;

namespace {

// The full message is compared, so a refusal for some other reason does not pass for the nesting
// limit.
const QString Nesting = QStringLiteral("Слишком глубокая вложенность конструкций");
const QString NotConstant = QStringLiteral("Ожидается константное выражение");

// Reads a stored input by name. A file that cannot be opened is recorded as a failure and the call
// goes on with what it read, since gtest's fatal checks cannot be used in a function that returns
// a value.
QString fuzzCase(const char *name)
{
    QFile f(vex::test::SourceDir(u"/tests/scripting/data/fuzz/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing " << name;
    return QString::fromUtf8(f.readAll());
}

// An engine with the host function Tick: each call returns the number of calls so far times 100.
struct TickEngine
{
    TfsScript s;
    // The count also makes the values: the first call gives 100, the second 200. A result
    // therefore shows which call it came from, and 0 shows that nothing ran.
    int calls = 0;
    // The lambda holds the address of this object, so an engine must stay where it was built for
    // as long as its script can run.
    TickEngine()
    {
        s.AddMethod("function Tick: Integer", [this](fsCallContext &) -> Variant { return Variant(++calls * 100); });
    }
    // Returns the compiler's message and position with the failure, so that a failed check in a
    // table of cases explains itself.
    testing::AssertionResult compile(const QString &text)
    {
        s.SetText(text);
        if (s.Compile())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
    }
};

} // namespace

// Each case is only compiled, never executed, and the counter must stay at 0 whether the text is
// accepted or refused.
TEST(scripting, CompileCallsNoHostOrScriptFunction)
{
    struct Case
    {
        const char *text;
        const char *errorPos; // nullptr: compiles
    };
    // The positions are line:column counted from 1. They point at the start of the expression and
    // not at the call: 1 + Tick is reported at column 11, where the 1 stands, and a range at its
    // lower bound. For the local variable it is the equals sign, column 29; unlike a global one,
    // its initialiser must be constant.
    const Case cases[] = {
        // folding leaves calls alone, also under constants and in dead code
        {"var x: integer; begin x := Tick + 1; end.", nullptr},
        {"var x: integer; begin x := 2 * 3 + Tick * (4 - 1); end.", nullptr},
        {"var x: integer; begin if false then x := Tick; end.", nullptr},
        {"var b: boolean; begin b := False and (Tick > 0); end.", nullptr},
        {"var x: integer; begin x := -Tick; x := Integer(Tick); end.", nullptr},
        {"var b: boolean; begin b := Tick in [1, 2..Tick]; end.", nullptr},
        // global initialisers wait for the run
        {"var x: integer = Tick; begin end.", nullptr},
        {"var x: integer = Tick * 2 + 1; begin end.", nullptr},
        {"function F: integer; begin Result := Tick; end;\nvar x: integer = F; begin end.", nullptr},
        // constants, defaults and bounds fold from literals
        {"const C = 2 * 3 + 1; D = -C; var x: integer = C + D; begin x := C; end.", nullptr},
        {"procedure P(a: integer = 2 + 3); begin end; begin P; end.", nullptr},
        {"var a: array[0..2 + 3] of integer; begin a[1] := Tick; end.", nullptr},
        // where the language needs a constant, a call is an error at the expression
        {"const C = Tick; begin end.", "1:11"},
        {"const C = 1 + Tick; begin end.", "1:11"},
        {"procedure P(a: integer = Tick); begin end; begin end.", "1:26"},
        {"var a: array[0..Tick] of integer; begin end.", "1:14"},
        {"var x: integer; begin case x of\n  Tick: ;\nend; end.", "2:3"},
        {"procedure P; var x: integer = Tick; begin end; begin end.", "1:29"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TickEngine e;
        if (c.errorPos) {
            EXPECT_FALSE(e.compile(QString::fromUtf8(c.text)));
            EXPECT_EQ(e.s.ErrorPos, QString::fromLatin1(c.errorPos));
            EXPECT_FALSE(e.s.ErrorMsg.isEmpty());
        } else {
            EXPECT_TRUE(e.compile(QString::fromUtf8(c.text)));
        }
        EXPECT_EQ(e.calls, 0);
    }
    // The table checks only that there is some message; this one case pins its wording.
    TickEngine e;
    EXPECT_FALSE(e.compile("const C = Tick; begin end."));
    EXPECT_EQ(e.s.ErrorMsg, NotConstant);
}

// Follows initialisers that call the host through the ways a script can be entered: Execute, a
// repeated Execute, CallFunction, and a value set by the host beforehand. The counter in Tick
// shows when and how often each one ran.
TEST(scripting, ExpressionsAndInitialisersRunWithTheScript)
{
    TickEngine e;
    ASSERT_TRUE(e.compile("var y: integer = Tick; x: integer;\nbegin x := Tick + 1; end."));
    EXPECT_EQ(e.calls, 0);
    e.s.Execute();
    EXPECT_EQ(e.s.GetVariable("y").toInt(), 100); // the initialiser runs first, once
    // The initialiser took call 1, so the body gets 200 and adds 1. The second Execute makes only
    // call 3, giving 301, while y keeps 100.
    EXPECT_EQ(e.s.GetVariable("x").toInt(), 201);
    e.s.Execute();
    EXPECT_EQ(e.s.GetVariable("y").toInt(), 100);
    EXPECT_EQ(e.s.GetVariable("x").toInt(), 301);

    // a routine called before any Execute sees the initialised globals; errors of an
    // initialiser are run errors with its place
    TickEngine c;
    ASSERT_TRUE(c.compile("var y: integer = Tick;\nfunction Y2: integer; begin Result := y * 2; end;\nbegin end."));
    // The call has to run the initialiser first: y becomes 100 and the function doubles it. One
    // counted call shows that it ran once.
    EXPECT_EQ(c.s.CallFunction("Y2", Variant()).toInt(), 200);
    EXPECT_EQ(c.calls, 1);

    TickEngine bad;
    // Tick * 3 is 300, which does not fit a byte, but this is known only at run time. The body
    // never starts, so b keeps 0.
    ASSERT_TRUE(bad.compile("var b: byte;\n  y: byte = Tick * 3;\nbegin b := 1; end."));
    EXPECT_THROW(bad.s.Execute(), ERangeError);
    EXPECT_EQ(bad.s.ErrorPos, QStringLiteral("2:3"));
    EXPECT_EQ(bad.s.GetVariable("b").toInt(), 0);

    // a value the host sets after the compile wins over the initialiser, as one set before does
    TickEngine given;
    // The initialiser of p is skipped altogether and not merely overwritten, so q gets the first
    // call's 100 and the counter stops at 1.
    ASSERT_TRUE(given.compile("var p: integer = Tick; q: integer = Tick; begin end."));
    given.s.SetVariable("p", Variant(5));
    given.s.Execute();
    EXPECT_EQ(given.s.GetVariable("p").toInt(), 5);
    EXPECT_EQ(given.s.GetVariable("q").toInt(), 100);
    EXPECT_EQ(given.calls, 1);

    // a constant initialiser is the variable's value from the compile on
    TfsScript k;
    k.SetText("var c: integer = 2 * 5; s: string = 'a' + 'b'; begin end.");
    ASSERT_TRUE(k.Compile());
    EXPECT_EQ(k.GetVariable("c").toInt(), 10);
    EXPECT_EQ(k.GetVariable("s").toString(), QStringLiteral("ab"));
    // Here the 300 is a literal, so the same range error is found by the compiler, at the equals
    // sign in column 13.
    k.SetText("var b: byte = 300; begin end.");
    EXPECT_FALSE(k.Compile());
    EXPECT_EQ(k.ErrorPos, QStringLiteral("1:13"));
}

// The compile has to return although the initialiser loops. The run is then ended from the line
// callback, which is the only thing that stops it in this test.
TEST(scripting, LoopingInitialiserDoesNotHoldTheCompile)
{
    TfsScript s;
    s.SetText(fuzzCase("hang_global_initializer_loop.pas"));
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    // the loop is the run's, where it can be stopped
    int lines = 0;
    s.OnRunLine = [&](TfsScript *e, const QString &, const QString &pos) {
        if (++lines == 500) {
            EXPECT_TRUE(pos.startsWith("1:")) << pos.toStdString();
            e->Terminate();
        }
    };
    s.Execute();
    EXPECT_EQ(lines, 500);
}

TEST(scripting, FuzzedScriptsEndInCompileErrors)
{
    struct Case
    {
        const char *file;
        const char *pos;
        QString message;
    };
    // The refused arrays have 10000001 elements in each of two dimensions, and the message gives
    // the product, 100000020000001, without overflow. The three leak cases stop at a semicolon
    // where an operand should be, in the middle of building an expression.
    const Case cases[] = {
        {"bad_alloc_array2d_var.pas", "1:8",
         QStringLiteral("Слишком большой массив: 100000020000001 элементов, допустимо не более 10000001")},
        {"mem_2gb_nested_array_var.pas", "1:30",
         QStringLiteral("Слишком большой массив: 100000020000001 элементов, допустимо не более 10000001")},
        {"bad_alloc_const_vararraycreate.pas", "1:11", NotConstant},
        {"leak_parseFactor_1032.pas", "1:19", QStringLiteral("Ожидается выражение, а найдено ;")},
        {"leak_parseSimple_961.pas", "1:18", QStringLiteral("Ожидается выражение, а найдено ;")},
        {"leak_parseTerm_995.pas", "1:18", QStringLiteral("Ожидается выражение, а найдено ;")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TfsScript s;
        s.SetText(fuzzCase(c.file));
        EXPECT_FALSE(s.Compile());
        EXPECT_EQ(s.ErrorMsg, c.message);
        EXPECT_EQ(s.ErrorPos, QString::fromLatin1(c.pos));
    }
}

TEST(scripting, ArraySizesAreCheckedBeforeAllocating)
{
    // The total counts, not each dimension: 5001 * 5001 is about 25 million. The row type gives
    // 100000 * 1000 through a nested type, and the third is a local variable. 0..10000001 has
    // 10000002 elements, one above the limit, and the last bound does not fit 32 bits.
    const char *refused[] = {
        "var a: array[0..5000, 0..5000] of integer; begin end.",
        "type TRow = array[0..99999] of integer; var a: array[0..999] of TRow; begin end.",
        "procedure P; var a: array[1..4000, 1..4000] of string; begin end; begin end.",
        "var a: array[0..10000001] of integer; begin end.",
        "var a: array[0..100000000000] of integer; begin end.",
    };
    for (const char *t : refused) {
        SCOPED_TRACE(t);
        TfsScript s;
        s.SetText(t);
        EXPECT_FALSE(s.Compile());
        EXPECT_FALSE(s.ErrorPos.isEmpty());
    }
    TfsScript ok;
    // The highest corner of an array that starts at 1 is written and read back, which would fail
    // if the size or the offset were wrong.
    ok.SetText("var a: array[1..100, 1..100] of integer; begin a[100, 100] := 7; end.");
    ASSERT_TRUE(ok.Compile()) << ok.ErrorMsg.toStdString();
    ok.Execute();
    EXPECT_EQ(ok.Evaluate("a[100, 100]").toInt(), 7);

    // at run time: the same limit, as a run error naming the size
    struct RunCase
    {
        const char *text;
        const char *count;
    };
    // Each range counts 65536 values, repeated or not, so the set comes to 200 * 65536 + 1 =
    // 13107201, above the limit.
    QString bigSet = "var v: variant; begin v := [";
    for (int i = 0; i < 200; ++i)
        bigSet += "1..65536, ";
    bigSet += "1]; end.";
    // The table keeps a bare pointer into this array, so it has to live in a variable until the
    // loop is over.
    const QByteArray bigSetText = bigSet.toUtf8();
    // All three compile, since their sizes are worked out by the run. In the last one the length
    // goes through a variable.
    const RunCase run[] = {
        {bigSetText.constData(), "13107201"},
        {"var v: variant; begin v := VarArrayCreate([0, 10000000, 0, 10000000], 12); end.", "100000020000001"},
        {"var d: array of integer; n: integer; begin n := 2000000000; SetLength(d, n); end.", "2000000000"},
    };
    for (const RunCase &c : run) {
        SCOPED_TRACE(c.text);
        TfsScript s;
        s.SetText(c.text);
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
        EXPECT_THROW(s.Execute(), ERangeError);
        EXPECT_TRUE(s.ErrorMsg.contains(QLatin1String(c.count))) << s.ErrorMsg.toStdString();
        EXPECT_TRUE(s.ErrorPos.startsWith(QLatin1String("1:"))) << s.ErrorPos.toStdString();
    }
}

// Each kind of nesting gets a text far beyond the limit and must end in the same compile error.
// Texts below the limit follow, to show that ordinary depth still works.
TEST(scripting, DeepNestingIsRefusedWithoutCrashing)
{
    auto repeat = [](const char *piece, int n) {
        QString s;
        s.reserve(int(strlen(piece)) * n);
        for (int i = 0; i < n; ++i)
            s += QLatin1String(piece);
        return s;
    };
    // Each of the ten rounds adds only 150 links, well below the 900 accepted further down.
    // Together they nest 1500 deep, so the limit has to count through the parentheses.
    QString parens = "x";
    for (int i = 0; i < 10; ++i)
        parens = "(" + parens + ")" + repeat(".a", 150);
    const QString refused[] = {
        repeat("procedure p; ", 20000) + repeat("begin end; ", 20000) + "begin end.",
        "var x; begin x := x" + repeat(".a", 400000) + "; end.",
        "var x; begin x" + repeat(".a", 50000) + "; end.",
        "var x; begin x := x" + repeat("[0]", 100000) + "; end.",
        // chains that stay short one by one but nest through parentheses
        "var x; begin x := " + parens + "; end.",
    };
    for (const QString &t : refused) {
        // Only the start of the text goes into the trace, since the longest is about 800000
        // characters.
        SCOPED_TRACE(t.left(60).toStdString());
        TfsScript s;
        s.SetText(t);
        EXPECT_FALSE(s.Compile());
        EXPECT_EQ(s.ErrorMsg, Nesting);
        EXPECT_FALSE(s.ErrorPos.isEmpty());
    }
    // a chain of used files, each using the next
    TfsScript units;
    // Each unit asks for the next: from u12.pas the digits 12 are cut out and the answer uses
    // u13.pas. The chain has no end of its own, so only the nesting limit can stop the compile.
    units.OnGetUnit = [](TfsScript *, const QString &name) {
        return QStringLiteral("uses 'u%1.pas'; end.").arg(name.mid(1, name.size() - 5).toInt() + 1);
    };
    units.SetText("uses 'u0.pas'; begin end.");
    EXPECT_FALSE(units.Compile());
    EXPECT_EQ(units.ErrorMsg, Nesting);

    // below the limit a chain compiles, runs into its nil object and is freed
    TfsScript s;
    s.SetText("var x; begin x := x" + repeat(".a", 900) + "; end.");
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    EXPECT_TRUE(ThrowsWithText([&] { s.Execute(); }, QStringLiteral("Обращение к a у пустого объекта (nil)")));
    // The same engine compiles again after a failed run, now with 100 procedures inside each
    // other.
    s.SetText(repeat("procedure p; ", 100) + repeat("begin end; ", 100) + "begin end.");
    EXPECT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
}

// Long runs of operators on one level must not count as nesting, so 100000 operands have to
// compile and run where a chain of members of that length is refused.
TEST(scripting, LongOperatorRunsCompileRunAndKeepTheirOrder)
{
    const int n = 100000;
    // Builds count operands joined by count - 1 operators; first may differ from the others so
    // that a constant can head a run of variables.
    auto sum = [](const QString &first, const QString &op, const QString &term, int count) {
        QString s = first;
        s.reserve(count * (op.size() + term.size()) + first.size());
        for (int i = 1; i < count; ++i)
            s += op + term;
        return s;
    };
    struct Case
    {
        QString expr;
        Variant expected;
    };
    // With x = 3 and n = 100000 the third case is 1 + 99999 * 3 = 299998 and the fourth 3 - 99999
    // = -99996. Order shows in 2 * x div 4 mod 5 * 3: 6, 1, 1, 3. In the length case 's' has two
    // letters, so 1 + 999 * 2 = 1999.
    const Case cases[] = {
        {sum("x", " + ", "x", n), Variant(n * 3)},
        {sum("1", " + ", "1", n), Variant(n)},
        {sum("1", " + ", "x", n), Variant(1 + (n - 1) * 3)},
        {sum("x", " - ", "1", n), Variant(3 - (n - 1))},
        {sum("'a'", " + ", "s", 1000).prepend("Length(") + ")", Variant(1 + 999 * 2)},
        {sum("(x > 0)", " and ", "(x > 0)", 1000), Variant(true)},
        {sum("(x < 0)", " or ", "(x < 0)", 1000), Variant(false)},
        // runs of one level fold and chain left to right; parentheses and other levels stay apart
        {"x - (x - 1) - 1", Variant(0)},
        {"2 * x div 4 mod 5 * 3", Variant(3)},
        {"1 + 2 + x - 4 - 5", Variant(-3)},
        {"x - 1 - 1 + 2 * x * 2 - (1 - x) * 2", Variant(17)},
        {"x * 2 + x * 3 = x + x * 4", Variant(true)},
        {"False and (Tick > 0) and (Tick > 0)", Variant(false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr.left(60).toStdString());
        TickEngine e;
        // The result goes into a variant, so one program serves the integer and the Boolean cases
        // alike.
        ASSERT_TRUE(e.compile("var x: integer; s: string; r: variant;\nbegin x := 3; s := 'bc'; r := " + c.expr + "; end."));
        e.s.Execute();
        Variant r = e.s.GetVariable("r");
        EXPECT_TRUE(VarSameValue(r, c.expected)) << r.toString().toStdString();
        // The last case names Tick behind a False, and its calls must not be made in the run
        // either.
        EXPECT_EQ(e.calls, 0);
    }
}
