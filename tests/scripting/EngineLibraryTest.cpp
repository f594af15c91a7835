// The engine library through the program's script host: system functions with the Russian
// settings and a fixed "now", lists, streams, ini files and datasets.
#include "ScriptRun.h"
#include "TestDirs.h"
#include "../foundation/TempProfile.h"
#include "AppIniFile.h"
#include "Codepage.h"
#include "DateTime.h"
#include "FunctionSetDescription.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ScriptModules.h"
#include "ScriptNames.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The tests share two shorthands for running script text and one outside check on encoding.
// iconvUtf8 decodes files with the iconv tool instead of the program's own code page code, so a
// mistake made the same way in writing and reading cannot hide.
class EngineLibraryFixture : public ScriptModulesFixture
{
protected:
    static void run(TMyFastScript &host, const QString &text) { RunScriptText(host, text); }
    // The text comes back as "Class: message", for example "EConvertError: ...", so a comparison
    // covers the exception class as well as its wording. It is empty when the script did not fail,
    // which is what the isEmpty check on the dupError rows relies on.
    static QString failure(TMyFastScript &host, const QString &text) { return ScriptFailure(host, text); }

    // Decodes the file as CP1251. If iconv cannot be started there is no output and the result is
    // empty, so a comparison with the expected text fails instead of passing by accident.
    static QString iconvUtf8(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
        // The output is read only after the process has ended, otherwise part of it could still be
        // missing.
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

using scripting_EngineLibrary = EngineLibraryFixture;

} // namespace

// Each row is one expression evaluated without a surrounding program. Both the text and the
// variant type must match, because the text alone cannot tell the number 7 from the string '7'.
TEST_F(scripting_EngineLibrary, FunctionsGiveThePlatformsValuesWithTheProgramsSettings)
{
    struct Case
    {
        const char *expr;
        const char *text; // the value as VarToStr shows it
        Variant::Type type;
    };
    // Rows worth knowing: Round takes halves to the even neighbour (2.5 gives 2, 3.5 gives 4),
    // while Trunc cuts toward zero. IncMonth clamps the day to the month's length, so 31 January
    // 2024 becomes 29 February, and 13 months back from 31 March 2024 is 28 February 2023. In
    // '%1:s-%0:s %2:*d' the star takes argument 2 (4) as the width and the next one (7) as the
    // value. UpperCase and LowerCase change Latin letters only. Max(3, 7.5) is a Double, but
    // Min(3, 7) stays an Int32.
    const Case cases[] = {
        {"IntToStr(-5)", "-5", Variant::String},
        {"StrToIntDef('x', 7)", "7", Variant::Int32},
        {"StrToInt64('9000000000')", "9000000000", Variant::Int64},
        {"FloatToStr(1.5)", "1,5", Variant::String},
        {"StrToFloat('2,5')", "2,5", Variant::Double},
        {"Format('%d шт. по %.2f', [3, 2.5])", "3 шт. по 2,50", Variant::String},
        {"Format('%5s|%-5s|%x', ['ab', 'cd', 255])", "   ab|cd   |FF", Variant::String},
        {"Format('%1:s-%0:s %2:*d', ['a', 'b', 4, 7])", "b-a    7", Variant::String},
        {"FormatFloat('0.00', 2)", "2,00", Variant::String},
        {"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0))", "2024-02-29 13:05", Variant::String},
        {"DateToStr(IncMonth(EncodeDate(2024, 1, 31)))", "29.02.2024", Variant::String},
        {"DateToStr(IncMonth(EncodeDate(2024, 3, 31), -13))", "28.02.2023", Variant::String},
        {"DayOfWeek(EncodeDate(2024, 3, 3))", "1", Variant::Int32},
        {"Round(2.5)", "2", Variant::Int32},
        {"Round(3.5)", "4", Variant::Int32},
        {"Round(-2.5)", "-2", Variant::Int32},
        {"Trunc(-2.7)", "-2", Variant::Int32},
        {"Frac(1.25)", "0,25", Variant::Double},
        {"Pos('c', 'abc')", "3", Variant::Int32},
        {"Pos('x', 'abc')", "0", Variant::Int32},
        {"Trim(#9' a '#13)", "a", Variant::String},
        {"UpperCase('abв')", "ABв", Variant::String},
        {"LowerCase('ABВ')", "abВ", Variant::String},
        {"CompareText('abc', 'ABD') < 0", "True", Variant::Bool},
        {"CompareStr('a', 'A') > 0", "True", Variant::Bool},
        {"Max(3, 7.5)", "7,5", Variant::Double},
        {"Min(3, 7)", "3", Variant::Int32},
        {"Power(2, 10)", "1024", Variant::Double},
        {"VarToStr(Null)", "", Variant::String},
        {"BoolToStr(True)", "-1", Variant::String},
        {"BoolToStr(False, True)", "False", Variant::String},
        {"DateTimeToStr(Now)", "17.05.2024 10:30:00", Variant::String},
        {"IsLeapYear(1900)", "False", Variant::Bool},
        {"clWhite", "16777215", Variant::Int32},
        {"mrYesToAll", "10", Variant::Int32},
    };
    TMyFastScript host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        // The qualified name calls the base engine's Evaluate and bypasses any member of the same
        // name in TMyFastScript.
        Variant v = host.TfsScript::Evaluate(QString::fromUtf8(c.expr));
        EXPECT_EQ(host.ErrorMsg, QString());
        // Bool values are spelled out here so that the table can say True and False whatever the
        // Variant's own toString writes for them.
        QString text = v.type() == Variant::Bool ? (v.toBool() ? QStringLiteral("True") : QStringLiteral("False")) : v.toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        EXPECT_EQ(v.type(), c.type);
    }
    // Random stays in its range.
    for (int i = 0; i < 50; ++i) {
        // With an argument n the result is an integer from 0 to n - 1, so 3 itself must not
        // appear; without one it is a fraction from 0 up to but not including 1. Fifty draws of
        // each form give a wrong bound a fair chance to show.
        int r = host.TfsScript::Evaluate(QStringLiteral("Random(3)")).toInt();
        EXPECT_TRUE(r >= 0 && r < 3) << r;
        double d = host.TfsScript::Evaluate(QStringLiteral("Random")).toDouble();
        EXPECT_TRUE(d >= 0 && d < 1) << d;
    }
}

