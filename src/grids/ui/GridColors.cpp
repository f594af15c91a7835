/*
 * Shades a colour by moving each of its channels towards white or black, and derives the default
 * gradient colours that way.
 */
#include "GridColors.h"

#include "QtColors.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>

TColor GetShadowColor(TColor color, int amount)
{
    const QColor q = ColorToQColor(color);
    if (!q.isValid())
        return color;
    amount = std::clamp(amount, -100, 100);
    // Integer arithmetic: 240 at -25 gives 240 - 60 = 180, and 100 at 75 gives 100 + 116 = 216.
    auto ch = [amount](int v) { return amount < 0 ? v - v * (-amount) / 100 : v + (255 - v) * amount / 100; };
    return RGBToColor(ch(q.red()), ch(q.green()), ch(q.blue()));
}

TColor GetHighLightColor(TColor color, int amount) { return GetShadowColor(color, std::abs(amount)); }

TColor DefaultGradientEndColor() { return GetShadowColor(0xF0F0F0, -25); }
TColor DefaultGradientHighlightStartColor() { return GetShadowColor(clHighlight, 75); }
TColor DefaultGradientHighlightEndColor() { return GetShadowColor(clHighlight, 20); }
