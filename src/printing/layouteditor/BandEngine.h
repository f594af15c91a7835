#pragma once
// The band engine: runs a report model over its data set and gives a prepared report, pages of
// text lines, lines, rectangles, ellipses and images in points (1/72 inch) from the page's
// top-left corner. The painter (ReportPainter.h) draws them on a PDF writer, a printer or an
// image; the engine measures text itself, so every device shows the same lines.
//
// Conventions:
// - sizes of bands and controls are pixels at 96 per inch at the report's ZOOM: a pixel is
//   72 / 96 × 100 / ZOOM points; page values are in the report's UNITS;
// - the detail band runs over the data set (no data set: once);
// - a group header (TQRGroup) prints at the first row and whenever the value of its "EXPRESSION"
//   changes; the first group's footer (the last group-footer band of the layout, as the editor
//   links them) prints before the next header of that group and after the last row;
// - the sub-detail band runs over SubData after each detail row; a child band prints right after
//   the band before it in the layout's order; the overlay band prints on every page at the top
//   margin, under the other bands;
// - PAGE.COLUMNS above 1 sets the detail, group, sub-detail and child bands in columns
//   PAGE.COLUMNSPACE apart: top to bottom, then the next column; across the page when the detail
//   band has FORCENEWCOLUMN;
// - barcodes (TREBarcode) become filled bar rectangles and text; rich text becomes text runs in
//   their own fonts; a database image shows the field's BMP, PNG or JPEG bytes;
// - flow per page: page header (not on page 1 unless FIRSTPAGEHEADER), title (page 1 only),
//   column header, detail rows, then the summary after the last row (on a new page when it
//   does not fit); the page footer at the page bottom, on the last page only with
//   LASTPAGEFOOTER; FORCENEWPAGE starts its band on a new page; without rows only with
//   PRINTIFEMPTY;
// - a text control with Stretch and WordWrap grows its band; controls whose bottom edge lies on
//   the band's bottom grow with it;
// - system data: 0 time, 1 date, 2 date and time, 3 page number, 4 report title, 5 detail count,
//   6 detail number, "TEXT" printed before the value and parted from it by a blank;
// - copies are made here: the pages repeated, collated.
#include "QREvaluator.h"
#include "QRModel.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <vector>

class DataSet;

// One bar of a barcode in points, kept in single precision (a hundredth of a point is far below
// any printer's dot, and a barcode's thirty-odd bars take half the memory).
struct PreparedBar
{
    float x = 0, y = 0, w = 0, h = 0;
    PreparedBar() = default;
    PreparedBar(double x_, double y_, double w_, double h_) : x(float(x_)), y(float(y_)), w(float(w_)), h(float(h_)) {}
    PreparedBar(const QRectF &r) : PreparedBar(r.x(), r.y(), r.width(), r.height()) {} // NOLINT: converts
    QRectF rect() const { return QRectF(x, y, w, h); }
    friend bool operator==(const PreparedBar &a, const PreparedBar &b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
};

struct PreparedItem
{
    // Moves are noexcept (QFont has no move of its own and its copy only counts a reference), so
    // pages grow by moving their items.
    PreparedItem() = default;
    PreparedItem(const PreparedItem &) = default;
    PreparedItem(PreparedItem &&) noexcept = default;
    PreparedItem &operator=(const PreparedItem &) = default;
    PreparedItem &operator=(PreparedItem &&) noexcept = default;

    enum Kind { Text, Line, Rect, Ellipse, RoundRect, Image, Bars };
    Kind kind = Text;
    QRectF rect;            // Text: the line's box; Line: from topLeft to bottomRight
    QString text;
    QFont font;             // point size in points
    double baseline = 0;    // Text: y of the baseline
    QColor color = Qt::black; // text or pen colour
    QColor fill;            // invalid: not filled
    double penWidth = 0.75; // points
    Qt::PenStyle penStyle = Qt::SolidLine;
    double radius = 0;      // RoundRect
    QImage image;
    std::vector<PreparedBar> bars; // Bars: the bars of a barcode, filled with fill (rect: their extent)
};

struct PreparedPage
{
    double widthPt = 0, heightPt = 0;
    double widthMM = 0, heightMM = 0;
    std::vector<PreparedItem> items;
};

struct PreparedReport
{
    QString Title;
    std::vector<PreparedPage> Pages;
    // Text of all pages, for checks and searching.
    QString PageText(int page) const;
};

struct BandEngineInput
{
    TQuickRep *Report = nullptr;
    DataSet *Data = nullptr;          // "frds"
    DataSet *SubData = nullptr;       // the sub-detail band's data set
    int StreamRuns = 1;               // the report run this many times in one flow of pages
    TQREvEnvironment Constants;       // report variables (FieldValue is set by the engine)
    QString Title;                    // system data 4
    int Copies = 1;
};

PreparedReport PrepareReport(BandEngineInput &input);

// The code text of a barcode's expression result: an integer in decimal, a real rounded to an
// integer, a string as it is, anything else "1"; an error result gives "0" and sets failed.
QString BarcodeResultText(const TQREvResult &r, bool *failed = nullptr);

// The painter's options of a layout barcode (its colours included).
struct TBarcodeOptions;
TBarcodeOptions BarcodeOptionsOf(const TREBarcode &b);

// Largest picture a data field or a prepared-report file may bring (either side, and pixels).
constexpr int kMaxPictureSide = 20000;
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
// A BMP, PNG or JPEG picture of bytes within those limits; a null image otherwise.
QImage DecodePictureBytes(const QByteArray &bytes);

// A layout colour (0x00BBGGRR, system colours, clNone) as a QColor; invalid for clNone.
QColor LayoutColor(int color, const QColor &def = Qt::black);
// A model font as a QFont (point size in points).
QFont LayoutFont(const TQRFont &f);