// The first part checks that a bad value raises an error which quotes it; the second checks that
// var parameters write back into the script's variables.
TEST_F(scripting_EngineLibrary, FailedConversionsRaiseNamingTheValueAndVarParametersChange)
{
    struct Case
    {
        const char *statement;
        const char *failure;
    };
    // The rows sit at the edge of what is valid: 2023 has no 29 February, 24 is one past the last
    // hour, and Ln refuses 0 as well as negative numbers. In the last row the first '%s' uses up
    // 'x', so it is the second that finds no argument.
    const Case cases[] = {
        {"StrToInt('abc')", "EConvertError: 'abc' не является правильным целым числом"},
        {"StrToDate('31.02.2024')", "EConvertError: '31.02.2024' не является правильной датой"},
        {"EncodeDate(2023, 2, 29)", "EConvertError: Неверная дата: год 2023, месяц 2, день 29"},
        {"EncodeTime(24, 0, 0, 0)", "EConvertError: Неверное время: 24 ч 0 мин 0 с 0 мс"},
        {"Sqrt(-1)", "EInvalidOp: Квадратный корень из отрицательного числа -1"},
        {"Ln(0)", "EInvalidOp: Логарифм неположительного числа 0"},
        {"Format('%d', ['x'])", "EConvertError: Формат '%d' неверен или несовместим с аргументом"},
        {"Format('%s %s', ['x'])", "EConvertError: Нет аргумента для формата '%s'"},
    };
    TMyFastScript host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        // Each call becomes the right side of an assignment, so functions of different result
        // types fit one Variant. The '%d' and '%s' inside the rows survive because arg replaces
        // only numbered markers and is called once.
        EXPECT_EQ(failure(host, QStringLiteral("var v: Variant; begin v := %1; end.").arg(QString::fromUtf8(c.statement))),
                  QString::fromUtf8(c.failure));
    }
    run(host, QStringLiteral("var s, t: string; y, m, d: Word; begin s := 'abcdef'; Delete(s, 2, 3); t := 'bc'; Insert('x', t, 1);"
                             " DecodeDate(EncodeDate(2024, 2, 29), y, m, d); s := s + '|' + t + '|' + IntToStr(y * 10000 + m * 100 + d); end."));
    // Delete removes three characters from position 2, so 'abcdef' becomes 'aef'; Insert at
    // position 1 puts 'x' before 'bc'. The date parts are packed into one number: 2024 * 10000 + 2
    // * 100 + 29 = 20240229.
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("aef|xbc|20240229"));
}

