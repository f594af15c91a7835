// Spreadsheets and text files from outside that once broke the readers: each ends in the
// program's own error with a Russian message or in the right table.
#include "DataSetLoading.h"
#include "TestDirs.h"
#include "SpreadsheetLoading.h"
#include "SpreadsheetReader.h"

#include "Exceptions.h"
#include "RecordingPortTest.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString caseFile(const QString &name)
{
    return vex::test::SourceDir(u"/tests/grids/data/fuzz/") + name;
}

QStringList fieldNames(DataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i)->FieldName();
    return out;
}

QStringList rowTexts(DataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (int i = 0; i < ds.FieldCount(); ++i)
            cells << (ds.Fields(i)->IsNull() ? QString("-") : ds.Fields(i)->AsString());
        out << cells.join(',');
    }
    return out;
}

bool allDifferent(const QStringList &names)
{
    QSet<QString> seen;
    for (const QString &n : names)
        seen.insert(n.toUpper());
    return seen.size() == names.size();
}

} // namespace

class grids_OutsideFiles : public RecordingPortTest
{
protected:
    // The program's error raised by reading the file, "" when it reads.
    QString readError(const QString &path, MemDataSet &ds)
    {
        try {
            ReadXLS(&ds, path, false, true, 0, false, "", "", false);
            return QString();
        } catch (const Exception &e) {
            return e.message();
        }
    }
};

