// Texts a routine changes through a var parameter (Delete) and list lines read by index: the
// values scripts see, whichever way the engine passes them, and the errors when a call fails.
#include "ScriptRun.h"

namespace {

class scripting_EngineTexts : public ScriptModulesFixture
{
protected:
    QString answer(const QString &body)
    {
        TMyFastScript host;
        host.SetVariable(QStringLiteral("Answer"), QStringLiteral("string"), Variant(QString()));
        RunScriptText(host, body);
        return host.GetVariable(QStringLiteral("Answer")).toString();
    }
};

TEST_F(scripting_EngineTexts, DeleteChangesOnlyTheVariablePassed)
{
    struct Case
    {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        // another variable holding the same text keeps it
        {"var s, t: string;\nbegin\n  s := 'K1;abc';\n  t := s;\n  Delete(s, 1, 3);\n  Answer := s + '|' + t;\nend.",
         "abc|K1;abc"},
        // the count read from the same variable in the same call
        {"var s: string;\nbegin\n  s := 'K1;Tovar;7';\n  Delete(s, 1, Pos(';', s));\n  Delete(s, 1, Pos(';', s));\n  Answer := s;\nend.",
         "7"},
        // a line of a list is a copy: the list keeps its line
        {"var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('ab;cd');\n  s := L[0];\n"
         "  Delete(s, 1, 3);\n  Answer := s + '|' + L[0];\n  L.Free;\nend.",
         "cd|ab;cd"},
        // nothing to delete: the text stays
        {"var s: string;\nbegin\n  s := 'abc';\n  Delete(s, 4, 1);\n  Delete(s, 1, 0);\n  Answer := s;\nend.", "abc"},
        // a routine's own variable and its var parameter
        {"procedure Cut(var x: string);\nvar y: string;\nbegin\n  y := x;\n  Delete(y, 1, 1);\n  Delete(x, 1, 2);\n"
         "  x := x + '/' + y;\nend;\n\nvar s: string;\nbegin\n  s := 'abcd';\n  Cut(s);\n  Answer := s;\nend.",
         "cd/bcd"},
        // an element of an array and a Variant
        {"var a: array[0..1] of string; v: Variant;\nbegin\n  a[1] := 'xyz';\n  Delete(a[1], 2, 1);\n  v := 'pqr';\n"
         "  Delete(v, 1, 1);\n  Answer := a[1] + '|' + v;\nend.",
         "xz|qr"},
        // a failing call leaves the variable as it was
        {"var s: string; n: Variant;\nbegin\n  s := 'abc';\n  n := 'x';\n  try\n    Delete(s, n, 1);\n  except\n"
         "    Answer := ExceptMessage + '|';\n  end;\n  Answer := Answer + s;\nend.",
         "Could not convert variant of type (UnicodeString) into type (Int64)|abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(answer(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected));
    }
}

TEST_F(scripting_EngineTexts, ListLinesByIndexFollowTheirObjects)
{
    // Two lists read in turn, one freed and a new one made: each read finds its own object.
    EXPECT_EQ(answer(QStringLiteral(
                  "var A, B: TStringList; i: Integer; s: string;\nbegin\n  A := TStringList.Create;\n"
                  "  B := TStringList.Create;\n  A.Add('a0'); A.Add('a1');\n  B.Add('b0'); B.Add('b1');\n"
                  "  for i := 0 to 1 do\n    s := s + A[i] + B[i];\n  A.Free;\n  A := TStringList.Create;\n"
                  "  A.Add('c0');\n  s := s + A[0] + B[1];\n  A.Free;\n  B.Free;\n  Answer := s;\nend.")),
              QStringLiteral("a0b0a1b1c0b1"));

    // A freed list read by its old reference is refused, as before any read was remembered.
    TMyFastScript host;
    const QString failure = ScriptFailure(host, QStringLiteral(
        "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('x');\n  s := L[0];\n"
        "  L.Free;\n  s := L[0];\nend."));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("EInvalidCast: Неверная ссылка на объект"))) << failure.toStdString();
}

