#pragma once
// Dataset routines that work on any dataset: field lists and values, delimited text export,
// row copy between datasets, reading into arrays, and the DBF code-page byte.
#include "DataSet.h"
#include "StringList.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TMyWait;
class TDbf;

// The wait window of a routine: the caller's when given (kept), else one made here with the
// text (freed at the end). With show false there is none.
class ScopedWait
{
public:
    ScopedWait(bool show, TMyWait *given, const QString &text, bool progress = false, bool canStop = false);
    ~ScopedWait();
    ScopedWait(const ScopedWait &) = delete;
    ScopedWait &operator=(const ScopedWait &) = delete;
    TMyWait *get() const { return FWait; }
    explicit operator bool() const { return FWait != nullptr; }
    void SetProgress(int pos);
    void SetProgressMax(int max);
    // Stop pressed (only for a wait that offers stopping).
    bool Stopped() const;

private:
    TMyWait *FWait = nullptr;
    std::unique_ptr<TMyWait> FOwned;
};

// Opens a closed dataset for a scope and closes it again at the end.
class OpenScope
{
public:
    explicit OpenScope(DataSet *ds);
    ~OpenScope();
    OpenScope(const OpenScope &) = delete;
    OpenScope &operator=(const OpenScope &) = delete;

private:
    DataSet *FDs;
    bool FWasActive;
};

// ---- field and value helpers ----

// Without "=" the whole text; with it the trimmed part before the last "=" (NamePart), else
// the trimmed part after it, or the part before when that is empty.
QString ExtractNameValuePart(const QString &text, bool NamePart);
// Nil, false, 0, a zero date and an empty text are empty values; memo and other fields never are.
bool IsFieldEmptyValue(const Field *field);
void SetFieldsDisplayFormat(DataSet *dataSet, const QString &format, const QString &fieldList, bool UseTemplates = false);
Field *AddDataSetFieldByType(DataSet *dataSet, const QString &name, ::DataType type, FieldKind kind = fkData, int size = 0);
// The first of the ";"-separated names that is a field of the open dataset; nullptr otherwise.
Field *FindFirstField(DataSet *dataSet, const QString &names);
double FieldValueAsFloat(DataSet *dataSet, const QString &names);
QString FieldValueAsString(DataSet *dataSet, const QString &names);
DateTime FieldValueAsDateTime(DataSet *dataSet, const QString &names);
int FieldValueAsInteger(DataSet *dataSet, const QString &names);
qint64 FieldValueAsInt64(DataSet *dataSet, const QString &names);
QList<qint64> DataSetFieldToIDArray(DataSet *dataSet, const QString &fieldName);
QStringList DataSetFieldToStrArray(DataSet *dataSet, const QString &fieldName);
bool LocateContaining(DataSet *dataSet, const QString &fieldName, const QString &text);
// The texts between "[" and "]", joined by ";" (an unclosed bracket takes the rest).
QString ExtractBracketedNames(const QString &text);

// The two text handlers forms give memo fields (Field::OnGetText).
class TClassMemoTExt
{
public:
    static QString TableMemoFieldNoCRGetText(const Field &field, bool displayText);
    static QString TableMemoFieldWithCRGetText(const Field &field, bool displayText);
};

// ".DB" 0, ".DBF" 1, ".TXT" 2, ".XLS"/".XLSX" 3, ".CSV" 4, ".XML" 5, ".CDS" 6, else 7.
int GetTableFileType(const QString &fileName);

// ---- delimited text ----

// A cell of a delimited text line appended to line: CR, LF and tab become blanks, quotes are
// doubled, and the text is quoted when it holds a quote or the delimiter.
void AppendDelimitedCell(QString &line, const QString &text, const QString &delimiter);
void SaveDatasetToStream(QIODevice &stream, DataSet *Dataset, const StringList *Fields, bool p0AsNull,
                         const QString &Delimiter, bool ShowDialog, TMyWait *WF);
void SaveDatasetToTxt(const QString &FileName, DataSet *Dataset, const StringList *Fields = nullptr, bool p0AsNull = false,
                      const QString &Delimiter = QString(), bool ShowDialog = false, TMyWait *WF = nullptr);
void SaveDatasetToTxt1(const QString &FileName, DataSet *Dataset, const QString &Fields, bool p0AsNull = false,
                       const QString &Delimiter = QString(), bool ShowDialog = false, TMyWait *WF = nullptr);
