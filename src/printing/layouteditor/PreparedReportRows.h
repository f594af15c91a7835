#pragma once
// The table a prepared report shows, for the table export formats of the preview: on each page
// the text items whose baselines agree within one point form a line (lines top to bottom), and
// the texts of a line, left to right, are its cells, each under its column: the page's columns
// are those of its line with the most texts, and a line with fewer texts (a total, a heading)
// gets empty cells where it has no text, so a total stands under the column it is printed under. Empty texts are no cells; pictures, rulings
// and barcodes' bars are left out (a barcode's printed text is a text like any other).
#include "BandEngine.h"

#include <QStringList>

#include <vector>

using PreparedPageRows = std::vector<QStringList>;

PreparedPageRows PreparedPageRowsOf(const PreparedPage &page);
// The right edges (points) of the page's columns, left to right; the last is the rightmost
// text's right edge.
std::vector<double> PreparedPageColumns(const PreparedPage &page);
// Every page's rows, pages in order.
std::vector<PreparedPageRows> PreparedReportRows(const PreparedReport &report);
