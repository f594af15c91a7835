// Desktop tables in scripts: the BDE functions in their registration order, local SQL with
// parameter arrays, TDbf's language properties and table methods, and the invalid cast of a
// TDbf method on another dataset class refused.
#include "DbfTable.h"
#include "DbfWriter.h"
#include "MyFastScript.h"
#include "ScriptNames.h"
#include "ScriptRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using scripting_BDEFunctions = RecordingScriptFixture;

// Writes a table of three goods with codes 1 to 3, whose names and count the expected values below
// rely on. The file is created first and then opened by a writer, which is gone when the function
// returns, before a script opens the table. The 4 is the table level: codes.dbf, made with the
// same pair of options further down, reads back as TableLevel 4.
void MakeBdeGoods(const QString &path)
{
    DbfWriter::Create(path, {{QStringLiteral("CODE"), 'N', 5, 0}, {QStringLiteral("NAME"), 'C', 20, 0}}, {4, 0xC9});
    DbfWriter w(path);
    w.Append({Variant(1), Variant(QStringLiteral("Аспирин"))});
    w.Append({Variant(2), Variant(QStringLiteral("Бинт"))});
    w.Append({Variant(3), Variant(QStringLiteral("Вата"))});
}
} // namespace

TEST_F(scripting_BDEFunctions, TwentySevenFunctionsInOrder)
{
    // Lines of the share are split by tabs, the declaration first and the category second. Those
    // declaring a procedure or function become name/category, such as BDEPackTable/BDE(Drontex);
    // other lines are passed over.
    QStringList functions;
    for (const QString &line : ScriptModuleShare(QStringLiteral("TcallmethodclassBDE")))
        if (line.startsWith(QLatin1String("procedure ")) || line.startsWith(QLatin1String("function ")))
            functions << ScriptDeclaredName(line.section(QLatin1Char('\t'), 0, 0)) + QLatin1Char('/') + line.section(QLatin1Char('\t'), 1, 1);
    const QStringList expected = {
        "BDEDeletetable", "BDELockTable", "BDEUnlockTable", "CheckUniqueSessionName", "SetTableLangDriver", "CheckDBFCP",
        "GetAliasPath", "BDEBatchMoveToTMP", "BDEBatchMoveToTMPSQL", "BDEExecSQL", "BDEQueryValue", "BDEQueryValues",
        "BDEQueryValuesRows", "BDEQueryValues2D", "BDEReadQuery", "BDERefresh", "BDEFlush", "BDECheckPrimaryIndex",
        "BDECheckPrimaryIndex1", "BDECheckIndex", "BDEPackTable", "BDEReindexTable", "ChangeLevel", "ChangeLevel1",
        "TableCopyD", "TableCopy", "RoundSQLto"};
    // The size is asserted, not just expected, because the loop below indexes both lists up to 26
    // and would run past a shorter one.
    ASSERT_EQ(functions.size(), 27) << functions.join(',').toStdString();
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(functions[i], expected[i] + QStringLiteral("/BDE(Drontex)"));
}

