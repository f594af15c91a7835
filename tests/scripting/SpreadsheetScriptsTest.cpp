// Spreadsheet files from scripts (TFlexCelImport): a component opens and saves at once, a book
// written by a script is read back by openpyxl with its values, merges, widths, comment, frozen
// pane, outline and breaks, the text forms take the delimiter's first character, and a price list
// reads the same values through the script as through ReadXLS.
#include "MemDataSet.h"
#include "FileScriptsFixture.h"
#include "SpreadsheetLoading.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs small Pascal scripts over the spreadsheet component and compares what they leave behind. A
// script run for a result builds it in the variable r, which runScript hands back, and writes its
// files below dir, the folder the C++ side reaches as tmp. Python's openpyxl works on the other
// side of the file: in one test it reads the book a script saved, in another it makes the book
// that both a script and ReadXLS then read. So a wrong cell shows against a second program and not
// just against the component itself.
class scripting_Spreadsheets : public FileScriptsFixture
{
protected:
    // Runs the python script with the file as its argument; gives what it prints.
    QString openpyxl(const QString &file, const char *script)
    {
        QProcess py;
        // The arguments go to the process as a list, without a shell, so quotes and line breaks in
        // the script text need no escaping. With -c, sys.argv[1] is the first argument after the
        // text, here the file.
        py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", QString::fromLatin1("import sys, openpyxl\n") + QString::fromUtf8(script), file});
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns QString. After a failure the caller still gets whatever was
        // printed.
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // Trimming drops the line break after the last print, so the expected texts end without
        // one.
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    }
};

} // namespace

TEST_F(scripting_Spreadsheets, ScriptBookReadByOpenpyxl)
{
    const QString r = runScript(QStringLiteral(
        "var F: TFlexCelImport; row, col: Integer; s: string;\n"
        "begin\n"
        "  F := TFlexCelImport.Create(nil);\n"
        "  F.NewFile(1);\n"
        "  F.ActiveSheetName := 'Прайс';\n"
        "  F.CellValue[1, 1] := 'Наименование'; F.CellValue[1, 2] := 'Цена';\n"
        "  F.CellValue[2, 1] := 'Аспирин'; F.CellValue[2, 2] := 12.5;\n"
        "  F.CellValue[3, 1] := 'Анальгин'; F.CellValue[3, 2] := 7;\n"
        "  F.CellFormula[4, 2] := '=SUM(B2:B3)';\n"
        "  F.MergeCells(5, 1, 5, 3); F.CellValue[5, 1] := 'Итого';\n"
        "  F.ColumnWidth[1] := 20 * 256;\n"
        "  F.SetCellComment(2, 1, 'от поставщика');\n"
        "  F.FreezePanes(2, 3); F.GetFrozenPanes(row, col);\n"
        "  F.SetColOutlineLevel(2, 4, 1);\n"
        "  F.InsertVPageBreak(3); F.InsertHPageBreak(4);\n"
        "  s := IntToStr(row) + IntToStr(col) + ' ' + IntToStr(F.GetColOutlineLevel(1)) + IntToStr(F.GetColOutlineLevel(3))\n"
        "     + IntToStr(F.GetColOutlineLevel(5)) + IntToStr(F.GetRowOutlineLevel(3)) + ' '\n"
        "     + IntToStr(Ord(F.HasVPageBreak(3))) + IntToStr(Ord(F.HasVPageBreak(4))) + IntToStr(Ord(F.HasHPageBreak(4)))\n"
        "     + ' ' + IntToStr(F.ColorPaletteCount) + ' ' + IntToStr(F.CellMergeRight[5, 2]) + IntToStr(F.CellMergedListCount)\n"
        "     + ' ' + IntToStr(F.MaxRow) + IntToStr(F.MaxCol) + ' ' + F.GetCellComment(2, 1);\n"
        "  F.Save(dir + '/book.xls');\n"
        "  F.Free;\n"
        "  r := s;\n"
        "end."));
    // Piece by piece: 23 is the frozen row and column read back; 0100 the outline levels of
    // columns 1, 3 and 5 and of row 3, since only columns 2 to 4 were raised; 101 the breaks at
    // column 3 (set), column 4 (not set) and row 4 (set). Then come 56 palette colours, 3 as the
    // right edge of the merge seen from its middle cell with 1 merge in the list, and 52 for
    // MaxRow 5 and MaxCol 2. MaxCol stays 2 although the merge reaches column 3.
    EXPECT_EQ(r, QStringLiteral("23 0100 101 56 31 52 от поставщика"));
    // a target named .xls keeps its name and holds an xlsx workbook; a stored width holds the
    // cell padding (20 characters are kept as 20.71)
    const QString out = openpyxl(tmp.filePath(QStringLiteral("book.xls")),
                                 "import shutil; shutil.copy(sys.argv[1], sys.argv[1] + 'x')\n"
                                 "wb = openpyxl.load_workbook(sys.argv[1] + 'x'); ws = wb.active\n"
                                 "print(ws.title, ws['A2'].value, ws['B2'].value, ws['B3'].value, ws['B4'].value)\n"
                                 "print([str(m) for m in ws.merged_cells.ranges], round(ws.column_dimensions['A'].width), ws.freeze_panes)\n"
                                 "print(ws['A2'].comment.text, ws.column_dimensions['C'].outline_level, ws.column_dimensions['A'].outline_level)\n"
                                 "print([b.id for b in ws.col_breaks.brk], [b.id for b in ws.row_breaks.brk])\n");
    // The same calls in openpyxl's terms: MergeCells(5, 1, 5, 3) is A5:C5, and two frozen rows
    // with three frozen columns make D3 the first cell that scrolls. Width 20 * 256 counts in
    // 1/256 of a character, and the stored 20.71 rounds to 21. B4 gives the formula text because
    // load_workbook does not ask for cached values. Column C lies inside the outlined range 2 to
    // 4, column A outside it.
    EXPECT_EQ(out, QStringLiteral("Прайс Аспирин 12.5 7 =SUM(B2:B3)\n"
                                  "['A5:C5'] 21 D3\n"
                                  "от поставщика 1 0\n"
                                  "[3] [4]"))
        << out.toStdString();
}

