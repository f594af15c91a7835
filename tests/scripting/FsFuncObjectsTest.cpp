// The objects module through the program's script host: a script's own exception, the wait
// window as the recording port sees it, the client dataset's keys, ranges, undo and packets
// over a thousand rows, the ini members with their 64-bit rules, string streams, the process
// launcher without a shell and the refused scripting host.
#include "AppIniFile.h"
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptNames.h"
#include "ScriptRun.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs script texts against the objects module and compares the string each leaves in r, or the
// failure it ends with. All hosts of one test share the temporary folder, given to scripts as dir,
// so a file written by a script can be read back from C++ afterwards, and a file prepared in C++
// can be opened by a script.
class scripting_Objects : public RecordingScriptFixture
{
protected:
    // Runs the text with a string variable r and gives r.
    QString run(const QString &text)
    {
        // A new host for each text keeps variables apart; only files under dir outlast the call.
        TMyFastScript host;
        host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        host.SetVariable(QStringLiteral("dir"), QStringLiteral("String"), Variant(tmp.path()));
        RunScriptText(host, text);
        return host.GetVariable(QStringLiteral("r")).toString();
    }
    // Gives the failure as text, "Exception: message" for a plain exception. r is not set here, so
    // a text meant to fail must not use it.
    QString fail(const QString &text)
    {
        TMyFastScript host;
        host.SetVariable(QStringLiteral("dir"), QStringLiteral("String"), Variant(tmp.path()));
        return ScriptFailure(host, text);
    }
    // A file that cannot be opened gives "<missing>", which tells it apart from an empty one.
    QString fileText(const QString &name)
    {
        QFile f(tmp.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // Removed with the fixture object, and gtest makes a new one for each test, so tests cannot
    // see each other's files.
    QTemporaryDir tmp;
};

// A client dataset of a thousand rows: ID 1…1000, GRP = ID mod 10, NAME 'N' + ID.
const char *const ThousandRows =
    "  C := TClientDataSet.Create(nil);\n"
    "  C.FieldDefs.Add('ID', ftInteger);\n"
    "  C.FieldDefs.Add('GRP', ftInteger);\n"
    "  C.FieldDefs.Add('NAME', ftString, 20);\n"
    "  C.CreateDataSet;\n"
    "  for i := 1 to 1000 do begin\n"
    "    C.Append; C.FieldByName('ID').AsInteger := i; C.FieldByName('GRP').AsInteger := i mod 10;\n"
    "    C.FieldByName('NAME').AsString := 'N' + IntToStr(i); C.Post;\n"
    "  end;\n";

} // namespace

TEST_F(scripting_Objects, ExceptionsAndTheWaitWindow)
{
    EXPECT_EQ(fail(QStringLiteral("begin raise Exception.Create('Своя ошибка сценария'); end.")),
              QStringLiteral("Exception: Своя ошибка сценария"));
    EXPECT_EQ(run(QStringLiteral(
                  "var e: Exception;\n"
                  "begin e := Exception.Create('a'); e.HelpContext := 7; e.Message := e.Message + 'b';\n"
                  "  r := IntToStr(e.HelpContext) + e.Message; e.Free; end.")),
              QStringLiteral("7ab"));

    // the stop arrives as a queued call: Stopped does not see it, CheckStop lets it in
    QTimer::singleShot(0, [] {
        // Runs only once events are processed, by which time the script has created its window.
        // The assertion leaves just this lambda, and keeps last() from being called on an empty
        // list.
        ASSERT_FALSE(LiveWaits().isEmpty());
        LiveWaits().last()->SetStopped(true);
    });
    // Stopped has to be read into before ahead of CheckStop, since CheckStop processes the queued
    // stop. The result "013/10" reads as 0 for Stopped, 1 for CheckStop, then position 3 after
    // three increments, out of 10.
    const QString r = run(QStringLiteral(
        "var w: TMyWait; i: Integer; before: Boolean;\n"
        "begin\n"
        "  w := TMyWait.Create('Ждите', nil, nil, True);\n"
        "  w.SetProgressBounds(0, 10); w.SHOWProgress;\n"
        "  for i := 1 to 3 do w.IncProgress;\n"
        "  w.AdvancedText := 'шаг'; w.SHOW;\n"
        "  before := w.Stopped;\n"
        "  r := IntToStr(Ord(before)) + IntToStr(Ord(w.CheckStop)) + IntToStr(w.ProgressBarPos) + '/' + IntToStr(w.ProgressBarMax);\n"
        "  w.Free;\n"
        "end."));
    EXPECT_EQ(r, QStringLiteral("013/10"));
    // The port records the window in several states on the way, so it is enough that one record
    // holds all the expected values at once.
    bool seen = false;
    for (const UiRecord &w : port->Records(UiRecord::Wait))
        seen = seen || (w.Visible && w.VisibleProgress && w.ProgressPos == 3 && w.ProgressMax == 10 && w.Text == QStringLiteral("Ждите")
                        && w.AdvancedText == QStringLiteral("шаг") && w.CanStop);
    EXPECT_TRUE(seen);
    // Free has to take the window off the live list, or a later test would find it there.
    EXPECT_TRUE(LiveWaits().isEmpty());
}

// One script walks through everything, adding each outcome to s. The steps depend on one another:
// the cursor, the active index and the change log carry over from step to step, so a new step
// belongs at the end or needs the later figures worked out again.
TEST_F(scripting_Objects, ClientDataSetKeysRangesAndUndo)
{
    // MergeChangeLog comes before the undo part because the thousand appended rows would otherwise
    // count as changes. After it, one edit, one delete and one append give "3:1000". Undo goes
    // backwards: the append goes (999 rows), row 18 returns with the cursor on it (1000), row 17
    // gets 'N17' back, and a fourth call finds nothing and returns False. RevertRecord drops both
    // edits of row 20 at once, and with LogChanges off the 'z' cannot be undone.
    const QString r = run(QString::fromUtf8(
        "var C: TClientDataSet; L: TStringList; i: Integer; s: string; b: Boolean;\n"
        "begin\n") + QString::fromUtf8(ThousandRows) + QString::fromUtf8(
        "  C.AddIndex('byGrp', 'GRP;ID', []);\n"
        "  C.AddIndex('byName', 'NAME', [ixDescending]);\n"
        "  C.IndexName := 'byGrp';\n"
        "  s := IntToStr(C.IndexFieldCount);\n"
        "  b := C.FindKey([3, 503]); s := s + ' ' + IntToStr(Ord(b)) + ':' + C.FieldByName('ID').AsString;\n"
        "  b := C.FindKey([3, 504]); s := s + ' ' + IntToStr(Ord(b)) + ':' + C.FieldByName('ID').AsString;\n"
        "  C.FindNearest([4]); s := s + ' ' + C.FieldByName('ID').AsString;\n"
        "  C.SetKey; C.FieldByName('GRP').AsInteger := 7; C.FieldByName('ID').AsInteger := 17;\n"
        "  b := C.GotoKey; s := s + ' ' + IntToStr(Ord(b)) + ':' + C.FieldByName('ID').AsString;\n"
        "  C.SetRange([2], [3]); s := s + ' ' + IntToStr(C.RecordCount);\n"
        "  C.First; s := s + ':' + C.FieldByName('ID').AsString;\n"
        "  C.SetRangeStart; C.FieldByName('GRP').AsInteger := 2; C.KeyExclusive := True;\n"
        "  C.SetRangeEnd; C.FieldByName('GRP').AsInteger := 3;\n"
        "  C.ApplyRange; s := s + ' ' + IntToStr(C.RecordCount);\n"
        "  C.CancelRange; s := s + ' ' + IntToStr(C.RecordCount);\n"
        "  C.IndexName := 'byName'; C.First; s := s + ' ' + C.FieldByName('NAME').AsString;\n"
        "  L := TStringList.Create; C.GetIndexNames(L); C.DeleteIndex('byName');\n"
        "  s := s + ' ' + L.CommaText + ' [' + C.IndexName + ']'; C.GetIndexNames(L); s := s + ' ' + L.CommaText; L.Free;\n"
        "  // the change log\n"
        "  C.MergeChangeLog; C.IndexFieldNames := 'ID';\n"
        "  C.FindKey([17]); C.Edit; C.FieldByName('NAME').AsString := 'changed'; C.Post;\n"
        "  C.FindKey([18]); C.Delete;\n"
        "  C.Append; C.FieldByName('ID').AsInteger := 1001; C.Post;\n"
        "  s := s + ' ' + IntToStr(C.ChangeCount) + ':' + IntToStr(C.RecordCount);\n"
        "  b := C.UndoLastChange(True); s := s + ' ' + IntToStr(Ord(b)) + ':' + IntToStr(C.RecordCount);\n"
        "  b := C.UndoLastChange(True); s := s + ' ' + IntToStr(Ord(b)) + ':' + IntToStr(C.RecordCount) + ':' + C.FieldByName('ID').AsString;\n"
        "  b := C.UndoLastChange(True); s := s + ' ' + IntToStr(Ord(b)) + ':' + C.FieldByName('NAME').AsString;\n"
        "  b := C.UndoLastChange(True); s := s + ' ' + IntToStr(Ord(b)) + ':' + IntToStr(C.ChangeCount);\n"
        "  C.FindKey([20]); C.Edit; C.FieldByName('NAME').AsString := 'x'; C.Post;\n"
        "  C.Edit; C.FieldByName('NAME').AsString := 'y'; C.Post;\n"
        "  C.RevertRecord; s := s + ' ' + C.FieldByName('NAME').AsString + ':' + IntToStr(C.ChangeCount);\n"
        "  C.LogChanges := False; C.Edit; C.FieldByName('NAME').AsString := 'z'; C.Post;\n"
        "  s := s + ' ' + IntToStr(Ord(C.UndoLastChange(False))) + C.FieldByName('NAME').AsString;\n"
        "  r := s;\n"
        "  C.Free;\n"
        "end."));
    // 503 mod 10 is 3, so [3, 503] is found; [3, 504] is not, and the cursor stays on 503.
    // FindNearest([4]) stops at ID 4, the first of group 4. Groups 2 and 3 hold 200 rows starting
    // at ID 2; making the start exclusive drops group 2 and leaves 100. Names sort as text, so
    // 'N999' comes first in descending order, ahead of 'N1000'. Deleting the active index leaves
    // IndexName empty, shown as [].
    EXPECT_EQ(r, QStringLiteral("2 1:503 0:503 4 1:17 200:2 100 1000 N999 byGrp,byName [] byGrp 3:1000 1:999 1:1000:18 1:N17 0:0 N20:0 0z"));
}

TEST_F(scripting_Objects, ClientDataSetPacketsRoundTrip)
{
    // C is pointed at D and then at E, so the same loop checks the default format and the XML one.
    // The stream goes back to position 0 before loading, since saving leaves it at the end. D is
    // emptied first, so its final row count can only come from the stream.
    const QString r = run(QString::fromUtf8(
        "var C, D, E: TClientDataSet; M: TMemoryStream; i, sum: Integer; s: string;\n"
        "begin\n") + QString::fromUtf8(ThousandRows) + QString::fromUtf8(
        "  C.SaveToFile(dir + '/rows.cds');\n"
        "  C.SaveToFile(dir + '/rows.xml', dfXML);\n"
        "  D := TClientDataSet.Create(nil); D.LoadFromFile(dir + '/rows.cds');\n"
        "  E := TClientDataSet.Create(nil); E.FileName := dir + '/rows.xml'; E.LoadFromFile;\n"
        "  for i := 0 to 1 do begin\n"
        "    if i = 0 then C := D else C := E;\n"
        "    sum := 0; C.First;\n"
        "    while not C.Eof do begin sum := sum + C.FieldByName('ID').AsInteger; C.Next; end;\n"
        "    C.Last; s := s + IntToStr(C.RecordCount) + ':' + IntToStr(sum) + ':' + C.FieldByName('NAME').AsString + ':' + IntToStr(C.ChangeCount) + ' ';\n"
        "  end;\n"
        "  M := TMemoryStream.Create; E.SaveToStream(M); M.Position := 0;\n"
        "  D.EmptyDataSet; D.LoadFromStream(M); s := s + IntToStr(D.RecordCount);\n"
        "  E.Data := D.Data; s := s + ' ' + IntToStr(E.RecordCount) + ' ' + IntToStr(Ord(Pos('<?xml', E.XMLData) = 1));\n"
        "  M.Free; D.Free; E.Free;\n"
        "  r := s;\n"
        "end."));
    // 500500 is 1000 * 1001 / 2, the sum of all IDs, so no row was lost or doubled. The 0 after
    // N1000 is the change count: the rows were never merged before saving, yet the loaded sets
    // start with a clean log.
    EXPECT_EQ(r, QStringLiteral("1000:500500:N1000:0 1000:500500:N1000:0 1000 1000 1"));
    EXPECT_TRUE(fileText(QStringLiteral("rows.xml")).startsWith(QStringLiteral("<?xml")));
    // Without a format argument SaveToFile must not write XML; the .xml file above got it from
    // dfXML, not from its name alone.
    EXPECT_FALSE(fileText(QStringLiteral("rows.cds")).startsWith(QStringLiteral("<?xml")));

    struct Failure { const char *text, *expected; };
    // Each text breaks one precondition: an existing file, a data source for Execute, an active
    // index for FindKey, a known index name for DeleteIndex.
    const Failure failures[] = {
        {"var C: TClientDataSet; begin C := TClientDataSet.Create(nil); C.LoadFromFile(dir + '/none.cds'); end.",
         "EInOutError: Не удалось открыть файл"},
        {"var C: TClientDataSet; begin C := TClientDataSet.Create(nil); C.Execute; end.",
         "EDatabaseError: Отсутствует поставщик данных или пакет данных"},
        {"var C: TClientDataSet; begin C := TClientDataSet.Create(nil); C.FieldDefs.Add('A', ftInteger); C.CreateDataSet;"
         " C.FindKey([1]); end.", "EDatabaseError: Нет активного индекса"},
        {"var C: TClientDataSet; begin C := TClientDataSet.Create(nil); C.DeleteIndex('x'); end.", "EDatabaseError: Индекс 'x' не найден"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.text);
        // Only the start of the message is compared, so details after it may vary. The text after
        // << is evaluated only when the check fails, and then runs the script a second time.
        EXPECT_TRUE(fail(QString::fromUtf8(f.text)).startsWith(QString::fromUtf8(f.expected))) << fail(QString::fromUtf8(f.text)).toStdString();
    }
}

TEST_F(scripting_Objects, IniFilesWithTheirInt64Rules)
{
    const QString iniPath = tmp.filePath(QStringLiteral("plain.ini"));
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written and closed before the script starts, so TIniFile finds the section on disk.
    f.write("[S]\r\na=1\r\nb=2\r\n");
    f.close();
    // 9007199254740993 is 2^53 + 1, the smallest positive integer a double cannot hold, so it
    // shows whether a value passed through floating point. The same number goes to the plain ini
    // and to AppIniFile, and each is saved with UpdateFile so that the files can be checked
    // afterwards.
    const QString r = run(QStringLiteral(
        "var I: TIniFile; L: TStringList; s: string;\n"
        "begin\n"
        "  I := TIniFile.Create(dir + '/plain.ini'); L := TStringList.Create;\n"
        "  I.ReadSectionValuesEx('S', L); s := L.CommaText;\n"
        "  I.ReadSectionValues('S', L); s := s + ' ' + L.CommaText;\n"
        "  I.WriteInt64('S', 'big', 9007199254740993); I.UpdateFile;\n"
        "  s := s + ' ' + IntToStr(I.ReadInt64('S', 'big', 0)) + ' ' + I.ReadString('S', 'a', '');\n"
        "  AppIniFile.WriteInt64('S', 'big', 9007199254740993); AppIniFile.UpdateFile;\n"
        "  s := s + ' ' + IntToStr(AppIniFile.ReadInt64('S', 'big', 0)) + ' ' + IntToStr(AppIniFile.ReadInt64('S', 'none', -5));\n"
        "  L.Free; I.Free;\n"
        "  r := s;\n"
        "end."));
    // The script parts its six results with spaces, and none of them contains one, so the split
    // gives one part for each result. The size is asserted before the parts are indexed.
    const QStringList parts = r.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 6) << r.toStdString();
    // ReadSectionValuesEx gives the bare values, while ReadSectionValues gives name=value pairs.
    EXPECT_EQ(parts[0], QStringLiteral("1,2"));
    EXPECT_EQ(parts[1], QStringLiteral("a=1,b=2"));
    // through a double on a plain ini: near the integer written, not it
    EXPECT_NE(parts[2], QStringLiteral("9007199254740993"));
    // The bound tells a rounded number from a failed read: the default 0 or a cut-off number would
    // be far outside it.
    EXPECT_LT(std::llabs(parts[2].toLongLong() - 9007199254740993LL), 100);
    EXPECT_EQ(parts[3], QStringLiteral("1"));
    EXPECT_EQ(parts[4], QStringLiteral("9007199254740993"));
    // A missing key gives the caller's default, negative values included.
    EXPECT_EQ(parts[5], QStringLiteral("-5"));
    EXPECT_FALSE(fileText(QStringLiteral("plain.ini")).contains(QStringLiteral("9007199254740993")));
    // Read from disk rather than through the object, so a value held only in memory would not
    // pass.
    QFile app(GetAppIniFile()->FileName());
    ASSERT_TRUE(app.open(QIODevice::ReadOnly));
    EXPECT_TRUE(app.readAll().contains("big=9007199254740993"));
}

