#pragma once
// Colours as the program stores them (ini files, layouts, the database): Windows colour
// values, 0x00BBGGRR for a plain colour, clNone and clDefault as markers, 0x80000000 + index
// for a system colour. Stored as signed decimal numbers. QColor conversion is in the
// user-interface library (QtColors.h).
#include <QtGlobal>

using TColor = qint32;

constexpr TColor RGBToColor(int r, int g, int b) { return TColor((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF)); }
constexpr int ColorRed(TColor c) { return c & 0xFF; }
constexpr int ColorGreen(TColor c) { return (c >> 8) & 0xFF; }
constexpr int ColorBlue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr bool IsSystemColor(TColor c) { return (quint32(c) & 0xFF000000u) == 0x80000000u; }
constexpr int SystemColorIndex(TColor c) { return int(quint32(c) & 0xFFu); }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;

// System colours (the index is the system colour number).
constexpr TColor clScrollBar = clSystemColor | 0x00, clBackground = clSystemColor | 0x01,
                 clActiveCaption = clSystemColor | 0x02, clInactiveCaption = clSystemColor | 0x03,
                 clMenu = clSystemColor | 0x04, clWindow = clSystemColor | 0x05, clWindowFrame = clSystemColor | 0x06,
                 clMenuText = clSystemColor | 0x07, clWindowText = clSystemColor | 0x08,
                 clCaptionText = clSystemColor | 0x09, clActiveBorder = clSystemColor | 0x0A,
                 clInactiveBorder = clSystemColor | 0x0B, clAppWorkSpace = clSystemColor | 0x0C,
                 clHighlight = clSystemColor | 0x0D, clHighlightText = clSystemColor | 0x0E,
                 clBtnFace = clSystemColor | 0x0F, clBtnShadow = clSystemColor | 0x10,
                 clGrayText = clSystemColor | 0x11, clBtnText = clSystemColor | 0x12,
                 clInactiveCaptionText = clSystemColor | 0x13, clBtnHighlight = clSystemColor | 0x14,
                 cl3DDkShadow = clSystemColor | 0x15, cl3DLight = clSystemColor | 0x16,
                 clInfoText = clSystemColor | 0x17, clInfoBk = clSystemColor | 0x18,
                 clHotLight = clSystemColor | 0x1A, clGradientActiveCaption = clSystemColor | 0x1B,
                 clGradientInactiveCaption = clSystemColor | 0x1C, clMenuHighlight = clSystemColor | 0x1D,
                 clMenuBar = clSystemColor | 0x1E;
