/*
 * Builds small workbooks in a Python child process, loads them and compares what was loaded with
 * short expected strings. A script writes its file into the fixture's temporary directory, ReadXLS
 * fills a MemDataSet from it, and the helpers fields and rows flatten that dataset into text. Wait
 * messages and hints do not reach a screen: they land in the recording port, where the tests look
 * them up. The number format tests skip the dataset and check FormatSpreadsheetValue directly or
 * the Shown text of the cells. Expected values depend on the Russian formats, which the fixture
 * sets before a test body runs.
 */
#include "SpreadsheetLoading.h"
#include "SpreadsheetReader.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "RecordingPortTest.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Workbooks are written by python3's openpyxl (.xlsx) and xlwt (.xls) in the test itself.
class grids_Sheets : public RecordingPortTest
{
protected:

    // Runs the script with the target path as sys.argv[1] and returns that path. The checks inside
    // are EXPECT because gtest's ASSERT macros need a function that returns void, so after a
    // failed script the path still comes back and the caller's load fails as well.
    QString python(const QString &name, const QString &script)
    {
        // A bare name lands in the fixture's temporary directory, so a second call with the same
        // name in one test overwrites the first workbook.
        QString path = dir.filePath(name);
        QProcess py;
        // The Debian interpreter, which has the packages of tools/deps.sh.
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", script, path});
        // The exit code and the error output mean something only after the process has ended, so
        // the wait, at most 60 seconds, comes first.
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }

    // Three empty rows, the header "a.b/c", "", "", then ("x", "y", 12.5 as "0.00"),
    // ("x2", "", 3), ("", "z", 4); a second sheet "Empty".
    QString xlsx(const QString &name = "t.xlsx")
    {
        // openpyxl counts rows and columns from 1, so row 4 + i leaves rows 1 to 3 empty and the
        // value 12.5 sits in row 5, column 3. The format given to row 8, column 1 creates a cell
        // without a value below the last data row 7; the loader has to drop that row as an empty
        // tail.
        return python(name, "import sys, openpyxl\n"
                            "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Data'\n"
                            "rows = [('a.b/c', '', ''), ('x', 'y', 12.5), ('x2', None, 3), (None, 'z', 4)]\n"
                            "for i, row in enumerate(rows):\n"
                            "    for j, v in enumerate(row):\n"
                            "        if v is not None: ws.cell(row=4 + i, column=1 + j, value=v)\n"
                            "ws.cell(row=5, column=3).number_format = '0.00'\n"
                            "ws.cell(row=8, column=1).number_format = 'dd.mm.yyyy'\n"
                            "wb.create_sheet('Empty')\n"
                            "wb.save(sys.argv[1])\n");
    }
    QString xls()
    {
        // xlwt counts from 0, so 3 + i is the same fourth sheet row as in xlsx(). The data must
        // stay equal to the list there, because a test compares the two loads with each other.
        return python("t.xls", "import sys, xlwt\n"
                               "wb = xlwt.Workbook(); ws = wb.add_sheet('Data')\n"
                               "rows = [('a.b/c', '', ''), ('x', 'y', 12.5), ('x2', None, 3), (None, 'z', 4)]\n"
                               "two = xlwt.easyxf(num_format_str='0.00')\n"
                               "for i, row in enumerate(rows):\n"
                               "    for j, v in enumerate(row):\n"
                               "        if v is not None: ws.write(3 + i, j, v, two if v == 12.5 else xlwt.Style.default_style)\n"
                               "wb.add_sheet('Empty')\n"
                               "wb.save(sys.argv[1])\n");
    }

    // Gives one "name:size" text per field in field order, so one comparison checks the count,
    // names, sizes and order of the columns.
    static QStringList fields(DataSet &ds)
    {
        QStringList out;
        for (int i = 0; i < ds.FieldCount(); ++i)
            out << QString("%1:%2").arg(ds.Fields(i)->FieldName()).arg(ds.Fields(i)->Size());
        return out;
    }
    // Joins cells with commas and rows with bars, and shows NULL as "-" to tell it from an empty
    // string. The decimal separator is a comma too: "x,y,12,50" is three cells, the last being
    // 12,50. The walk leaves the dataset at its end.
    static QString rows(DataSet &ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cells << (ds.Fields(i)->IsNull() ? QString("-") : ds.Fields(i)->AsString());
            out << cells.join(',');
        }
        return out.join('|');
    }

};

