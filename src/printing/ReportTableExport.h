#pragma once
// The table export formats of the report preview: the rows of the prepared pages
// (PreparedReportRows.h) written as CSV, text, Excel, RTF or HTML.
//
// - CSV (";") and text (tab): the cell rules of the data set export (AppendDelimitedCell), in
//   UTF-8 with a byte-order mark (or Windows-1251 when asked) with CR LF, no header line; the
//   pages' rows follow one another.
// - Excel: an xlsx workbook, one sheet; numbers, dates and times as values with their formats,
//   other cells texts. ".xls" is refused: the old binary format is not written here.
// - HTML: UTF-8, texts escaped, one <table> per page.
// - RTF: one table per page on the report's paper, its columns as wide as on the report's page
//   and together as wide as the text area, "\page" between pages, characters beyond ASCII as
//   "\uN" with the Windows-1251 byte after it.
// Every file is written under a temporary name in the target's folder and renamed over the
// target when complete, so a failed save keeps the old file. Failures raise Exception.
#include "PreparedReportRows.h"

#include <QString>

class QIODevice;

enum class ReportTableFormat { None, Csv, Text, Excel, Rtf, Html };

// By the name's extension: csv, txt, xlsx, rtf, htm/html; None for any other.
ReportTableFormat ReportTableFormatOf(const QString &fileName);

// The extension a format's file gets when the typed name has none (without the dot).
QString ReportTableFormatSuffix(ReportTableFormat format);

// The refusal of a name no table format is written under (".xls"), or empty.
QString ReportTableRefusal(const QString &fileName);

// The preview's save dialog filters of the table formats, in the dialog's order; the last two
// write CSV and text in Windows-1251.
QStringList ReportTableFormatFilters();
QString ReportAnsiCsvFilter();
QString ReportAnsiTextFilter();

// A cell's text as a sheet value: "dd.mm.yyyy", times "hh:mm[:ss]" and numbers written with the
// process's decimal separator (thousands grouped by blanks or the separator), with the number
// format that shows them as written; false for a text (codes with leading zeros, long digit runs).
bool ReportCellValue(const QString &text, double &value, QString &numberFormat);

void WriteReportRowsDelimited(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &delimiter,
                              bool ansi = false);
void WriteReportRowsHtml(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &title);
// columns: each page's column right edges (PreparedPageColumns); the page size in points
// (0: A4 portrait).
void WriteReportRowsRtf(QIODevice &out, const std::vector<PreparedPageRows> &pages,
                        const std::vector<std::vector<double>> &columns = {}, double pageWidthPt = 0,
                        double pageHeightPt = 0);
void WriteReportRowsXlsx(const QString &fileName, const std::vector<PreparedPageRows> &pages);

// The report's rows written to fileName in the given format (None: by the name's extension,
// raising "Неизвестный формат файла: " + name for an unknown one); a refused name raises its
// refusal before anything is written. ansiText: CSV and text in Windows-1251.
void ExportPreparedReport(const PreparedReport &report, const QString &fileName,
                          ReportTableFormat format = ReportTableFormat::None, bool ansiText = false);
