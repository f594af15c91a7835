// The supplier script source: the script fills the header through its result variables and
// the rows through Data (tab-separated, the first line naming the columns), each value
// converted by the field's type; a script that does not compile is an error alert. The three
// loads of the import window show their wait windows.
#include "ExchangeFixture.h"
#include "Exceptions.h"
#include "ImportInvoice.h"
#include "ImportScript.h"
#include "ImportRegister.h"
#include "PacketFiles.h"
#include "Codepage.h"
#include "zvWaitUnit1.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes small Pascal scripts to a temporary directory, runs them through the import window or
// directly through RunInvoiceImportScript, and checks the header, the rows, the alerts and the
// wait windows that result. Scripting is started and stopped around each test, inside the lifetime
// of the base fixture. Script turns a text into a file path, which is what both entry points take.
// The last test also loads a register entry and a zip packet, to compare their wait windows with
// the script's.
class exchange_script : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        InitScripting();
    }
    // The reverse of SetUp: scripting ends while the base fixture is still up.
    void TearDown() override
    {
        DoneScripting();
        ExchangeTest::TearDown();
    }
    // The file is closed by the destructor of f on return, which flushes the text, so the script
    // can be read as soon as the path is handed out. Reusing a name within a test overwrites the
    // earlier script.
    QString Script(const QString &name, const QString &text)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // The directory and the scripts in it are deleted with the fixture object, after TearDown.
    QTemporaryDir FDir;
};

TEST_F(exchange_script, ResultVariablesAndDataRowsFillTheWindow)
{
    // In the script #9 is a tab. The column line mixes letter case, uses producercountryname for
    // what is read back below as NAME_COUNTRY, and ends with a column the table does not know,
    // whose values must do no harm.
    const QString file = Script(
        "rows.pas",
        "begin\n"
        "  VarNumberDoc := 'Н-' + VariantName;\n"
        "  varDateDoc := '01.03.2026';\n"
        "  Header.Add(ExportOrgFromName + '=Поставщик 1');\n"
        "  Data.Add('NAME'#9'quantity'#9'NDS'#9'ID_GOODS'#9'SHELF_LIFE'#9'producercountryname'#9'UNKNOWN');\n"
        "  Data.Add('Аспирин'#9'1,5'#9'10'#9'7'#9'01.12.2027'#9'Германия'#9'x');\n"
        "  Data.Add('Бинт'#9'1.5'#9'abc'#9''#9'нет'#9''#9'y');\n"
        "end.");
    TImportInvoice imp(FDM.get());
    imp.FHeader.SetValue("СРОК ОПЛАТЫ", "01.01.2020"); // the header is cleared first
    imp.ImportInvoiceFromScript(file, "77");
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join('\n').toStdString();
    // The line the script added itself comes first, then the number and the date from the result
    // variables. VariantName is the second argument, so 'Н-' + '77' gives Н-77.
    EXPECT_EQ(imp.FHeader.Text(), "Поставщик наименование=Поставщик 1\r\n№=Н-77\r\nДАТА=01.03.2026\r\n");

    MemDataSet &t = imp.Table;
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Аспирин");
    EXPECT_DOUBLE_EQ(t.FieldByName("QUANTITY")->AsFloat(), 1.5);
    EXPECT_EQ(t.FieldByName("NDS")->AsInteger(), 10);
    EXPECT_EQ(t.FieldByName("ID_GOODS")->AsLargeInt(), 7);
    EXPECT_EQ(t.FieldByName("SHELF_LIFE")->AsDateTime(), dt::EncodeDate(2027, 12, 1));
    EXPECT_EQ(t.FieldByName("NAME_COUNTRY")->AsString(), "Германия");
    t.Next();
    // The first row wrote 1,5 and this one 1.5; both separators must give the same number.
    EXPECT_DOUBLE_EQ(t.FieldByName("QUANTITY")->AsFloat(), 1.5);
    // Text that is no number, an empty cell and a word in a date column all give zero here,
    // without an error alert.
    EXPECT_EQ(t.FieldByName("NDS")->AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("ID_GOODS")->AsLargeInt(), 0);
    EXPECT_EQ(t.FieldByName("SHELF_LIFE")->AsDateTime(), 0);
}