TEST_F(scripting_Spreadsheets, OpenSaveAtOnceAndTextDelimiters)
{
    // made with Create, the component opens the book it saved and the text forms take the
    // delimiter's first character
    const QString r = runScript(QStringLiteral(
        "var F: TFlexCelImport; L: TStringList;\n"
        "begin\n"
        "  F := TFlexCelImport.Create(nil);\n"
        "  F.NewFile(2); F.CellValue[1, 1] := 'a;b'; F.CellValue[1, 2] := 3; F.CellValue[2, 2] := 'x';\n"
        "  F.Save(dir + '/a.xlsx'); F.Free;\n"
        "  F := TFlexCelImport.Create(nil);\n"
        "  F.OpenFile(dir + '/a.xlsx');\n"
        "  r := IntToStr(F.SheetCount) + ' ' + VarToStr(F.CellValue[1, 1]) + VarToStr(F.CellValue[1, 2]) + ' ';\n"
        "  F.SaveAsText(dir + '/a.txt', ';x');\n"
        "  F.OpenText(dir + '/a.txt', ';z');\n"
        "  r := r + VarToStr(F.CellValue[1, 1]) + '|' + VarToStr(F.CellValue[2, 2]) + '|' + IntToStr(F.MaxCol);\n"
        "  F.Free;\n"
        "  L := TStringList.Create; L.LoadFromFile(dir + '/a.txt'); r := r + ' ' + L[0]; L.Free;\n"
        "end."));
    // NewFile(2) explains the leading 2, the sheet count after reopening. The part after the first
    // blank is read once OpenText has replaced the book with the text file. Both delimiters begin
    // with ';' but differ after it, so using them whole would not split the line back into two
    // columns. The value a;b holds the delimiter, so it is written in quotes and comes back as one
    // cell; x in column 2 shows that the empty field before it kept its place.
    EXPECT_EQ(r, QStringLiteral("2 a;b3 a;b|x|2 \"a;b\";3"));
    // An empty delimiter has no first character to take, so reading and writing must both raise
    // the range error instead of falling back to some default.
    for (const char *call : {"F.OpenText(dir + '/a.txt', '')", "F.SaveAsText(dir + '/b.txt', '')"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(failScript(QStringLiteral("var F: TFlexCelImport; begin F := TFlexCelImport.Create(nil); F.NewFile(1); ")
                             + QString::fromLatin1(call) + QStringLiteral("; end.")),
                  QStringLiteral("ERangeError: Ошибка проверки диапазона"));
    }
    // The refused save must leave nothing on disk, not even an empty file.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("b.txt"))));
}

TEST_F(scripting_Spreadsheets, PriceListReadsAsReadXLSReadsIt)
{
    const QString file = tmp.filePath(QStringLiteral("price.xlsx"));
    // The first row becomes the field names CODE, NAME and PRICE on the ReadXLS side. The prices
    // are texts, so number formatting plays no part in the comparison, and the None in the last
    // row covers an empty cell.
    openpyxl(file, "wb = openpyxl.Workbook(); ws = wb.active\n"
                   "for row in [('CODE', 'NAME', 'PRICE'), ('A1', 'Аспирин', 'x12'), ('B2', 'Бинт', 'y7'), ('C3', None, 'z')]:\n"
                   "    ws.append(row)\n"
                   "wb.save(sys.argv[1])\n");
    MemDataSet ds;
    // An ASSERT, because the loop below asks for fields by name and means nothing if the load
    // failed.
    ASSERT_TRUE(ReadXLS(&ds, file, false, true, 0, false, QString(), QString(), false, nullptr, false, xfcNoFormat));
    QStringList viaReadXLS;
    for (ds.First(); !ds.Eof(); ds.Next())
        viaReadXLS << ds.FieldByName(QStringLiteral("CODE"))->AsString() + u'/' + ds.FieldByName(QStringLiteral("NAME"))->AsString() + u'/'
                          + ds.FieldByName(QStringLiteral("PRICE"))->AsString();
    // The script counts sheet rows, so it starts at 2 to skip the header that ReadXLS turned into
    // field names. It puts #10 before each row but the first, which matches join with no line
    // break at the end. The row with the empty name gives C3//z on both sides.
    const QString viaScript = runScript(QStringLiteral(
        "var F: TFlexCelImport; i: Integer;\n"
        "begin\n"
        "  F := TFlexCelImport.Create(nil); F.OpenFile(dir + '/price.xlsx');\n"
        "  for i := 2 to F.MaxRow do begin\n"
        "    if i > 2 then r := r + #10;\n"
        "    r := r + VarToStr(F.CellValue[i, 1]) + '/' + VarToStr(F.CellValue[i, 2]) + '/' + VarToStr(F.CellValue[i, 3]);\n"
        "  end;\n"
        "  F.Free;\n"
        "end."));
    EXPECT_EQ(viaScript, viaReadXLS.join(u'\n'));
    // Guards the comparison above, which would also hold if both sides had read nothing.
    EXPECT_EQ(viaReadXLS.size(), 3);
}
