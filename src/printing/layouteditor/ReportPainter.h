#pragma once
// Draws a prepared report: onto any paged device (a PDF writer, or a printer the user-interface
// library creates and hands over), into a PDF file, or into an image for the preview.
#include "BandEngine.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

// Draws one page with the painter; scale is device pixels per point.
void PaintPreparedPage(QPainter &painter, const PreparedPage &page, double scale);
// Draws pages [from, to] (0-based, inclusive; -1 = the last) on a paged device: each page takes
// its own size and no margins; false when the device could not be painted on.
bool PaintPreparedReport(const PreparedReport &report, QPagedPaintDevice &device, int from = 0, int to = -1);
// Writes the report as a PDF file (title from the report); throws EInOutError on failure.
void WriteReportPdf(const PreparedReport &report, const QString &fileName);
// One page as an image at 96 dots per inch times zoom / 100, white background.
QImage RenderPageImage(const PreparedPage &page, double zoomPercent);
// One page drawn straight at a thumbnail's width (the height follows the page).
QImage RenderPageThumbnail(const PreparedPage &page, int width);
