#pragma once
// The incoming invoice generated from a saved outgoing one at the receiving side, or the one
// generated earlier brought up to date with it row by row.
//
// The receiver is the consignee when set, else the recipient; a transfer reason carries its
// reason over (and the lot cards), another reason asks for the supplier, the receiver and an
// incoming reason (PostAgent). The earlier invoice is the one whose rows are linked
// (in_invoices_rows_join) to this outgoing invoice's rows; it is opened by its ID when no window
// shows it, so it is never generated twice, and it must still be of the receiving storage
// ("В сгенерированном ранее приходе указан другой склад, ..."). Each header text and row field
// is written only when it differs; rows of the incoming invoice that no outgoing row matches
// are deleted. Whether the incoming invoice is saved and then closed are the workstation's
// choices (section "TOutInvoiceForm", "GenerateInInvoiceSave"/"GenerateInInvoiceClose", with
// ":Transfer" for a transfer), shown for change in the confirmation when asked. A window is
// closed only when its document is unchanged (saved or nothing to do).
//
// VAT of the receipt (NDS_OUT): 0 for a receiving storage without VAT; the outgoing rate with
// EqualNDS when the supplier works with VAT or the rate is not 0; else the producer barcode's
// rate (the goods' own by default) when the row has a barcode; else the outgoing rate.
// PerebrosPostCens brings the purchase price of a transfer instead of the transfer price; the
// sale price of the receipt is the transfer price rounded to kopecks.
#include <functional>

#include <QtGlobal>

class InInvoiceDocument;
class OutInvoiceDocument;

class TTransferGeneration
{
public:
    explicit TTransferGeneration(OutInvoiceDocument &out);

    // ---- the windows' part (tests give functions over documents of their own)
    // ConfirmCheckPerebros: false when cancelled; Save and Close as chosen.
    std::function<bool(bool IsNew, bool &Save, bool &Close)> Confirm;
    // GetPostAgent with the three IDs (false when cancelled).
    std::function<bool(qint64 &Kto, qint64 &Komu, qint64 &Osn)> PostAgent;
    // The incoming document a window shows for that ID (FindInInvoiceForm), null for none.
    std::function<InInvoiceDocument *(qint64 ID)> FindTarget;
    // A new incoming window's document.
    std::function<InInvoiceDocument *()> CreateTarget;
    // The window's save action; true when saved.
    std::function<bool(InInvoiceDocument &)> SaveTarget;
    std::function<void(InInvoiceDocument &)> CloseTarget, ShowTarget;

    // The earlier generated incoming invoice (0 when none).
    qint64 FindEarlier() const;
    // CheckPerebros: false when refused or cancelled.
    bool Run(bool ConfirmQuery);
    // The document the run filled (null when none).
    InInvoiceDocument *Target() const { return FTarget; }

private:
    OutInvoiceDocument &FOut;
    InInvoiceDocument *FTarget = nullptr;
};