// One script covers sorting, name and value pairs, CommaText and files; the checks after it read
// its global variables. Later scripts on the same host cover the errors and TList.
TEST_F(scripting_EngineLibrary, StringListsSortValuesCommaTextAndFiles)
{
    const QString out = path(QStringLiteral("lines.txt"));
    const QString bom = path(QStringLiteral("bom.txt"));
    {
        // The inner block ends the QFile's life and so closes it, which gets the buffered text to
        // disk before the script loads the file.
        QFile f(bom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These three bytes are the UTF-8 byte order mark. The load has to recognise it, decode
        // the rest as UTF-8 and keep the mark out of the first line.
        f.write("\xEF\xBB\xBF");
        f.write(QStringLiteral("Привет\r\nмир\r\n").toUtf8());
    }
    TMyFastScript host;
    // The paths go in as script variables, so they need no quoting inside the script text.
    host.SetVariable(QStringLiteral("OutName"), QStringLiteral("string"), Variant(out));
    host.SetVariable(QStringLiteral("BomName"), QStringLiteral("string"), Variant(bom));
    run(host, QStringLiteral(R"(
var L: TStringList; Sorted, Values, Comma, Back, Loaded: string;
begin
  L := TStringList.Create;
  L.Sorted := True;
  L.Duplicates := dupIgnore;
  L.Add('c'); L.Add('a'); L.Add('b'); L.Add('a');
  Sorted := L.CommaText;
  L.Free;

  L := TStringList.Create;
  L.Add('k=v');
  Values := L.Values['k'];
  L.Values['k'] := '';
  Values := Values + '/' + IntToStr(L.Count);
  L.Clear;
  L.Add('a b'); L.Add('c');
  Comma := L.CommaText;
  L.CommaText := Comma;
  Back := IntToStr(L.Count) + ':' + L[0] + '|' + L.Strings[1];
  L.Text := 'Привет'#13#10'мир';
  L.SaveToFile(OutName);
  L.Clear;
  L.LoadFromFile(BomName);
  Loaded := L[0] + '+' + L[1];
  L.Free;
end.)"));
    // Four strings are added but the second 'a' is dropped by dupIgnore, and the rest come out
    // sorted instead of in the order c, a, b.
    EXPECT_EQ(host.GetVariable(QStringLiteral("Sorted")).toString(), QStringLiteral("a,b,c"));
    // Assigning an empty value removes the whole 'k=v' line instead of leaving 'k=', so the count
    // after the slash is 0.
    EXPECT_EQ(host.GetVariable(QStringLiteral("Values")).toString(), QStringLiteral("v/0"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("Comma")).toString(), QStringLiteral("\"a b\",c"));
    // The quotes around 'a b' keep the space from splitting the item: reading the list's own
    // CommaText back gives two lines, not three.
    EXPECT_EQ(host.GetVariable(QStringLiteral("Back")).toString(), QStringLiteral("2:a b|c"));
    // The file is decoded as CP1251, which shows that SaveToFile wrote that code page. The last
    // line also ends with a line break, though the assigned Text had none there.
    EXPECT_EQ(iconvUtf8(out), QStringLiteral("Привет\r\nмир\r\n"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("Loaded")).toString(), QStringLiteral("Привет+мир"));

    // A refused duplicate and an index out of bounds raise our texts.
    EXPECT_EQ(failure(host, QStringLiteral("var L: TStringList; begin L := TStringList.Create; L.Sorted := True; L.Duplicates := dupError;"
                                           " L.Add('a'); L.Add('a'); end.")),
              QStringLiteral("EStringListError: Список не допускает повторяющихся строк: \"a\""));
    EXPECT_EQ(failure(host, QStringLiteral("var L: TStringList; s: string; begin L := TStringList.Create; s := L[0]; end.")),
              QStringLiteral("EStringListError: Индекс списка вне границ (0)"));

    // TList holds script values, objects as their handles.
    run(host, QStringLiteral("var T: TList; S: TStringList; r: string; begin T := TList.Create; S := TStringList.Create; S.Add('x');"
                             " T.Add(5); T.Add(S); T.Insert(0, 'a'); T.Exchange(0, 1);"
                             " r := VarToStr(T[0]) + T[1] + IntToStr(T.IndexOf(S)) + TStringList(T.Items[2]).Strings[0] + IntToStr(T.Count);"
                             " T.Remove(5); r := r + IntToStr(T.Count); T.Free; S.Free; end."));
    // The list goes from 5, S to 'a', 5, S after Insert and to 5, 'a', S after Exchange. The
    // result is then 5, a, the index 2 of S, its line x and the count 3; after Remove(5) the count
    // is 2, giving 5a2x32.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("5a2x32"));
}

// Loading a list from a file or a stream and setting its Text or CommaText replace all its lines
// and drop the objects beside them; a sorted list sorts what it takes in and keeps its duplicates
// rule; a file that cannot be opened leaves the list as it was.
TEST_F(scripting_EngineLibrary, ReplacedLinesFollowTheListsSortingAndDropObjects)
{
    const QString file = path(QStringLiteral("replace.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("c\r\na\r\nb\r\na\r\n");
    }
    // All four statements bring in the same lines c, a, b, a, so one table of expected results
    // serves them. In the stream version 12 is four lines of one letter plus CR and LF, and
    // Position goes back to 0 because writing leaves it at the end.
    const char *replacements[] = {
        "L.LoadFromFile(FileName)",
        "L.Text := 'c'#13#10'a'#13#10'b'#13#10'a'",
        "L.CommaText := 'c,a,b,a'",
        "S := TMemoryStream.Create; S.Write('c'#13#10'a'#13#10'b'#13#10'a'#13#10, 12); S.Position := 0; L.LoadFromStream(S); S.Free",
    };
    // A way of setting up the list before the replacement, with the lines expected afterwards.
    struct Kind
    {
        const char *setup;
        const char *lines; // nullptr: the replacement fails
    };
    // The repeated 'a' in the input tells the duplicates rules apart: dupAccept keeps both,
    // dupIgnore keeps one and dupError makes the replacement fail. The unsorted list keeps the
    // order of the input.
    const Kind kinds[] = {
        {"", "c,a,b,a"},
        {"L.Sorted := True; L.Duplicates := dupAccept;", "a,a,b,c"},
        {"L.Sorted := True; L.Duplicates := dupIgnore;", "a,b,c"},
        {"L.Sorted := True; L.Duplicates := dupError;", nullptr},
    };
    TMyFastScript host;
    host.SetVariable(QStringLiteral("FileName"), QStringLiteral("string"), Variant(file));
    for (const char *replace : replacements)
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.setup) + " " + replace);
            // The list starts with two lines that both carry an object, so a line or an object
            // left over from before would show in r. The setup runs first, so the old lines
            // already follow the list's sorting. Both markers are filled by one arg call.
            const QString text = QStringLiteral(
                "var L, O: TStringList; S: TMemoryStream; r: string;\n"
                "begin\n"
                "  L := TStringList.Create; O := TStringList.Create;\n"
                "  %1\n"
                "  L.AddObject('old', O); L.AddObject('older', O);\n"
                "  %2;\n"
                "  r := L.CommaText + '/' + IntToStr(L.Count);\n"
                "  if L.Objects[0] = nil then r := r + '/nil';\n"
                "  L.Free; O.Free;\n"
                "end.").arg(QString::fromUtf8(k.setup), QString::fromUtf8(replace));
            // Under dupError the second 'a' stops the script before r is assigned, so only the
            // fact of a failure is checked, not its wording.
            if (!k.lines) {
                EXPECT_FALSE(failure(host, text).isEmpty());
                continue;
            }
            run(host, text);
            // The expected count is the number of commas plus one: "c,a,b,a" has three, which
            // gives "c,a,b,a/4/nil".
            EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(),
                      QString::fromUtf8(k.lines) + QStringLiteral("/") + QString::number(QString::fromUtf8(k.lines).count(QLatin1Char(',')) + 1) + QStringLiteral("/nil"));
        }
    run(host, QStringLiteral("var L: TStringList; r: string; begin L := TStringList.Create; L.Add('keep');"
                             " try L.LoadFromFile(FileName + '.none'); except r := 'failed '; end;"
                             " r := r + L.CommaText; L.Free; end."));
    // The word 'failed ' shows that the load raised, and 'keep' that the list was not cleared
    // before the file was opened.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("failed keep"));
}

