#pragma once
// Printing of the incoming invoice window: its report manager fed with a copy of the rows and
// the print variables, the invoice form (F5), the invoice-factura item, the other-forms dialog
// (Ctrl+F5), the after-print script, the automation templates of the rows' menu and the
// certifier names. Installed on a TInInvoiceForm, whose public members it uses.
//
// The other-forms dialog prints only ticked boxes that are enabled: a remembered tick on a box
// disabled for lack of the right prints nothing.
#include "CennikBufferFill.h"
#include "InvoicePrintingBase.h"
#include "InvoicesListSQL.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class MemDataSet;
class QAction;
class QCheckBox;
class QMenu;
class TInInvoiceForm;
class TRepoManager;

// "  Укажите тип документа:": the forms to print, kept per workstation under section
// "TGetNaklRepoForm" (the same keys for both invoices); the boxes' rights and the print order
// follow the invoice kind.
class TGetNaklRepoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetNaklRepoForm(QWidget *parent = nullptr, TInvoiceKind Kind = TInvoiceKind::Incoming);
    // How a form prints: its group with the kind variables IsInInvoice / IsOutInvoice, the
    // window's invoice form (PrintNaklad with the suffix), the receipt order, or its group
    // leaving those variables as they are.
    enum TFormRun { frGroup, frNaklad, frPrihOrd, frPlain };
    // One form to print: the group, the suffix ("Var2"), whether it is the protocol, how it runs.
    struct Form
    {
        QString Group, Suffix;
        bool Protocol = false;
        TFormRun Run = frGroup;
        bool operator==(const Form &o) const
        {
            return Group == o.Group && Suffix == o.Suffix && Protocol == o.Protocol && Run == o.Run;
        }
    };
    // The ticked and enabled forms in print order.
    QList<Form> Forms() const;
    bool ToPrinter() const;
    bool OnlyIsLiveNeed() const;
    void Store() const;
    void SetAll(bool Checked);
    QCheckBox *Box(const char *Name) const;

private:
    TInvoiceKind FKind;
};

// The incoming window's printing (InvoicePrintingBase.h); an incoming invoice rings up no
// receipt and its packets print no receipt order.
class TInInvoicePrinting : public TInvoicePrintingOf<TInInvoiceForm>
{
    Q_OBJECT
public:
    explicit TInInvoicePrinting(TInInvoiceForm *Form);

    QAction *SpButtonSetSertifName = nullptr;

    void NeedRepoData() override;
    void SetSertifNames();

    bool CanPrintCash() override { return false; }
    void PrintCash(bool) override {}

protected:
    qint64 PacketSecondOrg() override;
    QList<TInvoiceScriptVar> DocumentScriptVars() override;
    void MarkChanged() override;
};

// Creates the printing of the window (once; later calls return the same object).
TInInvoicePrinting *InstallInInvoicePrinting(TInInvoiceForm *Form);
