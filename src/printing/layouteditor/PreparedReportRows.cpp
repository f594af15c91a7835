#include "PreparedReportRows.h"

#include <algorithm>

namespace {

// Baselines this close (points) are one line.
constexpr double kBaselineTolerance = 1.0;

} // namespace

PreparedPageRows PreparedPageRowsOf(const PreparedPage &page)
{
    std::vector<const PreparedItem *> texts;
    for (const PreparedItem &it : page.items)
        if (it.kind == PreparedItem::Text && !it.text.isEmpty())
            texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PreparedItem *a, const PreparedItem *b) { return a->baseline < b->baseline; });
    PreparedPageRows rows;
    size_t i = 0;
    while (i < texts.size()) {
        // A line takes every text within the tolerance of its first (topmost) baseline.
        const double first = texts[i]->baseline;
        size_t end = i;
        while (end < texts.size() && texts[end]->baseline - first <= kBaselineTolerance)
            ++end;
        std::vector<const PreparedItem *> line(texts.begin() + std::ptrdiff_t(i), texts.begin() + std::ptrdiff_t(end));
        std::stable_sort(line.begin(), line.end(),
                         [](const PreparedItem *a, const PreparedItem *b) { return a->rect.left() < b->rect.left(); });
        QStringList cells;
        cells.reserve(qsizetype(line.size()));
        for (const PreparedItem *t : line)
            cells << t->text;
        rows.push_back(std::move(cells));
        i = end;
    }
    return rows;
}

std::vector<PreparedPageRows> PreparedReportRows(const PreparedReport &report)
{
    std::vector<PreparedPageRows> pages;
    pages.reserve(report.Pages.size());
    for (const PreparedPage &p : report.Pages)
        pages.push_back(PreparedPageRowsOf(p));
    return pages;
}
