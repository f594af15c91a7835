#pragma once
// The sale modes of the receipt: the payment buttons and discount modes, the chain that turns
// them into the receipt percents, the check that a discount is allowed, the receipt's reason
// (ReceiptReason) and the certificate split (see TCashReceipt for the parts of the desk).
#include "CashReceipt.h"

class TCashReceiptRows;

class TCashSaleModes
{
public:
    // RepriceRows: the discounts' re-pricing of every row that a changed mode starts.
    TCashSaleModes(TCashReceipt &receipt, TCashReceiptRows &rows, TCashModeState &modes, TCashPercents &percents,
                   TCashReceiptHead &head, std::function<void()> RepriceRows)
        : FReceipt(receipt), FRows(rows), FModes(modes), FPercents(percents), FHead(head),
          FRepriceRows(std::move(RepriceRows))
    {
    }
    TCashSaleModes(const TCashSaleModes &) = delete;
    TCashSaleModes &operator=(const TCashSaleModes &) = delete;

    using TSaleMode = TCashModeState::TSaleMode;
    bool Checked(TSaleModeKind mode) const { return FModes.Checked(mode); }
    // The client choice of the cumulative programme (SelectDiscountOrg): the chosen client, 0
    // when none. The default calls the installed dialog (TCashDiscounts::SetDiscountOrgDialog).
    std::function<qint64()> ChooseDiscountOrg;
    // ---- sale modes
    // The handler of the ten sale-mode actions: the mode pressed, or none (a sale-mode barcode of
    // the "Default" kind re-prices without switching a mode).
    void ActionDiskontExecute(TSaleModeKind mode) { switchMode(&mode); }
    void ActionDiskontExecute() { switchMode(nullptr); }
    bool CheckModificators(bool ShowWarnings);
    bool CheckDiscountAllowed(bool Force, bool ShowWarnings, qint64 CouponID);
    static bool CheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo)
    {
        return CashCheckNowTime(TimeStart, TimeEnd, MSGNo);
    }
    // The base percents of a new receipt: the hourly discount, else the permanent one.
    void ApplyBaseDiscount();
    // With DefaultSkRovn: the total rounded to tens of kopecks through the last row's price.
    void CheckSKRovn();
    // ---- a certificate smaller than the receipt: rows worth Summary stay under the certificate,
    // the rest moves to the cash reason DivideID_DOC_REASONS, rows split where the sums demand.
    void DivideCashWithSummary(Currency Summary, const QString &DivideID_DOC_REASONS);

    // The receipt's reason set again from the checked modes and the script's reason of the
    // payment kind (ReceiptReason); the desk calls it on every change of the toggles.
    void refreshReason();

private:
    void switchMode(const TSaleModeKind *pressed);
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashModeState &FModes;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
    const std::function<void()> FRepriceRows;
};
