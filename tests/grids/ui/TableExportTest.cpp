// Exporting a grid over a Firebird table: the writer choice, every format written and read
// back, the export dialog driven by its object names, column variants, the save entry and the
// table saver's menu item.
#include "Codepage.h"
#include "DbfTable.h"
#include "ParadoxTable.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "GridTestUtil.h"
#include "FbDataSet.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "zvDB.h"
#include "zvWaitUnit1.h"
#include "PreparedSQL.h"
#include "SaveTableGetColumnsUnit.h"
#include "SaveTableWithDialog.h"
#include "SpreadsheetReader.h"
#include "TableExportWriters.h"
#include "TestDatabase.h"
#include "zvIniUnit.h"
#include "zvdbTableSaver.h"
#include "zvSeeDocUnit.h"
#include "zvSeeTableUnit.h"

#include <QPlainTextEdit>
#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include "Formatting.h"
#include <QPrinter>
#include <QProcess>
#include <QLabel>
#include <QToolBar>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QDate>
#include <QTemporaryDir>
#include <archive.h>
#include <functional>
#include <archive_entry.h>

// Exports a small Firebird table through a grid and proves the result by reading each written file
// back, either with the program's own readers or with outside ones. The fixture fills the table,
// opens it as a dataset and lays a grid over it, and its helper hands that grid to a column dialog
// that the tests drive by calls instead of by hand. Questions and messages go to a recording port:
// answers are queued before the call that asks, and the records are read after it. The settings
// keys and variant files are named after the form class below plus the grid's object name, so
// renaming either one breaks the paths the tests expect. Tests without the fixture set the number
// formats themselves and, where they export, put their own port in and the former one back.
class TExportForm : public QWidget
{
    Q_OBJECT
};

// GoogleTest finds a printer by the namespace of the printed type. QString is a global type, so
// this function must stay outside the unnamed namespace below, or failed comparisons would print
// raw bytes instead of text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Reads the literal as UTF-8, so the Cyrillic expectations hold only while this source is compiled
// with UTF-8 literals.
QString u(const char *s) { return QString::fromUtf8(s); }

// A file that can't be opened gives the same empty result as an empty one, so tests that care
// about the difference check that the file exists as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One part of a zip file (an xlsx workbook), read through libarchive.
QByteArray zipPart(const QString &zip, const char *part)
{
    archive *a = archive_read_new();
    // Zip is the one format enabled, so a file that is no zip archive fails to open or to give a
    // header, and the function returns an empty array.
    archive_read_support_format_zip(a);
    QByteArray out;
    const QByteArray name = QFile::encodeName(zip);
    if (archive_read_open_filename(a, name.constData(), 65536) == ARCHIVE_OK) {
        archive_entry *e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            // Entries are compared by their full path inside the archive. Going on without reading
            // is enough, because libarchive skips the unread data when the next header is asked
            // for.
            if (qstrcmp(archive_entry_pathname(e), part) != 0)
                continue;
            char buf[65536];
            la_ssize_t n;
            // The count is 0 at the end of the part and negative on an error. Both stop the loop,
            // so a damaged part comes back as the bytes read up to the damage.
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                out.append(buf, int(n));
            break;
        }
    }
    // Freeing also closes the archive, and it is reached whether or not the open succeeded.
    archive_read_free(a);
    return out;
}

} // namespace

// Gives each test the same three-row table, an open dataset over it and a grid with eight columns,
// seven of them bound to fields. The dialog, the data source and the grid share the one dataset,
// so moving or closing it in a test is seen by all of them.
class grids_TableExport : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The formats hold for the whole process and decide the texts that later checks spell out,
        // such as 2235,5 with a comma and 15.03.2023 with dots.
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        // The former port is kept, because the port is process-wide and TearDown has to put it
        // back for the tests that follow.
        oldPort = SetUiPort(port);
        fib::FibExecSQLDB(QStringLiteral("create table t_exp (code varchar(10), name varchar(40), qty integer, "
                                         "big bigint, price numeric(18,4), dt date, note blob sub_type text)"),
                          {}, db());
        // The price is a raw currency count of 1/10,000, so 1234500 stands for 123.45. The day is
        // a date-time serial, where 45000 is 15.03.2023, and the memo is a length, not a text.
        struct Row { const char *code; const char *name; int qty; qint64 big; qint64 price; int day; int memo; };
        // Each row carries edge cases: leading zeros, a semicolon and quotes in the first,
        // negative numbers and a memo beyond 254 characters in the second, empty texts and zeros
        // in the third. The names are already in alphabetical order, so the sorted query returns
        // the rows in this order.
        const Row rows[] = {{"007", "Аспирин; \"УПСА\"", 12, 9000000000123LL, 1234500, 45000, 10},
                            {"010", "Бинт", -3, 1, 5000, 45001, 300},
                            {"", "Вата", 0, -77, 0, 45002, 0}};
        // The values go in as parameters, so quotes and Cyrillic text need no escaping in the
        // statement.
        for (const Row &r : rows)
            fib::FibExecSQLDB(QStringLiteral("insert into t_exp values (?, ?, ?, ?, ?, ?, ?)"),
                              {Variant(QString::fromUtf8(r.code)), Variant(QString::fromUtf8(r.name)), Variant(r.qty),
                               Variant(r.big), Variant(Currency::fromRaw(r.price)),
                               Variant::fromDateTime(DateTime(r.day)),
                               Variant(QString(r.memo, QLatin1Char('m')))},
                              db());
        ds.reset(fib::NewFibDataSetDB(nullptr, db(), false, false));
        ds->Buffered = true;
        // The order is fixed by name because the tests address rows by position, for example the
        // first data line of a CSV.
        ds->SetSQL(QStringLiteral("select * from t_exp order by name"));
        ds->Open();
        src.SetDataSet(ds.get());
        form = std::make_unique<TExportForm>();
        grid = new TzvDBGrid(form.get());
        grid->setObjectName(QStringLiteral("Grid"));
        // The last name matches no field of the table. Text and workbook exports repeat that
        // column's title in every row, while the DBF, Paradox and packet exports leave the column
        // out.
        const char *cols[][2] = {{"CODE", "Код"}, {"NAME", "Наименование товара"}, {"QTY", "Кол-во"},
                                 {"BIG", "Большое"}, {"PRICE", "Цена"}, {"DT", "Дата"}, {"NOTE", "Примечание"},
                                 {"NOFIELD", "Константа"}};
        for (auto &c : cols) {
            TzvColumn *col = grid->Columns().Add();
            col->SetFieldName(QString::fromLatin1(c[0]));
            col->SetTitleCaption(QString::fromUtf8(c[1]));
        }
        // The columns are added before the data source is attached and Loaded is called, so the
        // grid meets the dataset with its final set of columns.
        grid->SetDataSource(&src);
        grid->Loaded();
    }
    void TearDown() override
    {
        // The order matters: the grid goes with its form while the data source and the dataset
        // still exist, then the source lets go of the dataset, and the dataset is destroyed before
        // the base class ends its own work with the database.
        form.reset();
        src.SetDataSet(nullptr);
        ds.reset();
        SetUiPort(oldPort);
        DbTest::TearDown();
    }
    // The export dialog over the grid, set as the save entry sets it.
    std::unique_ptr<TSaveTableGetColumnsForm> dialog(const QString &file, TExportFlags flags = {})
    {
        auto f = std::make_unique<TSaveTableGetColumnsForm>();
        f->Grid = grid;
        f->ThData = ds.get();
        f->TableName = file;
        // The grid, dataset, file name and flags must be set before FormShow below, since the rows
        // and the controls that depend on the file's extension are ready once it returns.
        f->Flags = flags;
        f->SaverFileName = QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver/TExportForm.Grid.ini"));
        f->CheckShowResult->setChecked(false);
        // Called directly, so the dialog is prepared without a window on the screen. A test that
        // needs real geometry has to show the form itself.
        f->FormShow();
        return f;
    }
    // Takes just the message records. Hints, questions and wait steps are recorded under other
    // kinds and have to be asked for separately.
    QList<UiRecord> messages() const { return port->Records(UiRecord::Message); }

    QTemporaryDir dir;
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> oldPort;
    std::unique_ptr<fb::FbDataSet> ds;
    DataSource src;
    std::unique_ptr<TExportForm> form;
    // Owned by the form as its child, so it must not be deleted here and is no longer valid once
    // the form is reset in TearDown.
    TzvDBGrid *grid = nullptr;
};

