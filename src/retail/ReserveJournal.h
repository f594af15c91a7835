#pragma once
// The reserve journal: every receipt line sold or returned at the cash desk, one text file per
// day in the user data folder ("journal1/yyyy_mm_dd.txt"), independent of the database.
// Windows-1251 with CR LF, fields separated by TAB; a TAB, CR or LF inside a text field is
// written as a blank, so every line keeps its 18 fields. Writes are serialised in the process;
// each line is on the disk (fsync) before the call returns, so a receipt's lines survive a
// power cut that follows it.
#include "Currency.h"

#include <QList>
#include <QString>

struct TReserveJournalLine
{
    qint64 IdStorage = 0;
    qint64 IdInvoice = 0;      // 0 before the header exists
    int NumDoc = 0;
    double DiscountPercInv = 0;
    qint64 Id = 0;             // 0 before the row exists
    qint64 Code = 0;           // goods ID
    qint64 Amount = 0;
    int AmountDnmr = 1;
    Currency Price;
    QString Name;
    double DiscountPerc = 0;
    qint64 Card = 0;
    QString Seria;
    qint64 IdInoutRows = 0;    // the lot
    bool IsOut = true;         // a sale; false for a return
    QString Mark;
    double DiscountWithSummaryInv = 0;
};

// The header line of a new file (without the line end).
QString ReserveJournalHeader();
// Today's file.
QString ReserveJournalFileName();
// Appends one line, creating the folder and the file with its header first; raises on file errors.
void WriteReserveJournal(const TReserveJournalLine &Line);
// Appends the lines in their order with one write and one fsync (a receipt's rows together).
void WriteReserveJournal(const QList<TReserveJournalLine> &Lines);