TEST_F(exchange_script, ValuesConvertedByFieldType)
{
    MemDataSet ds;
    ds.GetFieldDefs().Add("FLAG", ftBoolean);
    ds.GetFieldDefs().Add("N", ftInteger);
    ds.GetFieldDefs().Add("BIG", ftLargeint);
    ds.GetFieldDefs().Add("F", ftFloat);
    ds.GetFieldDefs().Add("TXT", ftString, 20);
    ds.CreateDataSet();
    // One text goes into all five columns. n is the expected value of both N and BIG, and TXT must
    // return the text unchanged. For example "1,5" gives false, 0, 0, 1.5 and "1,5": the integer
    // fields take 0 and do not truncate to 1.
    struct Case
    {
        const char *text;
        bool flag;
        int n;
        double f;
    } cases[] = {
        {"yes", true, 0, 0}, {"TRUE", true, 0, 0}, {"1", true, 1, 1}, {"2", false, 2, 2},
        {"1,5", false, 0, 1.5}, {"1.5", false, 0, 1.5}, {"abc", false, 0, 0},
    };
    QString text = "begin\n  VarNumberDoc := '';\n  Data.Add('flag'#9'n'#9'big'#9'f'#9'txt');\n";
    // A single arg call replaces each %1 in the line, so the five cells are equal.
    for (const Case &c : cases)
        text += QStringLiteral("  Data.Add('%1'#9'%1'#9'%1'#9'%1'#9'%1');\n").arg(QString::fromUtf8(c.text));
    text += "end.";
    StringList header;
    header.SetValue("№", "старый");
    RunInvoiceImportScript(ds, header, Script("types.pas", text), "", "");
    EXPECT_EQ(header.Count(), 0); // cleared; an empty result variable sets nothing
    // One record per case; the column line itself must not become a row.
    ASSERT_EQ(ds.RecordCount(), int(std::size(cases)));
    ds.First();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ds.FieldByName("FLAG")->AsBoolean(), c.flag);
        EXPECT_EQ(ds.FieldByName("N")->AsInteger(), c.n);
        EXPECT_EQ(ds.FieldByName("BIG")->AsLargeInt(), c.n);
        EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), c.f);
        EXPECT_EQ(ds.FieldByName("TXT")->AsString(), QString::fromUtf8(c.text));
        ds.Next();
    }
}

TEST_F(exchange_script, ColumnLineAloneAndBrokenScript)
{
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromScript(Script("cols.pas", "begin\n  Data.Add('NAME'#9'QUANTITY');\nend."), "");
    EXPECT_TRUE(imp.Table.Active());
    EXPECT_EQ(imp.Table.RecordCount(), 0);
    EXPECT_TRUE(Alerts(mtError).isEmpty());

    // A script may fill the import dataset itself.
    imp.ImportInvoiceFromScript(Script("direct.pas", "begin\n  Dataset.Append;\n  Dataset.FieldByName('NAME').AsString := 'Йод';\n"
                                                     "  Dataset.FieldByName('QUANTITY').AsFloat := 2.5;\n  Dataset.Post;\nend."), "");
    // The script adds no Data lines, so this row can only come from its own Append and Post on
    // Dataset.
    ASSERT_EQ(imp.Table.RecordCount(), 1);
    EXPECT_EQ(imp.Table.FieldByName("NAME")->AsString(), "Йод");
    EXPECT_DOUBLE_EQ(imp.Table.FieldByName("QUANTITY")->AsFloat(), 2.5);

    // Rows already there stay when the next script does not compile.
    imp.ImportInvoiceFromScript(Script("one.pas", "begin\n  Data.Add('NAME');\n  Data.Add('Аспирин');\nend."), "");
    // Still one row and not two: the row of the direct script was replaced, not added to.
    ASSERT_EQ(imp.Table.RecordCount(), 1);
    imp.ImportInvoiceFromScript(Script("bad.pas", "begin\n  x := ;\nend."), "");
    const QStringList errors = Alerts(mtError);
    // The alerts are collected over the whole test, so this also shows that the three earlier
    // scripts raised no error.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Ошибка при выполнении скрипта|")) << errors[0].toStdString();
    EXPECT_EQ(imp.Table.RecordCount(), 1);

    // With FNoDialog set the failure reaches the caller as an exception whose text the test can
    // match.
    imp.FNoDialog = true;
    EXPECT_TRUE(ThrowsWithText([&] { imp.ImportInvoiceFromScript(FDir.filePath("missing.pas"), ""); }, QStringLiteral("missing.pas не найден.")));
    // Neither the script that failed to compile nor the missing file may leave a script object
    // alive.
    EXPECT_EQ(TMyFastScript::LiveCount(), 0);
}

