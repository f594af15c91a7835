// The workbook export read back through our spreadsheet reader: the cells, their types and
// formats, the frozen header and the column widths.
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OutsideReader.h"
#include "SpreadsheetReader.h"
#include "zvDB.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fills an in-memory data set, saves it with SaveDatasetToExcel into a temporary directory and
// compares what is read back with what was put in. The reading is done by SpreadsheetFile, by
// openpyxl in a Python process, or by both. Fields must be defined before CreateDataSet, and each
// record is posted before the export. On the sheet, row 0 holds the captions, so record n of the
// data set, counted from 0, is found in row n + 1.
QString wbText(const char *s) { return QString::fromUtf8(s); }

// Gives each test its own directory, which QTemporaryDir removes with its files when the fixture
// goes out of scope.
struct ExportFixture
{
    QTemporaryDir dir;
    MemDataSet ds;
};

} // namespace

TEST(grids_WorkbookExport, CellsTypesAndFormatsReadBack)
{
    // Applies to the whole process. The reader below gets the same Russian settings, so dates are
    // shown with the dot that the date check expects.
    SetProcessFormatSettings(RussianFormatSettings());
    ExportFixture f;
    FieldDefs &d = f.ds.GetFieldDefs();
    d.Add("IDCODE", ftString, 20);
    d.Add("NAME", ftString, 6000);
    d.Add("QTY", ftInteger);
    d.Add("BIG", ftLargeint);
    d.Add("PRICE", ftCurrency);
    d.Add("DT", ftDate);
    d.Add("NOTE", ftMemo);
    f.ds.CreateDataSet();
    // Long, yet within both the field size of 6000 and the cell limit of 32,767. The tail puts
    // XML's special characters after the long run.
    const QString longText = QString(5000, QChar(0x416)) + wbText(" & <конец>");
    // The price is in raw Currency units of 1/10000, so 1234500 is 123.45. The day is a DateTime
    // day number: 45000 is 15 March 2023. With nulls set, the other members are ignored.
    struct Row { const char *code; QString name; int qty; qint64 big; qint64 price; int day; bool nulls; };
    // BIG stays within ±2^53, where a double holds every integer exactly; -9007199254740992 is
    // that limit itself. Larger values could not be compared reliably after passing through a
    // numeric cell.
    const Row rows[] = {
        {"007", wbText("Аспирин «УПСА» <b>&amp;"), 12, 9000000000123LL, 1234500, 45000, false},
        {"  010  ", wbText("  пробелы с обеих сторон  "), -3, -1, -5000, 1, false},
        {"", wbText("\"кавычки\" и 'апострофы'\nи перевод строки"), 0, 0, 0, 60, false},
        {"x", longText, 2147483647, -9007199254740992LL, 9223372036854775807LL, 73050, false},
        {"", QString(), 0, 0, 0, 0, true},
    };
    for (const Row &r : rows) {
        f.ds.Append();
        // The last record is posted with no field set, so all its fields stay null.
        if (!r.nulls) {
            f.ds.Fields(0)->SetAsString(wbText(r.code));
            f.ds.Fields(1)->SetAsString(r.name);
            f.ds.Fields(2)->SetAsInteger(r.qty);
            f.ds.Fields(3)->SetAsLargeInt(r.big);
            f.ds.Fields(4)->SetAsCurrency(Currency::fromRaw(r.price));
            f.ds.Fields(5)->SetAsDateTime(DateTime(r.day));
            f.ds.Fields(6)->SetAsString(r.name.left(100));
        }
        f.ds.Post();
    }
    const QString file = f.dir.filePath(QStringLiteral("book.xls")); // the name is kept, the content is xlsx
    SaveDatasetToExcel(file, &f.ds, nullptr);

    const SheetData s = SpreadsheetFile(file).ReadSheet(0, RussianFormatSettings());
    // IDCODE is expected with a lower-case first letter; the other captions equal their field
    // names.
    const QStringList titles = {wbText("iDCODE"), wbText("NAME"), wbText("QTY"), wbText("BIG"), wbText("PRICE"), wbText("DT"), wbText("NOTE")};
    for (int c = 0; c < titles.size(); ++c) {
        // An assertion that stops the test, because the next line dereferences the pointer.
        ASSERT_NE(s.Cell(0, c), nullptr) << c;
        EXPECT_EQ(s.Cell(0, c)->Value.toString(), titles[c]);
    }
    EXPECT_EQ(s.Layout.FreezeRow, 1);
    EXPECT_EQ(s.Layout.ColWidth.size(), size_t(titles.size()));
    // In the order of the field definitions above; a new field needs an entry here and in the
    // titles.
    const char *formats[] = {"@", "@", "0", "0", "#0.00", "dd/mm/yyyy", "@"};
    for (int i = 0; i < 5; ++i) {
        const Row &r = rows[i];
        const int row = i + 1;
        SCOPED_TRACE(row);
        // A null may be either a missing cell or a cell without a value; both are accepted.
        if (r.nulls) {
            for (int c = 0; c < titles.size(); ++c)
                EXPECT_TRUE(!s.Cell(row, c) || s.Cell(row, c)->Value.isNull()) << c;
            continue;
        }
        for (int c = 0; c < titles.size(); ++c) {
            const SheetCell *cell = s.Cell(row, c);
            if (c == 0 && !*r.code) { // an empty text is a blank cell of the column's format
                EXPECT_TRUE(!cell || cell->Value.isNull());
                continue;
            }
            ASSERT_NE(cell, nullptr) << c;
            EXPECT_EQ(cell->Format, wbText(formats[c])) << c;
        }
        if (*r.code)
            EXPECT_EQ(s.Cell(row, 0)->Value.toString(), wbText(r.code)); // text stays text: zeros and spaces survive
        EXPECT_EQ(s.Cell(row, 1)->Value.toString(), r.name);
        EXPECT_EQ(s.Cell(row, 6)->Value.toString(), r.name.left(100));
        EXPECT_EQ(s.Cell(row, 2)->Value.toDouble(), double(r.qty));
        EXPECT_EQ(s.Cell(row, 3)->Value.toDouble(), double(r.big));
        // Both sides pass through double. The largest raw price has more digits than a double
        // keeps, so it is compared after the same rounding.
        EXPECT_EQ(s.Cell(row, 4)->Value.toDouble(), Currency::fromRaw(r.price).toDouble());
        // A copy, since replace changes the string in place: 15.03.2023 becomes 15/03/2023.
        QString shown = s.Cell(row, 5)->Shown; // "/" stands for the date separator
        EXPECT_EQ(shown.replace(QLatin1Char('.'), QLatin1Char('/')), dt::ToQDate(DateTime(r.day)).toString(QStringLiteral("dd/MM/yyyy")));
    }
}

