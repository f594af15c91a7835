#pragma once
// The table export formats of the report preview: the rows of the prepared pages
// (PreparedReportRows.h) written as CSV, text, Excel, RTF or HTML.
//
// - CSV (";") and text (tab): the cell rules of the data set export (AppendDelimitedCell), in
//   Windows-1251 with CR LF, no header line; the pages' rows follow one another.
// - Excel: an xlsx workbook (also for a name typed with ".xls": the name is kept), one sheet,
//   every cell a text.
// - HTML: UTF-8, texts escaped, one <table> per page.
// - RTF: one table per page, "\page" between pages, characters beyond ASCII as "\uN?".
// Every file is written under a temporary name in the target's folder and renamed over the
// target when complete, so a failed save keeps the old file. Failures raise Exception.
#include "PreparedReportRows.h"

#include <QString>

class QIODevice;

enum class ReportTableFormat { None, Csv, Text, Excel, Rtf, Html };

// By the name's extension: csv, txt, xls/xlsx, rtf, htm/html; None for any other.
ReportTableFormat ReportTableFormatOf(const QString &fileName);

// The extension a format's file gets when the typed name has none (without the dot).
QString ReportTableFormatSuffix(ReportTableFormat format);

// The preview's save dialog filters of the table formats, in the dialog's order.
QStringList ReportTableFormatFilters();

void WriteReportRowsDelimited(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &delimiter);
void WriteReportRowsHtml(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &title);
void WriteReportRowsRtf(QIODevice &out, const std::vector<PreparedPageRows> &pages);
void WriteReportRowsXlsx(const QString &fileName, const std::vector<PreparedPageRows> &pages);

// The report's rows written to fileName in the given format (None: by the name's extension,
// raising "Неизвестный формат файла: " + name for an unknown one).
void ExportPreparedReport(const PreparedReport &report, const QString &fileName,
                          ReportTableFormat format = ReportTableFormat::None);
