#pragma once
// The one barcode encoder and painter of the program: the ten symbologies of the layouts'
// barcode object (TREBarcode), the price tags and the barcode generator window draw through it.
//
// What it promises:
// - EncodeBarcode turns a code into the element widths of its symbol, the standard's start and
//   stop patterns, guards and check characters included; a symbol it returns scans. Check
//   characters a symbology cannot scan without (EAN/UPC check digits, Code 128's mod 103, Code
//   93's C and K) are always encoded; AddCheckChar switches the optional ones: Interleaved 2 of 5
//   mod 10, Code 39 mod 43, Code 11's C (and K for ten characters or more). Codabar has none.
// - Faults raise Exception with the texts "Недопустимый символ в коде: " + the character,
//   "Неверная длина кода: " + the code, and for an EAN/UPC code given with its check digit
//   "Неверная контрольная цифра: " + the code.
// - EAN/UPC codes take the digits without the check digit (UPC-A 11, EAN-13 12, EAN-8 7) or with
//   it (then it is checked); UPC-E takes 6 digits (number system 0), 7 (number system 0 or 1
//   first) or 8 (with the check digit last). A supplemental code of exactly 2 or 5 digits adds
//   the EAN 2- or 5-digit add-on; any other supplemental text adds none (the objects keep "1" by
//   default). Interleaved 2 of 5 with an odd number of digits gets a leading "0".
// - Code 128 starts in the chosen subset (A, B or C) and switches subset, for the rest of the
//   code, at a character the current subset cannot carry (C: an odd digit or a non-digit);
//   characters above 127 are refused.
// - The painter draws with the narrow module BarWidth thousandths of an inch wide, at least one
//   pixel at 96 per inch (the width of a screen pixel, as the layouts were designed), and shrunk
//   to fit the rectangle; wide elements of the two-width symbologies are BarToSpaceRatio narrow ones,
//   kept between 2 and 3, since readers refuse other ratios.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// Ordinals as TREBarcode's "BARCODETYPE" stores them.
enum TBarcodeType {
    bcUPC_A = 0, bcUPC_E, bcEAN_8, bcEAN_13, bcInterleaved2of5, bcCodabar, bcCode11, bcCode39, bcCode93, bcCode128
};

// Code128Subset: 0 A, 1 B, 2 C.
struct TBarcodeOptions
{
    bool AddCheckChar = true;
    bool BearerBars = false;
    bool ShowCode = true;
    bool ShowGuardChars = false;
    bool TallGuardBars = false;
    double BarToSpaceRatio = 2.0;
    double BarWidth = 12.0; // thousandths of an inch
    int Code128Subset = 0;
    QColor Color = Qt::white;
    QColor BarColor = Qt::black;
};

// One bar or space: Modules narrow modules wide (EAN/UPC, Code 93, Code 128), or narrow/wide
// (the two-width symbologies, Modules 1).
struct TBarcodeElement
{
    bool Bar = false;
    int Modules = 1;
    bool Wide = false;
    bool Guard = false; // EAN/UPC guard bars, drawn longer with TallGuardBars
};

struct TBarcodeEncoded
{
    TBarcodeType Type = bcEAN_13;
    bool TwoWidth = false;
    std::vector<TBarcodeElement> Elements; // the symbol, from its first bar to its last
    std::vector<TBarcodeElement> AddOn;    // the EAN add-on, empty when none
    QString Text;       // the digits or characters printed under the bars, check characters encoded
    QString GuardText;  // Text with the start and stop characters (Code 39 "*", Codabar's letters)
    QString AddOnText;  // the add-on's digits

    // "1" per bar module, "0" per space module; wide elements wideModules long.
    QString ModuleString(int wideModules = 2) const;
    QString AddOnModuleString() const;
};

// The text of steps 2 to 4 of a barcode's print: trimmed; for UPC-A, UPC-E, EAN-8 and EAN-13
// with checkFormat cut to 11, 6, 7 or 12 characters, padded with "0" in front (nullsBefore) or
// behind, and, except for UPC-E, the check digit appended (a text that is no digits keeps its
// cut form); a blank result is "0".
QString FormatBarcodeData(TBarcodeType type, const QString &text, bool checkFormat, bool nullsBefore);

// The check character of data (without it) as the symbology computes it: the digit of UPC-A,
// UPC-E (from the expansion to UPC-A), EAN-8, EAN-13 and Interleaved 2 of 5; Code 39's mod 43
// character; Code 93's C and K; Code 11's C (and K for ten characters or more); Code 128's
// mod 103 value as its character in subset B; empty for Codabar. Faults raise as EncodeBarcode.
QString BarcodeCheckChar(TBarcodeType type, const QString &data);

TBarcodeEncoded EncodeBarcode(TBarcodeType type, const QString &data, const QString &supplemental,
                              const TBarcodeOptions &options);

// Where the bars and texts of a symbol go inside rect, in the rectangle's units, with
// unitsPerInch units to the inch and the code's text textHeight high.
struct TBarcodeDrawing
{
    struct Label
    {
        QRectF Rect; // the text is centred in it
        QString Text;
    };
    std::vector<QRectF> Bars;
    std::vector<Label> Labels;
};
TBarcodeDrawing LayoutBarcode(const TBarcodeEncoded &encoded, const TBarcodeOptions &options, const QRectF &rect,
                              double unitsPerInch, double textHeight);

// Paints the symbol into rect: the background in Color, the bars in BarColor, the texts in font.
// dotsPerInch 0 takes the device's logical resolution.
void PaintBarcode(QPainter &painter, const QRectF &rect, const TBarcodeEncoded &encoded, const TBarcodeOptions &options,
                  const QFont &font, double dotsPerInch = 0);