// A longer text never gives a narrower column: past what the format can show, a column is as
// wide as the format allows instead of wrapping round to a narrow or hidden one.
TEST(grids_WorkbookExport, LongTextsGiveTheWidestColumn)
{
    ExportFixture f;
    // Must stay in ascending order: the loop over widths compares each column with the one before
    // it.
    const int lengths[] = {10, 150, 231, 232, 300, 5000};
    for (int len : lengths)
        f.ds.GetFieldDefs().Add(QStringLiteral("T%1").arg(len), ftString, 6000);
    f.ds.CreateDataSet();
    f.ds.Append();
    for (int i = 0; i < int(std::size(lengths)); ++i)
        f.ds.Fields(i)->SetAsString(QString(lengths[i], QLatin1Char('w')));
    f.ds.Post();
    const QString file = f.dir.filePath(QStringLiteral("wide.xlsx"));
    SaveDatasetToExcel(file, &f.ds, nullptr);
    const SheetData s = SpreadsheetFile(file).ReadSheet(0);
    ASSERT_EQ(s.Layout.ColWidth.size(), std::size(lengths));
    double last = 0;
    for (const auto &[col, width] : s.Layout.ColWidth) {
        EXPECT_GE(width, last) << lengths[col];
        last = width;
    }
    // Below the limit the width still follows the text: 10 characters stay under 20 and 150
    // characters get more than 150.
    EXPECT_LT(s.Layout.ColWidth.at(0), 20);
    EXPECT_GT(s.Layout.ColWidth.at(1), 150);
    // From 231 characters on, each column must reach 255, the widest Excel allows.
    for (int c = 2; c < int(std::size(lengths)); ++c)
        EXPECT_GE(s.Layout.ColWidth.at(c), 255) << lengths[c];
}

