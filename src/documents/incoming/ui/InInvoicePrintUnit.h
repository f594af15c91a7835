#pragma once
// Printing of the incoming invoice window: its report manager fed with a copy of the rows and
// the print variables, the invoice form (F5), the invoice-factura item, the other-forms dialog
// (Ctrl+F5), the after-print script, the automation templates of the rows' menu and the
// certifier names. Installed on a TInInvoiceForm, whose public members it uses.
//
// The other-forms dialog prints only ticked boxes that are enabled: a remembered tick on a box
// disabled for lack of the right prints nothing.
#include "CennikBufferFill.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "InvoicesListSQL.h"
#include "PrintPackets.h"
#include "ReportTypes.h"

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

// The window's printing is also its face to the journals and route sheets
// (IInterfaceInvoicePrinting); an incoming invoice rings up no receipt.
class TInInvoicePrinting : public QObject, public IInterfaceInvoicePrinting
{
    Q_OBJECT
public:
    explicit TInInvoicePrinting(TInInvoiceForm *Form);
    ~TInInvoicePrinting() override;

    TRepoManager *RepoManager = nullptr;
    std::unique_ptr<MemDataSet> CDSPrint;
    bool AfterPrintNeedSave = false;
    int PacketPrinting = 0;
    QAction *ActionPrintNaklad = nullptr, *NFactura = nullptr, *ActionPrintOther = nullptr, *SpButtonSetSertifName = nullptr,
            *ActionPrintPacket = nullptr;
    QMenu *NDoTemplate = nullptr;
    // "Печать ценников" (F10): the rows into the price-tag buffer, refused under "Внимание!" for
    // no rows table, no rows or unsaved changes; CennikState keeps the choice of a failed run.
    QAction *ActionPrintCennik = nullptr;
    TCennikFillState CennikState;
    void PrintCennik();

    void PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName, TReportTypes CurrentReportType,
                     int Copies);
    // 1 accepted, 2 cancelled (or no rows table).
    int PrintOther();
    void PrintOtherAccepted(const TGetNaklRepoForm &Dialog);
    void PrintFactura();
    // Raises the template's error.
    void DoTemplate(const QString &NameTemplate);
    void NeedRepoData();
    void RepoManagerAfterPrint();
    void SetSertifNames();
    // F5, the factura and the other forms follow the document's changed flag.
    void UpdateEnabled();

    // "Печать пакета документов": the packet dialog, then PrintPacket.
    void PrintPacketClick();
    // Prints the packet's rows (Rows, or read by PacketID when null) for the open invoice.
    void PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview);

    // IInterfaceInvoicePrinting
    void SetActiveID(qint64 ID) override;
    void PrintPacket(qint64 PacketID, const QString &PrinterName, bool Preview) override { PrintPacket(PacketID, nullptr, PrinterName, Preview); }
    void CloseInvoice(bool WithoutSave) override;
    bool CanPrintCash() override { return false; }
    void PrintCash(bool) override {}

private:
    void saveIfNeeded();
    void rebuildTemplates();
    QPointer<TInInvoiceForm> FForm;
};

// Refills the template menu from the database-wide section: one item per template, Apply runs
// with its name; its error is shown under "Ошибка при исполнении шаблона". Disabled when empty.
void RebuildTemplateMenu(QMenu *Menu, const QString &Section, QObject *Context, const std::function<void(const QString &)> &Apply);

// Creates the printing of the window (once; later calls return the same object).
TInInvoicePrinting *InstallInInvoicePrinting(TInInvoiceForm *Form);
