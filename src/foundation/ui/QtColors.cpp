/*
 * Converts between stored Windows colour numbers and QColor. System colours are looked up in the
 * application palette at the moment of the call, so a result does not follow later palette
 * changes. The way back gives only plain RGB or clNone, so a system colour does not survive a
 * round trip.
 */
#include "QtColors.h"

#include <QApplication>
#include <QPalette>

namespace {
// Several indexes share one palette role, and an index without a case gets the window background.
QColor systemColor(int index)
{
    const QPalette p = QApplication::palette();
    switch (index) {
    case 0x01: case 0x0C: return p.color(QPalette::Window);
    case 0x02: case 0x0A: case 0x1B: case 0x0D: case 0x1D: return p.color(QPalette::Highlight);
    case 0x03: case 0x0B: case 0x1C: case 0x10: return p.color(QPalette::Mid);
    case 0x04: case 0x0F: case 0x1E: return p.color(QPalette::Button);
    case 0x05: return p.color(QPalette::Base);
    case 0x06: case 0x15: return p.color(QPalette::Shadow);
    case 0x07: case 0x08: return p.color(QPalette::Text);
    case 0x09: case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x11: case 0x13: return p.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x14: return p.color(QPalette::Light);
    case 0x16: return p.color(QPalette::Midlight);
    case 0x17: return p.color(QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::ToolTipBase);
    case 0x1A: return p.color(QPalette::Link);
    default: return p.color(QPalette::Window);
    }
}
} // namespace

// The special values are tested first, then both system spellings, then plain bytes. For example
// 0xFF00000F has all ones in its high byte, so its low byte 0x0F is the index and the Button
// colour is returned.
QColor ColorToQColor(TColor color)
{
    if (color == clNone || color == clDefault)
        return QColor();
    if (IsSystemColor(color))
        return systemColor(SystemColorIndex(color));
    // The later spelling of a system colour (the high byte all ones), as stored defaults and
    // settings written by newer versions of the program have it.
    if ((quint32(color) & 0xFFFFFF00u) == 0xFF000000u)
        return systemColor(int(quint32(color) & 0xFFu));
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

TColor QColorToColor(const QColor &color)
{
    // clDefault also becomes an invalid QColor, so it comes back as clNone.
    if (!color.isValid())
        return clNone;
    // Colours held in another model, such as HSV, are converted first; the alpha value is dropped.
    const QColor c = color.toRgb();
    return RGBToColor(c.red(), c.green(), c.blue());
}
