#pragma once
// An in-memory workbook: sheets of cells (value, formula, format index, comment) with column
// widths and row heights, hidden and outlined rows and columns, merged ranges, frozen or split
// panes, an auto filter, page breaks, header and footer, grid-line and zoom settings, named
// ranges, a list of number formats and the 56-colour palette. Rows and columns count from 1.
//
// Open reads .xlsx and .xls through SpreadsheetFile (values of every sheet); Save writes an
// .xlsx workbook with libxlsxwriter whatever the target's extension (a target named ".xls" keeps
// its name and holds an xlsx workbook). Text files are read and written with a one-character
// delimiter in Windows-1251 (a byte-order mark, when there is one, decides the reading), CR LF
// between rows, fields quoted when they hold the delimiter, a quote or a line break.
//
// Units are the spreadsheet's own: a column width in 1/256 of a character, a row height in
// twips (1/20 point). Save raises Exception with libxlsxwriter's reason when the file cannot be
// written; Open raises for a file that is no spreadsheet.
#include "FormatSettings.h"
#include "Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

struct WbRange
{
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool contains(int r, int c) const { return r >= Top && r <= Bottom && c >= Left && c <= Right; }
};

struct WbCell
{
    Variant Value;   // Empty when the cell holds no value
    QString Formula; // without the leading "="; empty when none
    int Format = 0;  // index into the workbook's format list
};

struct WbSheet
{
    QString Name;
    QString CodeName;
    std::map<std::pair<int, int>, WbCell> Cells; // (row, col)
    std::map<std::pair<int, int>, QString> Comments;
    std::map<int, int> ColWidth, RowHeight, ColFormat, RowFormat, ColLevel, RowLevel;
    std::set<int> HiddenCols, HiddenRows, ManualRowHeight;
    std::vector<WbRange> Merged;
    int FreezeRow = 0, FreezeCol = 0; // the first unfrozen row and column, minus one (0: none)
    int SplitX = 0, SplitY = 0;
    WbRange AutoFilter; // Top 0: none
    std::set<int> HBreaks, VBreaks;
    QString Header, Footer;
    bool ShowGridLines = true, PrintGridLines = false, ShowGridHeaders = true;
    int Zoom = 100;

    int MaxRow() const;
    int MaxCol() const;
    // The merged range holding the cell, or nullptr.
    const WbRange *MergedAt(int row, int col) const;
};

struct WbName
{
    QString Name;
    int Sheet = 0;      // the sheet the name belongs to (from 1); 0: the workbook
    int RangeSheet = 1; // the sheet its range lies on (from 1)
    WbRange Range;
};

class Workbook
{
public:
    static constexpr int DefaultColWidth = 2340; // 1/256 character
    static constexpr int DefaultRowHeight = 255; // twips
    static constexpr int PaletteSize = 56;

    Workbook();

    void NewFile(int sheetCount = 3);
    void Open(const QString &fileName);
    void OpenText(const QString &fileName, QChar delimiter);
    void LoadText(const QByteArray &bytes, QChar delimiter);
    void Save(const QString &fileName) const;
    void SaveAsText(const QString &fileName, QChar delimiter) const;
    QByteArray TextBytes(QChar delimiter) const; // of the active sheet
    void Close();
    bool IsLoaded() const { return FLoaded; }
    const QString &FileName() const { return FFileName; }

    int SheetCount() const { return int(FSheets.size()); }
    int ActiveSheet() const { return FActive; } // 1-based
    void SetActiveSheet(int n);
    WbSheet &Sheet(); // the active one
    const WbSheet &Sheet() const;
    WbSheet &SheetAt(int n);
    void InsertEmptySheets(int before, int count);
    void InsertAndCopySheets(int from, int before, int count);
    void DeleteSheets(int count); // from the active one on

    // Values of the active sheet.
    Variant Value(int row, int col) const;
    void SetValue(int row, int col, const Variant &v);
    WbCell *CellAt(int row, int col);
    const WbCell *CellAt(int row, int col) const;

    // Formats: index 0 is "General"; AddFormat gives the index of an existing equal one.
    int AddFormat(const QString &numberFormat);
    const QStringList &Formats() const { return FFormats; }
    QString FormatOf(int index) const;

    // Palette colours as RGB.
    quint32 PaletteColor(int index) const;
    void SetPaletteColor(int index, quint32 rgb);
    int NearestColorIndex(quint32 rgb) const;

    std::vector<WbName> &Names() { return FNames; }
    const std::vector<WbName> &Names() const { return FNames; }

    // Rows and columns of the active sheet.
    void InsertAndCopyRows(int first, int last, int dest, int count);
    void InsertAndCopyCols(int first, int last, int dest, int count);
    void DeleteRows(int row, int count);
    void DeleteCols(int col, int count);
    void MergeCells(const WbRange &r);
    void UnMergeCells(const WbRange &r);

private:
    std::vector<WbSheet> FSheets;
    int FActive = 1;
    QStringList FFormats;
    std::vector<quint32> FPalette;
    std::vector<WbName> FNames;
    QString FFileName;
    bool FLoaded = false;
};

// The width in pixels of a text as a spreadsheet's default font (Calibri 11) shows it, for fitting
// columns and rows.
int WorkbookTextWidth(const QString &text);
