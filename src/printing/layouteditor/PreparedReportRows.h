#pragma once
// The table a prepared report shows, for the table export formats of the preview: on each page
// the text items whose baselines agree within one point form a line (lines top to bottom), and
// the texts of a line, left to right, are its cells. Empty texts are no cells; pictures, rulings
// and barcodes' bars are left out (a barcode's printed text is a text like any other).
#include "BandEngine.h"

#include <QStringList>

#include <vector>

using PreparedPageRows = std::vector<QStringList>;

PreparedPageRows PreparedPageRowsOf(const PreparedPage &page);
// Every page's rows, pages in order.
std::vector<PreparedPageRows> PreparedReportRows(const PreparedReport &report);
