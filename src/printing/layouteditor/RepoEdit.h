#pragma once
// TRepoEdit: the layout editor component of a report. It knows under which report name and
// variant the layout of its report is stored, applies the stored layout before a run, saves it,
// and runs the report: print, preview or the layout designer (once the user-interface library
// registers one; conversion into FastReport is not available in this version). The report
// manager uses it for every layout variant through the rtQR back end (RepoEditBackend.cpp).
//
// Layout files: ReportName + "[" + cleaned variant + "].qrsa", in the database file store under
// "RepoEdit\" when IsDBFile and a store exists, else in the layout folder GetRepoEditDir().
// Files a layout loads by name ("LINES" of memos, "PICTURE" of images) must be relative names
// without ".." or ":"; they are read from the same place as the layout (the store under
// "RepoEdit\", or the layout folder); any other name loads nothing and leaves a log line.
#include "BandEngine.h"
#include "QRModel.h"
#include "QREvaluator.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CustomIniFile;
class DataSet;
class MemDataSet;
class StringList;
class TRepoEdit;

// Unit state: set from the rights keys "УСТАНОВКИ:ПЕЧАТЬ" and "УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ"
// after connecting (true at start).
extern bool LayoutPrintingEnabled;
extern bool LayoutEditingEnabled;
// Sets both from the rights keys as checkPolicy answers them.
void SetLayoutSwitchesFromPolicy(const std::function<bool(const QString &key)> &checkPolicy);
// Registers that assignment with the report manager's switches (called once at start; the
// back-end registration does it).
void RegisterLayoutPrintSwitches();

// The message of a print run when the system has no printer (the window that shows it adds its
// own "Ошибка: ").
extern const QString NoPrinterText;

// The style of report windows: false a normal window, true a window inside the main window.
extern bool PreviewWindowStyle;
// The settings object the start-up hands over; null: "qr.ini" in the user data folder.
void SetRepoEditSettings(CustomIniFile *ini);
CustomIniFile &RepoEditSettings();

// Where runs go: the user-interface library installs the real one (printers, preview window).
class IRepoEditOutput
{
public:
    virtual ~IRepoEditOutput() = default;
    // Printers known to the system and registered by the program, and the default one (empty
    // when there is none).
    virtual QStringList PrinterNames() = 0;
    virtual QString DefaultPrinterName() = 0;
    // Prints the prepared pages on the printer of that name (copy count 1: the pages are the
    // copies); throws Exception on failure.
    virtual void PrintReport(TRepoEdit &edit, const PreparedReport &report, const QString &printerName) = 0;
    // Shows the preview window modally; printing from it prints on printerName. The window takes
    // the pages over.
    virtual void PreviewReport(TRepoEdit &edit, PreparedReport report, const QString &printerName) = 0;
};
void SetRepoEditOutput(std::shared_ptr<IRepoEditOutput> output);

// What the variant dialog (TVarConfirmForm) shows and gives back.
struct TVarConfirmState
{
    QStringList Printers; // "По умолчанию", then the system printers
    QString Printer;      // the selected line
    QStringList Variants; // "- Вариант по умолчанию -", then the variants of the layout folder
    int Selected = 0;     // index into Variants, -1 none
    int Count = 1;
    bool InOnePaper = false;
    bool EditEnabled = true; // the right to edit printed forms
};
// The variant dialog as the layout editor sees it: shows the state modally and returns the
// modal result (1 print, 6 preview, 4 edit, 2 cancel).
class IVarConfirmDialog
{
public:
    virtual ~IVarConfirmDialog() = default;
    virtual int ShowModal(TRepoEdit &edit, TVarConfirmState &state) = 0;
};
// The user-interface library installs the real dialog; without one DoReport cancels.
void SetVarConfirmDialogFactory(std::function<std::unique_ptr<IVarConfirmDialog>()> factory);

// The layout designer: the user-interface library registers it (and the report manager then
// offers "Редактор"); it runs one editing session over the editor's report and returns when the
// designer's window closes.
using TLayoutDesigner = std::function<void(TRepoEdit &edit)>;
void SetLayoutDesigner(TLayoutDesigner designer);

