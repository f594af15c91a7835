#pragma once
// Multi-level grid titles: a caption holds levels separated by "|" (level 1 at the top). On
// every level but a column's last one, neighbouring columns whose caption has the same text
// on that level, and that already share the band of the level above, are joined into one band.
#include <QString>
#include <vector>

struct TitleColumn
{
    QString Caption;
    int Width = 0;
    bool Visible = true;
};

struct TitleBand
{
    int First = 0;   // first and last column of the band
    int Last = 0;
    int Width = 0;   // the columns' widths plus the lines between them
    QString Text;
};

// The number of caption levels of a title.
int TitleLevelCount(const QString &caption);

// For each column its bands, level 1 first (empty for a hidden column or without titles).
std::vector<std::vector<TitleBand>> computeTitleBands(const std::vector<TitleColumn> &columns, bool colLines,
                                                      int lineWidth);
