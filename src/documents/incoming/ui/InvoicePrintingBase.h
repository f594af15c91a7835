#pragma once
// What the print commands of the two invoice windows share: the report manager over a copy of
// the rows, the invoice form (F5), the invoice-factura item, the other-forms dialog (Ctrl+F5),
// the packet command and PrintPacket, the after-print script, the automation templates and the
// window's face to the journals and route sheets (IInterfaceInvoicePrinting). Each window's
// printing derives from it and gives its document's data, its kind's names and what only it
// prints (the outgoing receipt order, the invoice-factura number it draws).
#include "AdvInfoToolBar.h"
#include "CennikBufferFill.h"
#include "DataSet.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "InvoiceScriptRun.h"
#include "InvoicesListSQL.h"
#include "PrintPackets.h"
#include "ReportTypes.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class MemDataSet;
class QAction;
class QDialog;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TGetNaklRepoForm;
class TRepoManager;
struct TPacketPrintTarget;

class TInvoicePrintingBase : public QObject, public IInterfaceInvoicePrinting
{
    Q_OBJECT
public:
    TInvoicePrintingBase(QWidget *Form, TInvoiceKind Kind);
    ~TInvoicePrintingBase() override;

    TRepoManager *RepoManager = nullptr;
    std::unique_ptr<MemDataSet> CDSPrint;
    bool AfterPrintNeedSave = false;
    int PacketPrinting = 0;
    QAction *ActionPrintNaklad = nullptr, *NFactura = nullptr, *ActionPrintOther = nullptr, *ActionPrintPacket = nullptr;
    QMenu *NDoTemplate = nullptr;
    // "Ценники, стеллажки, штрих-коды" (F10, "Печать ценников"): the rows into the price-tag
    // buffer, refused under "Внимание!" for no rows table, no rows or unsaved changes;
    // CennikState keeps the choice of a failed run. The window puts the action where it wants.
    QAction *ActionPrintCennik = nullptr;
    TCennikFillState CennikState;
    virtual void PrintCennik() = 0;
    // The window's dialogs (other forms, packets, the receipt order) are shown through this
    // (tests answer them); default: exec.
    std::function<int(QDialog &)> ExecDialog;

    void PrintNaklad(const QString &VarName, int RepoButton, const QString &CurrentReportName, TReportTypes CurrentReportType,
                     int Copies);
    void PrintFactura();
    // 1 accepted, 2 cancelled (or no rows table).
    int PrintOther();
    void PrintOtherAccepted(const TGetNaklRepoForm &Dialog);
    // Raises the template's error.
    void DoTemplate(const QString &NameTemplate);
    virtual void NeedRepoData() = 0;
    void RepoManagerAfterPrint();
    // F5, the factura and the other forms follow the document's changed flag.
    virtual void UpdateEnabled();

    // "Печать пакета документов": the packet dialog, then PrintPacket.
    void PrintPacketClick();
    // Prints the packet's rows (Rows, or read by PacketID when null) for the open invoice.
    void PrintPacket(qint64 PacketID, const QList<TPacketRow> *Rows, const QString &PrinterName, bool Preview);

    // IInterfaceInvoicePrinting
    void PrintPacket(qint64 PacketID, const QString &PrinterName, bool Preview) override { PrintPacket(PacketID, nullptr, PrinterName, Preview); }
    void SetActiveID(qint64 ID) override { OpenDocument(ID); }
    void CloseInvoice(bool WithoutSave) override { CloseDocument(WithoutSave); }

protected:
    // The document as the window holds it.
    virtual bool RowsActive() = 0;
    virtual bool DocIsChanged() = 0;
    // Recomputes the totals when automatic totals are off.
    virtual void RecalcTotals() = 0;
    virtual void OpenDocument(qint64 ID) = 0;
    virtual void CloseDocument(bool WithoutSave) = 0;
    // The second party (consignor / consignee) when its field is enabled, and the counterparty.
    virtual qint64 PacketSecondOrg() = 0;
    virtual qint64 PacketOrg() = 0;
    // The after-print script's document variables (date, time, number, storage, ID).
    virtual QList<TInvoiceScriptVar> DocumentScriptVars() = 0;
    virtual const std::map<qint64, Variant> &AdvValues() = 0;
    // An additional field's value into the document and its editor.
    virtual void PutAdvInfo(qint64 ID, const Variant &Value) = 0;
    virtual void MarkChanged() = 0;
    // Before an invoice-factura form prints; the receipt order of the other-forms dialog; what
    // the window adds to the packet run.
    virtual void BeforeFactura() {}
    virtual void PrintPrihOrd(int) {}
    virtual void CompletePacketTarget(TPacketPrintTarget &) {}