// A text the format cannot hold stops the export with the reason and the step, and the file
// that was there stays as it was.
TEST(grids_WorkbookExport, TooLongTextStopsAndKeepsTheOldFile)
{
    ExportFixture f;
    f.ds.GetFieldDefs().Add("NOTE", ftMemo);
    f.ds.CreateDataSet();
    f.ds.Append();
    // One character over the limit of 32,767.
    f.ds.Fields(0)->SetAsString(QString(32768, QChar(0x416)));
    f.ds.Post();
    const QString file = f.dir.filePath(QStringLiteral("old.xlsx"));
    {
        // The inner block closes the file before the export starts, so its content is written out
        // and no handle is left open on it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    try {
        SaveDatasetToExcel(file, &f.ds, nullptr);
        // Unlike FAIL, this does not leave the test, so the checks on the old file still run.
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        // The reason comes first, then the name of the failed step on a line of its own.
        EXPECT_EQ(e.message(), wbText("String exceeds Excel's limit of 32,767 characters.\nOpenText"));
    }
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Hidden files are counted too, so a leftover temporary file would also break the count of
    // one.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An independent reader (openpyxl) sees the bold header, the pane frozen at A2, and each cell's
// value, type and number format.
TEST(grids_WorkbookExport, OpenpyxlReadsTheSameWorkbook)
{
    ExportFixture f;
    FieldDefs &d = f.ds.GetFieldDefs();
    d.Add("CODE", ftString, 20);
    d.Add("QTY", ftInteger);
    d.Add("PRICE", ftCurrency);
    d.Add("DT", ftDate);
    f.ds.CreateDataSet();
    f.ds.Append();
    f.ds.Fields(0)->SetAsString(wbText(" 007 <Ж&Ё> "));
    f.ds.Fields(1)->SetAsInteger(-12);
    f.ds.Fields(2)->SetAsCurrency(Currency::fromRaw(1234500));
    f.ds.Fields(3)->SetAsDateTime(DateTime(45000));
    f.ds.Post();
    const QString file = f.dir.filePath(QStringLiteral("book.xlsx"));
    SaveDatasetToExcel(file, &f.ds, nullptr);
    QProcess py;
    // The system interpreter is preferred, otherwise python3 is looked up on the path. It needs
    // the openpyxl module. With -c, the workbook's path arrives as sys.argv[1].
    py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
             {"-c",
              "import sys, openpyxl\n"
              "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
              "print(ws.freeze_panes)\n"
              "for row in ws.iter_rows():\n"
              "    for c in row:\n"
              "        print(c.coordinate, repr(c.value), c.data_type, c.number_format, c.font.b)\n",
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // After the pane position, each line gives the coordinate, value, type (s text, n number, d
    // date), number format and whether the font is bold. Raw price 1234500 appears as 123.45 and
    // day 45000 as 15 March 2023.
    EXPECT_EQ(lines, QStringList({wbText("A2"),
                                  wbText("A1 'CODE' s General True"),
                                  wbText("B1 'QTY' s General True"),
                                  wbText("C1 'PRICE' s General True"),
                                  wbText("D1 'DT' s General True"),
                                  wbText("A2 ' 007 <Ж&Ё> ' s @ False"),
                                  wbText("B2 -12 n 0 False"),
                                  wbText("C2 123.45 n #0.00 False"),
                                  wbText("D2 datetime.datetime(2023, 3, 15, 0, 0) d dd/mm/yyyy False")}));
}

namespace {

// openpyxl's reading of the active sheet of a workbook: "A1 repr" per cell, or its refusal.
QStringList openpyxlCells(const QString &file)
{
    // Python's ascii escapes line breaks and non-ASCII characters, so each cell takes exactly one
    // output line and the result does not depend on the console encoding.
    return OutsideReaderOutput("import sys, openpyxl\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for row in ws.iter_rows():\n"
                               "    for c in row:\n"
                               "        print(c.coordinate, ascii(c.value))\n",
                               file)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Texts holding what XML cannot hold or what the format reads as an escape come back as written,
// through our reader, and the workbook stays readable by another reader.
TEST(grids_WorkbookExport, TextsWithEscapesComeBackAsWritten)
{
    // The format reads _xHHHH_ as a character code, so a literal _x0041_ would come back as "A"
    // unless it is escaped on writing. The near escapes each miss the pattern: too few digits, a
    // non-hex digit, a capital X, no closing underscore. The first literal is split after \x01
    // because "b" is a hex digit and would be taken into the escape.
    const struct
    {
        const char *what;
        QString text;
    } cases[] = {
        {"control characters", QStringLiteral("a\x01" "b\rc\x1F")},
        {"a literal escape", wbText("код _x0041_ и _x005F_")},
        {"a noncharacter", QStringLiteral("x") + QChar(0xFFFF) + QStringLiteral("y") + QChar(0xFFFE)},
        {"a lone surrogate", QStringLiteral("p") + QChar(0xD800) + QStringLiteral("q")},
        {"near escapes", QStringLiteral("_x00_ _x004G_ _X0041_ __x0041")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        f.ds.GetFieldDefs().Add("NAME", ftString, 40);
        f.ds.CreateDataSet();
        f.ds.Append();
        f.ds.Fields(0)->SetAsString(c.text);
        f.ds.Post();
        const QString file = f.dir.filePath(QStringLiteral("book.xlsx"));
        SaveDatasetToExcel(file, &f.ds, nullptr);
        const SheetData s = SpreadsheetFile(file).ReadSheet(0, RussianFormatSettings());
        ASSERT_NE(s.Cell(1, 0), nullptr);
        EXPECT_EQ(s.Cell(1, 0)->Value.toString(), c.text);
        const QStringList cells = openpyxlCells(file);
        // One caption and one value. A workbook openpyxl cannot read would give other output,
        // which the message then shows.
        ASSERT_EQ(cells.size(), 2) << cells.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(cells[0], QStringLiteral("A1 'NAME'"));
    }
}

// A column caption holding "=" keeps its column's values: the entry "PRICE=Цена=розница" names
// the field PRICE and the title "Цена=розница".
TEST(grids_WorkbookExport, CaptionsHoldingEqualsKeepTheirColumns)
{
    ExportFixture f;
    f.ds.GetFieldDefs().Add("NAME", ftString, 40);
    f.ds.GetFieldDefs().Add("PRICE", ftFloat);
    f.ds.CreateDataSet();
    for (const auto &[name, price] : {std::pair{wbText("Аспирин"), 12.5}, std::pair{wbText("Бинт"), 30.0}}) {
        f.ds.Append();
        f.ds.Fields(0)->SetAsString(name);
        f.ds.Fields(1)->SetAsFloat(price);
        f.ds.Post();
    }
    StringList fields;
    fields.Add(wbText("NAME=Наименование"));
    fields.Add(wbText("PRICE=Цена=розница"));
    // No such field exists, so the entry is divided at its last "=": "поля" becomes the caption
    // and "NOFIELD=Без" is written as a constant in every data row. PRICE is a known field and is
    // divided at the first "=".
    fields.Add(wbText("NOFIELD=Без=поля"));
    const QString file = f.dir.filePath(QStringLiteral("book.xlsx"));
    SaveDatasetToExcel(file, &f.ds, &fields);
    EXPECT_EQ(openpyxlCells(file), QStringList({wbText("A1 '\\u041d\\u0430\\u0438\\u043c\\u0435\\u043d\\u043e\\u0432\\u0430\\u043d\\u0438\\u0435'"),
                                                wbText("B1 '\\u0426\\u0435\\u043d\\u0430=\\u0440\\u043e\\u0437\\u043d\\u0438\\u0446\\u0430'"),
                                                wbText("C1 '\\u043f\\u043e\\u043b\\u044f'"),
                                                wbText("A2 '\\u0410\\u0441\\u043f\\u0438\\u0440\\u0438\\u043d'"), wbText("B2 12.5"),
                                                wbText("C2 'NOFIELD=\\u0411\\u0435\\u0437'"),
                                                wbText("A3 '\\u0411\\u0438\\u043d\\u0442'"), wbText("B3 30"),
                                                wbText("C3 'NOFIELD=\\u0411\\u0435\\u0437'")}));
}
