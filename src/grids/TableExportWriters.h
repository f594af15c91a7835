#pragma once
// The writers of the export dialog: the choice of writer by the target's extension and the
// dialog's four choices, the two forms of the dialog's rows (row form for the table and
// client-dataset writers, field list for the text and Excel writers), the field types of the
// table writers, and the writing itself. Every writer writes to a temporary name in the target
// folder and renames it when complete, so a failed export leaves the old file.
#include "DataSet.h"
#include "FormatSettings.h"
#include "StringList.h"

#include <QString>
#include <QStringList>
#include <vector>

class TMyWait;

// One row of the export dialog: its mark, its title, and the grid column's field or the
// dataset field it stands for (FieldName empty and FieldRef none for a column without field).
struct TExportRow
{
    bool Checked = true;
    QString Title;
    QString FieldName;
    Field *FieldRef = nullptr;
};

struct TExportFlags
{
    bool UseXLSOle = false;     // ".XLS" through Excel automation
    bool UseFoxPro = false;     // ".DBF" through the table driver is a FoxPro table
    bool UseNativeDBF = false;  // ".DBF" through the built-in DBF writer
    bool UseADODBF = false;     // read by no writer
    bool UseTXTBDE = false;     // ".TXT" as a driver text table
    bool TextAnsi = false;      // text tables in Windows-1251 instead of UTF-8 with a byte-order mark
};

enum class TExportWriter { NativeDbf, BdeTable, TabText, CsvText, Excel, Word, ClientDataSet, None };
enum class TExportTableType { None, Paradox, DBase, FoxPro, Ascii };

// The first matching rule by extension (as written and upper-cased) and the flags.
TExportWriter ChooseExportWriter(const QString &fileName, const TExportFlags &flags,
                                 TExportTableType *tableType = nullptr);

// The message that refuses a target before anything is written: no writer for its extension,
// or a writer this system does not have; empty when the export can run.
QString ExportRefusal(const QString &fileName, const TExportFlags &flags);

// The field-list form of the marked rows: "FIELD=Title", only the title for a row without
// field, only the field name for an empty title; rows with neither are left out.
StringList GetCheckedFieldList(const std::vector<TExportRow> &rows);

// A column title as a dBase field name: trimmed, Russian letters transliterated to Latin, only
// Latin letters, digits and "_", starting with a letter ("FIELD" when nothing is left); not cut.
QString DbfFieldName(const QString &title);
// The dBase field names of a table's columns: DbfFieldName cut to 10 characters and made
// unique with a number at the end.
QStringList DbfFieldNames(const QStringList &titles);

// The output type of a source field for a table writer.
::DataType ExportFieldType(TExportWriter writer, TExportTableType tableType, ::DataType source);

// What to show after a successful export.
enum class TExportShow { None, Table, Document, Shell };

struct TExportResult
{
    TExportShow Show = TExportShow::None;
    QStringList Warnings;       // also shown as alerts
};

// The format settings of the texts written for other programs: the process's, with a four-digit
// year in the short date and the long time "hh:nn:ss".
FormatSettings ExportTextSettings();
// The count of decimals a display format shows ("0.00" 2, "#,##0" 0); -1 for none or no digits.
int DisplayFormatDecimals(const QString &format);
// A field's value as a text table writes it: a time "hh:nn:ss"; dates with a four-digit year,
// day zero (no date) empty or the time alone; numbers rounded to the decimals of the field's
// display format (the currency decimals for a money field without one), no thousand separators.
QString ExportCellText(const Field &field, const FormatSettings &fs);

// Writes the rows of data to fileName with the writer ChooseExportWriter picks. version: the
// dialog's table level (-1 when its control is hidden). Titles of the taking-part rows are
// replaced by the created field names for the table writers. Raises on any failure; an
// extension without a writer raises too (the dialog checks the choice first).
TExportResult WriteTableExport(const QString &fileName, std::vector<TExportRow> &rows, DataSet *data,
                               const TExportFlags &flags, int version, TMyWait *wf, bool showResult);
