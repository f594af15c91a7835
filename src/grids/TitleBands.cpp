/*
 * Turns column captions into header bands by walking each visible column down its levels and
 * widening every band but the last to both sides. The result is indexed by column and then by
 * level minus one, and the columns of a joined band each carry their own copy of it.
 */
#include "TitleBands.h"

#include "zvStringUtils.h"

int TitleLevelCount(const QString &caption)
{
    return int(caption.count(QLatin1Char('|'))) + 1;
}

std::vector<std::vector<TitleBand>> computeTitleBands(const std::vector<TitleColumn> &columns, bool colLines,
                                                      int lineWidth)
{
    const int n = int(columns.size());
    std::vector<std::vector<TitleBand>> out(n);
    const QString bar = QStringLiteral("|");
    const int line = colLines ? lineWidth : 0;
    for (int c = 0; c < n; ++c) {
        if (!columns[c].Visible)
            continue;
        const int levels = TitleLevelCount(columns[c].Caption);
        int wl = 0, wr = n - 1;
        for (int level = 1; level <= levels; ++level) {
            TitleBand band;
            band.First = band.Last = c;
            band.Width = columns[c].Width;
            band.Text = GetDelimitedItem(columns[c].Caption, level, bar);
            if (level < levels) {
                // A hidden column, or one whose caption ends at this level, stops the widening.
                auto joins = [&](int i) {
                    return columns[i].Visible && TitleLevelCount(columns[i].Caption) > level
                        && GetDelimitedItem(columns[i].Caption, level, bar) == band.Text;
                };
                for (int i = c - 1; i >= wl && joins(i); --i) {
                    band.First = i;
                    band.Width += columns[i].Width + line;
                }
                for (int i = c + 1; i <= wr && joins(i); ++i) {
                    band.Last = i;
                    band.Width += columns[i].Width + line;
                }
            }
            // The next level may not leave this band: with "A|x|1", "A|x|2" and "B|x|3" the level
            // 2 band "x" of the first column covers two columns, not three.
            wl = band.First;
            wr = band.Last;
            out[c].push_back(band);
        }
    }
    return out;
}
