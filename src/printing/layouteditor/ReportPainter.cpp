/*
 * Draws prepared report pages with QPainter, onto a paged device, into a PDF file or into an
 * image. PaintPreparedPage does the drawing for every route. Item positions are in points, 72 to
 * the inch, and each caller passes the scale that turns them into its own device units.
 */
#include "ReportPainter.h"

#include "Exceptions.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

void PaintPreparedPage(QPainter &painter, const PreparedPage &page, double scale)
{
    painter.save();
    for (const PreparedItem &it : page.items) {
        const QRectF r(it.rect.left() * scale, it.rect.top() * scale, it.rect.width() * scale, it.rect.height() * scale);
        // Lines get at least one device unit: 0.25 pt at scale 1.33 would be 0.33, so 1 is used.
        QPen pen(it.penStyle == Qt::NoPen ? QPen(Qt::NoPen) : QPen(it.color, std::max(1.0, it.penWidth * scale), it.penStyle));
        switch (it.kind) {
        case PreparedItem::Text:
            painter.setFont(it.font);
            painter.setPen(it.color);
            // Text is placed by its baseline, not by the top of its rectangle.
            painter.drawText(QPointF(it.rect.left() * scale, it.baseline * scale), it.text);
            break;
        case PreparedItem::Line:
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PreparedItem::Rect:
        case PreparedItem::Ellipse:
        case PreparedItem::RoundRect:
            painter.setPen(pen);
            painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            if (it.kind == PreparedItem::Rect)
                painter.drawRect(r);
            else if (it.kind == PreparedItem::Ellipse)
                painter.drawEllipse(r);
            else
                painter.drawRoundedRect(r, it.radius * scale, it.radius * scale);
            painter.setBrush(Qt::NoBrush);
            break;
        case PreparedItem::Image:
            painter.drawImage(r, it.image);
            break;
        case PreparedItem::Bars:
            for (const PreparedBar &b : it.bars)
                painter.fillRect(QRectF(b.x * scale, b.y * scale, b.w * scale, b.h * scale), it.fill);
            break;
        }
    }
    painter.restore();
}

namespace {

QPageLayout layoutOf(const PreparedPage &page)
{
    // ExactMatch keeps the page's own measurements instead of snapping to a similar standard size.
    // Portrait leaves width and height unswapped, so a wide page stays wide.
    const QPageSize size(QSizeF(page.widthMM, page.heightMM), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

// Paints pages from..to, zero-based and inclusive. A negative or too large "to" means the last
// page. An empty report or range returns true without touching the device.
bool PaintPreparedReport(const PreparedReport &report, QPagedPaintDevice &device, int from, int to)
{
    if (report.Pages.empty())
        return true;
    const int last = int(report.Pages.size()) - 1;
    if (to < 0 || to > last)
        to = last;
    if (from < 0)
        from = 0;
    if (from > to)
        return true;
    // The first page takes its size when the painter begins, so the layout must be set before
    // that; later pages need it before newPage.
    device.setPageLayout(layoutOf(report.Pages[size_t(from)]));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // At 1200 dpi this is about 16.67 device units per point.
    const double scale = device.logicalDpiX() / 72.0;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutOf(report.Pages[size_t(i)]));
            device.newPage();
        }
        PaintPreparedPage(painter, report.Pages[size_t(i)], scale);
    }
    return painter.end();
}

void WriteReportPdf(const PreparedReport &report, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(report.Title);
    writer.setCreator(QStringLiteral("Vexlager"));
    writer.setResolution(1200);
    bool ok = true;
    if (report.Pages.empty()) {
        // An empty report still gives a readable file of one blank page.
        QPainter p;
        ok = p.begin(&writer) && p.end();
    } else {
        ok = PaintPreparedReport(report, writer);
    }
    if (!ok)
        throw EInOutError(QStringLiteral("Не удалось записать файл %1").arg(fileName));
}

QImage RenderPageImage(const PreparedPage &page, double zoomPercent)
{
    // 100 percent means 96 dpi: the scale is 1.333 and a page 595 pt wide becomes 793 pixels.
    const double dpi = 96.0 * zoomPercent / 100.0;
    const double scale = dpi / 72.0;
    QImage img(std::max(1, int(std::lround(page.widthPt * scale))), std::max(1, int(std::lround(page.heightPt * scale))),
               QImage::Format_ARGB32_Premultiplied);
    // Fonts sized in points follow the image's resolution, so it must agree with scale and be set
    // before the painter starts.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PaintPreparedPage(p, page, scale);
    p.end();
    return img;
}

QImage RenderPageThumbnail(const PreparedPage &page, int width)
{
    // Picks the zoom that yields the wanted width: 200 pixels for a 600 pt page, which is 800
    // pixels at 100 percent, gives 25. A page without width falls back to 10 percent.
    const double zoom = page.widthPt > 0 ? width / (page.widthPt * 96.0 / 72.0) * 100.0 : 10.0;
    return RenderPageImage(page, zoom);
}
