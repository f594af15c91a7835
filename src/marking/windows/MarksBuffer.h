#pragma once
// The buffer of scanned marks (table MARKS_BUFFER): whatever a scanner reads while the buffer
// window is open becomes one row, which an incoming invoice later takes into its marks.
//
// A full drug mark (GTIN and serial decoded) and a box code (an SSCC comes out) are written
// once a day: a second scan finds the row of the same code written since today's midnight
// (deleted rows included) and is skipped with a warning; any other code is written every time.
// Today comes from the replaceable clock Now. Each statement runs in a short transaction of the
// data module, so several workstations scan into one buffer at once; a database error is not
// caught here.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <functional>

// The two items of the list filter "FilterInInvoices".
extern const char *const MarksBufferFilterItems[2];
// The list statement: every buffer row with the invoice, row and goods it was taken into,
// newest first; item 1 ("Только новые позиции") keeps rows neither taken nor deleted.
QString MarksBufferListSQL(int FilterIndex);

class MarksBufferScan
{
public:
    // The clock of the same-day look-up (default: the program's now).
    std::function<DateTime()> Now;

    int Added = 0;   // codes written since the last summary
    int Skipped = 0; // codes skipped since the last summary

    enum Outcome { Inserted, SkippedToday };
    // Decodes the code, looks for it today when it is a mark or a box, writes it or shows the
    // skip warning ("Пропуск:", 20 seconds); counts either way.
    Outcome Scan(const QString &Code);
    // The summary alert ("Буфер штрихкодов", 10 seconds) when either count is above 0; both
    // counts go back to 0. False when there was nothing to tell.
    bool Summary();

    static QString SkipText(bool IsMark, const QString &Code);
    static QString SummaryText(int Added, int Skipped);
};

// Switches the row's deletion time (set to now when empty, cleared when set) in one update;
// the new value (Null when cleared).
Variant MarksBufferToggleDeleted(qint64 ID);
