#include "ReportTableExport.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "XlsxBookWriter.h"
#include "zvDB.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

// The width of an RTF cell in twips, and the first cell's right edge.
constexpr int kRtfCellTwips = 2000;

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
// beyond ASCII as a UTF-16 unit "\uN?" (N signed, as the format has it). A run of such units is
// a group of its own ("{\u1040?\u1041?}"), so that no reader takes the text after the run's
// last replacement character for a part of it.
QByteArray rtfText(const QString &s)
{
    QByteArray r;
    r.reserve(s.size());
    bool inRun = false;
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 && !inRun) {
            r += '{';
            inRun = true;
        } else if (c < 0x80 && inRun) {
            r += '}';
            inRun = false;
        }
        if (c == u'\\' || c == u'{' || c == u'}') {
            r += '\\';
            r += char(c);
        } else if (c == u'\t') {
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
            r += QByteArray::number(int(qint16(c)));
            r += '?';
        }
    }
    if (inRun)
        r += '}';
    return r;
}

void writeThrough(const QString &fileName, const std::function<void(QIODevice &)> &write)
{
    WriteFileReplacing(fileName, [&](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ") + f.errorString());
        write(f);
        if (!f.flush())
            throw EInOutError(QStringLiteral("Ошибка записи: ") + f.errorString());
        f.close();
    });
}

} // namespace

ReportTableFormat ReportTableFormatOf(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("csv"))
        return ReportTableFormat::Csv;
    if (ext == QLatin1String("txt"))
        return ReportTableFormat::Text;
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xls"))
        return ReportTableFormat::Excel;
    if (ext == QLatin1String("rtf"))
        return ReportTableFormat::Rtf;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return ReportTableFormat::Html;
    return ReportTableFormat::None;
}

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

QStringList ReportTableFormatFilters()
{
    return {QStringLiteral("Файлы CSV (*.csv)"), QStringLiteral("Книги Excel (*.xlsx *.xls)"),
            QStringLiteral("Документы RTF (*.rtf)"), QStringLiteral("Текстовые файлы (*.txt)"),
            QStringLiteral("Страницы HTML (*.html *.htm)")};
}

void WriteReportRowsDelimited(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &delimiter)
{
    QString line;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows) {
            line.resize(0);
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (i)
                    line += delimiter;
                AppendDelimitedCell(line, cells[i], delimiter);
            }
            put(out, Codepage::toAnsi(line) + "\r\n");
        }
}

void WriteReportRowsHtml(QIODevice &out, const std::vector<PreparedPageRows> &pages, const QString &title)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + htmlText(title)
                   + QStringLiteral("</title>\n</head>\n<body>\n");
    put(out, html.toUtf8());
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

void WriteReportRowsRtf(QIODevice &out, const std::vector<PreparedPageRows> &pages)
{
    put(out, "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\uc1\\f0\\fs20\r\n");
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p)
            put(out, "\\page\r\n");
        QByteArray body;
        for (const QStringList &cells : pages[p]) {
            body += "\\trowd\\trgaph60";
            for (qsizetype i = 0; i < cells.size(); ++i)
                body += "\\cellx" + QByteArray::number(kRtfCellTwips * (i + 1));
            body += "\r\n";
            for (const QString &c : cells)
                body += "\\pard\\intbl " + rtfText(c) + "\\cell ";
            body += "\\row\r\n";
        }
        body += "\\pard\\par\r\n";
        put(out, body);
    }
    put(out, "}\r\n");
}

void WriteReportRowsXlsx(const QString &fileName, const std::vector<PreparedPageRows> &pages)
{
    XlsxBookWriter book;
    int row = 0;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows) {
            for (qsizetype i = 0; i < cells.size(); ++i)
                if (const char *err = book.WriteText(row, int(i), cells[i], 0))
                    throw Exception(QString::fromUtf8(err));
            ++row;
        }
    book.Save(fileName);
}

void ExportPreparedReport(const PreparedReport &report, const QString &fileName, ReportTableFormat format)
{
    if (format == ReportTableFormat::None)
        format = ReportTableFormatOf(fileName);
    const std::vector<PreparedPageRows> pages = PreparedReportRows(report);
    switch (format) {
    case ReportTableFormat::Csv:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsDelimited(f, pages, QStringLiteral(";")); });
        return;
    case ReportTableFormat::Text:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsDelimited(f, pages, QStringLiteral("\t")); });
        return;
    case ReportTableFormat::Html:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsHtml(f, pages, report.Title); });
        return;
    case ReportTableFormat::Rtf:
        writeThrough(fileName, [&](QIODevice &f) { WriteReportRowsRtf(f, pages); });
        return;
    case ReportTableFormat::Excel:
        WriteFileReplacing(fileName, [&](const QString &temp) { WriteReportRowsXlsx(temp, pages); });
        return;
    case ReportTableFormat::None:
        break;
    }
    throw Exception(QStringLiteral("Неизвестный формат файла: ") + fileName);
}