// A script's Free on a list it does not own must change nothing, both for the host's own source
// lines and for a list handed in from C++.
TEST_F(scripting_EngineLibrary, HostListsAreLentAndSurviveTheScriptsFree)
{
    TMyFastScript host;
    run(host, QStringLiteral("var n: Integer; first: string; begin n := SelfScript.Lines.Count; first := SelfScript.Lines[0];"
                             " SelfScript.Lines.Free; n := n * 10 + SelfScript.Lines.Count; end."));
    // The script text has no line breaks, so Lines holds one line; the count is 1 before Free and
    // 1 after it, which makes 1 * 10 + 1 = 11.
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 11);
    EXPECT_TRUE(host.GetVariable(QStringLiteral("first")).toString().startsWith(QStringLiteral("var n")));
    // the host still runs its own lines
    host.Execute();
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 11);

    // A list the program hands in is the same class and stays the program's.
    StringList lent({QStringLiteral("x"), QStringLiteral("y")});
    TMyFastScript other;
    // The script works on the C++ list itself, not on a copy, so the list must outlive its use by
    // the host. It is declared before the host and is therefore destroyed after it.
    other.AddVariable(QStringLiteral("Given"), QStringLiteral("TStrings"), ScriptStringsValue(&other, &lent));
    run(other, QStringLiteral("begin Given.Add('z'); Given.Delete(0); Given.Free; end."));
    // Adding 'z' to x, y and deleting index 0 leaves y, z, and Free keeps both lines in place.
    EXPECT_EQ(lent.toQStringList(), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
}