// The variant-dialog settings of a report: "RepoEdit/<ReportName>.ini" in the user data folder.
// A report name holding a path separator or ".." has none.
QString VarDialogSettingsFile(const QString &reportName);
std::shared_ptr<IRepoEditOutput> GetRepoEditOutput();

class TRepoEdit
{
public:
    TRepoEdit();
    ~TRepoEdit();
    TRepoEdit(const TRepoEdit &) = delete;
    TRepoEdit &operator=(const TRepoEdit &) = delete;

    using TNotify = std::function<void(TRepoEdit &sender)>;

    bool Enabled = true;
    TNotify OnNeedCount;
    TNotify OnNeedData;
    TNotify AfterReport;
    TNotify AfterPrint;
    std::function<void(TRepoEdit &sender, const QString &defaultVariant, QString &variant)> OnGetVariant;
    int RepetitionCount = 1;
    int Repetition = 1;
    std::function<void(TRepoEdit &sender, int repetition)> OnNewRepetition;
    QString VariantName;
    StringList *VarList = nullptr; // not owned
    QString ReportName;
    bool IsDBFile = false;
    int RepoButton = 0; // 1 print, 2 preview, 3 edit, 10 convert
    QString CurrVariant;
    int CurrPrinterIndex = -1;
    QString CurrPrinterName;
    int CurrCount = 0;
    int CurrInOnePaper = -1;
    QString ConvertToName;
    bool IsEditing = false;
    // The manager's data set; copied into "frds" after the data step of each run.
    DataSet *DataSet_ = nullptr;
    // The manager's second data set, run by the sub-detail band after each detail row.
    DataSet *SubDataSet_ = nullptr;

    // The report; a fresh one named "QuickRep" until SetReport replaces it.
    TQuickRep *ThReport() const { return FReport.get(); }
    void SetReport(std::unique_ptr<TQuickRep> report);
    // The owner of the report's objects: the report itself here.
    TQuickRep *MainWin() const { return FReport.get(); }
    int VariantCount() const { return 1; }
    // The copy of the data the detail band runs over.
    MemDataSet *Frds() const { return FFrds.get(); }
    // The report constants of the last data step.
    const TQREvEnvironment &Constants() const { return FConstants; }
    // The printer name the last run resolved.
    const QString &PrinterName() const { return FPrinterName; }

    QString FileName() const;
    void SaveReport();
    void RestoreReport();
    bool DeleteSavedReport(bool Flag = false);
    // The designer's session over the report (RepoButton 3); returns when it ends.
    void Edit();
    // The layout file of a variant name exists (in the store or the layout folder).
    bool VariantExists(const QString &variant) const;
    // Renames the current variant: its layout moves to the new name (store entry or folder
    // file) and VariantName follows. An existing target is not overwritten (Exception).
    void RenameVariant(const QString &newName);

    int DoReportWTDialog(bool NeedFree = false);
    // The run with the variant dialog: 1 print, 2 preview, 3 edit, 4 cancel; 0 without the
    // printing right ("Модули печати отключены!").
    int DoReport(bool NeedFree = false);
    int Execute() { return DoReport(false); }
    void CheckData();
    void AFterREportProc();
    QString GetVariantProc(const QString &DefaultVar);

    bool SetQRLabelCaption(const QString &LabName, const QString &Caption);

    // The report run over frds with the constants: the pages the next print or preview shows.
    PreparedReport Prepare();

private:
    void ensureLayoutFolder() const;
    bool useStore() const;
    QString resolvePrinter();
    void printOrPreview(int mode);

    std::unique_ptr<TQuickRep> FReport;
    std::unique_ptr<MemDataSet> FFrds;
    TQREvEnvironment FConstants;
    QString FPrinterName;
    int FStreamRuns = 1; // the report runs of one continuous stream
};

// The variant part of a layout file name: every character that is neither a letter nor a digit
// nor one of " `~@#№;$%^&()-_+=,." becomes "_".
QString CleanVariantName(const QString &variant);
// Reads the file a layout names by "LINES" or "PICTURE" from the layout's place.
std::optional<QByteArray> LoadLayoutFile(const QString &name, bool fromStore);