// Checks the choice alone, without writing a file. The extension decides first, and the flags
// settle the cases where one extension has several writers, such as .dbf and .txt.
TEST(grids_TableExportChoice, WriterByExtensionAndKind)
{
    struct Case { const char *file; int kind; TExportWriter writer; TExportTableType type; };
    // In "dir.v2/report" the dot belongs to the folder, so the file has no extension and gets the
    // native DBF writer like plain "report". The upper-case names check that the case of the
    // extension doesn't matter.
    const Case cases[] = {
        {"report", 1, TExportWriter::NativeDbf, TExportTableType::None},
        {"report.", 1, TExportWriter::NativeDbf, TExportTableType::None},
        {"report.dbf", 5, TExportWriter::NativeDbf, TExportTableType::None},
        {"report.dbf", 3, TExportWriter::BdeTable, TExportTableType::DBase},
        {"report.DBF", 4, TExportWriter::BdeTable, TExportTableType::FoxPro},
        {"report.db", 2, TExportWriter::BdeTable, TExportTableType::Paradox},
        {"data.txt", 7, TExportWriter::BdeTable, TExportTableType::Ascii},
        {"data.txt", 6, TExportWriter::TabText, TExportTableType::None},
        {"data.csv", 11, TExportWriter::CsvText, TExportTableType::None},
        {"a.xls", 8, TExportWriter::Excel, TExportTableType::None},
        {"a.xlsx", 8, TExportWriter::Excel, TExportTableType::None},
        {"a.xml", 12, TExportWriter::ClientDataSet, TExportTableType::None},
        {"a.XML", 1, TExportWriter::ClientDataSet, TExportTableType::None},
        {"a.cds", 13, TExportWriter::ClientDataSet, TExportTableType::None},
        {"a.doc", 10, TExportWriter::Word, TExportTableType::None},
        {"a.xyz", 1, TExportWriter::None, TExportTableType::None},
        {"dir.v2/report", 1, TExportWriter::NativeDbf, TExportTableType::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
        // Just four kinds turn into flags. For "report.dbf", kind 5 sets the native flag and gives
        // NativeDbf, while kind 3 sets none and gives the dBase table type.
        TExportFlags f;
        f.UseFoxPro = c.kind == 4;
        f.UseNativeDBF = c.kind == 5;
        f.UseTXTBDE = c.kind == 7;
        f.UseXLSOle = c.kind == 9;
        // Reset for each case, so a type left over from the previous case can't make the check
        // below pass.
        TExportTableType type = TExportTableType::None;
        EXPECT_EQ(ChooseExportWriter(QString::fromUtf8(c.file), f, &type), c.writer);
        EXPECT_EQ(type, c.type);
    }
}

// Checks how the marked rows become "field=title" entries. An unmarked row and a row with neither
// field nor title disappear, a row with one of the two gives that one alone, and an equals sign
// inside a title is kept, as in "PRICE=a=b".
TEST(grids_TableExportChoice, FieldListForm)
{
    std::vector<TExportRow> rows = {{true, u("Код"), u("CODE"), nullptr},     {false, u("Имя"), u("NAME"), nullptr},
                                    {true, QString(), u("QTY"), nullptr},     {true, u("Текст"), QString(), nullptr},
                                    {true, QString(), QString(), nullptr},    {true, u("a=b"), u("PRICE"), nullptr}};
    EXPECT_EQ(GetCheckedFieldList(rows).toQStringList(),
              QStringList({u("CODE=Код"), u("QTY"), u("Текст"), u("PRICE=a=b")}));
}

// Every format the dialog writes, read back: headers under the grid titles, the values of the
// table, and for text forms the Windows-1251 bytes with CR LF.
TEST_F(grids_TableExport, EveryFormatReadsBack)
{
    struct Case { const char *file; int kind; };
    // The name "report" has no extension and must still be written under exactly that name, as a
    // DBF. The three .dbf names differ because the flag set from the kind picks another way of
    // writing for each.
    const Case cases[] = {{"t.txt", 6}, {"t.csv", 11}, {"t.xlsx", 8}, {"t.xml", 12}, {"t.cds", 13},
                          {"t.dbf", 5}, {"t3.dbf", 3}, {"tf.dbf", 4}, {"report", 1}, {"t.db", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The DBF branch looks for a hint about cut texts, so records of an earlier format must
        // not remain.
        port->Clear();
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        TExportFlags flags;
        flags.UseFoxPro = c.kind == 4;
        flags.UseNativeDBF = c.kind == 5;
        auto f = dialog(file, flags);
        ASSERT_TRUE(f->BtnOkClick()) << (messages().isEmpty() ? std::string() : messages()[0].Text.toStdString());
        ASSERT_TRUE(QFileInfo::exists(file));
        // A finished export must leave none of its hidden ".part" files beside the result.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).isEmpty());
        // This is empty for "report", which therefore falls through to the last branch together
        // with the .dbf files.
        const QString ext = QFileInfo(file).suffix();
        if (ext == QLatin1String("txt") || ext == QLatin1String("csv")) {
            const QByteArray bytes = readAll(file);
            const QString d = ext == QLatin1String("csv") ? QStringLiteral(";") : QStringLiteral("\t");
            ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte-order mark";
            // The three bytes of the mark are dropped before decoding, otherwise the first title
            // would begin with an invisible character and differ from the expected one.
            const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
            EXPECT_EQ(lines.value(0), QStringList({u("Код"), u("Наименование товара"), u("Кол-во"), u("Большое"),
                                                   u("Цена"), u("Дата"), u("Примечание"), u("Константа")})
                                          .join(d));
            // The name holds quotes, so the whole value is quoted and each inner quote is doubled:
            // Аспирин; "УПСА" becomes "Аспирин; ""УПСА""". The tab-separated file must do the
            // same, although the semicolon is no delimiter there.
            EXPECT_TRUE(lines.value(1).startsWith(u("007") + d + u("\"Аспирин; \"\"УПСА\"\"\"") + d))
                << lines.value(1).toStdString();
            EXPECT_TRUE(lines.value(1).endsWith(d + u("Константа"))) << lines.value(1).toStdString();
            EXPECT_EQ(lines.size(), 5); // header, three rows, and the empty text after the last CR LF
        } else if (ext == QLatin1String("xlsx")) {
            SpreadsheetFile x(file);
            // Rows and columns count from 0 and row 0 holds the titles, so Cell(1, 0) is the code
            // of the first record.
            const SheetData s = x.ReadSheet(0, RussianFormatSettings());
            // The lines below dereference cells straight away, so a sheet that came out empty has
            // to end the test here.
            ASSERT_NE(s.Cell(0, 1), nullptr);
            EXPECT_EQ(s.Cell(0, 1)->Value.toString(), u("Наименование товара"));
            EXPECT_EQ(s.Cell(1, 0)->Value.toString(), u("007")); // text stays text: the zeros survive
            EXPECT_EQ(s.Cell(1, 2)->Value.toDouble(), 12);
            EXPECT_EQ(s.Cell(1, 3)->Value.toDouble(), 9000000000123.0);
            EXPECT_DOUBLE_EQ(s.Cell(1, 4)->Value.toDouble(), 123.45);
            // The cell format is dd/mm/yyyy, where the slash may be shown as itself or as the date
            // separator of the locale. Either reading of serial 45000 is accepted.
            EXPECT_TRUE(s.Cell(1, 5)->Shown == QStringLiteral("15/03/2023") || s.Cell(1, 5)->Shown == QStringLiteral("15.03.2023"))
                << s.Cell(1, 5)->Shown.toStdString();
            EXPECT_EQ(s.Cell(1, 7)->Value.toString(), u("Константа"));
            // The frozen title row and the styles are checked in the raw XML parts of the
            // workbook, not through the reader used above.
            const QByteArray sheet = zipPart(file, "xl/worksheets/sheet1.xml");
            EXPECT_TRUE(sheet.contains("topLeftCell=\"A2\"")) << sheet.left(600).constData();
            EXPECT_TRUE(sheet.contains("state=\"frozen\""));
            const QByteArray styles = zipPart(file, "xl/styles.xml");
            EXPECT_TRUE(styles.contains("<b/>")) << styles.constData();
            for (const char *fmt : {"formatCode=\"@\"", "formatCode=\"dd/mm/yyyy\"", "formatCode=\"0\""})
                EXPECT_TRUE(styles.contains(fmt)) << fmt;
        } else if (ext == QLatin1String("db")) {
            MemDataSet m;
            ParadoxTable::ReadFile(file, m);
            ASSERT_EQ(m.RecordCount(), 3);
            QStringList names;
            for (int i = 0; i < m.FieldCount(); ++i)
                names << m.Fields(i)->FieldName();
            // Paradox keeps the Cyrillic titles as field names. There are seven of them, because
            // the column without a field has no values to store.
            EXPECT_EQ(names, QStringList({u("Код"), u("Наименование товара"), u("Кол-во"), u("Большое"), u("Цена"),
                                          u("Дата"), u("Примечание")}));
            m.First();
            EXPECT_EQ(m.FieldByName(u("Код"))->AsString(), u("007"));
            EXPECT_EQ(m.FieldByName(u("Наименование товара"))->AsString(), u("Аспирин; \"УПСА\""));
            EXPECT_EQ(m.FieldByName(u("Кол-во"))->AsInteger(), 12);
            EXPECT_DOUBLE_EQ(m.FieldByName(u("Большое"))->AsFloat(), 9000000000123.0);
            EXPECT_DOUBLE_EQ(m.FieldByName(u("Цена"))->AsFloat(), 123.45);
            EXPECT_EQ(m.FieldByName(u("Дата"))->AsDateTime(), DateTime(45000));
            m.Next();
            EXPECT_EQ(m.FieldByName(u("Кол-во"))->AsInteger(), -3);
            // The second record's memo has 300 characters and the written field holds 254, so the
            // tail is cut.
            EXPECT_EQ(m.FieldByName(u("Примечание"))->AsString().size(), 254);
            m.Next();
            EXPECT_EQ(m.FieldByName(u("Код"))->AsString(), QString());
            EXPECT_EQ(m.FieldByName(u("Кол-во"))->AsInteger(), 0);
            EXPECT_EQ(m.FieldByName(u("Большое"))->AsFloat(), -77);
        } else if (ext == QLatin1String("xml") || ext == QLatin1String("cds")) {
            // Both extensions load through the same call below, so this check is what tells the
            // XML packet from the binary one.
            EXPECT_EQ(readAll(file).startsWith("<?xml"), ext == QLatin1String("xml"));
            MemDataSet m;
            m.LoadFromFile(file);
            ASSERT_EQ(m.RecordCount(), 3);
            EXPECT_EQ(m.FieldCount(), 7); // the column without field is left out
            m.First();
            EXPECT_EQ(m.FieldByName(u("Код"))->AsString(), u("007"));
            EXPECT_EQ(m.FieldByName(u("Большое"))->AsLargeInt(), 9000000000123LL);
            EXPECT_EQ(m.FieldByName(u("Дата"))->AsDateTime(), DateTime(45000));
            EXPECT_EQ(m.FieldByName(u("Примечание"))->AsString(), QString(10, QLatin1Char('m')));
        } else {
            const QByteArray bytes = readAll(file);
            // The first byte of a DBF header tells the table level. The cast keeps bytes of 0x80
            // and more from turning negative before the comparison.
            const int version = static_cast<unsigned char>(bytes.at(0));
            EXPECT_EQ(version, c.kind == 4 ? 0x30 : 0x03);
            // the language driver names the code page of the texts: Russian Windows
            EXPECT_EQ(static_cast<unsigned char>(bytes.at(29)), 0xC9);
            MemDataSet m;
            DbfTable::ReadFile(file, m);
            ASSERT_EQ(m.RecordCount(), 3);
            QStringList names;
            for (int i = 0; i < m.FieldCount(); ++i)
                names << m.Fields(i)->FieldName();
            // dBase names: the titles transliterated, cut to ten characters.
            EXPECT_EQ(names, QStringList({u("KOD"), u("NAIMENOVAN"), u("KOL_VO"), u("BOLSHOE"), u("CENA"), u("DATA"),
                                          u("PRIMECHANI")}));
            m.First();
            EXPECT_EQ(m.FieldByName(u("KOD"))->AsString(), u("007"));
            EXPECT_EQ(m.FieldByName(u("NAIMENOVAN"))->AsString(), u("Аспирин; \"УПСА\""));
            EXPECT_EQ(m.FieldByName(u("BOLSHOE"))->AsLargeInt(), 9000000000123LL);
            EXPECT_DOUBLE_EQ(m.FieldByName(u("CENA"))->AsFloat(), 123.45);
            EXPECT_EQ(m.FieldByName(u("DATA"))->AsDateTime(), DateTime(45000));
            m.Next();
            EXPECT_EQ(m.FieldByName(u("KOL_VO"))->AsInteger(), -3);
            // The 300-character memo is cut to 254, and the export says so.
            EXPECT_EQ(m.FieldByName(u("PRIMECHANI"))->AsString().size(), 254);
            // The hint may have been recorded as shown or just as prepared, so both kinds are
            // searched. The 1 at its end is the number of cut texts: one memo of the three is
            // longer than 254.
            bool warned = false;
            for (const UiRecord &r : port->Records(UiRecord::ShowHint))
                warned = warned || r.Text == u("В поле PRIMECHANI обрезаны тексты длиннее 254 символов: 1");
            for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
                warned = warned || r.Text == u("В поле PRIMECHANI обрезаны тексты длиннее 254 символов: 1");
            EXPECT_TRUE(warned);
        }
    }
}

// Refusals and failures: the dialog reports them, keeps the old file, and writes no variant.
TEST_F(grids_TableExport, FailuresAreReportedAndKeepTheOldFile)
{
    // A null message means that the tail of the text comes from the system and is not fixed, so
    // just the program's own beginning is compared.
    struct Case { const char *file; int kind; const char *message; };
    const Case cases[] = {
        {"a.xyz", 1, "Не знаю способов сохранить в таблице указанного формата: .xyz"},
        {"a.doc", 10, "Не могу сохранить данные\n\nСообщение: Сохранение в формате MS Word недоступно в этой системе"},
        {"a.txt", 7, "Не могу сохранить данные\n\nСообщение: Текстовые таблицы с файлом описания недоступны в этой системе"},
        {"a.xls", 8, "Не могу сохранить данные\n\nСообщение: Книги Excel 97-2003 (.xls) в этой системе не записываются: "
                     "сохраните книгу как .xlsx"},
        {"missing/a.csv", 11, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        port->Clear();
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        // Makes sure that the check for a file after the refusal speaks about this export and not
        // about something written before.
        QFile::remove(file);
        TExportFlags flags;
        flags.UseTXTBDE = c.kind == 7;
        auto f = dialog(file, flags);
        EXPECT_FALSE(f->BtnOkClick());
        // An assertion that ends the test, because the lines below read the first message and
        // there must be exactly one.
        ASSERT_EQ(messages().size(), 1);
        if (c.message)
            EXPECT_EQ(messages()[0].Text, u(c.message));
        else
            EXPECT_TRUE(messages()[0].Text.startsWith(u("Не могу сохранить данные\n\nСообщение: ")));
        EXPECT_FALSE(QFileInfo::exists(file));
        // The column variant belongs to a successful export. Storing it before the write succeeded
        // would make this fail.
        EXPECT_FALSE(QFileInfo::exists(f->SaverFileName));
    }
    // A failed write over an existing file leaves it as it was.
    const QString old = dir.filePath(QStringLiteral("old.doc"));
    QFile o(old);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write("old");
    o.close();
    auto f = dialog(old);
    EXPECT_FALSE(f->BtnOkClick());
    EXPECT_EQ(readAll(old), QByteArray("old"));
}

// The rows driven by object names: unmark, move, retitle; the CSV and the DBF follow; the
// default variant is rewritten in Windows-1251 and a variant in another order reorders the rows.
TEST_F(grids_TableExport, DialogRowsAndVariants)
{
    const QString csv = dir.filePath(QStringLiteral("v.csv"));
    auto f = dialog(csv);
    EXPECT_EQ(f->windowTitle(), u("Сохранить колонки:"));
    EXPECT_TRUE(f->EditVersion->isHidden());
    ASSERT_EQ(f->FormGrid->rowCount(), 8);
    // Clears all marks first, so the three toggles after it leave exactly the code, the name and
    // the price marked.
    f->findChild<QAction *>(QStringLiteral("NMinus"))->trigger();
    for (int r : {0, 1, 4})
        f->ToggleMark(r);
    // Two steps up bring the price from row 4 to row 2, ahead of the quantity and the big number:
    // CODE, NAME, PRICE, QTY, BIG, DT, NOTE and the column without a field. The selection travels
    // with the row.
    f->SetCurrentRow(4);
    f->findChild<QToolButton *>(QStringLiteral("SpeedButtonUp"))->click();
    f->findChild<QToolButton *>(QStringLiteral("SpeedButtonUp"))->click();
    EXPECT_EQ(f->CurrentRow(), 2);
    f->SetTitle(0, u("Артикул"));
    // Pictures are taken just when this variable names a folder, so an ordinary run neither shows
    // the dialog nor writes images.
    const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        f->show();
        QApplication::processEvents();
        EXPECT_TRUE(f->grab().save(QDir(shots).filePath(QStringLiteral("export_columns_dialog.png"))));
    }
    ASSERT_TRUE(f->BtnOkClick());
    // Unmarked rows are left out and the marked ones follow the order of the dialog, so the header
    // has three titles with the new one first.
    EXPECT_EQ(QString::fromUtf8(readAll(csv).mid(3)).split(QStringLiteral("\r\n")).value(0), u("Артикул;Наименование товара;Цена"));
    const QByteArray variant = readAll(f->SaverFileName);
    // The expected text is encoded to Windows-1251 before the comparison, since the variant file
    // is checked as bytes. Numbering starts at 001 and follows the dialog's rows, including the
    // unmarked ones with Visible=0.
    EXPECT_TRUE(variant.startsWith(Codepage::fromUnicode(u("Column001Field=CODE\r\nColumn001Visible=1\r\nColumn001Title=Артикул\r\n"))))
        << variant.constData();
    EXPECT_TRUE(variant.contains("Column003Field=PRICE\r\nColumn003Visible=1\r\n"));
    EXPECT_TRUE(variant.contains("Column004Field=QTY\r\nColumn004Visible=0\r\n"));

    // A retitled row becomes the DBF field name.
    const QString dbf = dir.filePath(QStringLiteral("v.dbf"));
    auto g = dialog(dbf, TExportFlags{false, false, true, false, false});
    EXPECT_EQ(g->EditVersion->value(), 0);
    // Loads what the CSV export has just stored, so the order, the marks and the new title all
    // pass through the variant file before the DBF is written.
    g->LoadVar(f->SaverFileName);
    EXPECT_EQ(g->Rows()[2].FieldName, QStringLiteral("PRICE"));
    EXPECT_EQ(g->Rows()[7].FieldName, QString()); // the column without field keeps its place at the end
    ASSERT_TRUE(g->BtnOkClick());
    MemDataSet m;
    DbfTable::ReadFile(dbf, m);
    ASSERT_EQ(m.FieldCount(), 3);
    // The new title is transliterated like any other, Артикул to ARTIKUL, so the field takes its
    // name from the title and not from the database field CODE.
    EXPECT_EQ(m.Fields(0)->FieldName(), u("ARTIKUL"));
    EXPECT_EQ(m.Fields(1)->FieldName(), u("NAIMENOVAN"));
    EXPECT_EQ(m.Fields(2)->FieldName(), u("CENA"));

    // A variant naming fields in another order, with an unknown field.
    const QString named = QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver/TExportForm.Grid.мой.ini"));
    StringList lines;
    // GONE names no field of the grid, DT moves from sixth place to second, and NAME is placed
    // third and unmarked. Fields the variant doesn't mention have to stay in the list.
    for (const char *l : {"Column001Field=GONE", "Column001Visible=1", "Column001Title=x", "Column002Field=DT",
                          "Column002Visible=1", "Column002Title=Когда", "Column003Field=NAME", "Column003Visible=0",
                          "Column003Title=Имя"})
        lines.Add(u(l));
    lines.SaveToFile(named);
    auto h = dialog(csv);
    h->LoadVar(named);
    EXPECT_EQ(h->Rows()[1].FieldName, QStringLiteral("DT"));
    EXPECT_EQ(h->Rows()[1].Title, u("Когда"));
    EXPECT_EQ(h->Rows()[0].FieldName, QStringLiteral("CODE")); // the unknown field's place keeps its row
    EXPECT_EQ(h->Rows()[2].FieldName, QStringLiteral("NAME"));
    EXPECT_FALSE(h->Rows()[2].Checked);
    EXPECT_EQ(h->Rows()[2].Title, u("Имя"));
    // Shows that loading swaps rows instead of inserting them. From the grid order, DT changes
    // places with NAME, then NAME, now in row 5, changes places with QTY in row 2, which sends QTY
    // to row 5. Inserting would have left QTY in row 3.
    EXPECT_EQ(h->Rows()[5].FieldName, QStringLiteral("QTY"));

    // The chooser: the default entry first, then the named variants; unsafe names refused.
    TTableSaverReadVarColumnsForm chooser;
    // The list is built from the default variant's path: a sibling file with one more name before
    // .ini, here "мой", becomes an entry of its own.
    chooser.CheckList(f->SaverFileName);
    ASSERT_EQ(chooser.EditVar->count(), 2);
    EXPECT_EQ(chooser.EditVar->itemText(0), u("{По умолчанию}"));
    EXPECT_EQ(chooser.EditVar->itemText(1), u("мой"));
    // The first entry stands for the default variant, so its result is the plain path with no name
    // added.
    EXPECT_EQ(chooser.Result(), f->SaverFileName);
    // Lets the test type names that are not in the list, as the loop below needs.
    chooser.EditVar->setEditable(true);
    // A name with a slash or a backslash would lead to another folder, so the result is an empty
    // string instead of a path.
    for (const char *bad : {"../x", "a/b", "a\\b"}) {
        chooser.EditVar->setEditText(QString::fromLatin1(bad));
        EXPECT_EQ(chooser.Result(), QString()) << bad;
    }
    // A name that has no file yet still gives a full path, so it can serve for a new variant.
    chooser.EditVar->setEditText(u("второй"));
    EXPECT_EQ(chooser.Result(), QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver/TExportForm.Grid.второй.ini")));
}

// The save entry: kind and file remembered per grid, Cancel saves nothing, the silent export
// writes every visible column under its grid title, a closed table is reported.
TEST_F(grids_TableExport, SaveEntryRemembersAndExportsSilently)
{
    const QString file = dir.filePath(QStringLiteral("entry.csv"));
    // The leading 0 makes the file question come back as cancelled. The answer has to be queued
    // before the call, which asks straight away.
    port->PushAnswer(UiAnswer{0, 0, 0, {}, 0});
    // An empty file name makes the entry ask for one. With nothing remembered for this grid yet,
    // the question must open on the first filter and with an empty name.
    SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), QString(), true);
    ASSERT_EQ(port->Records(UiRecord::Query).size(), 1);
    const QuerySpec first = port->Records(UiRecord::Query)[0].Query_;
    EXPECT_EQ(first.Kind, TQueryKind::SaveFile);
    EXPECT_EQ(first.FilterIndex, 1);
    EXPECT_EQ(first.Text, QString());
    EXPECT_EQ(first.DefaultExt, QStringLiteral("DBF"));
    ASSERT_EQ(first.Filters.size(), 10);
    EXPECT_EQ(first.Filters[4], u("Файл DBF -встроенный драйвер TDBF (.dbf) (*.dbf)"));
    EXPECT_FALSE(QFileInfo::exists(file));

    // The silent path through the grid's table saver.
    port->Clear();
    {
        // The braces end the settings object's life before the export opens the same file, so the
        // two never hold it at once, and UpdateFile puts the value on disk.
        TzvIniFile ini(QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver.ini")));
        ini.WriteInteger(QStringLiteral("TableSaverDirs"), QStringLiteral("TExportForm.Grid.filter"), 10);
        ini.UpdateFile();
    }
    // The file is given and the dialog is turned off, so neither a question nor a message may be
    // recorded. The columns then come straight from the grid with their titles.
    grid->TableSaver()->SaveTable(file, false);
    EXPECT_TRUE(port->Records(UiRecord::Query).isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(QString::fromUtf8(readAll(file).mid(3)).split(QStringLiteral("\r\n")).value(0),
              u("Код;Наименование товара;Кол-во;Большое;Цена;Дата;Примечание;Константа"));
    // The next dialog starts with that file and kind.
    port->PushAnswer(UiAnswer{0, 0, 0, {}, 0});
    SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), QString(), true);
    const QuerySpec next = port->Records(UiRecord::Query).constLast().Query_;
    // The filter index counts from 1 and the list from 0, hence the subtraction. An index outside
    // the list gives an empty string here instead of a crash.
    EXPECT_EQ(next.Filters.value(next.FilterIndex - 1), u("Файл CSV (.csv) (*.csv)")) << next.FilterIndex;
    EXPECT_EQ(next.Text, file);
    // The folder is offered apart from the file name, so the next dialog opens where the last
    // export went.
    EXPECT_EQ(next.Root, dir.path());

    // A closed table.
    port->Clear();
    // The grid stays attached to the closed dataset, so the entry itself has to notice that there
    // is nothing to export and say so.
    ds->Close();
    SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), file, false);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].Text, u("Таблица не открыта."));
}

