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
