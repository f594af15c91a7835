// The preview's table export: a prepared report of 300 pages (a column header and 45 lines of six
// cells a page) written as CSV and as an xlsx workbook, against the bare writer given the same
// texts in page order (the rows made beforehand): the cost of finding the lines and cells on the
// pages. Target: at most 1.3 times the bare writer.
#include "BestOfThree.h"
#include "PreparedReportRows.h"
#include "ReportTableExport.h"
#include "XlsxBookWriter.h"
#include "SidesCheck.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

PreparedReport makeReport()
{
    PreparedReport r;
    r.Title = QStringLiteral("Остатки");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    int n = 0;
    for (int p = 0; p < 300; ++p) {
        PreparedPage page;
        page.widthPt = 842;
        page.heightPt = 595;
        for (int line = 0; line < 46; ++line) {
            const double baseline = 30 + line * 12;
            // the cells of a line come in no particular order, as bands lay them out
            for (int c : {3, 0, 5, 1, 4, 2}) {
                PreparedItem t;
                t.text = line == 0 ? QStringLiteral("Колонка %1").arg(c) : QStringLiteral("Товар %1; ячейка %2").arg(++n).arg(c);
                t.rect = QRectF(20 + c * 130, baseline - 9, 120, 11);
                t.baseline = baseline + (c % 2) * 0.25;
                t.font = font;
                page.items.push_back(std::move(t));
            }
            PreparedItem rule;
            rule.kind = PreparedItem::Line;
            rule.rect = QRectF(QPointF(20, baseline + 2), QPointF(800, baseline + 2));
            page.items.push_back(std::move(rule));
        }
        r.Pages.push_back(std::move(page));
    }
    return r;
}

int rowCount(const std::vector<PreparedPageRows> &pages)
{
    int n = 0;
    for (const PreparedPageRows &p : pages)
        n += int(p.size());
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const PreparedReport report = makeReport();
    const std::vector<PreparedPageRows> rows = PreparedReportRows(report);
    const int total = rowCount(rows);

    SameSides("300 pages to CSV", BestOfThree("300 pages to CSV", 1.3,
                [&] {
                    ExportPreparedReport(report, dir.filePath("model.csv"));
                    return total;
                },
                [&] {
                    QFile f(dir.filePath("bare.csv"));
                    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                    WriteReportRowsDelimited(f, rows, QStringLiteral(";"));
                    return total;
                }));
    SameSides("300 pages to xlsx", BestOfThree("300 pages to xlsx", 1.3,
                [&] {
                    ExportPreparedReport(report, dir.filePath("model.xlsx"));
                    return total;
                },
                [&] {
                    XlsxBookWriter book;
                    int r = 0;
                    for (const PreparedPageRows &page : rows)
                        for (const QStringList &cells : page) {
                            for (qsizetype c = 0; c < cells.size(); ++c)
                                book.WriteText(r, int(c), cells[c], 0);
                            ++r;
                        }
                    book.Save(dir.filePath("bare.xlsx"));
                    return r;
                }));
    return SidesExit();
}
