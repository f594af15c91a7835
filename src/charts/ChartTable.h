#pragma once
// The table a report window hands to a chart window, filled from any data set in its current
// order (the rows the user sees, top to bottom):
// - bar: rows 1 to 30 keep their order at the positions -1 … -30, so the first row stands on
//   top; the sums of every further row are added up and, only when that total is above 0, one
//   more row "Другие" follows at the caller's position (-31 unless told) with source ID 0;
// - pie: every row (or only the rows whose sum is above 0) numbered 1, 2, 3 …;
// - line: every row's date and sum.
// The source's display is switched off while it is read and on again however the read ends;
// its current row is kept. The fields of the table are defined here: "ID" integer, "ID_ORGS"
// 64-bit integer, "SUMMARY" currency, "NAME" text of 50 (bar, pie); "DATE_DOC" date and
// "SUMMARY" currency (line). A name longer than 50 characters is cut.
#include <QString>

class DataSet;
class MemDataSet;

struct TChartSource
{
    DataSet *Data = nullptr;
    QString SumField;           // the sum charted
    QString NameField = QStringLiteral("NAME");
    QString IDField = QStringLiteral("ID");  // the row's own ID (into "ID_ORGS"); empty: 0
};

constexpr int ChartBarRows = 30;
extern const QString ChartOtherName; // "Другие"

// Returns the number of rows written.
int FillBarChartTable(const TChartSource &Source, MemDataSet &Table, int OtherPosition = -31, bool Absolute = false);
int FillPieChartTable(const TChartSource &Source, MemDataSet &Table, bool OnlyAboveZero);
// DateField: the source's date column; its sum is Source.SumField.
int FillLineChartTable(const TChartSource &Source, const QString &DateField, MemDataSet &Table);
