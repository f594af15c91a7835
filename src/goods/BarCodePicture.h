#pragma once
// The rules of the barcode picture editor without its window: which options apply to which
// symbology (the enabling table), how the typed code is formatted before drawing, and the
// picture itself (drawn by the one barcode painter of the printing layer).
//
// Enabling: the check character for Interleaved 2 of 5, Code 11, Code 93 and Code 128; bearer
// bars for Interleaved 2 of 5; guard characters for Codabar and Code 39; the subset A/B for
// Code 128; the supplemental code for UPC/EAN, and after it in a chain "Контролировать формат",
// "Недостающие нули - спереди" (while the format is controlled), "Выставлять контрольный символ"
// (not for UPC-E) and "Форматировать текст ввода". A disabled option is off whatever its box says.
//
// Formatting (UPC/EAN with "Контролировать формат"): the code is cut to the data length (11, 6,
// 7, 12), padded with zeros in front or behind, and, except for UPC-E, given its check digit when
// asked; the field shows the cut text, or with "Форматировать текст ввода" the result. A code that
// is no digits raises the painter's refusal (the window then keeps its last picture).
#include "BarcodePainter.h"

#include <QFont>
#include <QImage>
#include <QString>

struct TBarCodePictureOptions
{
    int Type = bcEAN_13;
    bool AddCheckChar = false, BearerBars = false, ShowCode = true, ShowGuardChars = false, TallGuardBars = false;
    bool SubsetA = true;
    double SpaceRatio = 1, Width = 12;
    QString DopBar;
    bool CheckFormat = true, FirstNULL = false, ControlCheck = true, FormatEdit = false;
};

struct TBarCodeEnabling
{
    bool AddCheckChar = false, BearerBars = false, ShowGuardChars = false, Subset = false, DopBar = false;
    bool CheckFormat = false, FirstNULL = false, ControlCheck = false, FormatEdit = false;
};
TBarCodeEnabling BarCodeEnabling(const TBarCodePictureOptions &Options);

struct TBarCodeText
{
    QString Drawn; // the code handed to the painter
    QString Field; // what the code field shows afterwards
};
TBarCodeText ApplyBarCodeText(const TBarCodePictureOptions &Options, const QString &Field);

// The painter's options from the window's (disabled options off).
TBarcodeOptions BarCodePainterOptions(const TBarCodePictureOptions &Options);
// The picture of a code: white ground, the symbol over the whole size; raises the painter's refusals.
QImage RenderBarCodePicture(const TBarCodePictureOptions &Options, const QString &Drawn, const QSize &Size, const QFont &Font);
