/*
 * Turns a prepared report into a table file. ExportPreparedReport checks the name, settles the
 * format, builds the rows once and picks a writer. The delimited, HTML and RTF writers fill a
 * device that writeThrough opens on a temporary file, while the workbook writer takes a file name
 * and is given the temporary one directly. Write errors become exceptions, which leave before the
 * target is replaced. ReportCellValue serves the workbook alone, deciding which cells become
 * numbers or dates; the other formats write the text as it stands.
 */
#include "ReportTableExport.h"

#include "Codepage.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "XlsxBookWriter.h"
#include "zvDB.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

namespace {

// The page of an RTF file when the report has none: A4 portrait, in twips; the side margins.
constexpr int kRtfA4Width = 11906;
constexpr int kRtfA4Height = 16838;
// A twip is a twentieth of a point, so 850 is 42.5 pt, about 15 mm on each side.
constexpr int kRtfMargin = 850;

// A short write and the -1 of a failed one both differ from the size, so both raise. Errors that
// the file's buffer hides until later are caught by the flush in writeThrough.
void put(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Ошибка записи: ") + out.errorString());
}

QString htmlText(const QString &s)
{
    return s.toHtmlEscaped();
}

// Text for RTF: the control characters escaped, tab and line feed as their words, everything
// beyond ASCII as a UTF-16 unit "\uN" (N signed, as the format has it) followed by its
// Windows-1251 byte "\'xx" for readers without Unicode ("?" where the code page has none).
QByteArray rtfText(const QString &s)
{
    QByteArray r;
    r.reserve(s.size());
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        // These three characters are RTF syntax and would open or close groups or start a control
        // word if left bare.
        if (c == u'\\' || c == u'{' || c == u'}') {
            r += '\\';
            r += char(c);
        } else if (c == u'\t') {
            // The blank ends the control word and is not shown as text.
            r += "\\tab ";
        } else if (c == u'\n') {
            r += "\\line ";
        } else if (c == u'\r') {
            // a CR LF gives one line break
        } else if (c < 0x20) {
            r += ' ';
        } else if (c < 0x80) {
            r += char(c);
        } else {
            r += "\\u";
            // The signed cast turns units above 32767 negative: U+FFFD, 65533, is written as -3.
            r += QByteArray::number(int(qint16(c)));
            const QByteArray ansi = Codepage::toAnsi(QString(ch));
            const uchar b = ansi.size() == 1 ? uchar(ansi[0]) : uchar('?');
            // A byte below 0x80 for a character beyond ASCII is only a substitute, so a plain
            // question mark is written.
            if (b >= 0x80)
                r += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                r += '?';
        }
    }
    return r;
}

// Runs a stream writer on the temporary file. An exception from the writer, the open or the flush
// passes out through WriteFileReplacing, and its text names the target rather than the temporary
// file where the open fails.
void writeThrough(const QString &fileName, const std::function<void(QIODevice &)> &write)
{
    WriteFileReplacing(fileName, [&](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ") + f.errorString());
        write(f);
        // Buffered bytes may fail to reach the disk only now; without this check a full disk could
        // go unnoticed and an incomplete file replace the old one.
        if (!f.flush())
            throw EInOutError(QStringLiteral("Ошибка записи: ") + f.errorString());
        f.close();
    });
}

} // namespace

// Only the part after the last dot counts, in any case: "a.b.CSV" is Csv. "xls" gives None, so
// ReportTableRefusal has to be asked first to get its more precise message.
ReportTableFormat ReportTableFormatOf(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("csv"))
        return ReportTableFormat::Csv;
    if (ext == QLatin1String("txt"))
        return ReportTableFormat::Text;
    if (ext == QLatin1String("xlsx"))
        return ReportTableFormat::Excel;
    if (ext == QLatin1String("rtf"))
        return ReportTableFormat::Rtf;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return ReportTableFormat::Html;
    return ReportTableFormat::None;
}

QString ReportTableRefusal(const QString &fileName)
{
    // The whole suffix is compared, so "xlsx" is not refused.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return ExcelOldFormatRefusal();
    return QString();
}

// Each suffix leads back to the same format through ReportTableFormatOf; a new format needs its
// entry in both.
QString ReportTableFormatSuffix(ReportTableFormat format)
{
    switch (format) {
    case ReportTableFormat::Csv: return QStringLiteral("csv");
    case ReportTableFormat::Text: return QStringLiteral("txt");
    case ReportTableFormat::Excel: return QStringLiteral("xlsx");
    case ReportTableFormat::Rtf: return QStringLiteral("rtf");
    case ReportTableFormat::Html: return QStringLiteral("html");
    case ReportTableFormat::None: break;
    }
    return QString();
}