TEST_F(grids_OutsideFiles, ReferencesPastTheSheetLimitsRefuseTheBook)
{
    struct Case
    {
        const char *file;
        const char *message;
    } cases[] = {
        // The column of EVXIJABH once wrapped round to -1 and the reader wrote before its row.
        {"xlsx/min_colref_overflow_oob_write.xlsx",
         "Книга повреждена: ячейка \"EVXIJABH1\" за пределами листа (не более 16384 колонок и 1048576 строк)"},
        {"xlsx/min_colref_overflow_null_write.xlsx",
         "Книга повреждена: ячейка \"EVXIJABH1\" за пределами листа (не более 16384 колонок и 1048576 строк)"},
        {"xlsx/min_col_ZZZZZZ.xlsx",
         "Книга повреждена: ячейка \"ZZZZZZ1\" за пределами листа (не более 16384 колонок и 1048576 строк)"},
        {"xlsx/min_row_100000000.xlsx",
         "Книга повреждена: ячейка \"A100000000\" за пределами листа (не более 16384 колонок и 1048576 строк)"},
        {"xlsx/min_row_2147483647.xlsx",
         "Книга повреждена: строка 2147483647 за пределами листа (не более 16384 колонок и 1048576 строк)"},
        // Once put its cell in row 0 after the number wrapped round.
        {"xlsx/min_rowattr_intmax_then_row.xlsx",
         "Книга повреждена: строка 2147483647 за пределами листа (не более 16384 колонок и 1048576 строк)"},
        {"xlsx/min_rowattr_intmin.xlsx", "Книга повреждена: неверный номер строки \"-2147483648\""},
        // A directory entry whose name length (65534) runs past its 64-byte field: the library
        // would read that far past its buffer, so the file never reaches it.
        {"xls/min_freexl_iconv_overread.xls", "Книга повреждена: неверная длина имени в каталоге файла .xls"},
        // A number format claiming 65,525 two-byte characters in a 26-byte record: the library
        // would copy 131,050 bytes from it.
        {"xls/min_format_length_past_record.xls", "Книга повреждена: неверная длина строки формата в файле .xls"},
        // The same in a book whose workbook stream has no valid entry type, which the library
        // still reads.
        {"xls/min_format_length_stream_type.xls", "Книга повреждена: неверная длина строки формата в файле .xls"},
        // A sheet header claiming 3,776,623,009 rows of no columns: the rows were walked one by one.
        {"xls/min_dimensions_rows_past_limit.xls",
         "Книга повреждена: строка 3776623009 за пределами листа (не более 16384 колонок и 1048576 строк)"},
        // The directory's sector (0xF9000000, 0xFEFFFFFF) lies far past the file's end: the
        // library's 32-bit offset wrapped round to other bytes, whose name length ran past the
        // name field, while the name check looked past the file and let it through.
        {"xls/min_freexl_directory_sector_wraps.xls", "Книга повреждена: каталог файла .xls за пределами файла"},
        {"xls/makefuzz_freexl_directory_sector_wraps.xls", "Книга повреждена: каталог файла .xls за пределами файла"},
        // A number format of 65,525 two-byte characters in a 26-byte record, in a book whose
        // mini-sector size (65,535) made the check give up looking for the workbook stream,
        // which the library reads all the same.
        {"xls/makefuzz_freexl_mini_sector_shift_format_length.xls", "Книга повреждена: неверная длина строки формата в файле .xls"},
        // A sheet's second DIMENSIONS record, of no bytes: the library took the size of a cell
        // array from bytes of the record before, could not allocate it and then freed cells past
        // the smaller array it had.
        {"xls/makefuzz_freexl_dimensions_short_second.xls", "Книга повреждена: неверная длина записи размеров листа в файле .xls"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        MemDataSet ds;
        EXPECT_EQ(readError(caseFile(c.file), ds), QString::fromUtf8(c.message));
        EXPECT_FALSE(ds.Active());
    }
}

TEST_F(grids_OutsideFiles, DatesOutsideTheCalendarShowTheirNumbers)
{
    struct Case
    {
        const char *file;
        QStringList fields;
        QStringList rows;
    } cases[] = {
        {"xlsx/min_date_1e20.xlsx", {"Дата"}, {"1E20"}},
        {"xlsx/min_date_3e6.xlsx", {"Дата", "F1"}, {"3000000,-700000"}},
        {"xlsx/min_date_nan.xlsx", {"Дата", "F1"}, {"NAN,INF"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        MemDataSet ds;
        ASSERT_EQ(readError(caseFile(c.file), ds), QString());
        EXPECT_EQ(fieldNames(ds), c.fields);
        EXPECT_EQ(rowTexts(ds), c.rows);
    }
}

TEST_F(grids_OutsideFiles, RepeatedHeaderNamesNeverTakeAnotherColumnsName)
{
    MemDataSet fromSheet, fromText;
    ASSERT_EQ(readError(caseFile("xlsx/dup_header_mislabels.xlsx"), fromSheet), QString());
    ASSERT_TRUE(ReadTXT(&fromText, caseFile("csv/dup_header_mislabels.csv"), ";"));
    for (MemDataSet *ds : {&fromSheet, &fromText}) {
        EXPECT_EQ(fieldNames(*ds), QStringList({"A", "C", "B"}));
        ds->First();
        EXPECT_EQ(ds->FieldByName("A")->AsString(), QString("1"));
        EXPECT_EQ(ds->FieldByName("C")->AsString(), QString("2"));
        EXPECT_EQ(ds->FieldByName("B")->AsString(), QString("3")); // the file's own "B"
    }

    // Two thousand equal names, from a sheet and from text.
    ASSERT_EQ(readError(caseFile("xlsx/hang_dup_header_2000.xlsx"), fromSheet), QString());
    ASSERT_TRUE(ReadTXT(&fromText, caseFile("csv/hang_dup_header_2000.csv"), ";"));
    for (MemDataSet *ds : {&fromSheet, &fromText}) {
        const QStringList names = fieldNames(*ds);
        EXPECT_EQ(names.size(), 2000);
        EXPECT_TRUE(allDifferent(names));
    }
    EXPECT_EQ(fieldNames(fromSheet).first(), QString("x"));
    EXPECT_EQ(fieldNames(fromText).first(), QString("a"));
}

TEST_F(grids_OutsideFiles, AStrayCellFarRightGetsNamedColumnsUpToIt)
{
    struct Case
    {
        const char *file;
        int columns;
    } cases[] = {
        {"xlsx/hang_stray_cell_col1000.xlsx", 1000},
        {"xlsx/hang_stray_cell_col2000.xlsx", 2000},
        {"xlsx/hang_stray_cell_col4000.xlsx", 4000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        MemDataSet ds;
        ASSERT_EQ(readError(caseFile(c.file), ds), QString());
        const QStringList names = fieldNames(ds);
        ASSERT_EQ(names.size(), c.columns);
        EXPECT_EQ(names.mid(0, 3), QStringList({"Name", "F1", "F2"}));
        EXPECT_TRUE(allDifferent(names));
        ASSERT_EQ(ds.RecordCount(), 1);
        ds.First();
        EXPECT_EQ(ds.Fields(0)->AsString(), QString("1"));
        EXPECT_EQ(ds.Fields(c.columns - 1)->AsString(), QString("2"));
        EXPECT_TRUE(ds.Fields(1)->IsNull());
    }
}

TEST(grids, ImportFieldNamesReserveTheHeadersOwnNames)
{
    struct Case
    {
        QStringList texts;
        const char *emptyName;
        bool fromSheet;
        QStringList names;
    } cases[] = {
        {{"A", "A", "B"}, "F1", true, {"A", "C", "B"}},
        {{"a", "A", "b"}, "F1", true, {"a", "C", "b"}},
        {{"", "", "F1"}, "F1", true, {"F2", "F3", "F1"}},
        {{"", "002", ""}, "001", false, {"001", "002", "003"}},
        {{"a.b", "a/b", " x "}, "F1", true, {"a_b", "A_C", "x"}},
        {{"a.b", "a.b"}, "001", false, {"a.b", "A.C"}},
        {{QString(40, 'Q'), QString(31, 'Q')}, "F1", true, {QString(31, 'Q'), QString(30, 'Q') + "R"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts.join('|').toStdString());
        EXPECT_EQ(MakeImportFieldNames(c.texts, c.emptyName, c.fromSheet), c.names);
    }

    // Every column of a sheet with an empty header row gets a name of its own.
    const QStringList names = MakeImportFieldNames(QStringList(MaxSheetCols, QString()), "F1", true);
    EXPECT_EQ(names.size(), MaxSheetCols);
    EXPECT_TRUE(allDifferent(names));
}

TEST_F(grids_OutsideFiles, SparseSheetsKeepOnlyTheirCells)
{
    // One cell at the last position the format allows, one in the first row.
    const QString book = dir.filePath("sparse.xlsx");
    QProcess py;
    py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
             {"-c",
              "import sys, openpyxl\n"
              "wb = openpyxl.Workbook(); ws = wb.active\n"
              "ws.cell(row=1, column=1, value='h')\n"
              "ws.cell(row=1048576, column=16384, value=7)\n"
              "wb.save(sys.argv[1])\n",
              book});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    SpreadsheetFile file(book);
    const SheetData sheet = file.ReadSheet(0);
    EXPECT_EQ(sheet.Cells.size(), 2u);
    EXPECT_EQ(sheet.RowCount(), MaxSheetRows);
    EXPECT_EQ(sheet.ColCount(), MaxSheetCols);
    ASSERT_NE(sheet.Cell(MaxSheetRows - 1, MaxSheetCols - 1), nullptr);
    EXPECT_EQ(sheet.Cell(MaxSheetRows - 1, MaxSheetCols - 1)->Shown, QString("7"));
    EXPECT_EQ(sheet.Cell(5, 5), nullptr);
    EXPECT_EQ(sheet.FirstOfRow(1), 1u);
}

TEST_F(grids_OutsideFiles, XlsDirectoryNamesLongerThanTheirFieldNeverReachTheLibrary)
{
    const QString book = dir.filePath("named.xls");
    QProcess py;
    py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
             {"-c",
              "import sys, xlwt\n"
              "wb = xlwt.Workbook(); ws = wb.add_sheet('S'); ws.write(0, 0, 'h'); ws.write(1, 0, 5)\n"
              "wb.save(sys.argv[1])\n",
              book});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // The name length of the directory's second entry (the workbook stream), as the file has it,
    // at the 64 bytes of its name field and just past them.
    const uchar *h = reinterpret_cast<const uchar *>(original.constData());
    const qsizetype lengthAt = qsizetype(h[48] | h[49] << 8 | h[50] << 16 | h[51] << 24) * 512 + 512 + 128 + 64;
    ASSERT_EQ(original[lengthAt], char(18)); // "Workbook" and its terminating zero
    for (int length : {18, 64, 66, 65534}) {
        SCOPED_TRACE(length);
        QByteArray patched = original;
        patched[lengthAt] = char(length & 0xFF);
        patched[lengthAt + 1] = char(length >> 8);
        QFile out(book);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(patched);
        out.close();
        MemDataSet ds;
        const QString error = readError(book, ds);
        if (length <= 64) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(rowTexts(ds), QStringList({"5"}));
        } else {
            EXPECT_EQ(error, QString("Книга повреждена: неверная длина имени в каталоге файла .xls"));
        }
    }
}

// A small book written by xlwt, then changed where the library trusts the file: the character
// count of a number format, a cell's text or a shared string, the compound file's mini-sector
// size, the length of the mini stream, the sheet's DIMENSIONS record. Each change that would
// make the library read past the bytes it was given or lose its cell array refuses the book
// before the library sees it; the others read.
TEST_F(grids_OutsideFiles, XlsRecordsTheLibraryWouldMisreadNeverReachIt)
{
    const char *script = R"(import sys, struct, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('S'); ws.write(0, 0, 'h'); ws.write(1, 0, 5)
wb.save(sys.argv[1])
d = bytearray(open(sys.argv[1], 'rb').read())
def rec(kind):
    # xlwt writes the workbook stream from sector 0 on, in one piece.
    at = 512
    while True:
        t, n = struct.unpack_from('<HH', d, at)
        if t == kind:
            return at
        at += 4 + n
def put16(at, v): struct.pack_into('<H', d, at, v)
def put32(at, v): struct.pack_into('<I', d, at, v)
def mini(root_size):
    # The workbook read from the mini stream: a mini allocation table, the root's stream over the
    # workbook's own sectors.
    d_at = (struct.unpack_from('<I', d, 48)[0] + 1) * 512
    put32(56, 4096); put32(60, struct.unpack_from('<I', d, 48)[0]); put32(64, 1)
    put32(d_at + 116, 0); put32(d_at + 120, root_size)
    if root_size < 4096:
        put32((struct.unpack_from('<I', d, 76)[0] + 1) * 512 + 4 * (root_size // 512 - 1), 0xFFFFFFFE)
case = sys.argv[2]
if case.startswith('mini_shift'):
    put16(32, 0xFFFF)
if case.endswith('format_length'):
    f = rec(0x041E); put16(f + 6, 65525); d[f + 8] = 0xFF
if case == 'format_runs':
    f = rec(0x041E); d[f + 8] |= 0x0C
if case == 'sst_rest':
    s = rec(0x00FC); put16(s + 12, 65525); d[s + 14] |= 1
    put16(rec(0x000A), 0x003C)
if case == 'label_length':
    l = rec(0x00FD); put16(l, 0x0204); put16(l + 10, 65525); put16(l + 12, 1)
if case == 'mini_label_length':
    l = rec(0x00FD); put16(l, 0x0204); put16(l + 10, 65525); put16(l + 12, 1)
    mini(4096)
if case == 'mini_past_root':
    mini(1024)
if case == 'dimensions_short':
    put16(rec(0x000D), 0x0200)
if case == 'dimensions_twice':
    put16(rec(0x0208), 0x0200)
open(sys.argv[1], 'wb').write(d)
)";
    struct Case
    {
        const char *name;
        const char *message; // nullptr: reads
    } cases[] = {
        {"as_written", nullptr},
        // The library does not look at the mini-sector size: the book is checked and read.
        {"mini_shift", nullptr},
        // 65,525 two-byte characters (131,050 bytes) from a 12-byte record: the fuzzed book above
        // in small.
        {"mini_shift_format_length", "Книга повреждена: неверная длина строки формата в файле .xls"},
        // Flags announcing formatting runs and an extension move the characters past the record.
        {"format_runs", "Книга повреждена: неверная длина строки формата в файле .xls"},
        // A shared string of 65,525 two-byte characters begun in the SST record is finished
        // from the CONTINUE record after it, which holds none of them.
        {"sst_rest", "Книга повреждена: неверная длина строки в таблице строк файла .xls"},
        // A LABEL cell of 65,525 two-byte characters in a 10-byte record.
        {"label_length", "Книга повреждена: неверная длина строки ячейки в файле .xls"},
        // The same read from the mini stream.
        {"mini_label_length", "Книга повреждена: неверная длина строки ячейки в файле .xls"},
        // A 4,096-byte workbook stream read from a mini stream of 1,024 bytes.
        {"mini_past_root", "Книга повреждена: поток книги длиннее мини-потока файла .xls"},
        // A 2-byte DIMENSIONS record before the sheet's own.
        {"dimensions_short", "Книга повреждена: неверная длина записи размеров листа в файле .xls"},
        // A ROW record turned into a second DIMENSIONS record of the sheet.
        {"dimensions_twice", "Книга повреждена: размеры листа заданы дважды в файле .xls"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString book = dir.filePath(QString::fromLatin1(c.name) + ".xls");
        QProcess py;
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", QString::fromUtf8(script), book, QString::fromLatin1(c.name)});
        ASSERT_TRUE(py.waitForFinished(60000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        MemDataSet ds;
        const QString error = readError(book, ds);
        if (c.message) {
            EXPECT_EQ(error, QString::fromUtf8(c.message));
            EXPECT_FALSE(ds.Active());
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(rowTexts(ds), QStringList({"5"}));
        }
    }
}

// Shared strings with formatting runs spread over many CONTINUE records read whole, one split
// between two records among them; a string the library would have to gather from three records (which it cannot)
// refuses the book by its length instead of giving other bytes for its characters.
TEST_F(grids_OutsideFiles, XlsSharedStringsAcrossContinueRecords)
{
    const char *script = R"(import sys, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('S')
ws.write(0, 0, 'Название'); ws.write(0, 1, 'Описание')
bold = xlwt.easyxf('font: bold on').font
for i in range(1, 3001):
    # Rich text: each string is followed by its formatting runs, which CONTINUE records split too.
    ws.write_rich_text(i, 0, ['товар ', ('номер', bold), ' %d' % i])
    ws.write(i, 1, 'Ж' * int(sys.argv[2]) if i == 1 else i)
wb.save(sys.argv[1])
)";
    struct Case
    {
        int chars;
        const char *message; // nullptr: reads
    } cases[] = {
        {5000, nullptr},
        {12000, "Книга .xls содержит строку из 12000 знаков, которую не прочитать: сохраните книгу в формате .xlsx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chars);
        const QString book = dir.filePath(QStringLiteral("strings%1.xls").arg(c.chars));
        QProcess py;
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", QString::fromUtf8(script), book, QString::number(c.chars)});
        ASSERT_TRUE(py.waitForFinished(60000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        QString error;
        SheetData sheet;
        try {
            sheet = SpreadsheetFile(book).ReadSheet(0);
        } catch (const Exception &e) {
            error = e.message();
        }
        if (c.message) {
            EXPECT_EQ(error, QString::fromUtf8(c.message));
            continue;
        }
        ASSERT_EQ(error, QString());
        ASSERT_NE(sheet.Cell(1, 1), nullptr);
        EXPECT_EQ(sheet.Cell(1, 1)->Shown, QString(c.chars, QChar(0x416)));
        for (int row : {2, 1500, 3000}) {
            ASSERT_NE(sheet.Cell(row, 0), nullptr);
            EXPECT_EQ(sheet.Cell(row, 0)->Shown, QStringLiteral("товар номер %1").arg(row));
        }
    }
}

// A workbook part is unpacked into memory only up to a ratio to its packed bytes: a sheet of
// blanks packed a thousand times (once 6.2 GB of memory for a 1.2 MB book) is refused after a
// few megabytes, a real sheet of some megabytes reads.
TEST_F(grids_OutsideFiles, ZipBombWorkbooksAreRefused)
{
    // One sheet written straight into the zip: "bomb" 64 MB of blanks after a header row,
    // "rows" a header row and 30,000 rows of a number and a name.
    const char *script = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('[Content_Types].xml', b'<Types/>')
    z.writestr('xl/workbook.xml', b'<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        f.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>N</t></is></c>'
                b'<c r="B1" t="inlineStr"><is><t>Name</t></is></c></row>')
        if sys.argv[2] == 'bomb':
            for i in range(64):
                f.write(b' ' * (1 << 20))
        else:
            for i in range(2, 30002):
                f.write(('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="inlineStr"><is><t>item %d</t></is></c></row>'
                         % (i, i, i * 7919 % 100003, i, i * 31 % 9973)).encode())
        f.write(b'</sheetData></worksheet>')
)";
    struct Case
    {
        const char *mode;
        const char *message; // nullptr: reads
    } cases[] = {
        {"bomb", "Книга повреждена или слишком велика: часть xl/worksheets/sheet1.xml сжата более чем в 100 раз"},
        {"rows", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString book = dir.filePath("book.xlsx");
        QProcess py;
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", QString::fromUtf8(script), book, QString::fromLatin1(c.mode)});
        ASSERT_TRUE(py.waitForFinished(120000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        MemDataSet ds;
        const QString error = readError(book, ds);
        if (c.message) {
            EXPECT_EQ(error, QString::fromUtf8(c.message));
            EXPECT_FALSE(ds.Active());
        } else {
            ASSERT_EQ(error, QString());
            EXPECT_EQ(ds.RecordCount(), 30000);
            ds.Last();
            EXPECT_EQ(ds.FieldByName("Name")->AsString(), QStringLiteral("item %1").arg(30001 * 31 % 9973));
        }
    }
}

// Books on which libfreexl itself faults (a read at an unmapped address, a copy of 131,050 bytes
// from a 65,768-byte block) which the checks before it do not catch. The library runs in a helper
// process of its own: the program only hears that the book cannot be read.
TEST_F(grids_OutsideFiles, BooksTheLibraryFaultsOnNeverTakeTheProgramDown)
{
    const QString unmapped = caseFile("xls/makefuzz_freexl_root_name_unreadable.xls");
    const QString refused = QStringLiteral("Не удалось прочитать книгу ") + unmapped;
    MemDataSet ds;
    EXPECT_EQ(readError(unmapped, ds), refused);
    EXPECT_FALSE(ds.Active());
    try {
        SpreadsheetFile book(unmapped);
        ADD_FAILURE() << "the book opened";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), refused);
    }

    // The overlong copy only reads, so what the library answers then depends on what lies past
    // its block (a checking build stops it; otherwise it finds no sheets): the program's own
    // error either way.
    const QString overread = caseFile("xls/makefuzz_freexl_difat_count_format_length.xls");
    const QString error = readError(overread, ds);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ds.Active());
}

// A malformed sheet and a missing file are told in Russian, not in the XML reader's or the
// system's English.
TEST_F(grids_OutsideFiles, MalformedXmlAndMissingFilesAreToldInRussian)
{
    MemDataSet ds;
    const QString bad = readError(caseFile("xlsx/malformed_sheet_xml.xlsx"), ds);
    EXPECT_TRUE(bad.startsWith(QStringLiteral("Книга повреждена: текст не является правильно составленным XML (строка "))) << bad.toStdString();
    EXPECT_FALSE(bad.contains(QStringLiteral("Expected"))) << bad.toStdString();
    const QString missing = caseFile("xlsx/no_such_book.xlsx");
    EXPECT_EQ(readError(missing, ds), QStringLiteral("Не удалось открыть файл ") + missing + QStringLiteral(": файл не найден"));
}

// A workbook of 2.8 KB whose shared strings (or a sheet's inline string) declare one
// 4,000-character entity and use it 300,000 times: refused when the part is unpacked, before the
// reader expands anything (it once took gigabytes and over a minute).
TEST_F(grids_OutsideFiles, WorkbookPartsDeclaringEntitiesAreRefused)
{
    for (const char *name : {"xlsx/entity_quadratic_shared_strings.xlsx", "xlsx/entity_quadratic_inline_string.xlsx"}) {
        SCOPED_TRACE(name);
        MemDataSet ds;
        EXPECT_EQ(readError(caseFile(QString::fromLatin1(name)), ds), QStringLiteral("В XML недопустимы объявления сущностей (DOCTYPE)"));
        EXPECT_FALSE(ds.Active());
    }
}
