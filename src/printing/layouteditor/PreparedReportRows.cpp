#include "PreparedReportRows.h"

#include <algorithm>

namespace {

// Baselines this close (points) are one line.
constexpr double kBaselineTolerance = 1.0;

} // namespace

namespace {

using Line = std::vector<const PreparedItem *>;

// The page's lines, top to bottom, each left to right.
std::vector<Line> pageLines(const PreparedPage &page)
{
    std::vector<const PreparedItem *> texts;
    for (const PreparedItem &it : page.items)
        if (it.kind == PreparedItem::Text && !it.text.isEmpty())
            texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PreparedItem *a, const PreparedItem *b) { return a->baseline < b->baseline; });
    std::vector<Line> lines;
    size_t i = 0;
    while (i < texts.size()) {
        // A line takes every text within the tolerance of its first (topmost) baseline.
        const double first = texts[i]->baseline;
        size_t end = i;
        while (end < texts.size() && texts[end]->baseline - first <= kBaselineTolerance)
            ++end;
        Line line(texts.begin() + std::ptrdiff_t(i), texts.begin() + std::ptrdiff_t(end));
        std::stable_sort(line.begin(), line.end(),
                         [](const PreparedItem *a, const PreparedItem *b) { return a->rect.left() < b->rect.left(); });
        lines.push_back(std::move(line));
        i = end;
    }
    return lines;
}

// The columns of a page come from its line with the most texts (the last of equals: the rows
// of a table rather than a heading): column k reaches from the middle of the gap before its
// text to the middle of the gap after it. The first starts at the page's left, the last ends
// with the rightmost text.
std::vector<double> columnEdges(const std::vector<Line> &lines)
{
    const Line *widest = nullptr;
    for (const Line &l : lines)
        if (!widest || l.size() >= widest->size())
            widest = &l;
    std::vector<double> rights;
    if (!widest)
        return rights;
    for (size_t k = 0; k + 1 < widest->size(); ++k) {
        const QRectF a = (*widest)[k]->rect, b = (*widest)[k + 1]->rect;
        double edge = (a.right() + b.left()) / 2;
        if (a.right() > b.left()) // overlapping texts: between their middles
            edge = (a.center().x() + b.center().x()) / 2;
        rights.push_back(edge);
    }
    double last = widest->back()->rect.right();
    for (const Line &l : lines)
        for (const PreparedItem *t : l)
            last = std::max(last, t->rect.right());
    rights.push_back(last);
    return rights;
}

// The column a text stands in: the one where it starts (a heading wider than one column starts
// the columns it spans; a text right of the last column stands in the last).
size_t columnOf(const PreparedItem *t, const std::vector<double> &rights)
{
    const double start = t->rect.left() + std::min(0.5, t->rect.width() / 2);
    size_t k = 0;
    while (k + 1 < rights.size() && start > rights[k])
        ++k;
    return k;
}

} // namespace

PreparedPageRows PreparedPageRowsOf(const PreparedPage &page)
{
    const std::vector<Line> lines = pageLines(page);
    const std::vector<double> rights = columnEdges(lines);
    PreparedPageRows rows;
    for (const Line &line : lines) {
        // each text in its column, empty cells before it; two texts in one column keep their
        // order, the later one moved to the next column
        QStringList cells;
        cells.reserve(qsizetype(line.size()));
        for (const PreparedItem *t : line) {
            const qsizetype k = std::max<qsizetype>(qsizetype(columnOf(t, rights)), cells.size());
            while (cells.size() < k)
                cells << QString();
            cells << t->text;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<double> PreparedPageColumns(const PreparedPage &page)
{
    return columnEdges(pageLines(page));
}

std::vector<PreparedPageRows> PreparedReportRows(const PreparedReport &report)
{
    std::vector<PreparedPageRows> pages;
    pages.reserve(report.Pages.size());
    for (const PreparedPage &p : report.Pages)
        pages.push_back(PreparedPageRowsOf(p));
    return pages;
}