// The Windows-1251 entries share their extensions with the UTF-8 ones, so a file name cannot tell
// them apart. Their texts come from functions of their own, which give the same string wherever it
// is needed.
QStringList ReportTableFormatFilters()
{
    return {QStringLiteral("Файлы CSV (*.csv)"), QStringLiteral("Книги Excel (*.xlsx)"),
            QStringLiteral("Документы RTF (*.rtf)"), QStringLiteral("Текстовые файлы (*.txt)"),
            QStringLiteral("Страницы HTML (*.html *.htm)"), ReportAnsiCsvFilter(), ReportAnsiTextFilter()};
}

QString ReportAnsiCsvFilter() { return QStringLiteral("Файлы CSV в кодировке Windows-1251 (*.csv)"); }
QString ReportAnsiTextFilter() { return QStringLiteral("Текстовые файлы в кодировке Windows-1251 (*.txt)"); }

void WriteReportRowsDelimited(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &delimiter,
                              bool ansi)
{
    if (!ansi)
        put(out, QByteArray("\xEF\xBB\xBF"));
    QString line;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows) {
            // Emptying by resize keeps the allocated buffer, so one string serves all the rows.
            line.resize(0);
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (i)
                    line += delimiter;
                AppendDelimitedCell(line, cells[i], delimiter);
            }
            // The line is encoded as a whole after joining; a row without cells still gives an
            // empty line.
            put(out, (ansi ? Codepage::toAnsi(line) : line.toUtf8()) + "\r\n");
        }
}

void WriteReportRowsHtml(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &title)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + htmlText(title)
                   + QStringLiteral("</title>\n</head>\n<body>\n");
    put(out, html.toUtf8());
    // Each page is built in memory and written before the next one starts, so the string never
    // holds more than one table.
    for (const PreparedPageRows &rows : pages) {
        html = QStringLiteral("<table border=\"1\">\n");
        for (const QStringList &cells : rows) {
            html += QStringLiteral("<tr>");
            for (const QString &c : cells)
                html += QStringLiteral("<td>") + htmlText(c) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
        put(out, html.toUtf8());
    }
    put(out, "</body>\n</html>\n");
}

void WriteReportRowsRtf(QIODevice &out, const std::vector<PreparedPageRows> &pages,
                        const std::vector<std::vector<double>> &columns, double pageWidthPt, double pageHeightPt)
{
    // The paper of the report (A4 portrait when unknown); the columns keep the proportions they
    // have on the report's page and together fill the width between the margins.
    const int paperW = pageWidthPt > 0 ? int(pageWidthPt * 20 + 0.5) : kRtfA4Width;
    // Points times 20 are twips, rounded to the nearest: 841.89 pt gives 16837.8 and so 16838.
    const int paperH = pageHeightPt > 0 ? int(pageHeightPt * 20 + 0.5) : kRtfA4Height;
    // On A4 portrait this leaves 11906 - 1700 = 10206 twips for the columns.
    const int usable = paperW - 2 * kRtfMargin;
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\uc1";
    head += "\\paperw" + QByteArray::number(paperW) + "\\paperh" + QByteArray::number(paperH);
    head += "\\margl" + QByteArray::number(kRtfMargin) + "\\margr" + QByteArray::number(kRtfMargin);
    if (paperW > paperH)
        head += "\\landscape";
    head += "\\f0\\fs20\r\n";
    put(out, head);
    for (size_t p = 0; p < pages.size(); ++p) {
        // The break goes before each page except the first, so the document does not end with an
        // empty page.
        if (p)
            put(out, "\\page\r\n");
        // The widest row sets the number of cells for the whole page; shorter rows are filled up
        // with empty ones.
        qsizetype count = 0;
        for (const QStringList &cells : pages[p])
            count = std::max(count, cells.size());
        // the right edge of each cell, in twips from the left margin
        QByteArray edges;
        // The columns argument may be empty or shorter than the pages; such a page gets equal
        // widths.
        const std::vector<double> rights = p < columns.size() ? columns[p] : std::vector<double>();
        const double full = rights.empty() ? 0 : rights.back();
        for (qsizetype i = 0; i < count; ++i) {
            int edge;
            // The report's own edges are used only if there is one for each cell. Edges 100, 300
            // and 400 over 10206 twips give 2552, 7655 and 10206; without usable edges three cells
            // end at 3402, 6804 and 10206.
            if (qsizetype(rights.size()) == count && full > 0)
                edge = int(rights[size_t(i)] / full * usable + 0.5);
            else
                edge = int(double(usable) * double(i + 1) / double(count) + 0.5);
            edges += "\\cellx" + QByteArray::number(edge);
        }
        QByteArray body;
        for (const QStringList &cells : pages[p]) {
            // RTF has no table object, so every row repeats the full definition with its cell
            // edges.
            body += "\\trowd\\trgaph60" + edges + "\r\n";
            // The loop runs to count, not to the row's size, so that the "\cell" marks match the
            // "\cellx" edges. For a missing cell value(i) gives an empty string.
            for (qsizetype i = 0; i < count; ++i)
                // the text in a group of its own with its font: a reader that opens the row at the
                // first plain letter (unrtf) then keeps a letter beyond ASCII in its cell
                body += "\\pard\\intbl {\\f0 " + rtfText(cells.value(i)) + "}\\cell ";
            body += "\\row\r\n";
        }
        // A paragraph outside the table ends it; a page without rows consists of this paragraph
        // alone.
        body += "\\pard\\par\r\n";
        put(out, body);
    }
    put(out, "}\r\n");
}