// Each load of the import window runs under its wait window, gone at the end: the register
// entry, the script's Data (its copy advancing to 100 over 500 lines) and the packet.
TEST_F(exchange_script, TheLoadsShowTheirWaitWindows)
{
    // Picks the recorded wait windows with exactly this text, in the order recorded, so first and
    // last below are the earliest and latest states.
    auto waits = [&](const QString &text) {
        QList<UiRecord> r;
        for (const UiRecord &u : FPort->Records(UiRecord::Wait))
            if (u.Text == text)
                r << u;
        return r;
    };
    TImportInvoice imp(FDM.get());

    ImportRegisterEntry e;
    e.Header = {{"ID_ORGS", Variant(P1)}, {"NUMBER_DOC", "5"}};
    ImportRegisterRow row;
    row.Values = {{"NAME", "Аспирин"}, {"QUANTITY", 1.0}};
    e.Rows.push_back(row);
    // Records of earlier steps are dropped before each load, so that a wait window found
    // afterwards belongs to that load.
    FPort->Clear();
    imp.ImportInvoiceFromJournal(InsertImportInvoice(db(), e));
    ASSERT_EQ(imp.Table.RecordCount(), 1);
    ASSERT_FALSE(waits("Открытие накладной").isEmpty());
    EXPECT_FALSE(waits("Открытие накладной").first().CanStop);
    EXPECT_TRUE(LiveWaits().isEmpty());

    QString text = "begin\n  Data.Add('NAME'#9'QUANTITY');\n";
    // Row i has the quantity i + 1, from 1 to 500; with the column line Data holds 501 lines.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("  Data.Add('Товар %1'#9'%2');\n").arg(i).arg(i + 1);
    text += "end.";
    FPort->Clear();
    imp.ImportInvoiceFromScript(Script("many.pas", text), "1");
    EXPECT_EQ(imp.Table.RecordCount(), 500);
    const QList<UiRecord> copy = waits("Идет копирование данных");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(copy.last().VisibleProgress);
    EXPECT_EQ(copy.last().ProgressPos, 100);
    // A first record below 100 and a last one at exactly 100 show that the progress moved during
    // the copy.
    EXPECT_LT(copy.first().ProgressPos, 100);
    EXPECT_TRUE(LiveWaits().isEmpty());

    const QString packet = FDir.filePath("p.zip");
    packets::WriteZip(packet, {{"header.txt", packets::ToCp1251("№=55\n")},
                               {"naklad.txt", Codepage::fromUnicode("NAME\tQUANTITY\r\nБинт\t4\r\n")}});
    FPort->Clear();
    imp.ImportInvoiceFromPeloriaPackage(packet);
    EXPECT_EQ(imp.Table.RecordCount(), 1);
    EXPECT_FALSE(waits("Идет просмотр пакета").isEmpty());
    EXPECT_TRUE(LiveWaits().isEmpty());
}

} // namespace
