#pragma once
// The report manager: the one entry through which windows, documents, scripts and commands
// print. The caller names a print group, hands over its data sets and report variables and
// calls Execute; the manager lists the group's layout variants from the database file store
// and the layout folder, lets the user choose one in the print manager dialog (or acts at once
// in the direct modes), remembers the choice per group in "reports.ini" and hands the chosen
// variant to the back end of its kind (ReportBackend.h).
#include "DataSet.h"
#include "ReportBackend.h"
#include "ReportTypes.h"
#include "StringList.h"
#include "Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CustomIniFile;
class IDBFilesInterface;
class TRepoManager;

// The style of the preview window.
enum TFormStyle { fsNormal = 0, fsMDIChild = 1, fsMDIForm = 2, fsStayOnTop = 3 };

// ---- Switches set from the user's rights after every connect (both true at start) ----
bool PrintingEnabled();
void SetPrintingEnabled(bool value);
bool ReportEditingEnabled();
void SetReportEditingEnabled(bool value);
// Whether a layout editor is installed: the dialog's editor and create actions need one.
bool LayoutEditorAvailable();
void SetLayoutEditorAvailable(bool value);
// Sets both switches from the rights keys "УСТАНОВКИ:ПЕЧАТЬ" and
// "УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ" as checkPolicy answers them. Further switches of the
// printing subsystem join through AddPrintSwitchesHook.
using TCheckPolicyFunc = std::function<bool(const QString &key)>;
void SetPrintSwitchesFromPolicy(const TCheckPolicyFunc &checkPolicy);
void AddPrintSwitchesHook(std::function<void(const TCheckPolicyFunc &checkPolicy)> hook);

// The text that stands for the system's default printer.
inline QString DefaultPrinterText() { return QStringLiteral("По умолчанию"); }
// The built-in variant of a group with a form class.
inline QString DefaultVariantText() { return QStringLiteral("- Вариант по умолчанию -"); }

// ---- The system's printers ----
class IPrinterCatalogue
{
public:
    virtual ~IPrinterCatalogue() = default;
    virtual QStringList PrinterNames() = 0;
    virtual QString DefaultPrinterName() = 0;
};
void RegisterPrinterCatalogue(std::shared_ptr<IPrinterCatalogue> catalogue);
// The registered catalogue, or null (no printers known).
std::shared_ptr<IPrinterCatalogue> GetPrinterCatalogue();

// ---- Built-in layouts of the program, by form class name ----
// A function that gives the built-in layout of a form class in the layout text format.
using TQRFormBuilder = std::function<QByteArray()>;
void RegisterQRFormClass(const QString &className, TQRFormBuilder builder);
// Null when no such class is registered.
TQRFormBuilder FindQRFormClass(const QString &className);

// ---- The variants of one call, as the dialog shows them ----
struct TRepoVariantNode
{
    QString Text;        // the variant name
    int ImageIndex = -1; // kind: 0 layout, 6 FastReport, 7 spreadsheet
    int Mark = 0;        // 1 database file store, 0 layout folder
    QString FileName;    // the name as listed, without folder (the disk's own spelling of the extension)
    TReportTypes Kind() const { return ImageIndexToReportType(ImageIndex); }
    bool IsBuiltIn() const { return ImageIndex == 0 && Text == DefaultVariantText(); }
};

// The state of the print manager dialog: what the manager fills before showing it and reads
// after it closed. The nodes are kept in tree order (sorted by text, equal texts in listing
// order: the store before the folder).
struct TPrintManagerState
{
    QString Caption;
    std::vector<TRepoVariantNode> Nodes;
    int Selected = -1;
    QStringList Printers;  // "По умолчанию", then the system printers
    int PrinterIndex = 0;
    int Count = 1;         // copies, 1..1000
    bool InOnePaper = false;

    const TRepoVariantNode *SelectedNode() const
    {
        return Selected >= 0 && Selected < int(Nodes.size()) ? &Nodes[size_t(Selected)] : nullptr;
    }
    QString PrinterText() const { return PrinterIndex >= 0 && PrinterIndex < Printers.size() ? Printers[PrinterIndex] : QString(); }
    // Inserts a node at its sorted place (after nodes of equal text) and returns its index.
    int InsertNode(const TRepoVariantNode &node);
};

// The print manager dialog as the manager drives it. ShowModal shows the state, lets the user
// work (the dialog's delete and copy go through the manager's DeleteVariant / CopyVariant) and
// returns the modal result: 2 cancel, 200 editor, 201 print, 202 preview, 203 export,
// 210 convert, 250..252 create.
class IPrintManagerDialog
{
public:
    virtual ~IPrintManagerDialog() = default;
    virtual int ShowModal(TPrintManagerState &state) = 0;
};
using TPrintManagerDialogFactory = std::function<std::unique_ptr<IPrintManagerDialog>(TRepoManager &owner)>;
// The program registers the window; tests register a dialog that answers from a script.
void SetPrintManagerDialogFactory(TPrintManagerDialogFactory factory);
TPrintManagerDialogFactory GetPrintManagerDialogFactory();