// The save dialog offers only what it writes; the kind kept in the settings keeps its old
// position's meaning: a position of a kind no longer offered opens the dialog on the nearest one,
// and the chosen kind is stored under its old position.
TEST_F(grids_TableExport, SaveDialogOffersWhatItWritesAndKeepsTheStoredKinds)
{
    struct Case
    {
        int stored;          // in the settings before the dialog
        const char *opensOn; // the kind the dialog opens on
        int chosen;          // the kind the user picks (dialog index; 0: as it opened)
        const char *file;
        int storedAfter;
        const char *firstLine; // of the written file
    };
    // Stored position 7 is no longer offered and opens on the plain text kind, stored again as 6.
    // Positions 9 and 99 fall back to all formats and are stored as 1, where the extension alone
    // picks the writer. Choosing dialog index 7 stores 8, because the dialog's list lacks the old
    // seventh kind.
    const Case cases[] = {
        {10, "Файл CSV (.csv) (*.csv)", 0, "a.csv", 10, "Код;Наименование товара"},
        {7, "Текстовый файл-таблица (.txt) (*.txt)", 0, "b.txt", 6, "Код\tНаименование товара"},
        {9, "Все форматы (*.*)", 0, "c.csv", 1, "Код;Наименование товара"},
        {3, "Файл dBase (.dbf) (*.dbf)", 7, "d.xlsx", 8, "PK"},
        {1, "Все форматы (*.*)", 6, "e.txt", 6, "Код\tНаименование товара"},
        {99, "Все форматы (*.*)", 0, "f.csv", 1, "Код;Наименование товара"},
    };
    const QString iniFile = QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        {
            // Written and released before the dialog runs, so each case starts from its own stored
            // value and not from the one the previous case left.
            TzvIniFile ini(iniFile);
            ini.WriteInteger(QStringLiteral("TableSaverDirs"), QStringLiteral("TExportForm.Grid.filter"), c.stored);
            ini.UpdateFile();
        }
        port->Clear();
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        // The leading 1 accepts the question. The last number is the filter the user ends on, with
        // 0 keeping the one the dialog opened with.
        port->PushAnswer(UiAnswer{1, 0, 0, file, c.chosen});
        // The dialog, then the export without its window.
        SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), QString(), false);
        ASSERT_EQ(port->Records(UiRecord::Query).size(), 1);
        const QuerySpec q = port->Records(UiRecord::Query)[0].Query_;
        EXPECT_EQ(q.Filters.value(q.FilterIndex - 1), u(c.opensOn));
        EXPECT_EQ(q.Filters.filter(QStringLiteral("файлом описания")).size(), 0);
        EXPECT_EQ(q.Filters.filter(QStringLiteral("MS Word")).size(), 0);
        EXPECT_TRUE(messages().isEmpty()) << messages().value(0).Text.toStdString();
        const QByteArray written = readAll(file);
        // A text file is decoded without its mark and compared by its header. A workbook is a zip
        // archive, so its first two bytes are enough, and they are the letters PK.
        const QString text = written.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(written.mid(3)) : QString::fromLatin1(written.left(2));
        EXPECT_TRUE(text.startsWith(u(c.firstLine))) << text.left(80).toStdString();
        // A fresh object reads the value from the file, after the save entry has stored it.
        TzvIniFile ini(iniFile);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("TableSaverDirs"), QStringLiteral("TExportForm.Grid.filter"), 0), c.storedAfter);
    }
}

