// The export's table writers keep what the data holds, read back by outside readers: a number
// wider than its DBF column, a 16-bit integer's lowest value in Paradox, a date-time's
// milliseconds where the format has them.
#include "RecordingPortTest.h"

#include "DateTime.h"
#include "DbfTable.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "OutsideReader.h"
#include "ParadoxTable.h"
#include "TableExportWriters.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString keptText(const char *s) { return QString::fromUtf8(s); }

// dbfread's values of the first record, as repr texts joined by "|" ("refused: …" on failure).
QString dbfreadRow(const QString &file)
{
    return OutsideReaderOutput("import sys, dbfread\n"
                               "r = next(iter(dbfread.DBF(sys.argv[1])))\n"
                               "print('|'.join(repr(v) for v in r.values()))\n",
                               file);
}

class grids_ExportKeepsValues : public RecordingPortTest
{
protected:
    void SetUp() override
    {
        RecordingPortTest::SetUp();
        FieldDefs &d = ds.GetFieldDefs();
        d.Add("NAME", ftString, 40);
        d.Add("CODE", ftLargeint);
        d.Add("SUMMA", ftFloat);
        d.Add("KIND", ftSmallint);
        d.Add("REGDT", ftDateTime);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("NAME")->SetAsString(keptText("Аспирин"));
        ds.FieldByName("CODE")->SetAsLargeInt(42947577799069LL);
        ds.FieldByName("SUMMA")->SetAsFloat(12345678901234.5);
        ds.FieldByName("KIND")->SetAsInteger(-32768);
        ds.FieldByName("REGDT")->SetAsDateTime(dt::EncodeDateTime(2024, 3, 1, 10, 20, 30, 789));
        ds.Post();
    }
    std::vector<TExportRow> rows()
    {
        std::vector<TExportRow> out;
        for (int i = 0; i < ds.FieldCount(); ++i)
            out.push_back({true, ds.Fields(i)->FieldName(), ds.Fields(i)->FieldName(), ds.Fields(i)});
        return out;
    }
    MemDataSet ds;
};

} // namespace

// Every DBF kind keeps the wide code and sum (written with fewer decimals where the column's
// decimals would not let them fit, never as asterisks); FoxPro keeps the milliseconds.
TEST_F(grids_ExportKeepsValues, WideNumbersInEveryDbfKind)
{
    struct Case
    {
        const char *what;
        bool foxPro, native;
        const char *row;
    } cases[] = {
        {"dBase through the table driver", false, false,
         "'Аспирин'|42947577799069.0|12345678901234.5|-32768|datetime.date(2024, 3, 1)"},
        {"FoxPro through the table driver", true, false,
         "'Аспирин'|42947577799069.0|12345678901234.5|-32768|datetime.datetime(2024, 3, 1, 10, 20, 30, 789000)"},
        {"the built-in writer", false, true, "'Аспирин'|42947577799069|12345678901234.5|-32768|datetime.date(2024, 3, 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TExportFlags flags;
        flags.UseFoxPro = c.foxPro;
        flags.UseNativeDBF = c.native;
        const QString file = dir.filePath(QStringLiteral("t.dbf"));
        std::vector<TExportRow> r = rows();
        WriteTableExport(file, r, &ds, flags, -1, nullptr, false);
        EXPECT_EQ(dbfreadRow(file), keptText(c.row));
    }
}

// A float whose whole part does not fit its column is written with an exponent, read back by
// dbfread and by the program's own reader.
TEST_F(grids_ExportKeepsValues, AFloatNoColumnHoldsGetsAnExponent)
{
    ds.Edit();
    ds.FieldByName("SUMMA")->SetAsFloat(-1.5e25);
    ds.Post();
    const QString file = dir.filePath(QStringLiteral("t.dbf"));
    std::vector<TExportRow> r = rows();
    WriteTableExport(file, r, &ds, TExportFlags{}, -1, nullptr, false);
    EXPECT_EQ(dbfreadRow(file).section(QLatin1Char('|'), 2, 2), QStringLiteral("-1.5e+25"));
    MemDataSet back;
    DbfTable::ReadFile(file, back);
    EXPECT_EQ(back.FieldByName("SUMMA")->AsFloat(), -1.5e25);
}

// Paradox keeps a 16-bit integer's lowest value (a short would store it as Null) and the
// milliseconds; the XML packet keeps the milliseconds.
TEST_F(grids_ExportKeepsValues, ParadoxAndPacketKeepShortsAndMilliseconds)
{
    const QString db = dir.filePath(QStringLiteral("t.db"));
    std::vector<TExportRow> r = rows();
    WriteTableExport(db, r, &ds, TExportFlags{}, -1, nullptr, false);
    MemDataSet back;
    ParadoxTable::ReadFile(db, back);
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("KIND")->AsInteger(), -32768);
    EXPECT_EQ(back.FieldByName("CODE")->AsFloat(), 42947577799069.0);
    int h, n, sec, ms;
    dt::DecodeTime(back.FieldByName("REGDT")->AsDateTime(), h, n, sec, ms);
    EXPECT_EQ(std::vector<int>({h, n, sec, ms}), std::vector<int>({10, 20, 30, 789}));

    const QString xml = dir.filePath(QStringLiteral("t.xml"));
    r = rows();
    WriteTableExport(xml, r, &ds, TExportFlags{}, -1, nullptr, false);
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("\"20240301T10:20:30789\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"-32768\"")) << text.toStdString();
}