QString SaveDatasetToString(DataSet *Dataset, const StringList *Fields = nullptr, bool p0AsNull = true,
                            const QString &Delimiter = QString(), bool ShowDialog = false, TMyWait *WF = nullptr);
// An xlsx workbook (also for a name ending in ".xls": the name is kept): header row bold, panes
// frozen at A2, typed cells by field type (text stays text), column widths fitted (at most the
// 255 characters a sheet's column can show), written by XlsxBookWriter; an existing
// target is replaced only once the new workbook is complete. Fields: field-list lines
// ("FIELD=Title"), none = every field. UseOle writes the same workbook with a warning (there is
// no Excel here). Raises with the failing step named in the message.
// The refusal of a ".xls" name by the save dialogs: only xlsx workbooks are written here.
QString ExcelOldFormatRefusal();
void SaveDatasetToExcel(const QString &FileName, DataSet *Dataset, const StringList *Fields = nullptr,
                        TMyWait *WF = nullptr, bool ShowResult = false, bool p0asNULL = false, bool UseOle = false,
                        bool UseOldNativeMethod = false);
void SaveDatasetToExcel1(const QString &FileName, DataSet *Dataset, const QString &Fields, TMyWait *WF = nullptr,
                         bool ShowResult = false, bool p0asNULL = false, bool UseOle = false, bool UseOldNativeMethod = false);
// The number format of an export column by field type ("@" text, "0" integers, "#.###" float,
// "#0.00" currency, "dd/mm/yyyy" dates, "hh:mm:ss" times); empty keeps the general format.
QString ExcelColumnFormat(::DataType type);
// Whether a column holds times of day: a time field; a date-time field whose display format
// shows a time without a date; a date-time field whose values (one at least) all lie on the
// zero day 30.12.1899, as a journal's time of day read into a date-time does. The rows are
// read as a grid paints them: the cursor does not move. The exports write such a column as a
// time.
bool IsTimeOfDayColumn(DataSet *Data, const Field *F);
// The field's type as the exports write it: ftTime for a column of times of day
// (IsTimeOfDayColumn), else its own.
::DataType ExportSourceType(DataSet *Data, const Field *F);

// Writes a file through a temporary name in the target's folder, renamed over the target when
// write(tempName) returns; on an exception the temporary file is removed and the target kept.
// Before writing, the folder is tried with the temporary file itself: a folder that cannot be
// written raises EInOutError "Нет права записи в папку <folder>", a missing one "Нет папки
// <folder>", a file in the way of the folder "<path> - не папка", a full disk "Диск заполнен:
// <folder>"; a write that fails on a disk left without room gives "Диск заполнен: <folder>" too.
void WriteFileReplacing(const QString &target, const std::function<void(const QString &tempName)> &write);
// The target's folder tried as WriteFileReplacing tries it, with the same refusals, for writers
// that write the target themselves.
void CheckFolderWritable(const QString &target);
// The Russian text of a file-write failure in folder (errno as the system gave it), empty when
// the error has none of its own.
QString FileWriteErrorText(int error, const QString &folder);

// ---- copying ----

void TableAppend(DataSet *ResultTable, DataSet *Source, bool p0asNULL = false, const QString &Fields = QString(),
                 bool UseProgress = false, const QString &KeyFields = QString());
void TableAppendFields(DataSet *ResultTable, DataSet *Source, bool p0asNULL, const StringList *Fields,
                       bool UseProgress, const QString &KeyFields);
// Flags: 1 auto-increment as 64-bit integer, 2 BCD and currency as float, 4 time as text(10),
// 8 time as date-time, 16 wide string as string, 32 wide memo as memo.
bool SyncDataSetFields(DataSet *destination, DataSet *source, int tag, int flags);
// A 2-D array [column, row] (ColumnsFirst) or [row, column], from 0; Null without rows.
Variant ReadDataSetToArray(DataSet *SourceDataset, bool ColumnsFirst = true, const QString &Fields = QString());

// ---- DBF ----

// Closes the table and deletes every file of its folder whose base name is the table's (any
// extension: data, memo, indexes), comparing names letter for letter without case and never
// as a pattern ("a*" is no wildcard); then clears the table's field and index definitions.
// Errors are swallowed; true when a file was deleted.
bool DeleteDbfTableFiles(TDbf *Table);

// Sets the language-driver byte (29) of a version-3 DBF when it is 0 or ChangeAllways.
void CheckDBFCP(const QString &TableName, quint8 CP, bool ChangeAllways = false);
