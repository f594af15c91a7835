#pragma once
// A one-sheet .xlsx workbook written row by row: inline texts, numbers, blank styled cells, cell
// styles (bold font and a number format), a frozen first row and column widths. The sheet's
// rows are packed as they come (deflate at its fastest level), so memory follows the packed
// size; the zip package is written by Save.
//
// Promises:
// - Cells come in row order, and within a row in column order. A text keeps everything up to
//   its first NUL character; an empty text is a blank cell, left out when it has no style.
//   Control characters other than tab and line feed, U+FFFE, U+FFFF and a lone surrogate are
//   written as "_xHHHH_", and a literal "_xHHHH_" as "_x005F_xHHHH_", so every reader of the
//   format gives the text back; a text that starts or ends with white space keeps it.
// - A text of more than 32,767 characters and a cell past the sheet's limits (1,048,576 rows,
//   16,384 columns) write nothing and give the reason; every other call gives nullptr.
// - Numbers are written with 16 significant digits ("%.16G" in the C locale).
// - A style is numbered in the file by its first use (a cell, then a column), as spreadsheet
//   programs expect; styles never used are left out.
// - Column widths are in characters as the user sees them (at most 255, the format's limit)
//   and are stored in the file's own units for the default font.
#include <QString>
#include <QStringView>

#include <memory>

class XlsxBookWriter
{
public:
    XlsxBookWriter();
    ~XlsxBookWriter();
    XlsxBookWriter(const XlsxBookWriter &) = delete;
    XlsxBookWriter &operator=(const XlsxBookWriter &) = delete;

    // A style for cells and columns; 0 is the default style.
    int AddStyle(bool bold, const QString &numberFormat);

    // nullptr, or the reason nothing was written.
    const char *WriteText(int row, int col, QStringView text, int style);
    const char *WriteNumber(int row, int col, double value, int style);

    void FreezeFirstRow();
    void SetColumn(int col, double width, int style);

    // Writes the package to fileName; raises Exception when the file cannot be written.
    void Save(const QString &fileName);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
