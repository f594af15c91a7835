#pragma once
// Printing of the outgoing invoice window: its report manager fed with a copy of the rows and
// the print variables, the invoice form (F5), the invoice-factura item, the other-forms dialog
// (Ctrl+F5), the receipt order through a second report manager, the packet command, the
// after-print and after-receipt scripts, the automation templates of the rows' menu and the
// fiscal receipt ("Чек"). Installed on a TOutInvoiceForm, whose public members it uses; it is
// also the window's face to the journals and route sheets (IInterfaceInvoicePrinting).
//
// The receipt order belongs to the invoice through its payment join (TPrihOrdStore): printing
// it again updates the order made before. A cancelled order dialog writes and prints nothing.
#include "InterfaceInvoicePrintingUnit.h"
#include "PrintPackets.h"
#include "ReportTypes.h"
#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class MemDataSet;
class QAction;
class QDialog;
class QMenu;
class QToolButton;
class TGetNaklRepoForm;
class TNewPrihOrdForm;
class TOutInvoiceForm;
class TRepoManager;

class TOutInvoicePrinting : public QObject, public IInterfaceInvoicePrinting
{
    Q_OBJECT
public:
    explicit TOutInvoicePrinting(TOutInvoiceForm *Form);
    ~TOutInvoicePrinting() override;

    TRepoManager *RepoManager = nullptr;   // the invoice's forms over CDSPrint
    TRepoManager *RepoManager1 = nullptr;  // the receipt order over the rows
    std::unique_ptr<MemDataSet> CDSPrint;
    bool AfterPrintNeedSave = false;
    int PacketPrinting = 0;
    QAction *ActionPrintNaklad = nullptr, *NFactura = nullptr, *ActionPrintOther = nullptr, *ActionPrintPacket = nullptr;
    QMenu *NDoTemplate = nullptr;
    QToolButton *NPrintCash = nullptr;
    // The order's dialog and the other-forms dialog are shown through this (tests answer them);
    // default: exec.
    std::function<int(QDialog &)> ExecDialog;

    void PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName, TReportTypes CurrentReportType,
                     int Copies);
    void PrintFactura();
    // 1 accepted, 2 cancelled (or no rows table).
    int PrintOther();
    void PrintOtherAccepted(const TGetNaklRepoForm &Dialog);
    // Runs the receipt order's manager with the button.
    void PrintPrihOrd(int RepoButton);
    // Raises the template's error.
    void DoTemplate(const QString &NameTemplate);
    void NeedRepoData();
    // The order's dialog and record; raises EAbort when cancelled or failed (nothing printed).
    void NeedRepoPrihData();
    void RepoManagerAfterPrint();
    void CashAfterPrint(QObject *Sender);
    // F5, the factura, the other forms and "Чек" follow the changed flag (and the cash script
    // and right).
    void UpdateEnabled();

    void PrintPacketClick();
    void PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview);

    // IInterfaceInvoicePrinting
    void SetActiveID(qint64 ID) override;
    void PrintPacket(qint64 PacketID, const QString &PrinterName, bool Preview) override { PrintPacket(PacketID, nullptr, PrinterName, Preview); }
    void CloseInvoice(bool WithoutSave) override;
    bool CanPrintCash() override;
    void PrintCash(bool withDialog) override;

private:
    void saveIfNeeded();
    void recalc();
    int exec(QDialog &d);
    void putAdvInfo(qint64 ID, const Variant &Value);
    QPointer<TOutInvoiceForm> FForm;
};

// Creates the printing of the window (once; later calls return the same object).
TOutInvoicePrinting *InstallOutInvoicePrinting(TOutInvoiceForm *Form);
