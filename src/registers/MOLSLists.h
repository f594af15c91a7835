#pragma once
// The monitoring service's three lists loaded from the files downloaded from its site: the
// goods list (STAT_EXT_BOOK), the supplier list (STAT_ORGS) and the list of our points of sale
// (STAT_STORAGES), with the linking and the exclusions of the reference-lists page.
//
// Every file is read as data only: delimited text through ReadTXT, spreadsheets through
// ReadXLS, the saved supplier web page by text search alone (ParseVendorsPage). Codes beyond the
// signed 32-bit range are refused; text that is no number reads as 0. Each load writes in one
// transaction: the goods list's rows, then the deletion of the rows the file no longer holds
// (the database then drops their links and clears the report rows that used them). A goods-list
// row first loaded takes the service's DrugID as its ID, so the file written by the report
// carries the service's own DrugID.
#include <QList>
#include <QString>
#include <QStringList>

class DataSet;
class Field;
class MemDataSet;
class TDM;
class TMyWait;

// The first candidate (in priority order) that names a column; null when none does. Names are
// compared trimmed, upper-cased and without one pair of enclosing quotes; a column name also
// loses a leading and a trailing no-break space.
Field *FindFieldByNames(DataSet &ds, const QStringList &Candidates);
// U+00AE, U+0099 and U+0096 become "#".
QString ReplaceSpecialChars(const QString &s);
// The saved supplier page: rows of vendorid, vendorinn, vendornm, vendoraddress read between
// the first "<tbody>" and "</tbody>"; an incomplete row ends the parse and is dropped.
QList<QStringList> ParseVendorsPage(const QString &html);
// The supplier file into a table with the columns vendorid, vendornm, vendoraddress, vendorinn
// (or the file's own): ".xls" as ";" text then "," text; an HTML page; else a spreadsheet.
void ReadVendorsFile(MemDataSet *table, const QString &FileName);

struct TMOLSLoadCounts
{
    int Changed = 0, Added = 0, Deleted = 0, Skipped = 0;
    bool Stopped = false;
};
// The goods list; a row error asks "Продолжим?" (OK goes on). Stop ends without cleaning.
// False when the load ended early (error or stop); errors without a row are raised.
bool RefreshSprBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts);
// The supplier list and the point list; the same row is not rewritten when unchanged.
bool RefreshOrgsBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts);
bool RefreshStoragesBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts);

// A point's inclusion flag flipped.
void ToggleStatStorage(TDM *dm, qint64 id);
// A point added by hand from one of our storages; returns its ID.
qint64 AddStatStorage(TDM *dm, qint64 IDOrgs);
// A point linked to our storage (no change when it already is).
void LinkStatStorage(TDM *dm, qint64 id, qint64 IDOrgs);
void AddExclude(TDM *dm, qint64 IDGoods);