// Script strings written to a stream go out as one byte per character, so the tests use a zero
// byte, the byte 255 and text that does not fit in eight bits.
TEST_F(scripting_EngineLibrary, StreamsCarryEightBitStringsAndNameTheFilesTheyCannotOpen)
{
    const QString out = path(QStringLiteral("five.bin"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("OutName"), QStringLiteral("string"), Variant(out));
    // Position counts from 0, so reading two bytes from position 1 gives 'bc' and leaves the
    // stream at 3. CopyFrom with a count of 0 asks for the whole source from its start, not for
    // nothing, so the file still gets the bytes before that position.
    run(host, QStringLiteral(R"(
var M: TMemoryStream; F: TFileStream; s: string; n: Integer;
begin
  M := TMemoryStream.Create;
  M.Write('abc'#0#255, 5);
  M.Position := 1;
  n := M.Read(s, 2);
  F := TFileStream.Create(OutName, fmCreate);
  F.CopyFrom(M, 0);
  F.Free;
  M.Free;
end.)"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("bc"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 2);
    // cmp compares byte by byte, zero byte included, and exits with 0 only when the files are
    // equal. If it cannot be started, execute returns a negative number and the check fails too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {out, vex::test::SourceDir(u"/tests/scripting/data/library/five_bytes.bin")}), 0);

    // The code points of these Cyrillic letters are above 255, so they do not fit in one byte each
    // and Write raises an error instead of losing them.
    EXPECT_EQ(failure(host, QStringLiteral("var M: TMemoryStream; begin M := TMemoryStream.Create; M.Write('Привет', 6); end.")),
              QStringLiteral("EStreamError: В поток можно записать только 8-битную строку"));
    const QString missing = path(QStringLiteral("missing.bin"));
    host.SetVariable(QStringLiteral("Missing"), QStringLiteral("string"), Variant(missing));
    // The message joins the engine's text, the full path and the operating system's own reason for
    // the failure.
    EXPECT_EQ(failure(host, QStringLiteral("var F: TFileStream; begin F := TFileStream.Create(Missing, fmOpenRead); end.")),
              QStringLiteral("EFOpenError: Не удается открыть файл ") + missing + QStringLiteral(": No such file or directory"));

    // Lines go through a stream as the same text as a file.
    run(host, QStringLiteral("var M: TMemoryStream; L: TStringList; s: string; begin M := TMemoryStream.Create; L := TStringList.Create;"
                             " L.Add('Ж'); L.Add('b'); L.SaveToStream(M); M.Position := 0; M.Read(s, 100); L.Clear; M.Position := 0;"
                             " L.LoadFromStream(M); s := IntToStr(Ord(s[1])) + IntToStr(Length(s)) + L[0] + L[1]; end."));
    // The stream holds 'Ж' and 'b', each followed by CR and LF, so Read gets 6 bytes although 100
    // were asked for. The first is 198, the CP1251 code of 'Ж'; with the length 6 and the two
    // reloaded lines this gives 1986Жb.
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("1986Жb"));
}

// Three kinds of settings objects are compared: one bound to its file, one that keeps changes in
// memory until told to write them, and the program's own, which a script may use but not destroy.
TEST_F(scripting_EngineLibrary, IniFilesWriteAnsiAndAppIniFileIsTheLocalSettings)
{
    const QString ini = path(QStringLiteral("a.ini"));
    const QString mem = path(QStringLiteral("m.ini"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("IniName"), QStringLiteral("string"), Variant(ini));
    host.SetVariable(QStringLiteral("MemName"), QStringLiteral("string"), Variant(mem));
    run(host, QStringLiteral("var I: TIniFile; begin I := TIniFile.Create(IniName); I.WriteString('s', 'k', 'Ж'); I.Free; end."));
    EXPECT_EQ(iconvUtf8(ini), QStringLiteral("[s]\r\nk=Ж\r\n"));
    // The key 'none' does not exist, so ReadInteger returns its default 42. The try block attempts
    // to open the second file after WriteInteger but before UpdateFile, to see whether anything
    // has reached the disk yet.
    run(host, QStringLiteral("var I: TIniFile; M: TMemIniFile; r: string; before: Boolean; begin I := TIniFile.Create(IniName);"
                             " r := I.ReadString('s', 'k', '') + IntToStr(I.ReadInteger('s', 'none', 42)); I.Free;"
                             " M := TMemIniFile.Create(MemName); M.WriteInteger('x', 'n', 5);"
                             " try TFileStream.Create(MemName, fmOpenRead).Free; before := True; except before := False; end;"
                             " M.UpdateFile; M.Free; end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("Ж42"));
    // False means that the open failed: until UpdateFile the written value exists only in memory.
    EXPECT_FALSE(host.GetVariable(QStringLiteral("before")).toBool());
    // The in-memory class ends the section with an empty line, which the file written through
    // TIniFile above does not have.
    EXPECT_EQ(iconvUtf8(mem), QStringLiteral("[x]\r\nn=5\r\n\r\n"));

    // AppIniFile is the local settings object: it reads what the program wrote, and the
    // script's Free leaves it usable.
    TAppIniFile *app = GetAppIniFile();
    // The directory of the settings file may not exist yet in a fresh profile, so it is made
    // before the first write.
    QDir().mkpath(QFileInfo(app->FileName()).absolutePath());
    app->WriteString(QStringLiteral("script_test"), QStringLiteral("key"), QStringLiteral("значение"));
    TMyFastScript appHost;
    run(appHost, QStringLiteral("var r: string; begin r := AppIniFile.ReadString('script_test', 'key', '');"
                                " AppIniFile.Free; r := r + '|' + AppIniFile.ReadString('script_test', 'key', ''); end."));
    // The second half is read after the script's Free, so equal halves show that the object still
    // works.
    EXPECT_EQ(appHost.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("значение|значение"));
    EXPECT_EQ(app->ReadString(QStringLiteral("script_test"), QStringLiteral("key"), QString()), QStringLiteral("значение"));
}

namespace {
// Three rows: CODE, NAME, PRICE (money).
std::unique_ptr<MemDataSet> threeRows()
{
    // The caller owns the returned dataset; scripts only borrow it through a raw pointer.
    auto ds = std::make_unique<MemDataSet>();
    // The definitions have to be complete before CreateDataSet, which makes the fields from them.
    ds->GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
    ds->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    ds->GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    ds->CreateDataSet();
    struct Row
    {
        const char *code, *name;
        qint64 price; // in 1/10000
    };
    // In money these are 10.1, 0.2 and 3.3333. The last one uses all four decimals, so a sum
    // rounded to two places would not match.
    const Row rows[] = {{"A1", "Анальгин", 101000}, {"B2", "Бинт", 2000}, {"C3", "Вата", 33333}};
    for (const Row &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("CODE"))->SetValue(Variant(QString::fromUtf8(r.code)));
        ds->FieldByName(QStringLiteral("NAME"))->SetValue(Variant(QString::fromUtf8(r.name)));
        ds->FieldByName(QStringLiteral("PRICE"))->SetValue(Variant(Currency::fromRaw(r.price)));
        ds->Post();
    }
    // Appending leaves the cursor on the last row. Going back to the first matters to callers that
    // read a field without moving, such as the held field test, which expects 'Анальгин'.
    ds->First();
    return ds;
}
} // namespace

// The script reads, sums, searches and appends through a dataset that C++ still owns, and then the
// same dataset is lent again as read-only.
TEST_F(scripting_EngineLibrary, LentDataSetsAreReadSummedLocatedAndAppended)
{
    auto ds = threeRows();
    TMyFastScript host;
    host.AddVariable(QStringLiteral("DS"), QStringLiteral("TDataSet"), ScriptDataSetValue(&host, ds.get()));
    // Locate moves the cursor to the row it finds, so the reads after it come from B2, and RecNo
    // counts from 1. The lookup of 'code' ignores case, and comparing it with Fields[0] shows that
    // two ways to one field give equal script objects.
    run(host, QStringLiteral(R"(
var Sum: Currency; Name: string; Found: Boolean; Same: Boolean;
begin
  Sum := 0;
  DS.First;
  while not DS.Eof do begin
    Sum := Sum + DS.FieldByName('PRICE').AsCurrency;
    DS.Next;
  end;
  Found := DS.Locate('CODE', 'B2', []);
  Name := DS['NAME'] + '/' + DS.FieldValues['CODE'] + '/' + IntToStr(DS.RecNo);
  Same := DS.FieldByName('code') = DS.Fields[0];
  DS.Append;
  DS.FieldByName('CODE').AsString := 'D4';
  DS.FieldByName('PRICE').AsCurrency := 1.5;
  DS.Post;
  DS.Free;
end.)"));
    // The raw prices add up to 101000 + 2000 + 33333 = 136333, or 13.6333, with no rounding on the
    // way.
    EXPECT_EQ(host.GetVariable(QStringLiteral("Sum")).toCurrency(), Currency::fromRaw(136333));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("Found")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("Name")).toString(), QStringLiteral("Бинт/B2/2"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("Same")).toBool());
    // This runs after the script has called DS.Free, so it also shows that DS can still be used in
    // a new script on the same host.
    EXPECT_EQ(failure(host, QStringLiteral("begin DS.FieldByName('NOPE'); end.")), QStringLiteral("EDatabaseError: Не найдено поле NOPE"));
    // the script's Free left the dataset alone; the C++ side sees the new row
    ASSERT_EQ(ds->RecordCount(), 4);
    ds->Last();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("D4"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromRaw(15000));

    // Handed out read-only, every change is refused.
    TMyFastScript ro;
    // The third argument makes the lent dataset read-only, and the fourth is the text the script
    // gets back from DS.Filter.
    ro.AddVariable(QStringLiteral("DS"), QStringLiteral("TDataSet"), ScriptDataSetValue(&ro, ds.get(), true, QStringLiteral("CODE = 'A1'")));
    // Edit and Append are refused at once, not at a later Post, and assigning to a field is
    // refused with the same error.
    for (const char *change : {"DS.Edit", "DS.Append", "DS.Delete", "DS.FieldByName('CODE').AsString := 'X'"}) {
        SCOPED_TRACE(change);
        EXPECT_EQ(failure(ro, QStringLiteral("begin %1; end.").arg(QString::fromLatin1(change))),
                  QStringLiteral("EDatabaseError: Набор данных доступен только для чтения"));
    }
    ro.SetText(QStringLiteral("var f: string; begin f := DS.Filter; end."));
    ASSERT_TRUE(ro.Compile());
    ro.Execute();
    EXPECT_EQ(ro.GetVariable(QStringLiteral("f")).toString(), QStringLiteral("CODE = 'A1'"));
    // Still the three original rows and D4, so none of the refused changes got through, Delete
    // included.
    EXPECT_EQ(ds->RecordCount(), 4);
}

// A script variable can hold a field longer than the field exists. Using it then has to raise a
// script error, both when the dataset is closed and when it is destroyed.
TEST_F(scripting_EngineLibrary, HeldFieldsOfADestroyedDataSetRaiseInsteadOfCrashing)
{
    auto ds = threeRows();
    TMyFastScript host;
    host.AddVariable(QStringLiteral("DS"), QStringLiteral("TDataSet"), ScriptDataSetValue(&host, ds.get()));
    // F is a global variable, so it keeps the field between separate CallFunction calls. The main
    // block is empty, which lets the C++ side change the dataset between Hold and Use.
    host.SetText(QStringLiteral("var F: TField; s: string; procedure Hold; begin F := DS.FieldByName('NAME'); end;"
                                " procedure Use; begin s := F.AsString; end; begin end."));
    ASSERT_TRUE(host.Compile());
    host.Execute();
    Variant none;
    host.CallFunction(QStringLiteral("Hold"), none);
    host.CallFunction(QStringLiteral("Use"), none);
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("Анальгин"));
    // Close drops the dataset's fields made from its definitions: a held one goes with them
    ds->Close();
    EXPECT_TRUE(ThrowsWithText([&] { host.CallFunction(QStringLiteral("Use"), none); }, QStringLiteral("Неверная ссылка на объект")));
    // CreateDataSet makes new fields, but F still refers to the dropped one, so Hold has to run
    // again before Use. The new dataset has no rows, which is why only the absence of an error is
    // checked.
    ds->CreateDataSet();
    host.CallFunction(QStringLiteral("Hold"), none);
    EXPECT_NO_THROW(host.CallFunction(QStringLiteral("Use"), none));
    // The dataset goes while the host, its DS variable and the held field are all still there.
    ds.reset();
    try {
        host.CallFunction(QStringLiteral("Use"), none);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        // Only the start of the message is compared here, so it may carry further text after it.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Неверная ссылка на объект"))) << e.message().toStdString();
    }
}

// The script makes and frees this dataset itself, unlike the lent ones, and fills its rows once
// through FieldByName and once through FieldValues.
TEST_F(scripting_EngineLibrary, ClientDataSetsAreMadeFromFieldDefs)
{
    TMyFastScript host;
    run(host, QStringLiteral(R"(
var C: TClientDataSet; n: Integer; t: Integer;
begin
  C := TClientDataSet.Create(nil);
  C.FieldDefs.Add('NAME', ftString, 50);
  C.FieldDefs.Add('QTY', ftInteger);
  C.CreateDataSet;
  C.Append; C.FieldByName('NAME').AsString := 'Аспирин'; C.FieldByName('QTY').AsInteger := 3; C.Post;
  C.Append; C.FieldValues['NAME'] := 'Бинт'; C.FieldValues['QTY'] := 4; C.Post;
  n := C.RecordCount;
  t := C.FieldByName('QTY').DataType;
  C.EmptyDataSet;
  n := n * 10 + C.RecordCount;
  C.Free;
end.)"));
    // Two rows before EmptyDataSet and none after it: 2 * 10 + 0 = 20. The dataset stays open,
    // since RecordCount is still read.
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 20);
    EXPECT_EQ(host.GetVariable(QStringLiteral("t")).toInt(), 3); // ftInteger in the platform's order
}

// Guards the set of names that scripts can see: each listed module is compared with its stored
// list, and the engine library must not register a name that belongs to a function module.
TEST_F(scripting_EngineLibrary, RegisteredNamesMatchTheirListsAndLeaveTheModulesTheirOwn)
{
    for (const char *module : {"EngineLibrary", "TcallmethodclassObjects", "TcallmethodclassStringUtils", "TcallmethodclassUtils"}) {
        SCOPED_TRACE(module);
        // An empty share would leave nothing to compare, so it stops the test instead of counting
        // as a match.
        const QStringList share = ScriptModuleShare(QString::fromLatin1(module));
        ASSERT_FALSE(share.isEmpty());
        const QString diff = CompareWithNamesFixture(share, QString::fromLatin1(module));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    }

    // The engine library holds none of the names the function modules register.
    QFile f(vex::test::SourceDir(u"/tests/scripting/names/module_function_names.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Names are stored in upper case and looked up the same way, because script identifiers ignore
    // case.
    QSet<QString> moduleNames;
    for (const QString &n : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        moduleNames.insert(n.trimmed().toUpper());
    // A truncated or empty list would let the loop below pass without checking anything.
    ASSERT_GT(moduleNames.size(), 300);
    for (const QString &line : ScriptModuleShare(QStringLiteral("EngineLibrary"))) {
        // Only lines with text before their first tab are examined; indented lines and lines
        // without a tab are skipped. The part before that tab is the declaration from which the
        // name is taken.
        if (line.startsWith(QLatin1Char('\t')) || !line.contains(QLatin1Char('\t')))
            continue;
        const QString name = ScriptDeclaredName(line.section(QLatin1Char('\t'), 0, 0));
        EXPECT_FALSE(moduleNames.contains(name.toUpper())) << name.toStdString();
    }

    // A fresh host shows AnsiUpperCase and Sleep under their modules' categories.
    const QString description = DescribeFunctionSet();
    // Finds the declaration in the description, goes back to the nearest category tag before it
    // and cuts out the name. 16 is the length of the searched tag text up to and including the
    // opening quote. The declaration is escaped first because the description holds it in that
    // form. A missing declaration or category gives an empty string, so the comparison fails.
    auto category = [&](const QString &decl) {
        int at = description.indexOf(decl.toHtmlEscaped());
        int cat = description.lastIndexOf(QStringLiteral("<Category name=\""), at);
        return at < 0 || cat < 0 ? QString() : description.mid(cat + 16, description.indexOf(QLatin1Char('"'), cat + 16) - cat - 16);
    };
    EXPECT_EQ(category(QStringLiteral("function AnsiUpperCase(const Source: string): string")), QStringLiteral("Strings(Drontex)"));
    EXPECT_EQ(category(QStringLiteral("procedure Sleep(milliseconds: Cardinal)")), QStringLiteral("CommonUtils(Drontex)"));
    EXPECT_EQ(category(QStringLiteral("function IntToStr(i: Int64): String")), QStringLiteral("ctConv"));
}
