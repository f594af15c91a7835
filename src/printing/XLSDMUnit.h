#pragma once
// The spreadsheet template back end of the report manager: TXLSDM fills a template workbook
// with the master and detail data sets and the report variables, writes it and opens it with
// the desktop's program for the file; it also creates and opens templates for editing.
//
// Templates (our own engine over the workbook model): a cell text "<#Dataset.FIELD>" takes the
// master record's field, "<#SubDataset.FIELD>" the detail record's, "<#NAME>" the variable NAME
// of VarList and "<#Current_Date>" today's date; a cell that is one tag alone keeps the value's
// type, tags inside a longer text are replaced by their texts. The rows of the defined name
// "__Dataset__" repeat once per master record, those of "__SubDataset__" once per detail record
// (inside a master band, the detail data set as it stands for that master record); cells,
// formats, merges, heights and formulas (relative rows moved along) of band rows are copied
// with them. Without a detail data set the detail band gives no rows. A field or variable a
// template names that does not exist raises.
//
// Safety: a template kept in the database is copied into an owner-only unique folder under the
// temporary folder, removed on every path; a template or target name with a ".." step is refused.
// What is written is always an xlsx workbook, also under a name ending in ".xls".
#include "DateTime.h"
#include "ReportBackend.h"
#include "Variant.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class CustomIniFile;
class DataSet;
class StringList;
class Workbook;

class TXLSDM : public QObject
{
public:
    explicit TXLSDM(QObject *owner = nullptr);

    DataSet *MasterDataset = nullptr;
    DataSet *DetailDataset = nullptr;
    std::function<void(QObject *sender)> OnNeedData;
    StringList *VarList = nullptr; // not owned
    QString GroupName;
    CustomIniFile *Ini = nullptr;  // "reports.ini", not owned
    QString ExportFilename;

    // Opens a file with the desktop's program for it (FileExecute); tests replace it.
    std::function<void(const QString &file)> Opener;
    // Today (tests inject it).
    std::function<DateTime()> Today;

    DateTime Current_Date() const;

    void DesignReport(const QString &ReportFileName);
    void SaveReport(const QString &ReportFileName, QString &ResultFile);
    void SaveAndPreviewReport(const QString &ReportFileName, QString &ResultFile);

    // The report values of VarList: name (upper-cased) → value.
    std::map<QString, Variant> Variables() const;
};

// Fills every sheet of the template book (see above). vars: upper-cased names.
void FillXLSTemplate(Workbook &book, DataSet *master, DataSet *detail, const std::map<QString, Variant> &vars, DateTime today);

// Registers TXLSDM as the back end of spreadsheet variants (again: nothing).
void RegisterXLSDMBackend();

// The name of a new spreadsheet variant, asked by the report manager (the dialog "Выбор имени
// отчета"); empty when cancelled. Until a window library sets one, a new spreadsheet variant gets
// no name and is refused.
using TAskXLSReportName = std::function<QString()>;
void SetXLSReportNameAsker(TAskXLSReportName asker);