// Old .mem files become .ini files of the same name, but an .ini file that already exists wins and
// its .mem neighbour is removed. Each file holds its own name as content, so the end state shows
// which one survived: x.ini carries "x.mem", y.ini still carries "y.ini".
TEST_F(grids_TableExport, MemFilesMigrateOnce)
{
    const QString folder = QDir(GetAppLocalDataFolder()).filePath(QStringLiteral("TableSaver"));
    QDir().mkpath(folder);
    for (const char *n : {"x.mem", "y.mem", "y.ini"}) {
        QFile f(folder + QLatin1Char('/') + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(n);
    }
    // Clears the state of an earlier migration in this process, so the call after it does its work
    // again.
    ResetTableSaverMigration();
    MigrateTableSaverMemFiles();
    // Compares the whole folder listing, so a .mem file left behind fails the test just as a lost
    // .ini file does.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({QStringLiteral("x.ini"), QStringLiteral("y.ini")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/y.ini")), QByteArray("y.ini"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/x.ini")), QByteArray("x.mem"));
}

// A large workbook moves the wait window's bar from 0 to 100 without going back: the rows take
// the first 30 steps, one by one, then the sheet's settings the rest.
TEST_F(grids_TableExport, LargeWorkbookReportsProgress)
{
    MemDataSet big;
    big.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 13);
    big.GetFieldDefs().Add(QStringLiteral("QTY"), ftInteger, 0);
    big.GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency, 0);
    big.CreateDataSet();
    constexpr int rows = 50000;
    for (int i = 0; i < rows; ++i) {
        big.Append();
        // Pads to thirteen digits, so row 137 has the code 0000000000137, and the column holds
        // texts that look like numbers.
        big.Fields(0)->SetAsString(QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0')));
        big.Fields(1)->SetAsInteger(i);
        // Raw units are 1/10,000, so row 137 costs 1.37.
        big.Fields(2)->SetAsCurrency(Currency::fromRaw(qint64(i) * 100));
        big.Post();
    }
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    {
        // The window lives just for this block, so it is gone before its recorded steps are
        // examined.
        TMyWait wf(u("Идет сохранение таблицы..."));
        wf.SHOW();
        SaveDatasetToExcel(file, &big, nullptr, &wf);
    }
    QList<int> steps;
    // Repeated reports of one position are folded into a single step. After that, the strict
    // comparison below fails on a step back and on nothing else.
    for (const UiRecord &r : port->Records(UiRecord::Wait))
        if (steps.isEmpty() || steps.last() != r.ProgressPos)
            steps << r.ProgressPos;
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.first(), 0);
    EXPECT_EQ(steps.last(), 100);
    for (int i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i], steps[i - 1]) << "step " << i;
    // Demands every position from 0 to 30, so a writer that jumped over some of them while writing
    // rows would be caught even though the bar still rose.
    for (int expected = 0; expected <= 30; ++expected)
        EXPECT_TRUE(steps.contains(expected)) << expected;
    EXPECT_TRUE(steps.contains(40) && steps.contains(60) && steps.contains(90));
    const QByteArray sheet = zipPart(file, "xl/worksheets/sheet1.xml");
    // 50,000 records and the title row make 50,001 sheet rows. The next check makes sure that no
    // row is added after them.
    EXPECT_TRUE(sheet.contains("<row r=\"50001\"")) << "every row written";
    EXPECT_FALSE(sheet.contains("<row r=\"50002\""));
}

