/*
 * Loads the five indicator pictures from the program's resources once, on the first request, and
 * picks the picture number for a row from the dataset state and the row's flags.
 */
#include "IndicatorImages.h"

#include <QtGlobal>
#include <array>

static void initGridResources() { Q_INIT_RESOURCE(grids); }

const QImage &IndicatorImage(int index)
{
    static const std::array<QImage, IndicatorImageCount> images = [] {
        initGridResources();
        const char *names[IndicatorImageCount] = {"ZVDBGARROW", "ZVDBEDIT", "ZVDBINSERT", "ZVDBMULTIDOT",
                                                  "ZVDBMULTIARROW"};
        std::array<QImage, IndicatorImageCount> a;
        for (int i = 0; i < IndicatorImageCount; ++i)
            a[i] = QImage(QStringLiteral(":/grids/%1.png").arg(QLatin1String(names[i])));
        return a;
    }();
    static const QImage none;
    // A number outside 0 to 4, such as the -1 IndicatorIndex gives for a plain row, yields the
    // null image.
    return index >= 0 && index < IndicatorImageCount ? images[index] : none;
}

int IndicatorIndex(DataSetState state, bool current, bool selected)
{
    if (!current && !selected)
        return -1;
    switch (state) {
    case dsBrowse:
        if (selected && current)
            return 4;
        return selected ? 3 : 0;
    case dsEdit:
        return 1;
    case dsInsert:
        return 2;
    default:
        return 0;
    }
}
