// The preview's thumbnail column of a 500-page report against drawing the 500 pages once at
// thumbnail size, in the same run. Target: at most 1.2 x. "bench_preview_thumbs PAGES" runs
// another size. The window side counts opening the window (the pages handed over, as a layout
// run hands them), drawing every row's thumbnail once and closing it. Every thumbnail of the
// window must be the bare side's picture of the same page (else this exits 1).
#include "BandEngine.h"
#include "BenchSize.h"
#include "PreviewUnit.h"
#include "ReportPainter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

PreparedReport pagesOfText(int count)
{
    PreparedReport rep;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(9);
    for (int p = 0; p < count; ++p) {
        PreparedPage page;
        page.widthPt = 595;
        page.heightPt = 842;
        for (int l = 0; l < 50; ++l) {
            PreparedItem it;
            it.text = QStringLiteral("Страница %1, строка %2: Аспирин 500 мг №20").arg(p + 1).arg(l + 1);
            it.font = f;
            it.rect = QRectF(40, 40 + l * 15, 400, 12);
            it.baseline = it.rect.top() + 10;
            page.items.push_back(it);
            PreparedItem line;
            line.kind = PreparedItem::Line;
            line.rect = QRectF(QPointF(40, 53 + l * 15), QPointF(550, 53 + l * 15));
            page.items.push_back(line);
        }
        rep.Pages.push_back(std::move(page));
    }
    return rep;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 500;
    PreparedReport rep = pagesOfText(count);
    RenderPageThumbnail(rep.Pages[0], TRepoEditPreview::kThumbWidth); // warm the font caches
    {
        // The first window of a process sets up the widget style and loads its pictures (some
        // 50 ms here); the program has done so with its main window before any preview opens.
        TRepoEditPreview first(pagesOfText(1), nullptr, QString());
    }
    QElapsedTimer t;
    t.start();
    std::vector<QImage> bareThumbs;
    bareThumbs.reserve(rep.Pages.size());
    for (const PreparedPage &p : rep.Pages)
        bareThumbs.push_back(RenderPageThumbnail(p, TRepoEditPreview::kThumbWidth));
    const double bare = t.nsecsElapsed() / 1e9;
    int differing = 0;
    t.restart();
    double opened = 0, drawn = 0, compared = 0;
    {
        // The window with its column, every row's thumbnail drawn once (as scrolling shows them).
        // The window takes the pages over, as a layout run hands them to it.
        TRepoEditPreview w(std::move(rep), nullptr, QString());
        opened = t.nsecsElapsed() / 1e9;
        for (int i = 0; i < count; ++i)
            w.ThumbnailOf(i);
        drawn = t.nsecsElapsed() / 1e9 - opened;
        // The comparison with the bare side's pictures is not timed.
        QElapsedTimer c;
        c.start();
        if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
            bareThumbs.back().fill(Qt::black);
        for (int i = 0; i < count; ++i)
            differing += w.ThumbnailOf(i) != bareThumbs[size_t(i)];
        compared = c.nsecsElapsed() / 1e9;
    }
    const double window = t.nsecsElapsed() / 1e9 - compared;
    std::printf("window opened in %.3f s, thumbnails drawn in %.3f s, closed in %.3f s\n", opened, drawn, window - opened - drawn);
    const double ratio = window / bare;
    std::printf("pages %d: preview with thumbnails %.3f s, pages at thumbnail size %.3f s, ratio %.2f (target <= 1.2) %s\n",
                count, window, bare, ratio, ratio <= 1.2 ? "OK" : "SLOW");
    std::printf("thumbnails unlike the bare side's pictures: %d of %d%s\n", differing, count, differing ? "  DIFFERENT" : "");
    return WithinTarget(ratio <= 1.2) && differing == 0 ? 0 : 1;
}
