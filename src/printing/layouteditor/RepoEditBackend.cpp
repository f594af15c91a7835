/*
 * Runs one report request through a layout editor that lives for that run. Run builds the report
 * from a registered form class if there is one, copies the request's settings and callbacks into
 * the editor, then starts the run. The registration at the end ties this back end to rtQR.
 */
#include "RepoEditBackend.h"

#include "Codepage.h"
#include "LayoutFormat.h"
#include "RepoEdit.h"
#include "RepoManager.h"

void TRepoEditBackend::Run(TReportRunRequest &request)
{
    TRepoEdit edit;
    // The report: the program's built-in layout of the form class, else a fresh report.
    // A ".dfm" template is never read.
    if (!request.QRFormClass.isEmpty()) {
        if (TQRFormBuilder builder = FindQRFormClass(request.QRFormClass)) {
            const QByteArray bytes = builder();
            // The first byte picks the form: 0x78, the letter "x", means bytes for
            // UnpackLayoutBytes, anything else is read as UTF-8 text.
            const QString text = bytes.startsWith('\x78') ? UnpackLayoutBytes(bytes) : QString::fromUtf8(bytes);
            auto report = std::make_unique<TQuickRep>();
            ApplyLayoutText(*report, text);
            edit.SetReport(std::move(report));
        }
    }
    QObject *manager = request.Manager;
    edit.ConvertToName = request.ConvertToName;
    // Wrapped when set, so the editor's callback otherwise stays empty and can be tested. The
    // captured reference to request holds because edit ends with this call.
    if (request.OnNeedData)
        edit.OnNeedData = [&request, manager](TRepoEdit &) { request.OnNeedData(manager); };
    if (request.AfterReport)
        edit.AfterReport = [&request, manager](TRepoEdit &) { request.AfterReport(manager); };
    if (request.AfterPrint)
        edit.AfterPrint = [&request, manager](TRepoEdit &) { request.AfterPrint(manager); };
    edit.ReportName = request.ReportName;
    edit.VarList = request.VarList;
    edit.IsDBFile = request.IsDBFile;
    edit.CurrVariant = request.VariantName;
    edit.CurrPrinterIndex = request.PrinterIndex;
    edit.CurrPrinterName = request.PrinterName;
    edit.CurrCount = request.Copies;
    edit.CurrInOnePaper = request.InOnePaper ? 1 : 0;
    edit.RepoButton = request.RepoButton;
    edit.DataSet_ = request.MasterDataSet;
    edit.SubDataSet_ = request.DetailDataSet;
    edit.DoReportWTDialog(false);
}

void RegisterRepoEditBackend()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterReportBackend(rtQR, std::make_shared<TRepoEditBackend>());
    RegisterLayoutPrintSwitches();
}