// The menu item follows the right to export.
TEST_F(grids_TableExport, MenuItemFollowsTheRight)
{
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // The right is a global switch and must be set before the grid is created and loaded,
        // because the grid's menu is built in that time.
        TableExportAllowed = allowed;
        TExportForm f;
        auto *g = new TzvDBGrid(&f);
        g->setObjectName(QStringLiteral("Grid"));
        g->SetFinderAutoPopup(false);
        g->SetDataSource(&src);
        g->Loaded();
        // The item may sit in the grid's popup menu or be held by the table saver, so the second
        // place is searched by its text when the first gives nothing. Both must be empty when the
        // right is missing.
        QAction *item = g->PopupMenu() ? g->PopupMenu()->findChild<QAction *>(QStringLiteral("TableSaverItem")) : nullptr;
        if (!item)
            for (QAction *a : g->TableSaver()->MenuItems())
                if (a->text() == u("Сохранить в файле"))
                    item = a;
        EXPECT_EQ(item != nullptr, allowed);
        if (item) {
            EXPECT_EQ(item->property(HelpContextProperty).toInt(), 10200);
        }
    }
    // Restores the switch for later tests. The loop uses checks that don't leave the function, so
    // a failed one still reaches this line.
    TableExportAllowed = true;
}

// The table viewer opens every written table through its reader; an insert shows "*:" in red;
// an edit posted in a DBF or Paradox table is in the file, with its level and language byte
// (the Paradox version) kept.
TEST_F(grids_TableExport, TableViewerOpensAndWritesBack)
{
    struct Case { const char *file; bool opens; };
    // The mixed-case extensions must find the same readers as the lower-case ones. A CSV is
    // written without trouble, but the viewer has no reader for it and must refuse.
    const Case cases[] = {{"v.cds", true}, {"v.XML", true}, {"v.DBF", true}, {"w.dbf", true}, {"v.db", true}, {"v.csv", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        TExportFlags flags;
        // Set for every file in the list, although it makes a difference to the DBF names alone.
        flags.UseNativeDBF = true;
        ASSERT_TRUE(dialog(file, flags)->BtnOkClick());
        // A refused form is deleted by the test at once, while an opened one is closed at the end
        // of the loop and given a turn of the event loop.
        auto *view = new TSeeTableForm;
        const bool opened = view->SetTable(file);
        EXPECT_EQ(opened, c.opens);
        if (!opened) {
            delete view;
            continue;
        }
        EXPECT_EQ(view->windowTitle(), u("Просмотр таблицы"));
        const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (!shots.isEmpty() && QByteArray(c.file) == "w.dbf") {
            EXPECT_TRUE(view->grab().save(QDir(shots).filePath(QStringLiteral("see_table.png"))));
        }
        // The label shows the current record and the count. During an insert the position becomes
        // a star while the count stays 3, because the new record isn't posted yet.
        EXPECT_EQ(view->LabData->text(), QStringLiteral("1:3"));
        view->DBNavigator->findChild<QAction *>(QStringLiteral("nbInsert"))->trigger();
        EXPECT_EQ(view->LabData->text(), QStringLiteral("*:3"));
        EXPECT_EQ(view->LabData->palette().color(QPalette::WindowText), QColor(Qt::red));
        // Drops the pending insert, so the edit below changes the first of the three records and
        // the count on disk stays the same.
        view->DBNavigator->findChild<QAction *>(QStringLiteral("nbCancel"))->trigger();
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QLatin1String("dbf") || suffix == QLatin1String("db")) {
            // Taken before the edit, because the header bytes of the rewritten file are compared
            // with these.
            const QByteArray before = readAll(file);
            view->CDS.First();
            view->CDS.Edit();
            view->CDS.Fields(0)->SetAsString(QStringLiteral("999"));
            // Posting alone has to bring the change to the file: the bytes are read right after
            // it, with the viewer still open and no save asked for.
            view->CDS.Post();
            const QByteArray after = readAll(file);
            // the DBF level and language byte, the Paradox version byte
            for (int at : suffix == QLatin1String("db") ? std::vector<int>{0x39} : std::vector<int>{0, 29})
                EXPECT_EQ(after.at(at), before.at(at)) << at;
            // The file is read into a dataset of its own, so the new value is proved to be on disk
            // and not just in the viewer's memory.
            MemDataSet m;
            if (suffix == QLatin1String("db"))
                ParadoxTable::ReadFile(file, m);
            else
                DbfTable::ReadFile(file, m);
            EXPECT_EQ(m.RecordCount(), 3);
            EXPECT_TRUE(m.Locate(m.Fields(0)->FieldName(), Variant(QStringLiteral("999"))));
        }
        view->close();
        QApplication::processEvents();
    }
}

// The document viewer: text in its own encoding, an emptied document deletes the file, a
// missing file is reported, and a long document prints on several pages.
TEST_F(grids_TableExport, DocumentViewer)
{
    TSeeDocForm doc;
    EXPECT_EQ(doc.windowTitle(), u("  Просмотр документа"));
    // A relative name that doesn't exist gives one message and leaves the form usable for the
    // cases that follow.
    doc.SetFileName(QStringLiteral("x.txt"));
    doc.SpButtonOpen->click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].Text, u("Не найден файл  x.txt\rПроверьте правильность указанного пути!"));

    struct Case { const char *name; QByteArray bytes; };
    // The same two lines in three encodings. The viewer has to tell them apart by their bytes, as
    // nothing in the call names an encoding.
    const Case cases[] = {{"ansi.txt", Codepage::fromUnicode(u("Строка\r\nвторая"))},
                          {"utf8.txt", u("Строка\r\nвторая").toUtf8()},
                          {"bom.txt", QByteArray("\xEF\xBB\xBF") + u("Строка\r\nвторая").toUtf8()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // The path is passed in double quotes, which the form has to strip before it opens the
        // file.
        doc.SetFileName(QLatin1Char('"') + file + QLatin1Char('"'));
        doc.SpButtonOpen->click();
        EXPECT_EQ(doc.Editor->toPlainText(), u("Строка\nвторая"));
        doc.Editor->appendPlainText(u("третья"));
        // Saving asks a question, so the answer is queued before the click.
        port->PushAnswer(1);
        doc.SpeedButtonSave->click();
        // The editor shows the lines with a bare line feed, yet the file must get CR LF back. The
        // old bytes, including a byte-order mark where there was one, have to stay in front, and
        // the added line must use the encoding of the file.
        QByteArray expected = c.bytes + "\r\n";
        expected += QByteArray(c.name) == "ansi.txt" ? Codepage::fromUnicode(u("третья")) : u("третья").toUtf8();
        EXPECT_EQ(readAll(file), expected);
        // Saving an empty document removes the file instead of leaving one of zero length, and
        // this too waits for an answer.
        doc.Editor->clear();
        port->PushAnswer(1);
        doc.SpeedButtonSave->click();
        EXPECT_FALSE(QFileInfo::exists(file));
    }

    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    doc.Editor->setPlainText(lines.join(QLatin1Char('\n')));
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The form prints to the printer it is given, here one that writes a PDF, so no device and no
    // print dialog are involved.
    doc.PrintTo(printer);
    QProcess p;
    // The dash sends the text to standard output. The tool has to be installed, otherwise the wait
    // below fails the test.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so three of them mean at least three pages.
    EXPECT_GE(text.count(QLatin1Char('\f')), 3) << "pages";
    EXPECT_TRUE(text.contains(QStringLiteral("line 200")));
    EXPECT_TRUE(text.contains(QStringLiteral("line 1\n")));
}

// A row pressed, carried and let go over another row moves there with its mark and title, and
// the file's columns follow; the Up and Down buttons still step the moved row.
TEST_F(grids_TableExport, DialogRowsMoveByDragging)
{
    const QString csv = dir.filePath(QStringLiteral("drag.csv"));
    auto f = dialog(csv);
    // The window must have a size and be laid out before the row rectangles are asked for, or the
    // mouse events would not land on the intended rows.
    f->resize(420, 400);
    f->show();
    QApplication::processEvents();
    ASSERT_GE(f->FormGrid->rowCount(), 6);
    std::vector<QString> before;
    for (const TExportRow &r : f->Rows())
        before.push_back(r.FieldName);
    f->findChild<QAction *>(QStringLiteral("NMinus"))->trigger();
    // Marks the name, the quantity and the date, so the dragged date row has a mark and the rows
    // it passes, the big number and the price, have none.
    for (int r : {1, 2, 5})
        f->ToggleMark(r);
    f->SetTitle(5, u("Перенесенная"));
    QWidget *vp = f->FormGrid->viewport();
    // Works out the centre of the row's title cell at the moment of the call, so it can be used
    // again after the order has changed.
    auto rowPoint = [&](int row) { return f->FormGrid->visualItemRect(f->FormGrid->item(row, 1)).center(); };
    const QPoint from = rowPoint(5), to = rowPoint(2);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // A short move comes before the long one, as with a real hand, so the carry can begin on the
    // pressed row before the target is reached.
    QTest::mouseMove(vp, QPoint(from.x(), from.y() - 4));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The expected order is worked out apart from the dialog: take the entry from place 5 and put
    // it in at place 2. CODE, NAME, QTY, BIG, PRICE, DT becomes CODE, NAME, DT, QTY, BIG, PRICE.
    std::vector<QString> after = before;
    QString moved = after[5];
    after.erase(after.begin() + 5);
    after.insert(after.begin() + 2, moved);
    std::vector<QString> got;
    for (const TExportRow &r : f->Rows())
        got.push_back(r.FieldName);
    EXPECT_EQ(got, after);
    EXPECT_EQ(f->CurrentRow(), 2);
    EXPECT_EQ(f->FormGrid->item(2, 1)->text(), u("Перенесенная"));
    EXPECT_TRUE(f->Rows()[2].Checked);
    EXPECT_FALSE(f->Rows()[5].Checked) << "the row that was 4 moved down one with its mark";
    // A click without a carry leaves the order.
    QTest::mouseClick(vp, Qt::LeftButton, {}, rowPoint(4));
    got.clear();
    for (const TExportRow &r : f->Rows())
        got.push_back(r.FieldName);
    EXPECT_EQ(got, after);

    // One step down and one up must cancel each other, which shows that the buttons and the drag
    // work on the same list of rows.
    f->SetCurrentRow(2);
    f->findChild<QToolButton *>(QStringLiteral("SpeedButtonDown"))->click();
    EXPECT_EQ(f->Rows()[3].FieldName, moved);
    f->findChild<QToolButton *>(QStringLiteral("SpeedButtonUp"))->click();
    EXPECT_EQ(f->Rows()[2].FieldName, moved);
    ASSERT_TRUE(f->BtnOkClick());
    // Splitting at semicolons works here because none of the three titles contains one and so none
    // is quoted.
    const QStringList header = QString::fromUtf8(readAll(csv).mid(3)).split(QStringLiteral("\r\n")).value(0).split(QLatin1Char(';'));
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header[1], u("Перенесенная")) << "the moved column is written second of the marked ones";
}

