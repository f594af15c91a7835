// The additions to the standard classes through the program's script host: list characters
// and delimited text, the explicit encodings of list files (checked with iconv), copies of the
// format settings, dataset states over a database cursor and a client dataset, object text,
// icons, the application class of another module kept, and the registered list.
#include "FbDataSet.h"
#include "FormatSettings.h"
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "PreparedSQL.h"
#include "ScriptDataSets.h"
#include "ScriptNames.h"
#include "ScriptRun.h"
#include "TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Small scripts run through a script host and leave their result in the variable r, which is
// compared with a text worked out beforehand. The run overload taking only a text makes a host for
// that one call; the other takes a host the test has already given extra variables. Files pass
// between script and test through the folder tmp, named dir in scripts, and bytes reads them back
// raw, so encodings are checked without the script's own readers. Scripts that must fail go
// through ScriptFailure instead, which gives the class and message raised.
class scripting_AddToSTD : public ScriptModulesFixture
{
protected:
    QString run(TMyFastScript &host, const QString &text)
    {
        // Both variables must exist before the text runs, because scripts use r and dir without
        // declaring them. A script that never assigns r gives an empty text.
        host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        host.SetVariable(QStringLiteral("dir"), QStringLiteral("String"), Variant(tmp.path()));
        RunScriptText(host, text);
        return host.GetVariable(QStringLiteral("r")).toString();
    }
    QString run(const QString &text)
    {
        TMyFastScript host;
        return run(host, text);
    }
    QByteArray bytes(const QString &name)
    {
        // A file that cannot be opened gives a visible marker, so a failed comparison tells it
        // apart from an empty file.
        QFile f(tmp.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(scripting_AddToSTD, ListCharactersAndDelimitedText)
{
    struct Case { const char *body, *expected; };
    // An empty Delimiter reads back as one character of code 0, hence 1:0, and of 'ab' only the
    // first character is kept. A value starts after the first separator, so k=v=w gives v=w, and a
    // line without one gives an empty value. The item with a space is quoted in DelimitedText
    // while the plain a is not.
    const Case cases[] = {
        {"L.Delimiter := ''; d := L.Delimiter; r := IntToStr(Length(d)) + ':' + IntToStr(Ord(d[1]));", "1:0"},
        {"L.Delimiter := 'ab'; r := L.Delimiter;", "a"},
        {"r := L.Delimiter + L.QuoteChar + L.NameValueSeparator;", ",\"="},
        {"L.Delimiter := ';'; L.DelimitedText := 'x;y;\"z w\"'; r := IntToStr(L.Count) + L[2];", "3z w"},
        {"L.Add('a'); L.Add('b c'); L.Delimiter := '|'; L.QuoteChar := ''''; r := L.DelimitedText;", "a|'b c'"},
        {"L.Add('k=v=w'); L.Add('none'); r := L.ValueFromIndex[0] + '/' + L.ValueFromIndex[1];", "v=w/"},
        {"L.Add('k:v'); L.NameValueSeparator := ':'; r := L.ValueFromIndex[0];", "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        // Each body needs its own closing semicolon, since L.Free follows it directly; d is there
        // for the case that reads the delimiter into a string.
        EXPECT_EQ(run(QStringLiteral("var L: TStringList; d: string; begin L := TStringList.Create; %1 L.Free; end.").arg(QString::fromUtf8(c.body))),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(scripting_AddToSTD, ListFilesInTheirEncodings)
{
    // The plus sign matters for UTF-7, where it opens an encoded run and so has to be escaped
    // itself. Cyrillic and the euro sign have no ASCII form and show what the ASCII file loses.
    const QString text = QStringLiteral("Аптека +1\r\nЦена = 5€\r\n");
    const QString r = run(QStringLiteral(
        "var L, M: TStringList; s: string;\n"
        "begin\n"
        "  L := TStringList.Create; M := TStringList.Create;\n"
        "  L.Add('Аптека +1'); L.Add('Цена = 5€');\n"
        "  L.SaveToFileUTF8(dir + '/u8.txt'); L.SaveToFileUTF7(dir + '/u7.txt');\n"
        "  L.SaveToFileUNICODE(dir + '/u16.txt'); L.SaveToFileASCII(dir + '/a.txt');\n"
        "  M.LoadFromFileUTF8(dir + '/u8.txt'); s := IntToStr(Ord(M.Text = L.Text));\n"
        "  M.LoadFromFileUTF7(dir + '/u7.txt'); s := s + IntToStr(Ord(M.Text = L.Text));\n"
        "  M.LoadFromFileUNICODE(dir + '/u16.txt'); s := s + IntToStr(Ord(M.Text = L.Text));\n"
        "  M.LoadFromFileASCII(dir + '/a.txt'); s := s + ' ' + M[0];\n"
        "  L.Free; M.Free; r := s;\n"
        "end."));
    // One 1 for each of UTF-8, UTF-7 and UTF-16 coming back equal, then the first line of the
    // ASCII file: six letters became six question marks and the rest stayed.
    EXPECT_EQ(r, QStringLiteral("111 ?????? +1"));
    EXPECT_TRUE(bytes(QStringLiteral("u8.txt")).startsWith("\xEF\xBB\xBF"));
    // The first three bytes are the byte order mark checked above; the text proper follows.
    EXPECT_EQ(bytes(QStringLiteral("u8.txt")).mid(3), text.toUtf8());
    EXPECT_TRUE(bytes(QStringLiteral("u16.txt")).startsWith("\xFF\xFE"));
    // Two bytes of byte order mark, then two for each UTF-16 unit of the text, line ends included.
    EXPECT_EQ(bytes(QStringLiteral("u16.txt")).size(), 2 + text.size() * 2);
    // One question mark stands for a character, not for a UTF-8 byte: four for the word, one for
    // the euro sign.
    EXPECT_EQ(bytes(QStringLiteral("a.txt")), QByteArray("?????? +1\r\n???? = 5?\r\n"));

    // another program reads the UTF-7 file back
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-7"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
                                          tmp.filePath(QStringLiteral("u7.txt"))});
    // Fails also when iconv is not installed, since a process that never started cannot finish.
    ASSERT_TRUE(iconv.waitForFinished(10000));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), text);
    // 0xD0 leads many Cyrillic letters in UTF-8, the first letter here among them, so finding it
    // would mean the text was written as plain UTF-8.
    EXPECT_FALSE(bytes(QStringLiteral("u7.txt")).contains("\xD0"));
}

TEST_F(scripting_AddToSTD, FormatCopiesObjectsAndIcons)
{
    struct Case { const char *expr, *expected; };
    const Case cases[] = {
        {"IntToStr(Ord(GetCurrencyString = CurrencyString))", "1"},
        {"DecimalSeparator + DateSeparator + TimeSeparator", ",.:"},
        {"TStringList.Create.ToString", "TStringList"},
        {"IntToStr(Ord(L.GetSelf = L))", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(run(QStringLiteral("var L: TStringList; begin L := TStringList.Create; r := %1; L.Free; end.")
                          .arg(QString::fromUtf8(c.expr))),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(run(QStringLiteral("begin r := GetCurrencyString; end.")), GetFormatSettings().CurrencyString);
    // the script's copy changes, the program's formatting does not
    EXPECT_EQ(run(QStringLiteral("begin DecimalSeparator := '.'; r := DecimalSeparator + ' ' + FloatToStr(1.5); end.")),
              QStringLiteral(". 1,5"));
    // The script above set its own separator to a point; the process-wide settings must still hold
    // the comma.
    EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char(','));

    // A new icon has no handle (0). After SetSize it is saved, the stream is rewound so that
    // loading starts at its beginning, and the second icon then has a handle (1) and the same
    // size.
    EXPECT_EQ(run(QStringLiteral(
                  "var I, J: TIcon; M: TMemoryStream;\n"
                  "begin I := TIcon.Create; J := TIcon.Create; M := TMemoryStream.Create;\n"
                  "  r := IntToStr(Ord(I.HandleAllocated)); I.SetSize(32, 16);\n"
                  "  I.SaveToStream(M); M.Position := 0; J.LoadFromStream(M);\n"
                  "  r := r + IntToStr(Ord(J.HandleAllocated)) + ' ' + IntToStr(J.Width) + 'x' + IntToStr(J.Height);\n"
                  "  I.Free; J.Free; M.Free; end.")),
              QStringLiteral("01 32x16"));
    TMyFastScript host;
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("var I: TIcon; begin I := TIcon.Create; I.LoadFromResourceName(0, 'MAINICON'); end.")),
              QStringLiteral("Exception: Ресурсы DLL-модулей недоступны в этой системе"));
}

TEST_F(scripting_AddToSTD, DataSetStatesAndLargeIntegers)
{
    const QString path = testdb::FreshCopy();
    std::unique_ptr<fb::Database> db = testdb::Attach(path);
    {
        // Declaration order matters: the host, declared later, is destroyed before the dataset its
        // variable Q refers to, and the block ends both before the database is detached.
        std::unique_ptr<fb::FbDataSet> ds(fib::NewFibDataSetDB(nullptr, db.get()));
        ds->SetSQL(QStringLiteral("select 1 as A from rdb$database"));
        TMyFastScript host;
        host.SetVariable(QStringLiteral("Q"), QStringLiteral("TDataSet"), ScriptDataSetValue(&host, ds.get()));
        const QString r = run(host, QStringLiteral(
            "var C: TClientDataSet; s: string;\n"
            "begin\n"
            "  s := IntToStr(Ord(Q.State)); Q.Open; s := s + IntToStr(Ord(Q.State)) + IntToStr(Ord(Q.State = dsBrowse));\n"
            "  C := TClientDataSet.Create(nil); C.FieldDefs.Add('ID', ftLargeint); C.CreateDataSet;\n"
            "  C.Append; s := s + ' ' + IntToStr(Ord(C.State));\n"
            "  C.FieldByName('ID').AsLargeInt := 9007199254740993; C.Post;\n"
            "  s := s + ' ' + IntToStr(C.FieldByName('ID').AsLargeInt);\n"
            "  C.IndexFieldNames := 'ID'; C.SetKey; s := s + ' ' + IntToStr(Ord(C.State));\n"
            "  C.FieldByName('ID').AsLargeInt := 9007199254740993; s := s + IntToStr(Ord(C.GotoKey)) + IntToStr(Ord(C.State));\n"
            "  s := s + ' ' + IntToStr(Ord(C.FindField('none') = nil)) + IntToStr(C.Recno);\n"
            "  C.Free; r := s;\n"
            "end."));
        // Closed 0, open 1 and equal to dsBrowse 1; Append gives state 3. The number is 2^53 + 1,
        // which a double would round to ...992. SetKey gives 4, then GotoKey finds the row (1) and
        // returns to browsing (1). Last, the unknown field is nil (1) and the record number is 1.
        EXPECT_EQ(r, QStringLiteral("011 3 9007199254740993 411 11"));
    }
    db->Detach();
}

TEST_F(scripting_AddToSTD, AnApplicationClassOfTheEngineKeepsItsMembers)
{
    // a class module before this one knows TApplication with its own Terminate
    static int terminated = 0;
    // The static is initialised once per process, so it is cleared here for a repeated run. Being
    // static, it can be counted up by the lambda below without a capture.
    terminated = 0;
    // Added before the host is created, with Terminate as the only member this module gives the
    // class.
    ScriptModuleList::instance().Add(ScriptModuleSlot::EngineLibrary, QStringLiteral("TestApplication"), [](ScriptScope &s) {
        ClassEntry *c = s.AddClass(QStringLiteral("TApplication"), QStringLiteral("TComponent"));
        c->AddMethod(QStringLiteral("procedure Terminate"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
            ++terminated;
            return Variant();
        });
        s.AddVariable(QStringLiteral("Application"), QStringLiteral("TApplication"), Variant(0));
    });
    TMyFastScript host;
    // The host is the parent and deletes the object, so it lives as long as the script variable
    // that refers to it.
    auto *app = new QObject(&host);
    host.SetVariable(QStringLiteral("App"), QStringLiteral("TApplication"), ScriptResult::Object(app, QStringLiteral("TApplication")));
    // One script uses Terminate from the module above together with ExitWinOnTerminate and
    // ExeName, which that module does not declare: both sets of members must be present on the
    // same class. Assigning False is accepted and reads back as 0.
    EXPECT_EQ(run(host, QStringLiteral("begin App.Terminate; App.ExitWinOnTerminate := False;"
                                       " r := IntToStr(Ord(App.ExitWinOnTerminate)) + App.ExeName; end.")),
              QStringLiteral("0") + QCoreApplication::applicationFilePath());
    // Exactly one call reached the counter, so the earlier Terminate was neither replaced nor run
    // twice.
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin App.ExitWinOnTerminate := True; end.")),
              QStringLiteral("Exception: Выключение компьютера программой недоступно в этой системе"));
}

TEST_F(scripting_AddToSTD, RegisteredAsTheirList)
{
    // An empty difference means the registered names match the fixture; otherwise the difference
    // itself is printed.
    const QString diff = CompareWithNamesFixture(ScriptModuleShare(QStringLiteral("TCallMethodAddToSTD")),
                                                 QStringLiteral("TCallMethodAddToSTD"));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}