    // The price-tag action (ActionPrintCennik) on the window, running PrintCennik.
    QAction *AddCennikAction();
    static void CreateCennikRefusal(const QString &Text, const QString &Header);
    // The window's "Печать" drop-down on its tool bar before the action at Position.
    QToolButton *AddPrintButton(QToolBar *Bar, int Position, const QList<QAction *> &More);
    // The template menu in the rows' menu, rebuilt each time that menu opens.
    void AddTemplateMenu(QMenu *RowsMenu);
    void SaveIfNeeded();
    int RunDialog(QDialog &d);
    QString AdvNamesTable() const;
    QWidget *Window() const { return FWindow; }
    TInvoiceKind Kind() const { return FKind; }

private:
    QPointer<QWidget> FWindow;
    TInvoiceKind FKind;
};

// The part of a window's printing that reads the same on both invoice windows (TForm:
// TInInvoiceForm or TOutInvoiceForm, whose documents share these members).
template <class TForm>
class TInvoicePrintingOf : public TInvoicePrintingBase
{
public:
    TInvoicePrintingOf(TForm *Form, TInvoiceKind Kind) : TInvoicePrintingBase(Form, Kind), FForm(Form) {}

protected:
    bool RowsActive() override { return FForm && FForm->Document().TaThis.Active(); }
    bool DocIsChanged() override { return FForm && FForm->Document().DocIsChanged(); }
    void RecalcTotals() override
    {
        if (FForm && !FForm->Document().AutoShowSumma())
            FForm->ShowSummary();
    }
    void OpenDocument(qint64 ID) override
    {
        if (FForm)
            FForm->SetID(ID);
    }
    void CloseDocument(bool WithoutSave) override
    {
        if (FForm && FForm->Document().CloseInvoice(WithoutSave))
            FForm->SetCaption();
    }
    qint64 PacketOrg() override { return FForm->Document().IDOrg; }
    const std::map<qint64, Variant> &AdvValues() override { return FForm->Document().AdvInfoValues; }
    void PutAdvInfo(qint64 ID, const Variant &Value) override
    {
        FForm->Document().AdvInfoValues[ID] = Value;
        if (QWidget *bar = FForm->AdvBar())
            SetAdvInfoValue(bar, ID, Value);
    }
    void PrintCennik() override
    {
        if (!FForm)
            return;
        auto &doc = FForm->Document();
        const QString header = QStringLiteral("Внимание!");
        if (!doc.TaThis.Active())
            return CreateCennikRefusal(QStringLiteral("Таблица не открыта"), header);
        if (doc.TaThis.IsEmpty())
            return CreateCennikRefusal(QStringLiteral("Таблица пуста"), header);
        if (doc.DocIsChanged())
            return CreateCennikRefusal(QStringLiteral("Необходимо сохранить накладную"), header);
        TCennikFillRows rows;
        rows.Rows = &doc.TaThis;
        rows.AnySelected = !doc.SelectedRows.isEmpty();
        rows.IsSelected = [&doc](const DataSet &r) {
            return doc.SelectedRows.contains(r.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt());
        };
        // The outgoing rows' IDs stand for their lots (the buffer turns them into lots).
        FillCennikBufferFromInvoice(rows, CennikState, Kind() == TInvoiceKind::Incoming);
    }
    // The print items follow the document's changed flag from now on.
    void FollowChanges()
    {
        auto &doc = FForm->Document();
        auto previous = doc.OnChanged;
        doc.OnChanged = [this, previous] {
            if (previous)
                previous();
            UpdateEnabled();
        };
        UpdateEnabled();
    }
    QPointer<TForm> FForm;
};

// Refills the template menu from the database-wide section: one item per template, Apply runs
// with its name; its error is shown under "Ошибка при исполнении шаблона". Disabled when empty.
void RebuildTemplateMenu(QMenu *Menu, const QString &Section, QObject *Context, const std::function<void(const QString &)> &Apply);
