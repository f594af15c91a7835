// Run-time errors of the script engine: the class, the text and the place of each, for the
// errors scripts meet most (integer ranges, division by zero, string indexes, conversions),
// at the top level and inside called routines.
#include "FormatSettings.h"
#include "fsScript.h"

#include <gtest/gtest.h>

TEST(scripting, RunTimeErrorsKeepTheirClassTextAndPlace)
{
    SetProcessFormatSettings(RussianFormatSettings());
    struct Case
    {
        const char *script;
        const char *cls;
        const char *message;
        const char *pos;
    };
    const Case cases[] = {
        // Integer ranges: a sum beyond Integer stored into an Integer; Int64 beyond its range.
        {"var i: Integer;\nbegin\n  i := 2147483647;\n  i := i + 1;\nend.", "ERangeError",
         "Значение 2147483648 вне диапазона типа Integer", "4:3"},
        {"var i: Integer;\nbegin\n  i := -2147483647;\n  i := i - 2;\nend.", "ERangeError",
         "Значение -2147483649 вне диапазона типа Integer", "4:3"},
        {"var a: Int64;\nbegin\n  a := 9223372036854775807;\n  a := a * 2;\nend.", "EVariantTypeCast",
         "Could not convert variant of type (Double) into type (Int64)", "4:3"},
        {"var b: Byte;\nbegin\n  b := 200;\n  b := b + 100;\nend.", "ERangeError",
         "Значение 300 вне диапазона типа Byte", "4:3"},
        // Division by zero, integer and float, inside an expression and a condition.
        {"var i, z: Integer;\nbegin\n  z := 0;\n  i := 5 div z;\nend.", "EDivByZero", "Деление на ноль", "4:3"},
        {"var i, z: Integer;\nbegin\n  z := 0;\n  if 7 mod z = 1 then i := 1;\nend.", "EDivByZero", "Деление на ноль",
         "4:3"},
        {"var d: Double; z: Integer;\nbegin\n  z := 0;\n  d := 1 / z;\nend.", "EDivByZero", "Деление на ноль", "4:3"},
        // String indexes.
        {"var s, c: string;\nbegin\n  s := 'abc';\n  c := s[4];\nend.", "ERangeError", "Индекс 4 вне границ строки",
         "4:3"},
        {"var s, c: string; i: Integer;\nbegin\n  s := 'abc';\n  i := 0;\n  c := s[i];\nend.", "ERangeError",
         "Индекс 0 вне границ строки", "5:3"},
        // Conversions of texts that are not numbers.
        {"var v: Variant; i: Integer;\nbegin\n  v := 'abc';\n  i := v;\nend.", "EVariantTypeCast",
         "Could not convert variant of type (UnicodeString) into type (Int64)", "4:3"},
        {"var v: Variant; i: Integer;\nbegin\n  v := 'abc';\n  i := 1;\n  i := v + i;\nend.", "EVariantTypeCast",
         "Could not convert variant of type (UnicodeString) into type (Double)", "5:3"},
        // Inside a called function: the place is the function's statement.
        {"function F(x: Integer): Integer;\nbegin\n  Result := 10 div x;\nend;\n\nvar i: Integer;\nbegin\n  i := F(0);\nend.",
         "EDivByZero", "Деление на ноль", "3:3"},
        {"function G(const s: string; i: Integer): string;\nbegin\n  Result := s[i];\nend;\n\nvar c: string;\nbegin\n  c := G('xy', 3);\nend.",
         "ERangeError", "Индекс 3 вне границ строки", "3:3"},
        // A parameter of a narrower type refuses the argument before the body runs.
        {"procedure P(b: Byte);\nbegin\nend;\n\nbegin\n  P(256);\nend.", "ERangeError",
         "Значение 256 вне диапазона типа Byte", "6:3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TfsScript s;
        s.SetText(QString::fromUtf8(c.script));
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
        try {
            s.Execute();
            ADD_FAILURE() << "no error";
        } catch (const Exception &x) {
            EXPECT_STREQ(x.className(), c.cls);
            EXPECT_EQ(x.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(s.ErrorMsg, QString::fromUtf8(c.message));
        EXPECT_EQ(s.ErrorPos, QString::fromUtf8(c.pos));
    }
}

// Values the short integer paths give must be those of the general ones at their edges.
TEST(scripting, IntegerOperatorsAtTheirEdges)
{
    struct Case
    {
        const char *expr;
        Variant expected;
    };
    const Case cases[] = {
        {"2147483647 + 1", Variant(qint64(2147483648LL))},
        {"-2147483647 - 2", Variant(qint64(-2147483649LL))},
        {"65536 * 65536", Variant(qint64(4294967296LL))},
        {"-2147483647 - 1", Variant(int(-2147483647 - 1))},
        {"(-2147483647 - 1) div -1", Variant(qint64(2147483648LL))},
        {"(-2147483647 - 1) mod -1", Variant(0)},
        {"-7 mod 3", Variant(-1)},
        {"7 mod -3", Variant(1)},
        {"-7 div 2", Variant(-3)},
        {"3 < 4", Variant(true)},
        {"3 >= 4", Variant(false)},
        {"5 = 5", Variant(true)},
        {"5 <> 5", Variant(false)},
        {"9223372036854775807 + 1", Variant(9223372036854775808.0)},
        {"'7' + 1", Variant(8)},
        {"1 + '7'", Variant(8)},
        {"1 + 2.5", Variant(3.5)},
    };
    TfsScript s;
    for (const Case &c : cases) {
        const Variant v = s.Evaluate(QString::fromUtf8(c.expr));
        EXPECT_TRUE(v.identical(c.expected)) << c.expr << ": " << v.toString().toStdString() << " ("
                                             << v.typeName().toStdString() << ")";
    }
}

// Sums, differences and products where one side or both are 64-bit, read from typed variables at
// run time, and values stored into slots of each kind: the kinds and values of the general path.
TEST(scripting, SixtyFourBitOperatorsAndTypedStores)
{
    SetProcessFormatSettings(RussianFormatSettings());
    const qint64 big = 5000000000LL;
    struct Case
    {
        const char *body;
        Variant expected;
    };
    const Case cases[] = {
        {"R := a + i", Variant(big + 7)},
        {"R := i - a", Variant(7 - big)},
        {"R := a * m", Variant(-3 * big)},
        {"R := a - a", Variant(0)},
        {"R := (a - a + 2147483647) + i", Variant(qint64(2147483654LL))},
        {"a := 9223372036854775807;\n  R := a + i", Variant(9223372036854775807.0 + 7.0)},
        {"a := 9223372036854775807;\n  R := a * a", Variant(9223372036854775807.0 * 9223372036854775807.0)},
        {"a := -9223372036854775807 - 1;\n  R := a * m", Variant(-9223372036854775808.0 * -3.0)},
        {"a := -9223372036854775807 - 1;\n  R := a - i", Variant(-9223372036854775808.0 - 7.0)},
        {"R := a + d", Variant(double(big) + 0.5)},
        {"R := a + t", Variant(double(big) + 1.5)},
        {"R := a < i", Variant(false)},
        {"a := i;\n  R := VarType(a) + a", Variant(20 + 7)},
        {"x := a;\n  R := VarType(x)", Variant(20)},
        {"d := i;\n  R := VarType(d)", Variant(5)},
        {"b := 255;\n  R := b + i", Variant(262)},
        {"s := 'x';\n  u := s;\n  s := s + 'y';\n  R := u + '|' + s", Variant(QStringLiteral("x|xy"))},
        {"s := i;\n  R := s + '!'", Variant(QStringLiteral("7!"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        TfsScript s;
        s.SetText(QStringLiteral("var a: Int64; i, m: Integer; b: Byte; d: Double; s, u, t: string; x, R: Variant;\n"
                                 "begin\n  a := 5000000000;\n  i := 7;\n  m := -3;\n  d := 0.5;\n  t := '1,5';\n  ") +
                  QString::fromUtf8(c.body) + QStringLiteral(";\nend."));
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
        ASSERT_TRUE(s.Run()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
        const Variant v = s.GetVariable(QStringLiteral("R"));
        EXPECT_TRUE(v.identical(c.expected)) << v.toString().toStdString() << " (" << v.typeName().toStdString()
                                             << "), expected " << c.expected.toString().toStdString() << " ("
                                             << c.expected.typeName().toStdString() << ")";
    }
}

// An operator with an Integer constant on its right gives what the same operator gives with the
// constant's value read from a variable: the same kind and value, or the same error, whether its
// left side is a variable or a value worked out first.
TEST(scripting, ConstantRightOperandsActAsTheirValues)
{
    SetProcessFormatSettings(RussianFormatSettings());
    const char *lefts[] = {"2147483647", "-2147483647 - 1", "7", "-7", "0", "5000000000", "2.5", "'12'", "'x'", "Null",
                           "True", "1000002", "-2147483647", "65535"};
    const char *ops[] = {"+", "-", "*", "div", "mod", "=", "<>", "<", ">", "<=", ">="};
    const char *constants[] = {"0", "1", "-1", "3", "-3", "2147483647", "-2147483647 - 1", "2", "1000", "-1000003",
                               "65536", "1073741825"};
    struct Outcome
    {
        bool ran = false;
        Variant value;
        QString error;
    };
    auto run = [](const QString &left, const QString &expr, const QString &k) {
        TfsScript s;
        s.SetText(QStringLiteral("const Named = %2;\nvar x, R: Variant; k: Integer;\nbegin\n  x := %1;\n  k := Named;\n  R := %3;\nend.")
                      .arg(left, k, expr));
        Outcome o;
        if (!s.Compile()) {
            o.error = QStringLiteral("compile: ") + s.ErrorMsg;
            return o;
        }
        try {
            s.Execute();
            o.ran = true;
        } catch (const Exception &x) {
            o.error = QString::fromLatin1(x.className()) + QStringLiteral(": ") + x.message();
        }
        o.value = s.GetVariable(QStringLiteral("R"));
        return o;
    };
    for (const char *left : lefts)
        for (const char *op : ops)
            for (const char *k : constants) {
                const QString l = QString::fromUtf8(left), kk = QString::fromUtf8(k), o = QString::fromUtf8(op);
                // the left side a variable and a value worked out first
                for (const QString &lhs : {QStringLiteral("x"), QStringLiteral("(x * 1)")}) {
                    SCOPED_TRACE(QStringLiteral("x = %1: %4 %2 %3").arg(l, o, kk, lhs).toStdString());
                    const Outcome variable = run(l, QStringLiteral("%1 %2 k").arg(lhs, o), kk);
                    // the constant written out and the constant by its name
                    for (const QString &right : {kk, QStringLiteral("Named")}) {
                        const Outcome constant = run(l, QStringLiteral("%1 %2 (%3)").arg(lhs, o, right), kk);
                        ASSERT_TRUE(!constant.error.startsWith(QStringLiteral("compile"))) << constant.error.toStdString();
                        EXPECT_EQ(constant.ran, variable.ran);
                        EXPECT_EQ(constant.error, variable.error);
                        EXPECT_TRUE(constant.value.identical(variable.value))
                            << constant.value.toString().toStdString() << " (" << constant.value.typeName().toStdString()
                            << ") against " << variable.value.toString().toStdString() << " ("
                            << variable.value.typeName().toStdString() << ")";
                    }
                }
            }
}

namespace {
// What a script leaves in its variable R, or the class and text of the error it stopped with.
struct Outcome
{
    Variant value;
    QString error;
    bool same(const Outcome &o) const { return error == o.error && value.identical(o.value); }
    std::string text() const
    {
        return (error.isEmpty() ? value.toString() + QStringLiteral(" (") + value.typeName() + QStringLiteral(")") : error)
            .toStdString();
    }
};

Outcome outcomeOf(const QString &text)
{
    TfsScript s;
    s.SetText(text);
    Outcome o;
    if (!s.Compile()) {
        o.error = QStringLiteral("compile: ") + s.ErrorMsg;
        return o;
    }
    try {
        s.Execute();
    } catch (const Exception &x) {
        o.error = QString::fromLatin1(x.className()) + QStringLiteral(": ") + x.message();
    }
    o.value = s.GetVariable(QStringLiteral("R"));
    return o;
}
} // namespace

// A run of sums and differences ("a + b - c") gives what the same operators give one at a time
// ("(a + b) - c"): the same kind and value, or the same error, at the edges of both integer kinds.
TEST(scripting, RunsOfSumsActAsTheirSteps)
{
    SetProcessFormatSettings(RussianFormatSettings());
    const char *values[] = {"2147483647", "-2147483647 - 1", "1", "9223372036854775807", "-9223372036854775807 - 1",
                            "2.5", "'12'", "Null"};
    const char *pairs[][2] = {{"+", "+"}, {"+", "-"}, {"-", "+"}, {"-", "-"}, {"+", "*"}, {"*", "-"}};
    for (const char *a : values)
        for (const char *b : values)
            for (const char *c : values)
                for (const auto &p : pairs) {
                    const QString decl = QStringLiteral("var a, b, c, R: Variant;\nbegin\n  a := %1; b := %2; c := %3;\n  R := %4;\nend.")
                                             .arg(QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c));
                    const QString o1 = QString::fromUtf8(p[0]), o2 = QString::fromUtf8(p[1]);
                    const QString run = QStringLiteral("a %1 b %2 c").arg(o1, o2);
                    // the second operator binding tighter is written the same way in both forms
                    const QString steps = o2 == QLatin1String("*") ? QStringLiteral("a %1 (b %2 c)").arg(o1, o2)
                                                                    : QStringLiteral("(a %1 b) %2 c").arg(o1, o2);
                    SCOPED_TRACE(QStringLiteral("a = %1, b = %2, c = %3: %4").arg(QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), run).toStdString());
                    const Outcome chained = outcomeOf(decl.arg(run)), stepped = outcomeOf(decl.arg(steps));
                    EXPECT_TRUE(chained.same(stepped)) << chained.text() << " against " << stepped.text();
                }
}

// A store into a variable gives the same value and error whether the variable is a global, a
// variable of the running routine or one of an enclosing routine; a for counter is checked
// against its type's range however it is held.
TEST(scripting, StoresAndCountersActAlikeWhereverTheVariableLives)
{
    SetProcessFormatSettings(RussianFormatSettings());
    struct Case
    {
        const char *type, *value, *expected; // expected: the value as text, or the error's class
    };
    const Case cases[] = {
        {"Integer", "'12'", "12"},          {"Integer", "2.5", "2"},          {"Integer", "5000000000", "ERangeError"},
        {"Byte", "255", "255"},             {"Byte", "256", "ERangeError"}, {"Int64", "7", "7"},
        {"Double", "1", "1"},               {"string", "5", "5"},           {"string", "Null", ""},
        {"Boolean", "1", "True"},           {"Variant", "'x'", "x"},        {"Cardinal", "-1", "ERangeError"},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromUtf8(c.type), v = QString::fromUtf8(c.value);
        SCOPED_TRACE((t + QStringLiteral(" := ") + v).toStdString());
        const QString texts[] = {
            QStringLiteral("var g: %1; R: Variant;\nbegin\n  R := 'none';\n  g := %2;\n  R := g;\nend.").arg(t, v),
            QStringLiteral("var R: Variant;\nfunction F: Variant;\nvar l: %1;\nbegin\n  Result := 'none';\n  l := %2;\n  Result := l;\nend;\n"
                           "begin\n  R := 'none';\n  R := F;\nend.").arg(t, v),
            QStringLiteral("var R: Variant;\nfunction F: Variant;\nvar l: %1;\n  procedure Inner;\n  begin\n    l := %2;\n  end;\n"
                           "begin\n  Result := 'none';\n  Inner;\n  Result := l;\nend;\nbegin\n  R := 'none';\n  R := F;\nend.").arg(t, v),
        };
        for (const QString &text : texts) {
            const Outcome o = outcomeOf(text);
            if (o.error.isEmpty())
                EXPECT_EQ(o.value.toString(), QString::fromUtf8(c.expected)) << text.toStdString();
            else
                EXPECT_TRUE(o.error.startsWith(QString::fromUtf8(c.expected) + QStringLiteral(":"))) << o.error.toStdString();
        }
    }
    struct Loop
    {
        const char *type, *from, *to, *expected; // expected: the last counter value * 1000 + the count, or the error's class
    };
    const Loop loops[] = {
        {"Byte", "250", "255", "255006"},       {"Byte", "250", "256", "ERangeError"},
        {"ShortInt", "-128", "-126", "-125997"}, {"Integer", "2147483646", "2147483647", "2147483647002"},
        {"Int64", "4294967295", "4294967296", "4294967296002"}, {"Variant", "-1", "1", "1003"},
        {"Cardinal", "4294967294", "4294967295", "4294967295002"},
    };
    for (const Loop &l : loops) {
        const QString t = QString::fromUtf8(l.type), a = QString::fromUtf8(l.from), b = QString::fromUtf8(l.to);
        SCOPED_TRACE((t + QStringLiteral(" ") + a + QStringLiteral(" to ") + b).toStdString());
        const QString texts[] = {
            QStringLiteral("var i: %1; n: Integer; R: Variant;\nbegin\n  n := 0;\n  for i := %2 to %3 do n := n + 1;\n  R := i * 1000 + n;\nend.")
                .arg(t, a, b),
            QStringLiteral("var R: Variant;\nfunction F: Variant;\nvar i: %1; n: Integer;\nbegin\n  n := 0;\n  for i := %2 to %3 do n := n + 1;\n"
                           "  Result := i * 1000 + n;\nend;\nbegin\n  R := F;\nend.").arg(t, a, b),
        };
        for (const QString &text : texts) {
            const Outcome o = outcomeOf(text);
            if (o.error.isEmpty())
                EXPECT_EQ(o.value.toString(), QString::fromUtf8(l.expected)) << text.toStdString();
            else
                EXPECT_TRUE(o.error.startsWith(QString::fromUtf8(l.expected) + QStringLiteral(":"))) << o.error.toStdString();
        }
    }
}

// A condition made of an operator with an Integer constant on its right chooses as the value of
// the same operator would, first held in a variable: the same branch or the same error.
TEST(scripting, ConstantRightConditionsChooseAsTheirValues)
{
    SetProcessFormatSettings(RussianFormatSettings());
    const char *lefts[] = {"7", "-7", "0", "2147483647", "5000000000", "2.5", "'12'", "'x'", "Null", "True"};
    const char *ops[] = {"+", "-", "*", "div", "mod", "=", "<>", "<", ">", "<=", ">="};
    const char *constants[] = {"0", "3", "-1", "7"};
    for (const char *left : lefts)
        for (const char *op : ops)
            for (const char *k : constants) {
                const QString expr = QStringLiteral("x %1 %2").arg(QString::fromUtf8(op), QString::fromUtf8(k));
                SCOPED_TRACE((QStringLiteral("x = ") + QString::fromUtf8(left) + QStringLiteral(": ") + expr).toStdString());
                const QString text = QStringLiteral("var x, B, R: Variant; n: Integer;\nbegin\n  x := %1;\n  %2\nend.").arg(QString::fromUtf8(left));
                const Outcome direct = outcomeOf(text.arg(QStringLiteral(
                    "if %1 then R := 1 else R := 0;\n  n := 0; while %1 do begin n := n + 1; if n = 2 then break; end;\n"
                    "  repeat n := n + 10; until (%1) or (n > 30);\n  R := R * 100 + n;").arg(expr)));
                const Outcome held = outcomeOf(text.arg(QStringLiteral(
                    "B := %1; if B then R := 1 else R := 0;\n  n := 0; while B do begin n := n + 1; if n = 2 then break; end;\n"
                    "  repeat n := n + 10; until B or (n > 30);\n  R := R * 100 + n;").arg(expr)));
                EXPECT_TRUE(direct.same(held)) << direct.text() << " against " << held.text();
            }
}
