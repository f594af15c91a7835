#pragma once
// Printers and the preview window for layout report runs: the user-interface side of TRepoEdit.
#include "RepoEdit.h"

#include <QPrinter>

#include <functional>
#include <memory>

class QWidget;

// A printer the program adds to the system's printers under a name (tests register "TestPDF":
// a printer with PDF output to a file).
using TReportPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void RegisterReportPrinter(const QString &name, TReportPrinterFactory factory);
void UnregisterReportPrinter(const QString &name);

// The system's printers (from the report manager's catalogue when one is registered) and the
// registered ones; the default printer's name (empty when there is none).
QStringList ReportPrinterNames();
QString DefaultReportPrinterName();

// Prints prepared pages on the printer of that name (the pages are the copies: copy count 1).
// Throws Exception when the printer cannot be used.
void PrintPreparedReportOn(const PreparedReport &report, const QString &printerName);
// The printer dialog for that printer; the chosen printer's name, empty when cancelled.
QString RunPrinterSetup(const QString &printerName, QWidget *parent);

class TQtRepoEditOutput : public IRepoEditOutput
{
public:
    QStringList PrinterNames() override { return ReportPrinterNames(); }
    QString DefaultPrinterName() override { return DefaultReportPrinterName(); }
    void PrintReport(TRepoEdit &edit, const PreparedReport &report, const QString &printerName) override;
    void PreviewReport(TRepoEdit &edit, PreparedReport report, const QString &printerName) override;
};

// Registers the rtQR back end with the report manager and installs the printers and preview
// window as the output of layout runs.
void InstallRepoEditUi();