#include "TableExportTest.moc"

namespace {

// Values the copy by text forms must keep exactly: Cyrillic and quotes, nulls in every column,
// floats with fifteen digits and more, money down to 1/10,000, days before 1900 and repeated
// days, times with milliseconds.
void fillValueCases(MemDataSet &ds)
{
    FieldDefs &d = ds.GetFieldDefs();
    d.Add("CODE", ftString, 13);
    d.Add("NAME", ftString, 40);
    d.Add("QTY", ftInteger);
    d.Add("SM", ftSmallint);
    d.Add("BIG", ftLargeint);
    d.Add("PRICE", ftCurrency);
    d.Add("RATE", ftFloat);
    d.Add("DT", ftDate);
    d.Add("STAMP", ftDateTime);
    d.Add("TM", ftTime);
    d.Add("FLAG", ftBoolean);
    ds.CreateDataSet();
    // Includes a value below the normal range of a double, a negative zero and 0.1 + 0.2, whose
    // shortest exact text needs seventeen digits, so a shortened text form would show as a
    // difference.
    const double floats[] = {1.0 / 3, 1e-7, 123456789.123456789, -0.5, 1e20, 0.1 + 0.2, 2.5e-310, -0.0, 1e15 + 0.3};
    // Raw counts of 1/10,000: 137 is 0.0137. 2^53 + 1 has no exact double, so a path through
    // floating point would lose its last unit, and the last value lies close to the lower limit of
    // 64 bits.
    const qint64 money[] = {0, 137, -55000, 12345678, (qint64(1) << 53) + 1, -922337203685477LL * 10000};
    for (int i = 0; i < 60; ++i) {
        ds.Append();
        // Leaves a field null when row plus column gives 3 modulo 7. Row 0 skips columns 3 and 10,
        // row 3 skips columns 0 and 7, so each column has a null in one of any seven rows in a
        // row.
        auto set = [&](int field, const std::function<void(Field *)> &f) {
            if ((i + field) % 7 != 3)
                f(ds.Fields(field));
        };
        set(0, [&](Field *f) { f->SetAsString(QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0'))); });
        set(1, [&](Field *f) { f->SetAsString(i % 5 ? u("Аспирин; \"УПСА\" №%1").arg(i) : QString()); });
        set(2, [&](Field *f) { f->SetAsInteger(i % 2 ? -i * 104729 : 2147483647 - i); });
        set(3, [&](Field *f) { f->SetAsInteger(i % 2 ? -32768 + i : i); });
        set(4, [&](Field *f) { f->SetAsLargeInt(i % 3 ? 9000000000123LL + i : -9223372036854775807LL); });
        set(5, [&](Field *f) { f->SetAsCurrency(Currency::fromRaw(money[i % 6])); });
        set(6, [&](Field *f) { f->SetAsFloat(floats[i % 9] * (i % 4 ? 1 : 7.0 / 3)); });
        set(7, [&](Field *f) { f->SetAsDateTime(DateTime(i % 4 ? 45000 + i % 3 : -700 - i)); });
        set(8, [&](Field *f) { f->SetAsDateTime(DateTime(45000 + i + (i % 10) / 9.99)); });
        set(9, [&](Field *f) { f->SetAsDateTime(DateTime((i * 1234.567) / 86400.0)); });
        set(10, [&](Field *f) { f->SetAsBoolean(i % 2); });
        ds.Post();
    }
}

// Marks every field and uses its name as title. The rows keep pointers to the dataset's fields, so
// the dataset has to outlive them.
std::vector<TExportRow> valueCaseRows(MemDataSet &ds)
{
    std::vector<TExportRow> rows;
    for (int i = 0; i < ds.FieldCount(); ++i)
        rows.push_back({true, ds.Fields(i)->FieldName(), ds.Fields(i)->FieldName(), ds.Fields(i)});
    return rows;
}

// A table of the definitions filled as the export describes it: each value set from the
// source's text form, but a date or time into a date or time field by its value (its text
// form stops at the seconds).
void fillByTexts(MemDataSet &out, const FieldDefs &defs, MemDataSet &src)
{
    out.GetFieldDefs() = defs;
    // Turned off before the first record is added. One caller compares the saved bytes with an
    // exported packet, and logged changes would be part of the dataset's data.
    out.SetLogChanges(false);
    out.CreateDataSet();
    for (src.First(); !src.Eof(); src.Next()) {
        out.Append();
        // Fields are paired by position, so the definitions must be in the order of the source's
        // fields.
        for (int i = 0; i < src.FieldCount(); ++i) {
            const Field *from = src.Fields(i);
            Field *to = out.Fields(i);
            // A skipped field stays null in the appended record. Going through its text would turn
            // a null into an empty string.
            if (from->IsNull())
                continue;
            // The branch depends on the target's type as well: a time that goes into a string
            // field, as in the DBF below, falls to the last case and is set from its text.
            if (from->IsDateTimeField() && to->DataType() == ftDate)
                to->SetAsDateTime(dt::DateOf(from->AsDateTime()));
            else if (from->IsDateTimeField() && to->DataType() == ftTime)
                to->SetAsDateTime(dt::TimeOf(from->AsDateTime()));
            else if (from->IsDateTimeField() && to->DataType() == ftDateTime)
                to->SetAsDateTime(from->AsDateTime());
            else
                to->SetAsString(from->AsString());
        }
        out.Post();
    }
}

} // namespace

// The packet and the DBF tables hold exactly what setting each value from its text gives.
TEST(grids_TableExportValues, TablesHoldWhatTheTextsOfTheValuesGive)
{
    SetProcessFormatSettings(RussianFormatSettings());
    auto port = std::make_shared<TRecordingUiPort>();
    auto old = SetUiPort(port);
    QTemporaryDir dir;
    MemDataSet src;
    fillValueCases(src);

    std::vector<TExportRow> rows = valueCaseRows(src);
    const QString cds = dir.filePath(QStringLiteral("v.cds"));
    // Exports without a wait window, since a null pointer is passed for it.
    WriteTableExport(cds, rows, &src, {}, -1, nullptr, false);
    MemDataSet written;
    written.LoadFromFile(cds);
    ASSERT_EQ(written.RecordCount(), 60);
    MemDataSet expected;
    // The definitions come from the written packet, so the comparison is about the values and
    // their layout and not about how the export picked its field types.
    fillByTexts(expected, written.GetFieldDefs(), src);
    EXPECT_EQ(readAll(cds), expected.SaveToBytes(PacketFormat::Binary));

    // The native DBF: money as floats, times as their "hh:nn:ss" texts, dated today, level 4,
    // Russian Windows.
    FieldDefs dbfDefs;
    // A currency becomes a float without a size and a time becomes a string of 8, the length of
    // "04:15:55". The field names are short Latin capitals, so the DBF naming rules leave them as
    // they are.
    for (const FieldDef &f : written.GetFieldDefs())
        dbfDefs.Add(f.Name, f.DataType == ftCurrency ? ftFloat : f.DataType == ftTime ? ftString : f.DataType,
                    f.DataType == ftCurrency ? 0 : f.DataType == ftTime ? 8 : f.Size);
    MemDataSet table;
    fillByTexts(table, dbfDefs, src);
    DbfTable::WriteOptions o;
    // The DBF header carries the date of writing, so the reference must be dated today to match
    // byte for byte.
    const QDate today = QDate::currentDate();
    o.Year = today.year();
    o.Month = today.month();
    o.Day = today.day();
    o.Level = 4;
    o.LanguageDriver = 0xC9;
    const QString reference = dir.filePath(QStringLiteral("reference.dbf"));
    DbfTable::WriteFile(reference, table, o);
    TExportFlags native;
    native.UseNativeDBF = true;
    // Built anew, so the second export starts from untouched rows whatever the first one did with
    // its vector.
    rows = valueCaseRows(src);
    const QString dbf = dir.filePath(QStringLiteral("v.dbf"));
    WriteTableExport(dbf, rows, &src, native, -1, nullptr, false);
    // Compared as hex, so a difference shows up as readable digits in the failure message.
    EXPECT_EQ(readAll(dbf).toHex(), readAll(reference).toHex());
    SetUiPort(old);
}

// A workbook column is as wide as its longest text: whole numbers and money measured without
// their texts give the widths their texts give.
TEST(grids_TableExportValues, WorkbookColumnsAreAsWideAsTheTexts)
{
    SetProcessFormatSettings(RussianFormatSettings());
    auto port = std::make_shared<TRecordingUiPort>();
    auto old = SetUiPort(port);
    QTemporaryDir dir;
    MemDataSet numbers, texts;
    numbers.GetFieldDefs().Add("QTY", ftInteger);
    numbers.GetFieldDefs().Add("BIG", ftLargeint);
    numbers.GetFieldDefs().Add("PRICE", ftCurrency);
    numbers.CreateDataSet();
    texts.GetFieldDefs().Add("QTY", ftString, 40);
    texts.GetFieldDefs().Add("BIG", ftString, 40);
    texts.GetFieldDefs().Add("PRICE", ftString, 40);
    texts.CreateDataSet();
    // The last two are the limits of a 64-bit number. The lower one is written as a subtraction,
    // because its positive digits alone don't fit the type.
    const qint64 raws[] = {1, 137, 10000, -55000, 1000000, 12345678, -9223372036854775807LL - 1, 9223372036854775807LL};
    for (qint64 raw : raws) {
        numbers.Append();
        // The remainder has at most eight digits and so fits an int. The upper limit gives
        // 54775807, and a negative value keeps its sign.
        numbers.Fields(0)->SetAsInteger(int(raw % 100000000));
        numbers.Fields(1)->SetAsLargeInt(raw);
        numbers.Fields(2)->SetAsCurrency(Currency::fromRaw(raw));
        numbers.Post();
        texts.Append();
        for (int i = 0; i < 3; ++i)
            texts.Fields(i)->SetAsString(numbers.Fields(i)->AsString());
        texts.Post();
        // each value alone as the longest of its column
        for (MemDataSet *ds : {&numbers, &texts}) {
            const QString file = dir.filePath(ds == &numbers ? QStringLiteral("n.xls") : QStringLiteral("t.xls"));
            SaveDatasetToExcel(file, ds, nullptr);
        }
        static const QRegularExpression col(QStringLiteral("<col [^>]*width=\"([^\"]+)\""));
        auto widths = [&](const char *name) {
            QStringList out;
            const QString xml = QString::fromUtf8(zipPart(dir.filePath(QString::fromLatin1(name)), "xl/worksheets/sheet1.xml"));
            for (auto it = col.globalMatch(xml); it.hasNext();)
                out << it.next().captured(1);
            return out;
        };
        EXPECT_EQ(widths("n.xls"), widths("t.xls")) << raw;
        // Two empty lists would be equal as well, so the count proves that the pattern really
        // found the three columns.
        EXPECT_EQ(widths("n.xls").size(), 3);
        // Leaves a single record for the next value. With earlier records kept, the longest one
        // would set the width and hide a wrong measure of the others.
        numbers.EmptyDataSet();
        texts.EmptyDataSet();
    }
    SetUiPort(old);
}

namespace {

// Runs a reader and gives its standard output; a failing reader fails the test.
QString runReader(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // These checks don't stop the function, because the assertions that do can't be used in a
    // function that returns a value. A reader that is not installed therefore fails here and the
    // text comes back empty.
    EXPECT_TRUE(p.waitForStarted(30000)) << program.toStdString();
    // Closes the reader's input, so a program that waits for standard input sees its end instead
    // of hanging until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prefers the system interpreter at its usual place, so another python3 earlier in the search path
// isn't taken unless that one is absent.
QString python() { return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

// Records how many waits were alive whenever a message is shown.
class WaitWatchingPort : public TRecordingUiPort
{
public:
    QList<int> WaitsAtMessage;
    void Message(TMessageKind kind, const QString &text, const QString &caption) override
    {
        // Counted before the call is passed on, at the very moment the message comes up, so a wait
        // window that closes later is still noticed.
        WaitsAtMessage << GetWaitFormCount();
        TRecordingUiPort::Message(kind, text, caption);
    }
};

} // namespace

// A journal with Cyrillic text, a sum, a date, a time and a computed float, saved in every kind
// the save dialog lists, each file read back by a reader of its own: dbfread (no encoding
// given) and dbview, pxlib, openpyxl, xmllint, iconv. Refused kinds write nothing.
TEST_F(grids_TableExport, EveryListedKindOpensInAnOutsideReader)
{
    fib::FibExecSQLDB(QStringLiteral("create table t_jrn (supplier varchar(40), summa numeric(15,2), date_doc date, "
                                     "time_doc time, nds double precision, nds18 double precision, code varchar(10))"),
                      {}, db());
    // 22355000 raw units are 2235.5. The two floats have more digits than any person would type,
    // so each format shows how it rounds or keeps them.
    fib::FibExecSQLDB(QStringLiteral("insert into t_jrn values (?, ?, ?, ?, ?, ?, ?)"),
                      {Variant(u("Россия «Фарм»")), Variant(Currency::fromRaw(22355000)),
                       Variant::fromDateTime(DateTime(45000)), Variant::fromDateTime(dt::EncodeTime(4, 15, 55, 0)),
                       Variant(25.009009009009009), Variant(13.880000000000001), Variant(u("007"))},
                      db());
    std::unique_ptr<fb::FbDataSet> jds(fib::NewFibDataSetDB(nullptr, db(), false, false));
    jds->Buffered = true;
    jds->SetSQL(QStringLiteral("select * from t_jrn"));
    jds->Open();
    // The rest of the test is about how a time is written, so it stops at once if the driver
    // reports the column as another type.
    ASSERT_EQ(jds->FieldByName(u("TIME_DOC"))->DataType(), ftTime);
    // Affects the text formats, where 25.009009... comes out as 25,01. The workbook and the DBF
    // are expected to keep more digits of the same value.
    jds->FieldByName(u("NDS"))->DisplayFormat = u("0.00");
    DataSource jsrc;
    jsrc.SetDataSet(jds.get());
    auto *jgrid = new TzvDBGrid(form.get());
    jgrid->setObjectName(QStringLiteral("Journal"));
    // titles with blanks, signs and a trailing blank; two alike after ten characters
    const char *cols[][2] = {{"SUPPLIER", "Поставщик"}, {"SUMMA", "Сумма"}, {"DATE_DOC", "Дата"},
                             {"TIME_DOC", "Время"}, {"NDS", "НДС 10%|В "}, {"NDS18", "НДС 10%|Всего"},
                             {"CODE", "Код"}};
    for (auto &c : cols) {
        TzvColumn *col = jgrid->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
    }
    jgrid->SetDataSource(&jsrc);
    jgrid->Loaded();

    // Only kinds the export writes are offered.
    const QStringList filters = TableSaverFilters();
    ASSERT_EQ(filters.size(), 10);
    EXPECT_EQ(filters.filter(QStringLiteral("файлом описания")).size(), 0);
    EXPECT_EQ(filters.filter(QStringLiteral("*.doc)")).size(), 0);
    EXPECT_EQ(filters.filter(QStringLiteral("*.xls)")).size(), 0) << "no workbook under the old format's name";
    EXPECT_EQ(filters.filter(QStringLiteral("OLE(с помощью самого MS Excel)")).size(), 0);
    // Takes the extension from the end of a filter text, so "Файл CSV (.csv) (*.csv)" gives csv.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    // Starts at the second filter, since the first one covers all formats and has no extension of
    // its own.
    for (int index = 2; index <= filters.size(); ++index) {
        const QString ext = pattern.match(filters[index - 1]).captured(1);
        SCOPED_TRACE(filters[index - 1].toStdString());
        ASSERT_FALSE(ext.isEmpty());
        if (ext == QLatin1String("cds"))
            continue; // the program's own packet has no outside reader
        // The index is part of the name, because several kinds share the .dbf extension and would
        // overwrite each other's files.
        const QString file = dir.filePath(QStringLiteral("j%1.%2").arg(index).arg(ext));
        port->Clear();
        TSaveTableGetColumnsForm f;
        f.Grid = jgrid;
        f.ThData = jds.get();
        f.TableName = file;
        // Flags follow the stored position and not the dialog's index, since the two differ after
        // the kinds that are no longer offered.
        f.Flags.UseFoxPro = TableSaverStoredIndex(index) == 4;
        f.Flags.UseNativeDBF = TableSaverStoredIndex(index) == 5;
        f.SaverFileName = dir.filePath(QStringLiteral("variant.ini"));
        f.CheckShowResult->setChecked(false);
        f.FormShow();
        EXPECT_TRUE(f.BtnOkClick()) << (messages().isEmpty() ? std::string() : messages()[0].Text.toStdString());
        EXPECT_TRUE(messages().isEmpty()) << "an offered kind is written, never refused";
        ASSERT_TRUE(QFileInfo::exists(file));
        if (ext == QLatin1String("dbf")) {
            const QString got = runReader(python(), {"-c",
                "import sys, dbfread\n"
                "t = dbfread.DBF(sys.argv[1])\n"
                "print(t.encoding)\n"
                "print('|'.join(t.field_names))\n"
                "r = next(iter(t))\n"
                "print('|'.join(repr(v) for v in r.values()))\n", file});
            const QStringList lines = got.split(QLatin1Char('\n'));
            EXPECT_EQ(lines.value(0), u("cp1251"));
            // Signs and blanks between words become one underscore and the trailing blank is
            // dropped. The two tax titles stay apart within ten characters as NDS_10_V and
            // NDS_10_VSE.
            EXPECT_EQ(lines.value(1), u("POSTAVSCHI|SUMMA|DATA|VREMJA|NDS_10_V|NDS_10_VSE|KOD"));
            // the time: a text in dBase and FoxPro alike
            EXPECT_EQ(lines.value(2), u("'Россия «Фарм»'|2235.5|datetime.date(2023, 3, 15)|'04:15:55'|25.009009|"
                                        "13.88|'007'"));
            if (index != 4) { // dbview reads dBase tables, not FoxPro ones
                const QString shown = runReader(QStringLiteral("dbview"), {QStringLiteral("-b"), file});
                EXPECT_TRUE(shown.contains(u("2235.5"))) << shown.toStdString();
            }
        } else if (ext == QLatin1String("db")) {
            MemDataSet m;
            ParadoxTable::ReadFile(file, m);
            ASSERT_EQ(m.RecordCount(), 1);
            m.First();
            EXPECT_EQ(m.FieldByName(u("Поставщик"))->AsString(), u("Россия «Фарм»"));
            EXPECT_DOUBLE_EQ(m.FieldByName(u("Сумма"))->AsFloat(), 2235.5);
            EXPECT_EQ(m.FieldByName(u("Дата"))->AsDateTime(), DateTime(45000));
            // a time of day, no day before it
            EXPECT_LT(m.FieldByName(u("Время"))->AsDateTime(), 1.0);
            EXPECT_EQ(FormatDateTime(u("hh:nn:ss"), m.FieldByName(u("Время"))->AsDateTime()), u("04:15:55"));
        } else if (ext == QLatin1String("txt") || ext == QLatin1String("csv")) {
            EXPECT_TRUE(readAll(file).startsWith("\xEF\xBB\xBF"));
            // Converting UTF-8 to itself changes nothing, but iconv ends with an error on an
            // invalid sequence, so the call serves as a check of the encoding.
            const QString text = runReader(QStringLiteral("iconv"), {"-f", "UTF-8", "-t", "UTF-8", file});
            const QString d = ext == QLatin1String("csv") ? u(";") : u("\t");
            const QStringList lines = QString(text).remove(QChar(0xFEFF)).split(u("\r\n"));
            EXPECT_EQ(lines.value(0), QStringList({u("Поставщик"), u("Сумма"), u("Дата"), u("Время"), u("НДС 10%|В "),
                                                   u("НДС 10%|Всего"), u("Код")}).join(d));
            EXPECT_EQ(lines.value(1), QStringList({u("Россия «Фарм»"), u("2235,5"), u("15.03.2023"), u("04:15:55"),
                                                   u("25,01"), u("13,88"), u("007")}).join(d));
        } else if (ext == QLatin1String("xlsx")) {
            const QString got = runReader(python(), {"-c",
                "import sys, openpyxl\n"
                "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                "print('|'.join(str(c.value) for c in ws[1]))\n"
                "print('|'.join(type(c.value).__name__ + ':' + str(c.value) for c in ws[2]))\n", file});
            const QStringList lines = got.split(QLatin1Char('\n'));
            // The workbook header has lost the trailing blank of "В ", which the text files above
            // keep. The bars inside the two titles look like separators here but belong to the
            // titles.
            EXPECT_EQ(lines.value(0), u("Поставщик|Сумма|Дата|Время|НДС 10%|В|НДС 10%|Всего|Код"));
            const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                // what openpyxl finds in the workbook, cell by cell, pictured for a person
                const QString listing = runReader(python(), {"-c",
                    "import sys, openpyxl\n"
                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                    "print('openpyxl: ' + sys.argv[1].rsplit('/', 1)[-1] + ', sheet ' + ws.title)\n"
                    "for row in ws.iter_rows():\n"
                    "    for c in row:\n"
                    "        print('%-4s %-9s %-22s %s' % (c.coordinate, type(c.value).__name__, c.number_format,"
                    " c.value))\n", file});
                const QStringList text = listing.split(QLatin1Char('\n'));
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPixelSize(15);
                QImage picture(760, 24 + 20 * int(text.size()), QImage::Format_RGB32);
                picture.fill(Qt::white);
                QPainter painter(&picture);
                painter.setFont(font);
                for (int i = 0; i < text.size(); ++i)
                    painter.drawText(12, 24 + 20 * i, text[i]);
                // The painter has to finish before the picture is saved, as it still works on the
                // image until then.
                painter.end();
                EXPECT_TRUE(picture.save(QDir(shots).filePath(QStringLiteral("journal_workbook_cells.png"))));
            }
            EXPECT_EQ(lines.value(1), u("str:Россия «Фарм»|float:2235.5|datetime:2023-03-15 00:00:00|time:04:15:55|"
                                        "float:25.00900900900901|float:13.88|str:007"));
        } else if (ext == QLatin1String("xml")) {
            // With --noout the tool prints nothing and just reports, through its exit code,
            // whether the document is well formed.
            runReader(QStringLiteral("xmllint"), {"--noout", file});
            const QString row = runReader(QStringLiteral("xmllint"), {"--xpath", "//ROW", file});
            EXPECT_TRUE(row.contains(u("2235.5"))) << row.toStdString();
            // The closing quote is part of the search, so 13.880000000000001 would not match and
            // the value must end after two decimals.
            EXPECT_TRUE(row.contains(u("13.88\""))) << "no float noise: " << row.toStdString();
            EXPECT_TRUE(row.contains(u("\"20230315\""))) << row.toStdString();
            EXPECT_TRUE(row.contains(u("\"04:15:55000\""))) << "a time as a time: " << row.toStdString();
            const QString timeFields = runReader(QStringLiteral("xmllint"), {"--xpath", "//FIELD[@fieldtype='time']/@attrname", file});
            EXPECT_TRUE(timeFields.contains(u("Время"))) << timeFields.toStdString();
        } else {
            // A kind newly added to the dialog fails here until it is given a reader of its own.
            ADD_FAILURE() << "no reader for " << ext.toStdString();
        }
    }
    // Deleted by hand, because its parent form lives until TearDown while the data source it
    // points to is a local of this test.
    delete jgrid;
    jsrc.SetDataSet(nullptr);
}

// dBase names from titles: trimmed, transliterated, Latin letters, digits and "_" only, at most
// ten characters, unique; the written table finds every one of them.
TEST(grids_TableExportChoice, DbaseNamesFromTitles)
{
    // The first two titles clean up to the same name, so the second gets a number. A name that
    // would begin with a digit gets an F in front, and a title with nothing usable becomes FIELD,
    // the next such one FIELD1.
    EXPECT_EQ(DbfFieldNames({u("НДС 10%|В "), u("НДС 10%|В"), u(" Наименование товара"), u("10% скидки"), u("%%"),
                             u("Цена, руб."), u("Объём"), u("Price (USD)"), u("")}),
              QStringList({u("NDS_10_V"), u("NDS_10_V1"), u("NAIMENOVAN"), u("F10_SKIDKI"), u("FIELD"), u("CENA_RUB"),
                           u("OBJOM"), u("PRICE_USD"), u("FIELD1")}));
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << u("Наименование товара");
    const QStringList names = DbfFieldNames(many);
    EXPECT_EQ(names.value(0), u("NAIMENOVAN"));
    // The number counts against the ten characters: for 11 the name is cut to eight letters first,
    // NAIMENOV, and then the two digits are added.
    EXPECT_EQ(names.value(11), u("NAIMENOV11"));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 12);
    for (const QString &n : names)
        EXPECT_LE(n.size(), 10);
}

// A refused or failed save shows its message only after the wait window is gone, the table's
// controls are back, and the main window's menu answers a click.
TEST_F(grids_TableExport, AFailedSaveLeavesTheProgramUsable)
{
    auto watching = std::make_shared<WaitWatchingPort>();
    // Takes the place of the fixture's port, so the messages of this test go to the new one and
    // the helper that reads the old port would find nothing.
    SetUiPort(watching);
    QMainWindow main;
    QMenu *menu = main.menuBar()->addMenu(u("Файл"));
    menu->addAction(u("Выход"));
    main.resize(400, 300);
    main.show();
    // Clicks sent before the window is on the screen could be lost, so the test waits for it
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    struct Case { const char *file; int kind; };
    // "file" is a file in the way of a folder. A folder without the right to write, and a real
    // mouse click after it, is tried on a display server of its own with the journal's save
    // (incoming_JournalSaveFailure).
    QFile blocker(dir.filePath(u("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Three refused kinds come first, then targets in a folder that doesn't exist, then targets
    // whose folder name is taken by a plain file. The kind matters for 7 alone, which sets the
    // flag for the described text table.
    const std::vector<Case> cases = {{"a.doc", 10}, {"a.txt", 7}, {"a.xls", 8}, {"missing/a.dbf", 3}, {"missing/a.csv", 10},
                                     {"missing/a.xlsx", 8}, {"file/a.xlsx", 8}, {"file/a.csv", 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        watching->Clear();
        watching->WaitsAtMessage.clear();
        TExportFlags flags;
        flags.UseTXTBDE = c.kind == 7;
        auto f = dialog(dir.filePath(QString::fromLatin1(c.file)), flags);
        EXPECT_FALSE(f->BtnOkClick());
        // Comparing the whole list checks two things together: exactly one message was shown, and
        // the number of live waits at that moment was 0.
        EXPECT_EQ(watching->WaitsAtMessage, QList<int>({0})) << "one message, no wait alive while it shows";
        // The export stops the table's controls while it runs, so the failing path has to release
        // them too, or the grid would stay frozen.
        EXPECT_FALSE(ds->ControlsDisabled());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no wait cursor left";
        QTest::mouseClick(main.menuBar(), Qt::LeftButton, {}, main.menuBar()->actionGeometry(menu->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "the menu opens";
        // Closes the menu, so the click of the next case opens it again instead of closing one
        // that is still open.
        menu->hide();
    }
    // The fixture's port returns before TearDown, which then puts back the one that was there
    // before the fixture.
    SetUiPort(port);
}

// The dialog names the code page of text tables: shown for ".txt" and ".csv" only, UTF-8 with a
// byte-order mark unless "Windows-1251" is ticked; the save entry remembers the choice.
TEST_F(grids_TableExport, TextTablesInTheCodePageTheDialogNames)
{
    for (const char *name : {"c.csv", "c.txt", "c.dbf", "c.xlsx"}) {
        // Visibility depends on the extension of the name given to the dialog, and no file has to
        // exist for it.
        auto f = dialog(dir.filePath(QString::fromLatin1(name)));
        const bool text = QByteArray(name).endsWith(".csv") || QByteArray(name).endsWith(".txt");
        EXPECT_EQ(!f->CheckTextAnsi->isHidden(), text) << name;
    }
    const QString csv = dir.filePath(QStringLiteral("ansi.csv"));
    auto f = dialog(csv);
    EXPECT_EQ(f->CheckTextAnsi->text(), u("Текст в кодировке Windows-1251 (иначе UTF-8)"));
    f->CheckTextAnsi->setChecked(true);
    ASSERT_TRUE(f->BtnOkClick());
    const QByteArray bytes = readAll(csv);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Decoded from Windows-1251 without cutting anything off the front, since this form carries no
    // mark.
    EXPECT_EQ(Codepage::toUnicode(bytes).split(QStringLiteral("\r\n")).value(0),
              u("Код;Наименование товара;Кол-во;Большое;Цена;Дата;Примечание;Константа"));

    // the save entry keeps the tick for the next text table
    const QString again = dir.filePath(QStringLiteral("again.csv"));
    port->PushAnswer(UiAnswer{1, 0, 0, again, 10});
    // The step is set up before the save entry is called, because that call doesn't return until
    // the modal dialog is closed.
    OnModal<TSaveTableGetColumnsForm>([](TSaveTableGetColumnsForm *d) {
        d->CheckShowResult->setChecked(false);
        d->CheckTextAnsi->setChecked(true);
        d->BtnOk->click();
    });
    SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), QString(), true);
    EXPECT_FALSE(readAll(again).startsWith("\xEF\xBB\xBF"));
    const QString third = dir.filePath(QStringLiteral("third.csv"));
    bool ticked = false;
    port->PushAnswer(UiAnswer{1, 0, 0, third, 10});
    OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
        // Read before OK is clicked and before anything touches the box, so it shows what the
        // entry restored and not what this step set.
        ticked = d->CheckTextAnsi->isChecked();
        d->CheckShowResult->setChecked(false);
        d->BtnOk->click();
    });
    SaveTableWithDialog(grid, QStringLiteral("TExportForm.Grid"), QString(), true);
    EXPECT_TRUE(ticked);
    // The second table is decoded as Windows-1251 too, so the remembered tick is shown to govern
    // the file as well as the box.
    EXPECT_EQ(Codepage::toUnicode(readAll(third)).split(QStringLiteral("\r\n")).value(0),
              u("Код;Наименование товара;Кол-во;Большое;Цена;Дата;Примечание;Константа"));
}
