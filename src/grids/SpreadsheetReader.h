#pragma once
// Our own reader of spreadsheet files: .xlsx (a zip of XML parts) and the old binary .xls
// (through libfreexl). The kind is found from the file's content, whatever its extension.
// Each cell gives its raw value and the text its number format shows.
#include "FormatSettings.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

struct SheetCell
{
    Variant Value;   // Null for an empty cell; Double, String, Bool or DateTime
    QString Shown;   // the text as the cell's number format shows it
    QString Format;  // .xlsx: the cell's number format code ("" for General)
    QString Formula; // .xlsx: the formula without "=" ("" when none)
};

// What an .xlsx sheet keeps besides its cells (rows and columns from 0). An .xls sheet gives none.
struct SheetLayout
{
    struct Range
    {
        int Top, Left, Bottom, Right;
    };
    std::vector<Range> Merged;
    std::map<int, double> ColWidth;  // in characters
    std::map<int, double> RowHeight; // in points
    std::map<int, int> ColLevel, RowLevel;
    std::set<int> HiddenCols, HiddenRows;
    int FreezeRow = 0, FreezeCol = 0; // rows and columns kept in view by a frozen pane
    int SplitX = 0, SplitY = 0;       // a split pane's offsets
    Range AutoFilter{-1, -1, -1, -1};
    std::set<int> RowBreaks, ColBreaks; // the row or column a break comes before
    QString Header, Footer;
    std::map<std::pair<int, int>, QString> Comments;
};

// A name of the workbook over a range of a sheet.
struct SheetDefinedName
{
    QString Name;
    int LocalSheet = -1; // the sheet it belongs to, -1 for the workbook
    QString Sheet;       // the sheet its range lies on
    SheetLayout::Range Range;
};

// The cells a sheet holds. Only the cells present are kept, so memory follows the file's cells
// and not its largest reference.
struct SheetData
{
    struct Entry
    {
        int Row; // from 0
        int Col; // from 0
        SheetCell Cell;
    };
    QString Name;
    std::vector<Entry> Cells; // by row, then column; each position once
    SheetLayout Layout;
    int RowCount() const;      // the last row holding a cell, plus one
    int ColCount() const;      // the last column holding a cell, plus one
    const SheetCell *Cell(int row, int col) const;
    // The first cell at or after the given row (Cells.size() when there is none).
    size_t FirstOfRow(int row) const;
    // Sorts the cells gathered in file order; of two cells at one position the later one stays.
    void Arrange();

private:
    int FColCount = 0;
};

// The format's own limits of a sheet.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetCols = 16384;

class SpreadsheetFile
{
public:
    enum Kind { Xlsx, Xls };
    // Reads the workbook's structure; raises Exception for a file that is neither kind.
    explicit SpreadsheetFile(const QString &fileName);
    Kind FileKind() const { return FKind; }
    const QStringList &SheetNames() const { return FSheetNames; }
    // The sheet shown when the workbook was saved (the first for .xls).
    int ActiveSheet() const { return FActive; }
    // .xlsx: the names of ranges the workbook defines (none for .xls).
    const std::vector<SheetDefinedName> &DefinedNames() const { return FNames; }
    // The sheet's cells; numbers and dates are shown with the given settings.
    SheetData ReadSheet(int index, const FormatSettings &fs = GetFormatSettings()) const;

private:
    void readStructure();
    SheetData readXlsSheet(int index, const FormatSettings &fs) const;
    SheetData readXlsxSheet(int index, const FormatSettings &fs) const;

    QString FFileName;
    Kind FKind = Xlsx;
    QStringList FSheetNames;
    QStringList FSheetParts; // .xlsx: the part of every sheet
    int FActive = 0;
    std::vector<SheetDefinedName> FNames;
};

// The text of a value under a spreadsheet number format: General, 0, 0.00, #,##0.00, percent,
// exponent, sections, the built-in date and time formats, custom d/m/y/h/s patterns, "@".
// date1904: the workbook counts days from 1904.
QString FormatSpreadsheetValue(const Variant &value, const QString &numberFormat, const FormatSettings &fs,
                               bool date1904 = false);
// The format code of a built-in format number ("" when there is none).
QString BuiltInNumberFormat(int id, const FormatSettings &fs);
