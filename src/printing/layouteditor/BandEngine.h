#pragma once
// The band engine: runs a report model over its data set and gives a prepared report, pages of
// text lines, lines, rectangles, ellipses and images in points (1/72 inch) from the page's
// top-left corner. The painter (ReportPainter.h) draws them on a PDF writer, a printer or an
// image; the engine measures text itself, so every device shows the same lines.
//
// Conventions:
// - sizes of bands and controls are pixels at 96 per inch at the report's ZOOM: a pixel is
//   72 / 96 × 100 / ZOOM points; page values are in the report's UNITS;
// - the detail band runs over the data set (no data set: once); group, sub-detail, child and
//   overlay bands and several columns are not printed;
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

struct PreparedItem
{
    enum Kind { Text, Line, Rect, Ellipse, RoundRect, Image };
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
    TQREvEnvironment Constants;       // report variables (FieldValue is set by the engine)
    QString Title;                    // system data 4
    int Copies = 1;
};

PreparedReport PrepareReport(BandEngineInput &input);

// A layout colour (0x00BBGGRR, system colours, clNone) as a QColor; invalid for clNone.
QColor LayoutColor(int color, const QColor &def = Qt::black);
// A model font as a QFont (point size in points).
QFont LayoutFont(const TQRFont &f);