// Tries the text as a date or time first, then scans it as a number character by character. The
// outputs have meaning only when the result is true.
bool ReportCellValue(const QString &text, double &value, QString &numberFormat)
{
    const FormatSettings &fs = GetFormatSettings();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // dd.mm.yyyy, hh:mm[:ss], dd.mm.yyyy hh:mm[:ss]
    static const QRegularExpression dateTime(
        QStringLiteral("^(?:(\\d{2})\\.(\\d{2})\\.(\\d{4}))?\\s*(?:(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch dm = dateTime.match(t);
    // Both halves of the pattern are optional, so at least one of them must really have matched.
    if (dm.hasMatch() && (dm.capturedLength(1) > 0 || dm.capturedLength(4) > 0)) {
        DateTime d = 0, tm = 0;
        // A text with the shape of a date but no such day, as 31.02.2024, stays a text and is not
        // tried as a number.
        if (dm.capturedLength(1) > 0
            && !dt::TryEncodeDate(dm.captured(3).toInt(), dm.captured(2).toInt(), dm.captured(1).toInt(), d))
            return false;
        // Missing seconds are an empty capture, which toInt turns into 0.
        if (dm.capturedLength(4) > 0
            && !dt::TryEncodeTime(dm.captured(4).toInt(), dm.captured(5).toInt(), dm.captured(6).toInt(), 0, tm))
            return false;
        // the sheets count days from 1900 with a 29 February that never was: earlier dates stay texts
        if (dm.capturedLength(1) > 0 && d < 61)
            return false;
        // Whole days plus the fraction of a day: 01.03.1900 12:00 gives 61.5, and a time alone
        // stays below 1.
        value = d + tm;
        const QString time = dm.capturedLength(6) > 0 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
        numberFormat = dm.capturedLength(1) == 0 ? time
                       : dm.capturedLength(4) == 0 ? QStringLiteral("dd.mm.yyyy")
                                                   : QStringLiteral("dd.mm.yyyy ") + time;
        return true;
    }
    // numbers: a sign, digits in groups of three after a first group (blanks, non-breaking
    // blanks or the thousand separator between), the decimal separator and decimals
    QString digits;
    bool negative = false, grouped = false;
    // Stays -1 until the decimal separator is met, then counts the digits after it.
    int decimals = -1;
    qsizetype i = 0;
    // The typographic minus U+2212 is accepted beside the hyphen. A sign with nothing after it
    // fails later, as intDigits is still 0.
    if (t[0] == u'-' || t[0] == u'\u2212') {
        negative = true;
        ++i;
    }
    // run counts the digits since the last group mark, intDigits all digits before the decimal
    // separator.
    int run = 0, groups = 0, intDigits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts the digits of other scripts, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            if (decimals >= 0)
                ++decimals;
            else {
                ++run;
                ++intDigits;
            }
        } else if (decimals < 0 && (c == fs.ThousandSeparator || c == u' ' || c == u'\u00A0' || c == u'\u202F')
                   && run > 0 && (groups == 0 ? run <= 3 : run == 3)) {
            // A mark is accepted after one to three digits the first time and after exactly three
            // from then on. "1 234 567" passes, "1234 567" fails at the blank, and "12 34" fails
            // at the end with run at 2.
            grouped = true;
            ++groups;
            run = 0;
        } else if (decimals < 0 && c == fs.DecimalSeparator && intDigits > 0) {
            if (grouped && run != 3)
                return false;
            decimals = 0;
            digits += u'.';
        } else {
            return false;
        }
    }
    // Refuses a text without integer digits, one that ends in the decimal separator ("5,") and one
    // whose last group is not complete.
    if (intDigits == 0 || decimals == 0 || (grouped && decimals < 0 && run != 3))
        return false;
    // a whole number with a leading zero ("007") or longer than nine digits (codes, bar codes,
    // tax numbers) is a text, and so is anything beyond the 15 digits a sheet keeps
    if (!grouped && decimals < 0 && ((intDigits > 1 && digits.startsWith(u'0')) || intDigits > 9))
        return false;
    // Decimals count as well: 13 digits with 2 decimals pass, 14 with 2 do not.
    if (intDigits + std::max(decimals, 0) > 15)
        return false;
    bool ok = false;
    value = digits.toDouble(&ok);
    if (!ok)
        return false;
    if (negative)
        value = -value;
    // Format codes use the comma and point regardless of the process's separators. With a decimal
    // comma, "-1 234,50" gives the value -1234.5 and the format "#,##0.00".
    numberFormat = (grouped ? QStringLiteral("#,##0") : QStringLiteral("0"))
                   + (decimals > 0 ? QStringLiteral(".") + QString(decimals, u'0') : QString());
    return true;
}

