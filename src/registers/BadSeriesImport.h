#pragma once
// The import of rejected series: every source is first read into one in-memory preliminary
// table (PrepareBadSeriesImportTable builds it), then ImportBadSeries moves its rows into the
// register (letters in BAD_S_LETTERS, series in BAD_SERIES), adding or, in replace mode,
// removing the series the import neither found nor inserted.
//
// Promises:
// - A series already in the register with the same letter, code, name, form, producer,
//   country, packer, supplier, series, date and reason is found again and not inserted twice:
//   the insert stores the same get_checked_name(...) values the lookup compares, and the name
//   without "®" and the form without spaces.
// - Rows without a name, series or letter number are marked (NOTOK 1, EXCEPTMESSAGE
//   "Не указано наименование товара", "Не указана серия", "Не указан номер письма"); a failing
//   series statement marks its row with the database's message; the run goes on. NOTOK and
//   EXCEPTMESSAGE are only set, never cleared.
// - The work is committed every 100 rows, after a failing series and at every end. Stop in the
//   wait window ends the run after the current row and deletes nothing.
// - Replace mode deletes only when no row failed: a failed row names no series, so deleting
//   after it would drop series the source still lists; with ErrCNT above 0 DeletedCNT stays 0.
//   Letters are never deleted.
// - A letter statement error ends the run with that error after committing what was done.
//
// The error report: the failed rows as "report_bad_series.csv" (";"-separated, header line,
// Windows-1251) zipped into "report_bad_series.zip", both in a fresh folder readable by the
// owner only, removed with it.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class MemDataSet;
class TMyWait;
class QTemporaryDir;
class CustomIniFile;

// (Re)builds the preliminary table on Table: closed, unfiltered, the fields of the import in
// their order, created empty and open.
void PrepareBadSeriesImportTable(MemDataSet *Table);

// The series of one SERIA text: trimmed, split at ";", ",", CR, LF and TAB, empty pieces left out.
QStringList SplitBadSeriesText(const QString &Text);

// One series piece with the date cut from it: with CheckDateFromSeria "A1 от 01.02.23" and
// "A1(01.02.23)" give "A1" and the date; "A1(партия)" gives "A1" and no date; without the
// option (or without either form) the piece stays whole, trimmed, without a date.
struct TBadSeriesPiece
{
    QString Seria;
    DateTime Date = 0;
    bool HasDate = false;
};
TBadSeriesPiece CutBadSeriesDate(const QString &Piece, bool CheckDateFromSeria);

// The register's name of a preliminary name: every "®" removed, then trimmed.
QString BadSeriesImportName(const QString &Name);

// Moves the rows of Table (a preliminary table) into the register. Counters start at 0. WF
// (may be null) gets texts and progress and is polled for Stop. Raises "Таблица не открыта".
// Today gives the letters' registration date (the clock's date when empty).
void ImportBadSeries(MemDataSet *Table, bool DelOld, bool CheckDateFromSeria, int &AddedCNT, int &DeletedCNT,
                     int &ErrCNT, TMyWait *WF = nullptr, std::function<DateTime()> Today = {});

// The error report of the filtered table (the rows it shows) in a fresh owner-only folder:
// "report_bad_series.csv" and its archive "report_bad_series.zip" ("report_bad_series.csv"
// stored without a path). The folder and both files go with the returned object.
struct TBadSeriesReportFiles
{
    std::shared_ptr<QTemporaryDir> Folder;
    QString CsvFile;
    QString ZipFile;
};
TBadSeriesReportFiles WriteBadSeriesReport(MemDataSet *Table, TMyWait *WF = nullptr);

// Mails the archive to Address with the report's subject and body, the SMTP parameters from
// Ini (the workstation's settings when null); dials and hangs up as the settings ask. Raises
// the mail error.
void SendBadSeriesReport(const QString &AttachFile, const QString &Address, CustomIniFile *Ini = nullptr);

// The texts of the report's letter.
extern const QString BadSeriesReportSubject;
extern const QString BadSeriesReportBody;
