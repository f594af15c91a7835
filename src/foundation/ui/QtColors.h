#pragma once
// Stored Windows colour values and QColor: plain colours by their bytes, system colours from
// the application palette, clNone and clDefault as an invalid QColor.
#include "WinColors.h"

#include <QColor>

QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);