void WriteReportRowsXlsx(const QString &fileName, const std::vector<PreparedPageRows> &pages)
{
    XlsxBookWriter book;
    // Cell styles by number format, so that cells shown alike share one style in the workbook.
    QHash<QString, int> styles;
    int row = 0;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows) {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                // An empty cell is left out of the sheet, but i still advances, so the cells after
                // it keep their columns.
                if (cells[i].isEmpty())
                    continue;
                double value = 0;
                QString format;
                const char *err;
                if (ReportCellValue(cells[i], value, format)) {
                    // A new key starts at 0, which here means that no style has been added for
                    // this format yet.
                    int &style = styles[format];
                    if (!style)
                        style = book.AddStyle(false, format);
                    err = book.WriteNumber(row, int(i), value, style);
                } else {
                    err = book.WriteText(row, int(i), cells[i], 0);
                }
                // The book reports an error as a returned text and success as null; raising here
                // skips the Save below.
                if (err)
                    throw Exception(QString::fromUtf8(err));
            }
            // The counter is not reset between pages, so their rows follow one another on one
            // sheet.
            ++row;
        }
    book.Save(fileName);
}

void ExportPreparedReport(const PreparedReport &report, const QString &fileName, ReportTableFormat format, bool ansiText)
{
    // The name is checked even when the caller gives a format, so no format can be written under a
    // refused extension.
    const QString refusal = ReportTableRefusal(fileName);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // An explicit format wins over the extension, which is looked at only for None.
    if (format == ReportTableFormat::None)
        format = ReportTableFormatOf(fileName);
    // The rows are built before any file is opened, so a failure here leaves the disk untouched.
    const std::vector<PreparedPageRows> pages = PreparedReportRows(report);
    switch (format) {
    case ReportTableFormat::Csv:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsDelimited(f, pages, QStringLiteral(";"), ansiText); });
        return;
    case ReportTableFormat::Text:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsDelimited(f, pages, QStringLiteral("\t"), ansiText); });
        return;
    case ReportTableFormat::Html:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsHtml(f, pages, report.Title); });
        return;
    case ReportTableFormat::Rtf: {
        // One entry per report page in page order, since the RTF writer pairs edges and rows by
        // index.
        std::vector<std::vector<double>> columns;
        for (const PreparedPage &p : report.Pages)
            columns.push_back(PreparedPageColumns(p));
        // The first page sets the paper for the whole document; a report without pages passes 0
        // and gets A4.
        const double w = report.Pages.empty() ? 0 : report.Pages.front().widthPt;
        const double h = report.Pages.empty() ? 0 : report.Pages.front().heightPt;
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsRtf(f, pages, columns, w, h); });
        return;
    }
    case ReportTableFormat::Excel:
        // The workbook is saved by name rather than to a device, so it bypasses writeThrough.
        WriteFileReplacing(fileName, [&](const QString &temp) { WriteReportRowsXlsx(temp, pages); });
        return;
    // Reached when the extension is unknown too; it leads to the exception below with no file
    // created.
    case ReportTableFormat::None:
        break;
    }
    throw Exception(QStringLiteral("Неизвестный формат файла: ") + fileName);
}
