#pragma once
// The monitoring file "GNVLS_Report.csv": a header line, then one line of thirteen ";"-separated
// fields per written row, in Windows-1251 with CR LF and no byte-order mark. Numbers carry a
// point and two decimals, rounded half away from zero; the quantity has no digit before the
// point below one (".50"), the prices always one ("0.50"). An empty value counts as 0.
//
// A row is written when it is marked and both its goods code and its supplier's service row
// are known; the report is walked in its current order and under its current filter, so rows
// hidden by the filter are not written. The series goes between double quotes as it is (inner
// quotes are not doubled: the service reads it so). A stop during the walk writes no file.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class DataSet;
class TDM;
class TMyWait;

extern const char *const MOLSExportHeader;
extern const char *const MOLSExportFileName; // "GNVLS_Report.csv"

// v with two decimals; LeadingZero false drops the "0" before the point below one.
QString MOLSFormat2(double v, bool LeadingZero);

// The line of the current row of the report (the columns of MOLSReportSQL). NDSMode is the
// "Расчет НДС:" index 0-3 choosing the prices.
QString MOLSExportLine(const DataSet &report, int NDSMode, DateTime ReportDate);
// Whether the current row is written.
bool MOLSRowExported(const DataSet &report);
// The header and the lines of the written rows; false when Stopped answered true (no lines).
bool MOLSExportLines(DataSet &report, int NDSMode, DateTime ReportDate, QStringList &Lines,
                     const std::function<bool()> &Stopped = {});
// Writes the lines in Windows-1251, each ended by CR LF; a failure raises the error.
void MOLSWriteFile(const QString &FileName, const QStringList &Lines);

// The export after the file was chosen: "Отчет не открыт, либо пуст" for an empty report, the
// two confirmations of unregistered goods and suppliers (anything but OK stops), the walk
// under a wait window with Stop and the write. True when the file was written.
bool MOLSExport(TDM *dm, DataSet *report, int NDSMode, DateTime ReportDate, const QString &FileName);
// The warning alone, before the file dialog: true when the report has rows.
bool MOLSReportReady(DataSet *report);
// Whether the confirmations allow the export (no dialog when everything is registered).
bool MOLSConfirmUnregistered(TDM *dm);