// Loads one workbook again and again into the same dataset with different arguments, so each
// successful load also has to replace the fields and rows of the one before.
TEST_F(grids_Sheets, XlsxSheetLoadsWithHeaderAndFormats)
{
    QString book = xlsx();
    MemDataSet ds;
    ASSERT_TRUE(ReadXLS(&ds, book));
    // The characters "." and "/" of the header become underscores. Columns with an empty header
    // get F plus a running number of the unnamed columns, starting at 1.
    EXPECT_EQ(fields(ds), QStringList({"a_b_c:300", "F1:300", "F2:300"}));
    EXPECT_EQ(rows(ds), QString("x,y,12,50|x2,-,3|-,z,4"));
    // Loaded rows must not count as pending changes of the dataset.
    EXPECT_EQ(ds.ChangeCount(), 0);
    // The port keeps what the wait window showed; main and additional text are joined with a slash
    // so that one search checks the pair.
    QStringList waitTexts;
    for (const UiRecord &r : port->Records(UiRecord::Wait))
        waitTexts << r.Text + "/" + r.AdvancedText;
    EXPECT_TRUE(waitTexts.contains(" Идет анализ данных../удаление конечных пустых строк"));
    EXPECT_TRUE(waitTexts.contains(" Идет анализ данных../удаление конечных пустых колонок"));

    // A path in double quotes is accepted as well. With xfcNoFormat the cell's "0.00" is ignored,
    // so 12.5 shows as 12,5 and not 12,50.
    ASSERT_TRUE(ReadXLS(&ds, '"' + book + '"', false, true, 0, false, "", "", false, nullptr, false, xfcNoFormat));
    EXPECT_EQ(rows(ds), QString("x,y,12,5|x2,-,3|-,z,4"));

    // Naming a field in the last argument drops the rows where it is NULL: the row "-,z,4" has no
    // a_b_c and disappears.
    ASSERT_TRUE(ReadXLS(&ds, book, false, true, 0, false, "", "a_b_c"));
    EXPECT_EQ(rows(ds), QString("x,y,12,50|x2,-,3"));

    // With -1 the empty rows at the top are not skipped. The first of the three serves as the
    // header and yields F1 to F3, the other two load as rows of NULLs, and the real header becomes
    // data.
    ASSERT_TRUE(ReadXLS(&ds, book, false, true, -1));
    EXPECT_EQ(fields(ds), QStringList({"F1:300", "F2:300", "F3:300"}));
    EXPECT_EQ(rows(ds), QString("-,-,-|-,-,-|a.b/c,-,-|x,y,12,50|x2,-,3|-,z,4"));

    // Three rows skipped leave the header; the header found by its text; no names at all.
    ASSERT_TRUE(ReadXLS(&ds, book, false, true, 3));
    EXPECT_EQ(fields(ds).first(), QString("a_b_c:300"));
    // The header row is searched by text without regard to case: "X2" finds the cell "x2". That
    // row supplies the names x2, F1 and 3, and just the row below it remains as data.
    ASSERT_TRUE(ReadXLS(&ds, book, false, true, -1, false, "X2"));
    EXPECT_EQ(fields(ds), QStringList({"x2:300", "F1:300", "3:300"}));
    EXPECT_EQ(rows(ds), QString("-,z,4"));
    // Without a header row the names line is data too, which makes 4 records out of 3.
    ASSERT_TRUE(ReadXLS(&ds, book, false, false));
    EXPECT_EQ(ds.RecordCount(), 4);

    try {
        // A page name that is not in the book raises an exception; FAIL on the next line catches
        // the case where the call returns normally.
        ReadXLS(&ds, book, false, true, 0, false, "", "", true, nullptr, false, xfcDefault, "X");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString("Не найдена страница с именем \"X\""));
    }
    // The dataset is closed first, so that the Active check below shows that reading an empty
    // sheet does not open it. The load itself still returns true, and "empty" finds the sheet
    // "Empty" regardless of case.
    ds.Close();
    EXPECT_TRUE(ReadXLS(&ds, book, false, true, 0, false, "", "", true, nullptr, false, xfcDefault, "empty"));
    EXPECT_FALSE(ds.Active());
}

