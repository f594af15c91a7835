#pragma once
// Printing of the outgoing invoice window (InvoicePrintingBase.h for what both invoice windows
// share): the forms over the invoice's print data, the invoice-factura number drawn before an
// invoice-factura form when AutoGenFactura is on, the receipt order through a second report
// manager, the after-receipt script and the fiscal receipt ("Чек"). Installed on a
// TOutInvoiceForm, whose public members it uses.
//
// The receipt order belongs to the invoice through its payment join (TPrihOrdStore): printing
// it again updates the order made before. A cancelled order dialog writes and prints nothing.
#include "InvoicePrintingBase.h"

class QToolButton;
class TOutInvoiceForm;

class TOutInvoicePrinting : public TInvoicePrintingOf<TOutInvoiceForm>
{
    Q_OBJECT
public:
    explicit TOutInvoicePrinting(TOutInvoiceForm *Form);
    ~TOutInvoicePrinting() override;

    TRepoManager *RepoManager1 = nullptr;  // the receipt order over the rows
    QToolButton *NPrintCash = nullptr;

    void NeedRepoData() override;
    // The order's dialog and record; raises EAbort when cancelled or failed (nothing printed).
    void NeedRepoPrihData();
    void CashAfterPrint(QObject *Sender);
    // Runs the receipt order's manager with the button.
    void PrintPrihOrd(int RepoButton) override;
    // "Чек" follows the changed flag, the cash script and the right as well.
    void UpdateEnabled() override;

    bool CanPrintCash() override;
    void PrintCash(bool withDialog) override;

protected:
    qint64 PacketSecondOrg() override;
    QList<TInvoiceScriptVar> DocumentScriptVars() override;
    void MarkChanged() override;
    void BeforeFactura() override;
    void CompletePacketTarget(TPacketPrintTarget &Target) override;
};

// Creates the printing of the window (once; later calls return the same object).
TOutInvoicePrinting *InstallOutInvoicePrinting(TOutInvoiceForm *Form);
