#pragma once
// Colour shading of the grids: lighter and darker shades of a stored colour (system colours
// resolved from the application palette) in place of the platform's shading functions.
#include "WinColors.h"

// The colour moved the given percentage of the way to white (positive) or black (negative),
// -100 .. 100.
TColor GetShadowColor(TColor color, int amount);
// A lighter shade (the amount's size is used).
TColor GetHighLightColor(TColor color, int amount);

TColor DefaultGradientEndColor();
TColor DefaultGradientHighlightStartColor();
TColor DefaultGradientHighlightEndColor();
