// A journal's time of day (a TIME column, held as a date-time on the day 30.12.1899) leaves
// every table kind as a time: read back by an outside reader it shows "00:47:32", never 1899.
#include "DateTime.h"
#include "FbDataSet.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "GridTestUtil.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "PreparedSQL.h"
#include "SaveTableGetColumnsUnit.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>

namespace times_export {

// The reader's standard output, trimmed; its error text when it fails.
QString readerOutput(const QString &program, const QStringList &args)
{
    // Each failure comes back as text starting with "refused: ", which matches none of the
    // expected values, so a missing program, a timeout, a crash or a non-zero exit shows up in the
    // caller's comparison. The wait is limited to 120000 ms, and a program that never started
    // leaves nothing after the prefix.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("refused: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString pythonProgram()
{
    // The fixed path wins when it exists; otherwise the bare name is left for the process search
    // path to resolve.
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// dbfread: the time column's type letter and value.
const char *const DbfScript = "import sys, dbfread\n"
                              "t = dbfread.DBF(sys.argv[1])\n"
                              "f = [x for x in t.fields if x.name == 'VREMJA'][0]\n"
                              "print(f.type, repr(next(iter(t))['VREMJA']))\n";
// openpyxl: the time cell's value type, value and number format.
const char *const XlsxScript = "import sys, openpyxl\n"
                               "c = openpyxl.load_workbook(sys.argv[1]).active['B2']\n"
                               "print(type(c.value).__name__, c.value, c.number_format)\n";

} // namespace times_export

using namespace times_export;

// Runs each test with Russian format settings and a recording UI port, so messages raised by the
// export can be read back by the test.
class grids_TableExportTimes : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        oldPort = SetUiPort(port);
    }
    void TearDown() override
    {
        // The previous port goes back before the base class tears down, the reverse of the order
        // in SetUp.
        SetUiPort(oldPort);
        DbTest::TearDown();
    }
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> oldPort;
};

// Builds one row in a real database, shows it in a grid, then sends that same grid through the
// save form once per table kind and compares what a reader finds in each file.
TEST_F(grids_TableExportTimes, ATimeColumnLeavesEveryKindAsATime)
{
    fib::FibExecSQLDB(QStringLiteral("create table t_times (date_doc date, time_doc time)"), {}, db());
    fib::FibExecSQLDB(QStringLiteral("insert into t_times values ('2023-03-15', '00:47:32')"), {}, db());
    std::unique_ptr<fb::FbDataSet> ds(fib::NewFibDataSetDB(nullptr, db(), false, false));
    ds->Buffered = true;
    ds->SetSQL(QStringLiteral("select * from t_times"));
    ds->Open();
    // Without a true time field at the source, the checks below would prove nothing about the
    // export.
    ASSERT_EQ(ds->FieldByName(QStringLiteral("TIME_DOC"))->DataType(), ftTime);
    DataSource src;
    src.SetDataSet(ds.get());
    QWidget form;
    // The form owns the grid and is declared after the data set and the source, so it is destroyed
    // before them.
    auto *grid = new TzvDBGrid(&form); // the window goes first, before the data it shows
    grid->setObjectName(QStringLiteral("Journal"));
    for (const auto &c : {std::pair{"DATE_DOC", "Дата"}, std::pair{"TIME_DOC", "Время"}}) {
        TzvColumn *col = grid->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.first));
        col->SetTitleCaption(QString::fromUtf8(c.second));
    }
    grid->SetDataSource(&src);
    grid->Loaded();

    enum class Reader { Dbfread, Openpyxl, Xmllint, Pxlib };
    struct Case
    {
        const char *kind;
        const char *ext;
        bool foxPro;
        bool nativeDbf;
        Reader reader;
        const char *expected;
    };
    // The DBF kinds hold the time as text, hence type C and the quotes added by repr. The XML
    // value runs three more digits straight on after the seconds: 00:47:32 is expected as
    // 00:47:32000.
    const Case cases[] = {
        {"dBase", "dbf", false, false, Reader::Dbfread, "C '00:47:32'"},
        {"FoxPro", "dbf", true, false, Reader::Dbfread, "C '00:47:32'"},
        {"built-in DBF", "dbf", false, true, Reader::Dbfread, "C '00:47:32'"},
        {"workbook", "xlsx", false, false, Reader::Openpyxl, "time 00:47:32 hh:mm:ss"},
        {"XML packet", "xml", false, false, Reader::Xmllint, "time 00:47:32000"},
        {"Paradox", "db", false, false, Reader::Pxlib, "ftTime 00:47:32"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Three kinds share the dbf extension, so the kind names the file: "built-in DBF" gives
        // built-inDBF.dbf. An earlier case's file therefore can't satisfy the existence check.
        const QString file = dir.filePath(QStringLiteral("%1.%2").arg(QString::fromLatin1(c.kind).remove(u' '), QString::fromLatin1(c.ext)));
        // A new form per case keeps one kind's flags out of the next.
        TSaveTableGetColumnsForm f;
        f.Grid = grid;
        f.ThData = ds.get();
        f.TableName = file;
        f.Flags.UseFoxPro = c.foxPro;
        f.Flags.UseNativeDBF = c.nativeDbf;
        f.SaverFileName = dir.filePath(QStringLiteral("variant.ini"));
        f.CheckShowResult->setChecked(false);
        f.FormShow();
        // The first recorded message explains a refusal; the emptiness check avoids indexing an
        // empty list.
        ASSERT_TRUE(f.BtnOkClick()) << (port->Records(UiRecord::Message).isEmpty()
                                            ? std::string()
                                            : port->Records(UiRecord::Message)[0].Text.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        QString got;
        switch (c.reader) {
        case Reader::Dbfread:
            got = readerOutput(pythonProgram(), {QStringLiteral("-c"), QString::fromLatin1(DbfScript), file});
            break;
        case Reader::Openpyxl:
            got = readerOutput(pythonProgram(), {QStringLiteral("-c"), QString::fromLatin1(XlsxScript), file});
            break;
        case Reader::Xmllint:
            // With --noout xmllint prints nothing for well-formed input, so an empty string means
            // success.
            EXPECT_EQ(readerOutput(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}), QString()) << "well-formed";
            got = readerOutput(QStringLiteral("xmllint"),
                               {QStringLiteral("--xpath"),
                                QStringLiteral("concat(//FIELD[@attrname='Время']/@fieldtype, ' ', //ROW/@Время)"), file});
            break;
        case Reader::Pxlib: {
            MemDataSet m;
            // This kind is read back in process through ParadoxTable, and the type name is put
            // before the value because the time-only format would hide a date-time field.
            ParadoxTable::ReadFile(file, m);
            ASSERT_EQ(m.RecordCount(), 1);
            m.First();
            const Field *t = m.FieldByName(QStringLiteral("Время"));
            got = DataTypeName(t->DataType()) + u' ' + FormatDateTime(QStringLiteral("hh:nn:ss"), t->AsDateTime());
            break;
        }
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
        EXPECT_FALSE(got.contains(QStringLiteral("1899")));
    }
}