TEST_F(scripting_EngineTexts, TextRoutinesReadEmptyNullAndNumbersAsBefore)
{
    // Pos, Delete, StrToInt, Copy and Length read their arguments as the call context's text
    // reader does: Empty and Null are '', numbers their text; a failing conversion keeps its class
    // and text. One variable may be several arguments of a call.
    struct Case
    {
        const char *body;
        const char *expected;
    };
    const Case cases[] = {
        {"v := Null;\n  Answer := IntToStr(Pos('a', v)) + IntToStr(Pos(v, 'abc'))", "00"},
        {"Answer := IntToStr(Pos('a', v)) + '|' + IntToStr(Pos('', 'abc'))", "0|0"},
        {"v := 12345;\n  Answer := IntToStr(Pos('34', v))", "3"},
        {"v := 12345;\n  Delete(v, 2, 2);\n  Answer := v", "145"},
        {"v := Null;\n  Delete(v, 1, 1);\n  Answer := VarToStr(v) + IntToStr(VarType(v))", "1"},
        {"v := ' 42';\n  Answer := IntToStr(StrToInt(v) + StrToInt(-7))", "35"},
        {"try\n    StrToInt(v);\n  except\n    Answer := 'failed: ' + ExceptMessage;\n  end",
         "failed: '' не является правильным целым числом"},
        {"v := 12345;\n  Answer := Copy(v, 2, 3) + '|' + IntToStr(Length(v))", "234|5"},
        {"v := Null;\n  Answer := Copy(v, 1, 2) + IntToStr(Length(v))", "0"},
        {"Answer := Copy(v, 1, 2) + IntToStr(Length(v)) + IntToStr(StrToIntDef(v, 9))", "09"},
        {"v := 'abcabc';\n  Answer := IntToStr(Pos(v, v)) + Copy(v, Pos('c', v), Length(v)) + v", "1cabcabcabc"},
        {"v := 'x;12;y';\n  Answer := IntToStr(StrToInt(Copy(v, Pos(';', v) + 1, 2)) * 2) + v", "24x;12;y"},
        {"v := 'abcb';\n  Answer := IntToStr(Pos('q', v)) + IntToStr(Pos('b', v)) + IntToStr(Pos('a', v)) + "
         "IntToStr(Pos('b', '')) + IntToStr(Pos('cb', v)) + IntToStr(Pos('bcbq', v))", "021030"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(answer(QStringLiteral("var v: Variant;\nbegin\n  ") + QString::fromUtf8(c.body) +
                         QStringLiteral(";\nend.")),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(scripting_EngineTexts, NativeCallsNestedDeepAndFailingInsideArguments)
{
    // Calls nested deeper than the argument lists a thread keeps, each level's list its own.
    const int depth = 45;
    QString nested = QStringLiteral("'abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz'");
    for (int i = 0; i < depth; ++i)
        nested = QStringLiteral("Copy(%1, 2, 100)").arg(nested);
    EXPECT_EQ(answer(QStringLiteral("begin\n  Answer := %1 + '|' + IntToStr(Pos('z', %1));\nend.").arg(nested)),
              QStringLiteral("jklmnopqrstuvwxyz|17"));

    // A call failing while the arguments of outer calls are half evaluated, many times over:
    // the calls after it get their own arguments.
    EXPECT_EQ(answer(QStringLiteral(
                  "var i, n: Integer; s: string;\nbegin\n  n := 0;\n  for i := 1 to 200 do\n  begin\n"
                  "    s := 'x' + IntToStr(i);\n    try\n"
                  "      n := n + Pos(Copy(s, 1, StrToInt(Copy(s, 1, 1))), IntToStr(StrToInt(s)));\n"
                  "    except\n      n := n + Pos('1', Copy(s, 2, 5));\n    end;\n  end;\n"
                  "  Answer := IntToStr(n) + ' ' + Copy(s, 1, 3);\nend.")),
              QStringLiteral("%1 x20").arg([] {
                  int n = 0;
                  for (int i = 1; i <= 200; ++i)
                      n += QString::number(i).indexOf(QLatin1Char('1')) + 1;
                  return n;
              }()));
}

TEST_F(scripting_EngineTexts, ArgumentsKeepTheValuesTheyHadWhenEvaluated)
{
    // An argument read from a variable is the variable's value when that argument was evaluated,
    // even when a later argument of the same call changes the variable; a var argument changed by
    // a later argument gets the routine's result over the changed text. Variables of other types
    // passed for a var String parameter get the text converted, as any assignment does.
    struct Case
    {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        {"var s: string;\nfunction Bump: Integer;\nbegin\n  s := s + 'x';\n  Result := 1;\nend;\n"
         "begin\n  s := 'abc';\n  Answer := Copy(s, Bump, 10) + '|' + s;\nend.",
         "abc|abcx"},
        {"var s: string;\nfunction Grow: string;\nbegin\n  s := 'a' + s;\n  Result := 'xab';\nend;\n"
         "begin\n  s := 'b';\n  Answer := IntToStr(Pos(s, Grow)) + '|' + s;\nend.",
         "3|ab"},
        {"var s: string;\nfunction Bump: Integer;\nbegin\n  s := s + 'x';\n  Result := 1;\nend;\n"
         "begin\n  s := 'abc';\n  Delete(s, Bump, 1);\n  Answer := s;\nend.",
         "bc"},
        {"var s: string;\nfunction Len: Integer;\nbegin\n  Result := Length(s);\n  s := 'changed';\nend;\n"
         "begin\n  s := '12;345';\n  Answer := IntToStr(StrToInt(Copy(s, Pos(';', s) + 1, Len)) + 1) + '|' + s;\nend.",
         "346|changed"},
        // the same with a routine's own variable changed by a nested routine
        {"procedure P;\nvar s: string;\n  function Bump: Integer;\n  begin\n    s := s + 'x';\n    Result := 2;\n  end;\n"
         "begin\n  s := 'abc';\n  Answer := Copy(s, Bump, 10) + '|' + s;\n  Delete(s, Bump, 1);\n"
         "  Answer := Answer + '|' + s;\nend;\n\nbegin\n  P;\nend.",
         "bc|abcx|acx"},
        // var arguments of other types
        {"var x: Integer; d: Double; v: Variant;\nbegin\n  x := 1234;\n  Delete(x, 2, 2);\n  d := 2.5;\n"
         "  Delete(d, 1, 1);\n  v := True;\n  Delete(v, 1, 1);\n  Answer := IntToStr(x) + '|' + FloatToStr(d) + '|' + v;\nend.",
         "14|0,5|rue"},
        {"var x: Integer;\nbegin\n  x := 12;\n  try\n    Delete(x, 1, 2);\n  except\n    Answer := ExceptMessage;\n"
         "  end;\n  Answer := Answer + '|' + IntToStr(x);\nend.",
         "Could not convert variant of type (UnicodeString) into type (Int64)|12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(answer(QString::fromUtf8(c.script)).toStdString(), c.expected);
    }
}

} // namespace