// The outcome of one Execute.
struct TRepoExecuteResult
{
    enum Status { Done, Cancelled, Refused, Failed };
    Status status = Cancelled;
    QString Text; // the warning of a refusal, the error of a failure
};

// The action codes of the dialog.
enum : int {
    rmCancel = 2, rmEditor = 200, rmPrint = 201, rmPreview = 202, rmExport = 203, rmConvertQR2FR = 210,
    rmCreateQR = 250, rmCreateXLS = 251, rmCreateFR = 252
};

class TRepoManager : public QObject, private DataSetObserver
{
    Q_OBJECT
public:
    explicit TRepoManager(QObject *owner = nullptr);
    ~TRepoManager() override;

    QString GroupName;
    TReportNotifyEvent OnNeedData;
    TReportNotifyEvent AfterReport;
    TReportNotifyEvent AfterPrint;
    QString CurrentReportName;
    TFormStyle PreviewFormStyle = fsNormal;
    QString QRFormClass;              // class name of a built-in layout (RegisterQRFormClass)
    bool QRFormClassReplaceDataset = false;
    QString AdvancedName;
    QString ExportFileName;
    QString Printername;
    TReportTypes CurrentReportType = rtNone;
    int Copies = 0;

    // The master and detail data; cleared when the data set goes away.
    ::DataSet *DataSet() const { return FDataSet; }
    void SetDataSet(::DataSet *ds);
    ::DataSet *SubDataSet() const { return FSubDataSet; }
    void SetSubDataSet(::DataSet *ds);
    // Extra data sets for FastReport layouts: the index of ds, appended when absent.
    int AddDataset(::DataSet *ds);
    const std::vector<::DataSet *> &AdvDatasets() const { return FAdvDatasets; }

    // Report variables: Name=Value lines, objects TVarListObject.
    StringList &VarList() { return FVarList; }
    const StringList &VarList() const { return FVarList; }
    void SetVarList(const StringList &list) { FVarList = list; }
    void SetVariable(const QString &name, const Variant &value);

    void SetReportFileName(const QString &fileName);
    // The file name of a variant of this group (CurrName, else CurrentReportName): no path when
    // withPaths is false, "RepoEdit\" when dbFile, else GetRepoEditDir(). Raises
    // "Недопустимые символы в имени файла" for a group, suffix or variant holding a path character.
    QString GetReportFileName(TReportTypes reportType, const QString &currName = QString(), bool withPaths = true,
                              bool dbFile = false) const;

    // The dialog while Execute shows it; null otherwise.
    IPrintManagerDialog *ManagerForm() const { return FManagerForm; }

    // Modes: 0 the dialog, 1 print, 2 preview, 3 editor, 4 cancel, 5 export; others the dialog.
    TRepoExecuteResult Execute(int mode = 0);

    // Variant maintenance of the dialog, on its state (the state of the current Execute).
    // Delete: refusals are warnings, failures error alerts; true when the node was removed.
    // The confirmation is asked here.
    bool DeleteVariant(TPrintManagerState &state);
    // Checks before the naming dialog: false (with the warning) when no node is selected.
    bool CanCopyVariant(const TPrintManagerState &state);
    // One try of a copy under newName: true when made (the node added and selected); false
    // after a refusal or an error, when the naming dialog is to be shown again.
    bool CopyVariant(TPrintManagerState &state, const QString &newName);

    // Lists the variants of the group into nodes in tree order (step of Execute; public for
    // windows that list variants themselves).
    std::vector<TRepoVariantNode> ListVariants() const;

private:
    void DataSetEvent(::DataSet &dataSet, DataEvent event, const Field *field) override;
    void watch(::DataSet *oldDs, ::DataSet *newDs);
    QString reportBase(TReportTypes type) const;
    // The disk file of a variant as it lies in the layout folder (the extension's case ignored),
    // else the name GetReportFileName gives.
    QString diskVariantFile(TReportTypes type, const QString &variant) const;
    TRepoExecuteResult runBackend(int code, const TPrintManagerState &state, CustomIniFile &ini);
    void remember(const TPrintManagerState &state, CustomIniFile &ini);

    ::DataSet *FDataSet = nullptr;
    ::DataSet *FSubDataSet = nullptr;
    std::vector<::DataSet *> FAdvDatasets;
    StringList FVarList;
    IPrintManagerDialog *FManagerForm = nullptr;
};

// The file "reports.ini" in the user data folder.
QString ReportsIniFileName();
