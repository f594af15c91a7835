#pragma once
// The commands of both invoice journals that act on the listed invoices, written once with the
// journal's kind: open (the window's NChange), delete, send to an open document, print the list
// and the automation scripts (the report frame's), print packets, the EGAIS window, the
// scanner; the incoming journal adds the stock lots and the finance source, the outgoing one
// the exports and the cash receipts. Each works on the current row or, where the command says
// so, on the selected rows in table order.
//
// Items whose target is not in this program stay hidden: the lots window ("TCardsForm" not
// registered), the exports (no exchange hooks); the EGAIS window is not in this build, so its
// item is hidden. "Слияние накладных" and "Ценники, стеллажные карточки, штрихкоды" carry no
// operation and are shown disabled. The cash receipts need the administrator flag; the lots
// window follows the main window's rule for it (WindowClassAllowed).
#include "ExchangeHooks.h"
#include "InvoicesListSQL.h"

#include <QList>
#include <QObject>

// Whether the current user holds the invoice key of the kind ("OPER:IN_INVOICES",
// "OPER:OUT_INVOICES"): opening an invoice from a journal, and every command that acts on the
// listed invoices themselves (send to a document, packet print, export), whatever rows are shown.
bool MayOpenInvoices(TInvoiceKind Kind);

class QAction;
class QMenu;
class QToolButton;
class ScannerReceiver;
class TInvoicesListForm;

class TInvoiceJournalActions : public QObject
{
    Q_OBJECT
public:
    explicit TInvoiceJournalActions(TInvoicesListForm *Form);

    // After the window's rights and settings are known: enables and shows the commands.
    void Setup();
    // After a query: the commands that need rows.
    void ResultShown(bool HasRows);

    // The selected rows' IDs in table order, else the current row's; empty without rows.
    QList<qint64> TargetIDs() const;

    void NDelClick();
    void NAddToWayBillsClick();
    void NPrintPacketClick();
    void NKartClick();
    void NFinanceClick();
    void NPrintCashClick();
    void NAutoExportClick();
    void ExportScriptClick(QAction *Item);
    // "Экспорт в стандартном пакете Peloria" / "Экспорт в совместимом с 1С режиме": the marked
    // rows (else the current one) through the exchange's export window, shown once; the table's
    // controls are off meanwhile.
    void ExportWithDialogClick(TInvoiceExportDialog Kind);
    // The scanner: true when the code was taken (found or warned).
    bool Scanned(const QString &Code);

    QAction *NDel = nullptr, *NAddToWayBills = nullptr, *NPrintPacket = nullptr, *NShowEgaisData = nullptr, *NJoin = nullptr,
            *Nprintcennik = nullptr, *NKart = nullptr, *NFinance = nullptr, *NPrintCash = nullptr, *NAutoExport = nullptr,
            *N14 = nullptr, *NPrint = nullptr, *NExportSTD1 = nullptr, *N12 = nullptr;
    QToolButton *BtnExport = nullptr;
    QMenu *PMExportInvoice = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;

private:
    bool needRows(const QString &NotOpen, const QString &Empty) const;
    qint64 currentID() const;
    TInvoicesListForm *F;
    const TInvoiceKind FKind;
};