TEST_F(scripting_Objects, StringStreamsAndTheLauncher)
{
    struct Case { const char *expr, *expected; };
    // 'Привет' has six letters: six bytes in the default encoding, twelve with 65001, which is
    // UTF-8 at two bytes a letter. DataString gives the same text either way. The last row reads
    // on from where the first read stopped, and asking for 100 returns just the three letters
    // left.
    const Case cases[] = {
        {"IntToStr(S0.Size) + ':' + S0.DataString + ':' + IntToStr(S0.Position)", "0::0"},
        {"IntToStr(S1.Size) + ':' + S1.DataString", "6:Привет"},
        {"IntToStr(S2.Size) + ':' + S2.DataString", "12:Привет"},
        {"S1.ReadString(3) + '|' + S1.ReadString(100)", "При|вет"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        // The streams are made anew for every expression, because ReadString moves the position.
        EXPECT_EQ(run(QStringLiteral("var S0, S1, S2: TStringStream;\n"
                                     "begin S0 := TStringStream.Create; S1 := TStringStream.Create('Привет');\n"
                                     "  S2 := TStringStream.Create('Привет', 65001);\n"
                                     "  r := %1; S0.Free; S1.Free; S2.Free; end.").arg(QString::fromUtf8(c.expr))),
                  QString::fromUtf8(c.expected));
    }
    // WriteString uses the encoding given to the constructor: 'ё' takes two bytes in UTF-8, so
    // Size is 2.
    EXPECT_EQ(run(QStringLiteral("var S: TStringStream; begin S := TStringStream.Create('', 65001); S.WriteString('ё');"
                                 " r := IntToStr(S.Size) + S.DataString; S.Free; end.")),
              QStringLiteral("2ё"));

    // ";" is an argument of printf, not the end of a command: no shell runs "touch"
    const QString touched = tmp.filePath(QStringLiteral("touched"));
    // The output is read straight after Run with no waiting, so Run has to return with the process
    // finished and its lines collected; psReady confirms that. The second Run uses the same
    // object, and its line is expected at index 0, so the output of the first must be gone by
    // then.
    const QString r = run(QStringLiteral(
        "var P: TJvCreateProcess;\n"
        "begin\n"
        "  P := TJvCreateProcess.Create(nil);\n"
        "  P.CommandLine := 'printf a;b';\n"
        "  P.ConsoleOptions := [coRedirect];\n"
        "  P.Run;\n"
        "  r := P.ConsoleOutput.Text + '|' + IntToStr(P.ConsoleOutput.Count) + IntToStr(Ord(P.State = psReady));\n"
        "  P.CommandLine := 'echo a;touch ' + dir + '/touched';\n"
        "  P.Run;\n"
        "  r := r + '|' + P.ConsoleOutput[0] + '|' + IntToStr(Ord(P.ProcessInfodwProcessId > 0));\n"
        "  P.Free;\n"
        "end."));
    // printf ends without a line break, and the \r\n comes from the list's Text. "11" is one line
    // and a ready state. The second command prints its whole tail, the word touch included, and
    // the last 1 is a process id above zero.
    EXPECT_EQ(r, QStringLiteral("a;b\r\n|11|a;touch %1|1").arg(touched));
    EXPECT_FALSE(QFile::exists(touched));
    // A program that cannot be started raises an exception in the script, with its name but not
    // its arguments checked here.
    EXPECT_TRUE(fail(QStringLiteral("var P: TJvCreateProcess; begin P := TJvCreateProcess.Create(nil);"
                                    " P.CommandLine := '/no/such/program x'; P.Run; end."))
                    .startsWith(QStringLiteral("Exception: Не удалось запустить /no/such/program")));

    // the scripting host is not here: its constructor refuses
    EXPECT_EQ(fail(QStringLiteral("var A: TActiveScript; begin A := TActiveScript.Create(nil); end.")),
              QStringLiteral("Exception: Активные скрипты (VBScript, JScript) недоступны в этой системе"));
}

TEST_F(scripting_Objects, RegisteredAsTheirList)
{
    // An empty result means the registered list matches the stored one; otherwise the differences
    // become the failure message.
    const QString diff = CompareWithNamesFixture(ScriptModuleShare(QStringLiteral("TcallmethodclassObjects")),
                                                 QStringLiteral("TcallmethodclassObjects"));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    // TField gains Clear where the engine knows the class
    EXPECT_EQ(run(QStringLiteral("var C: TClientDataSet;\n"
                                 "begin C := TClientDataSet.Create(nil); C.FieldDefs.Add('A', ftInteger); C.CreateDataSet;\n"
                                 "  C.Append; C.FieldByName('A').AsInteger := 5; C.FieldByName('A').Clear;\n"
                                 "  r := IntToStr(Ord(C.FieldByName('A').IsNull)); C.Free; end.")),
              QStringLiteral("1"));
}
