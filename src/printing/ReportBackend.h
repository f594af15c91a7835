#pragma once
// The back ends of the report manager, one per kind of variant.
//
// A back end registers itself for its kind with RegisterReportBackend at start-up (the layout
// engine for rtQR). TRepoManager::Execute, once the user (or the mode) chose a variant and an
// action, fills a TReportRunRequest and calls Run of the back end of the variant's kind. Run
// runs modally (a preview stays open until closed) and reports failures by throwing Exception.
// While Run runs, the manager has the controls of DataSet and SubDataSet disabled.
#include "ReportTypes.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DataSet;
class StringList;
class CustomIniFile;
class QObject;

// What the back end is asked to do.
enum class TReportAction {
    Design,   // open the layout editor / designer (codes 200, 250, 251, 252)
    Print,    // print (201)
    Preview,  // show the preview window (202)
    Export,   // export to ExportFileName, asking when empty (203)
    Convert,  // convert the built-in layout into a FastReport variant under ConvertToName (210)
};

// Report events: the manager is the sender.
using TReportNotifyEvent = std::function<void(QObject *sender)>;

struct TReportRunRequest
{
    TReportTypes Kind = rtNone;     // the route: rtQR, rtFR or rtXLS
    int Code = 0;                   // the dialog's action code: 200..203, 210, 250..252
    TReportAction Action = TReportAction::Preview;
    // RepoButton of the layout editor: 3 editor (200, 250), 1 print (201), 2 preview (202),
    // 10 convert (210); 0 for other codes.
    int RepoButton = 0;

    // The variant file: a relative name ("RepoEdit\<base><suffix>[<variant>].qrsa") is a name in
    // the database file store, an absolute one a disk file in GetRepoEditDir().
    QString VariantFileName;
    bool IsDBFile = false;          // VariantFileName lies in the database file store
    QString VariantName;            // CurrentReportName; "- Вариант по умолчанию -" for code 250
    QString GroupName;              // the print group
    QString AdvancedName;           // the group's suffix
    QString ReportName;             // the form class name or GroupName, followed by AdvancedName
    QString QRFormClass;            // the built-in layout's class name (empty: none)
    bool QRFormClassReplaceDataset = false;
    // The group's layout template (".dfm" kind) to look for when no form class is set: a store
    // name when the variant is one, else a disk file. Empty with a form class.
    QString TemplateFileName;
    QString ConvertToName;          // target of code 210 (a FastReport variant file name)
    QString ExportFileName;         // empty: the back end asks

    // Data. The variables are the manager's own list (not a copy): each line is Name=Value; a line
    // whose object is a TVarListObject carries its value there, otherwise its text is the value.
    DataSet *MasterDataSet = nullptr;
    DataSet *DetailDataSet = nullptr;
    std::vector<DataSet *> AdvDatasets;
    StringList *VarList = nullptr;
    CustomIniFile *Ini = nullptr;   // the open "reports.ini" (spreadsheet templates keep a folder there)

    // The printer as shown in the dialog: index 0 / "По умолчанию" is the system default printer.
    QString PrinterName;
    int PrinterIndex = 0;
    int Copies = 1;                 // the manager's Copies when not 0, else the dialog's count
    bool InOnePaper = false;        // "на 1 листе"
    int PreviewFormStyle = 0;       // 0 normal window, otherwise inside the main window

    QObject *Manager = nullptr;     // the sender of the events below
    TReportNotifyEvent OnNeedData;  // before the report is built
    TReportNotifyEvent AfterReport; // after a preview, print or export
    TReportNotifyEvent AfterPrint;  // after printing
};

class IReportBackend
{
public:
    virtual ~IReportBackend() = default;
    virtual void Run(TReportRunRequest &request) = 0;
};

// Registers (or replaces; null removes) the back end of a kind.
void RegisterReportBackend(TReportTypes kind, std::shared_ptr<IReportBackend> backend);
// The back end of a kind, or null.
std::shared_ptr<IReportBackend> FindReportBackend(TReportTypes kind);