TEST_F(scripting_BDEFunctions, QueriesTakeParameterArraysAndTablesChangeLevel)
{
    QTemporaryDir dir;
    MakeBdeGoods(dir.filePath("goods.dbf"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("D"), QStringLiteral("string"), Variant(dir.path()));
    // The folder D serves as the database and goods in the SQL means goods.dbf inside it. Array
    // values fill the placeholders in turn, so in the update 'Йод' goes to :n and 2 to :c. The
    // level is changed before TTable opens the file, so the table opened and locked is already the
    // converted one.
    RunScriptText(host, QStringLiteral(R"(
var v1, v2, v3, r: variant; n: integer; t: TTable;
begin
  v1 := BDEQueryValue('select NAME from goods where CODE = :a or CODE = :b order by CODE desc', [1, 3], D);
  v2 := BDEQueryValue('select count(*) from goods where CODE = :a', 2, D);
  r := BDEQueryValuesRows('select CODE from goods order by CODE', [], D);
  n := VarArrayHighBound(r, 1) + 1;
  BDEExecSQL('update goods set NAME = :n where CODE = :c', ['Йод', 2], D);
  v3 := BDEQueryValue('select NAME from goods where CODE = 2', [], D);
  ChangeLevel1(D + '/goods.dbf', 25);
  t := TTable.Create(nil);
  t.TableName := D + '/goods.dbf';
  t.Open;
  if BDELockTable(t, 0, False) then BDEUnlockTable(t);
  t.Free;
end.)"));
    // Codes 1 and 3 match; the descending order puts 3 first, and a single value query gives the
    // first row.
    EXPECT_EQ(host.GetVariable(QStringLiteral("v1")).toString(), QStringLiteral("Вата"));
    // a single value is no array: the placeholder stays unfilled and nothing matches
    EXPECT_EQ(host.GetVariable(QStringLiteral("v2")).toInt(), 0);
    // The rows array starts at 0, so three rows have the high bound 2, and adding 1 gives the
    // count.
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 3);
    EXPECT_EQ(host.GetVariable(QStringLiteral("v3")).toString(), QStringLiteral("Йод"));
    // Level 25 shows in the file as version byte 0x30, the Visual FoxPro mark.
    EXPECT_EQ(DbfTable::ReadHeader(dir.filePath("goods.dbf")).Version, 0x30);
}

TEST_F(scripting_BDEFunctions, TDbfLanguageCopyFromAndInvalidCast)
{
    QTemporaryDir dir;
    MakeBdeGoods(dir.filePath("goods.dbf"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("D"), QStringLiteral("string"), Variant(dir.path()));
    // LanguageID is written while the table is still closed, and the name and code page read
    // afterwards follow from it. CopyFrom takes its one row from a client dataset, not from a dbf
    // file, and writes it to a new file at level 25.
    RunScriptText(host, QStringLiteral(R"(
var t: TDbf; c: TClientDataSet; id: integer; s: string; cp: integer; rows: integer;
begin
  t := TDbf.Create(nil);
  t.FilePath := D;
  t.TableName := 'goods.dbf';
  t.LanguageID := 38;
  id := t.LanguageID;
  s := t.LanguageStr;
  cp := t.CodePage;
  t.Open;
  c := TClientDataSet.Create(nil);
  c.FieldDefs.Add('N', ftString, 10);
  c.CreateDataSet;
  c.Append; c.FieldByName('N').AsString := 'Тест'; c.Post;
  t.CopyFrom(c, D + '/copy.dbf', False, 25);
  t.Close;
  rows := c.RecordCount;
  c.Free;
  t.Free;
end.)"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("id")).toInt(), 38);
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("db866ru0"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("cp")).toInt(), 866);
    // Read from the file itself: the new language has to reach the header on disk, not just the
    // object's property.
    EXPECT_EQ(DbfTable::ReadHeader(dir.filePath("goods.dbf")).LanguageDriver, 38);
    const DbfTable::Header copy = DbfTable::ReadHeader(dir.filePath("copy.dbf"));
    EXPECT_EQ(copy.Version, 0x30);
    EXPECT_EQ(copy.RecordCount, 1u);

    // LanguageStr can be read but not assigned, and the compiler already refuses it, so the
    // failure carries the compile prefix and no statement runs.
    EXPECT_TRUE(ScriptFailure(host, QStringLiteral("var t: TDbf; begin t := TDbf.Create(nil); t.LanguageStr := 'x'; end."))
                    .startsWith(QStringLiteral("compile: ")));
    // The cast itself compiles, since TDbf does have PackTable; the failure comes only when the
    // call runs on the client dataset.
    const QString cast = ScriptFailure(host, QStringLiteral(R"(
var c: TClientDataSet; t: TDbf;
begin
  c := TClientDataSet.Create(nil);
  t := TDbf(c);
  t.PackTable;
end.)"));
    // the engine looks the method up by the object's own class: a client dataset has none
    EXPECT_EQ(cast, QStringLiteral("Exception: У класса TClientDataSet нет метода или свойства PackTable"));
}

// A table indexed on CODE in a script: the range B..C shows exactly those rows, CancelRange all
// again, Refresh sees a row another table object appended; TableLevel reads the file's level,
// and a level written before CreateTable makes the new table that level.
TEST_F(scripting_BDEFunctions, TableRangesRefreshAndLevel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("codes.dbf");
    DbfWriter::Create(path, {{QStringLiteral("CODE"), 'C', 5, 0}, {QStringLiteral("NOTE"), 'M', 10, 0}}, {4, 0xC9});
    {
        // The block ends the writer before the script opens the file. Rows go in unsorted and with
        // B twice, so that index order differs from file order and a repeated key is covered.
        DbfWriter w(path);
        for (const char *code : {"D", "B", "A", "C", "B"})
            w.Append({Variant(QString::fromLatin1(code)), Variant(QStringLiteral("п"))});
    }
    TMyFastScript host;
    host.SetVariable(QStringLiteral("D"), QStringLiteral("string"), Variant(dir.path()));
    // BDECheckIndex comes first because the range works on the index over CODE. After
    // SetRangeStart and SetRangeEnd, assigning the field sets a bound of the range instead of
    // editing a row, and nothing is limited until ApplyRange. The second table object posts its
    // row and is freed before Refresh.
    RunScriptText(host, QStringLiteral(R"(
var t, u, n: TTable; inRange, all, refreshed, level: integer; codes: string;
begin
  t := TTable.Create(nil);
  t.TableName := D + '/codes.dbf';
  t.Open;
  BDECheckIndex(t, 'CODE');
  t.SetRangeStart;
  t.FieldByName('CODE').AsString := 'B';
  t.SetRangeEnd;
  t.FieldByName('CODE').AsString := 'C';
  t.ApplyRange;
  inRange := t.RecordCount;
  codes := '';
  t.First;
  while not t.Eof do begin codes := codes + t.FieldByName('CODE').AsString; t.Next; end;
  t.CancelRange;
  all := t.RecordCount;
  u := TTable.Create(nil);
  u.TableName := D + '/codes.dbf';
  u.Open;
  u.Append;
  u.FieldByName('CODE').AsString := 'E';
  u.Post;
  u.Free;
  t.Refresh;
  refreshed := t.RecordCount;
  level := t.TableLevel;
  t.Free;
  n := TTable.Create(nil);
  n.TableName := D + '/level3.dbf';
  n.TableLevel := 3;
  n.FieldDefs.Add('NAME', ftString, 10);
  n.FieldDefs.Add('NOTE', ftMemo);
  n.CreateTable;
  n.Free;
end.)"));
    // Both ends belong to the range: B, B and C make three of the five rows.
    EXPECT_EQ(host.GetVariable(QStringLiteral("inRange")).toInt(), 3);
    // File order would give BCB; BBC shows that the rows are walked by the index.
    EXPECT_EQ(host.GetVariable(QStringLiteral("codes")).toString(), QStringLiteral("BBC"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("all")).toInt(), 5);
    // The five rows written at the start plus the E appended through the other object.
    EXPECT_EQ(host.GetVariable(QStringLiteral("refreshed")).toInt(), 6);
    EXPECT_EQ(host.GetVariable(QStringLiteral("level")).toInt(), 4);
    const DbfTable::Header h = DbfTable::ReadHeader(dir.filePath("level3.dbf"));
    EXPECT_EQ(h.Level, 3);
    // The ftMemo field matters here: a dBase III table without a memo carries 0x03 instead.
    EXPECT_EQ(h.Version, 0x83) << "dBase III with its memo file";
    QProcess dbview;
    dbview.start(QStringLiteral("dbview"), {QStringLiteral("-i"), dir.filePath("level3.dbf")});
    // An outside reader must accept the new file as well. The assertion also fails when dbview is
    // not installed, because the process then never starts.
    ASSERT_TRUE(dbview.waitForFinished(30000));
    EXPECT_EQ(dbview.exitCode(), 0) << dbview.readAllStandardError().toStdString();
}