// Compares the two formats twice, first as bare values and then with number formats applied, so a
// failure shows whether the values or their display differ.
TEST_F(grids_Sheets, XlsAndDisguisedFilesGiveTheSameTable)
{
    MemDataSet fromXlsx, fromXls;
    ASSERT_TRUE(ReadXLS(&fromXlsx, xlsx(), false, true, 0, false, "", "", false, nullptr, false, xfcNoFormat));
    ASSERT_TRUE(ReadXLS(&fromXls, xls(), false, true, 0, false, "", "", false, nullptr, false, xfcNoFormat));
    EXPECT_EQ(fields(fromXls), fields(fromXlsx));
    EXPECT_EQ(rows(fromXls), rows(fromXlsx));
    // The number formats of .xls cells show as those of .xlsx cells.
    ASSERT_TRUE(ReadXLS(&fromXls, xls()));
    ASSERT_TRUE(ReadXLS(&fromXlsx, xlsx()));
    EXPECT_EQ(rows(fromXls), QString("x,y,12,50|x2,-,3|-,z,4"));
    EXPECT_EQ(rows(fromXls), rows(fromXlsx));

    // An .xlsx book under an .xls name must load with the same rows, so the reader cannot rely on
    // the extension alone.
    MemDataSet disguised;
    ASSERT_TRUE(ReadXLS(&disguised, xlsx("renamed.xls"), false, true, 0, false, "", "", false));
    EXPECT_EQ(rows(disguised), QString("x,y,12,50|x2,-,3|-,z,4"));

    // Plain text under a workbook extension has to end in an error that names the file.
    QFile txt(dir.filePath("plain.xlsx"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("a;b\r\n");
    txt.close();
    EXPECT_TRUE(ThrowsWithText([&] { ReadXLS(&disguised, txt.fileName()); }, QStringLiteral("plain.xlsx не является книгой Excel")));
}

// Asks for the same book once directly and once by way of Excel. The second request must fall back
// to the built-in reader, give equal rows and leave one warning.
TEST_F(grids_Sheets, WithoutExcelTheBuiltInReaderReadsAndSaysSo)
{
    QString book = xlsx();
    MemDataSet viaOle, direct;
    ASSERT_TRUE(ReadXLS(&direct, book));
    // Checked before the second load, so the single hint counted later must come from the request
    // for Excel.
    EXPECT_TRUE(port->Records(UiRecord::PrepareHint).isEmpty());
    ASSERT_TRUE(ReadXLS(&viaOle, book, true, true, 0, true));
    EXPECT_EQ(rows(viaOle), rows(direct));
    auto hints = port->Records(UiRecord::PrepareHint);
    // ASSERT ends the test here if the list is empty, which keeps hints[0] below within range.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].HintType, mtWarning);
    EXPECT_TRUE(hints[0].Text.contains("Excel"));
}

// The window is marked as stopped before loading begins. The last argument of ReadXLS decides
// whether that mark counts: with true the load ends with false, with false it runs through.
TEST_F(grids_Sheets, StopInTheWaitWindowEndsWithFalse)
{
    QString book = xlsx();
    MemDataSet ds;
    TMyWait wait("ждите", nullptr, nullptr, true);
    wait.SetStopped(true);
    EXPECT_FALSE(ReadXLS(&ds, book, false, true, 0, false, "", "", true, &wait, true));
    EXPECT_TRUE(ReadXLS(&ds, book, false, true, 0, false, "", "", true, &wait, false)); // stopping not offered
}

TEST(grids, SpreadsheetNumberFormats)
{
    const FormatSettings fs = RussianFormatSettings();
    const DateTime d = dt::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // The cases cover separators, sections and date parts. A non-breaking space separates
    // thousands; a second section replaces the minus sign with its own brackets, so -3 gives
    // (3,00); a third section serves zero. The letter m means month in "d/m/yy" but minutes after
    // "h:". Text passes through a number format unchanged.
    struct Case { Variant v; const char *format; const char *text; } cases[] = {
        {Variant(12.5), "General", "12,5"},
        {Variant(12.5), "0.00", "12,50"},
        {Variant(1234567.891), "#,##0.00", "1\u00A0234\u00A0567,89"},
        {Variant(0.256), "0%", "26%"},
        {Variant(0.256), "0.0%", "25,6%"},
        {Variant(-3.0), "0.00;[Red](0.00)", "(3,00)"},
        {Variant(0.0), "0.00;-0.00;\"нет\"", "нет"},
        {Variant(12345.0), "0.00E+00", "1,23E+04"},
        {Variant(d), "dd.mm.yyyy", "05.03.2024"},
        {Variant(d), "d/m/yy h:mm", "5.3.24 14:07"},
        {Variant(d), "hh:mm:ss", "14:07:09"},
        {Variant(d), "mmm yyyy", "мар 2024"},
        {Variant(d), "[$-419]dd mmmm yyyy", "05 Март 2024"},
        {Variant(7.0), "\\№ 0", "№ 7"},
        {Variant("текст"), "0.00", "текст"},
        {Variant(5.0), "@", "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatSpreadsheetValue(c.v, c.format, fs), QString::fromUtf8(c.text)) << c.format;
    // The built-in formats 14 and 22 take their date and time order from the settings passed in,
    // here day.month.year.
    EXPECT_EQ(FormatSpreadsheetValue(Variant(d), BuiltInNumberFormat(14, fs), fs), QString("05.03.2024"));
    EXPECT_EQ(FormatSpreadsheetValue(Variant(d), BuiltInNumberFormat(22, fs), fs), QString("05.03.2024 14:07"));
    // The last argument selects the 1904 date system, in which serial number 0 is 1 January 1904.
    EXPECT_EQ(FormatSpreadsheetValue(Variant(0.0), "dd.mm.yyyy", fs, true), QString("01.01.1904"));
}

TEST_F(grids_Sheets, NumberFormatsShowAlikeFromXlsAndXlsx)
{
    // One column of values, each with its number format, written in both formats.
    const char *table = "import datetime\n"
                        "cells = [(12.5, '0.00'), (0.256, '0.0%'), (0.75, 'h:mm AM/PM'), (0.25, 'h:mm am/pm'),\n"
                        "         (1234.5, '#,##0.00'), (datetime.datetime(2024, 3, 15), 'dd.mm.yyyy'), (7, '\"№ \"0')]\n";
    // Both scripts begin with the same table text, so the two books hold equal values and formats
    // and any difference in display comes from reading.
    const QString xls = python("f.xls", QString(table) + "import sys, xlwt\n"
                                                         "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                                                         "for i, (v, f) in enumerate(cells):\n"
                                                         "    ws.write(i, 0, v, xlwt.easyxf(num_format_str=f))\n"
                                                         "wb.save(sys.argv[1])\n");
    const QString xlsx = python("f.xlsx", QString(table) + "import sys, openpyxl\n"
                                                           "wb = openpyxl.Workbook(); ws = wb.active\n"
                                                           "for i, (v, f) in enumerate(cells):\n"
                                                           "    ws.cell(row=i + 1, column=1, value=v).number_format = f\n"
                                                           "wb.save(sys.argv[1])\n");
    // Times are fractions of a day: 0.75 is 18:00, hence 6:00 PM, and 0.25 is 6:00. The marker
    // keeps the letter case of the format, PM or am.
    const QStringList expected = {"12,50", "25,6%", "6:00 PM", "6:00 am", "1\u00A0234,50", "15.03.2024", "№ 7"};
    for (const QString &book : {xls, xlsx}) {
        // Adds the book's path to a failure message, since the same check runs for both formats.
        SCOPED_TRACE(book.toStdString());
        const SheetData sheet = SpreadsheetFile(book).ReadSheet(0, RussianFormatSettings());
        QStringList shown;
        // Shown texts are collected in the order of Cells, so the comparison also requires the
        // entries to come in sheet row order.
        for (const SheetData::Entry &e : sheet.Cells)
            shown << e.Cell.Shown;
        EXPECT_EQ(shown, expected) << shown.join(" | ").toStdString();
    }
}
