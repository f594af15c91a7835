// The table import and export functions of scripts ("DB(Drontex)").
#include "Codepage.h"
#include "CopyTab2Tab.h"
#include "DataSetLoading.h"
#include "IniFile.h"
#include "MyFastScript.h"
#include "ScriptRun.h"
#include "Tab2TabVariants.h"
#include "ReadTableUnit.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using scripting_DBFunctions = RecordingScriptFixture;

// Scripts run in a host whose variables carry values both ways: a test may set inputs such as a
// file path beforehand, and it reads the results back by name after the run. The fragment below is
// pasted into a script body, so the script around it must declare C and free it. Where a function
// would ask the user, a lambda is installed as the dialog before the run and removed after it.
const char *const dbMakeTable = R"(
  C := TClientDataSet.Create(nil);
  C.FieldDefs.Add('A', ftString, 10);
  C.FieldDefs.Add('B', ftString, 10);
  C.FieldDefs.Add('C', ftString, 10);
  C.FieldDefs.Add('D', ftString, 10);
  C.CreateDataSet;
  C.Append; C.FieldByName('A').AsString := 'a1'; C.FieldByName('B').AsString := 'b1';
  C.FieldByName('C').AsString := 'c1'; C.FieldByName('D').AsString := 'd1'; C.Post;
)";
} // namespace

TEST_F(scripting_DBFunctions, SaveDatasetToString1TakesTheListedFieldsInTheirOrder)
{
    TMyFastScript host;
    RunScriptText(host, QStringLiteral("var C: TClientDataSet; s1, s2: string;\nbegin\n") + QString::fromUtf8(dbMakeTable) +
                            QStringLiteral("  s1 := SaveDatasetToString1(C, 'B;A,C');\n  s2 := SaveDatasetToString1(C, '');\n  C.Free;\nend."));
    const QString some = host.GetVariable(QStringLiteral("s1")).toString();
    const QString all = host.GetVariable(QStringLiteral("s2")).toString();
    // The field list accepts both ';' and ',' as separators, and the values follow the list rather
    // than the table: 'B;A,C' gives b1, a1, c1 joined by tabs.
    EXPECT_TRUE(some.contains(QStringLiteral("b1\ta1\tc1"))) << some.toStdString();
    EXPECT_FALSE(some.contains(QStringLiteral("d1")));
    // An empty list means the whole record in table order.
    EXPECT_TRUE(all.contains(QStringLiteral("a1\tb1\tc1\td1"))) << all.toStdString();
}

TEST_F(scripting_DBFunctions, ReadFunctionsWithDefaultsAndConversion)
{
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("dos.txt"));
    {
        // The inner block closes the file before the script opens it, so the buffered bytes are on
        // disk by then.
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Codepage::fromUnicode(QStringLiteral("ИМЯ\r\nАспирин\r\n"), Codepage::Cp866));
    }
    TMyFastScript host;
    host.SetVariable(QStringLiteral("F"), QStringLiteral("string"), Variant(txt));
    // The file is in code page 866, so ctOem2ANSI has to convert the header as well as the data:
    // the script looks the field up as ИМЯ.
    RunScriptText(host, QStringLiteral(R"(
var C: TClientDataSet; ok1, ok2: boolean; v1, v2: string;
begin
  C := TClientDataSet.Create(nil);
  ok1 := ReadTXT(C, F, #09, True, '', ctOem2ANSI);
  v1 := C.FieldByName('ИМЯ').AsString;
  ok2 := ReadTableFromParams(C, F, '');
  v2 := IntToStr(C.FieldCount);
  C.Free;
end.)"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("ok1")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("v1")).toString(), QStringLiteral("Аспирин"));
    // three arguments: driver 0 by default, which reads nothing from a text file
    EXPECT_FALSE(host.GetVariable(QStringLiteral("ok2")).toBool());
}

TEST_F(scripting_DBFunctions, ReadTable1AndCopyTab2TabWriteTheVariantBack)
{
    // This lambda plays the user: it appends a suffix to the stored name and fills the script's
    // dataset, so v must come back as 'prices' plus that suffix.
    SetReadTableDialog([](TReadTableRequest &r) {
        EXPECT_EQ(r.FileName, QStringLiteral("in.dbf"));
        r.StoredVariantName = r.StoredVariantName + QStringLiteral(" -(общ)");
        MemDataSet loaded;
        loaded.GetFieldDefs().Add(QStringLiteral("X"), ftString, 5);
        loaded.CreateDataSet();
        CopyClientDataSetData(&loaded, r.CDS);
        return true;
    });
    SetCopyTab2TabDialog([](TCopyTab2TabModel &m) {
        m.VariantName = QStringLiteral("picked");
        return true;
    });
    TMyFastScript host;
    RunScriptText(host, QStringLiteral(R"(
var C, D: TClientDataSet; v, w, z: string; ok, ok0, ok2: boolean;
begin
  C := TClientDataSet.Create(nil);
  D := TClientDataSet.Create(nil);
  v := 'prices';
  ok := ReadTable1(C, 'in.dbf', '', '', '', v);
  z := 'untouched';
  ok0 := ReadTable(C, 'in.dbf', '', '', '', z);
  D.FieldDefs.Add('X', ftString, 5);
  D.CreateDataSet;
  w := '';
  ok2 := CopyTab2Tab(C, D, nil, true, w);
  C.Free; D.Free;
end.)"));
    // The handlers are set outside the host and would outlive this test, so both are cleared.
    SetReadTableDialog(nullptr);
    SetCopyTab2TabDialog(nullptr);
    EXPECT_TRUE(host.GetVariable(QStringLiteral("ok")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("v")).toString(), QStringLiteral("prices -(общ)"));
    // ReadTable leaves its last argument alone, while ReadTable1 writes the chosen name back into
    // v.
    EXPECT_EQ(host.GetVariable(QStringLiteral("z")).toString(), QStringLiteral("untouched"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("ok2")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("w")).toString(), QStringLiteral("picked"));
}
