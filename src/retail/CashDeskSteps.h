#pragma once
// The steps of the cash desk that the receipt's lower classes start but do not own: each names
// one step of a class above it (the rows' table events, the gifts and related goods of a row,
// the re-pricing and scripts of the discounts, the register's refusal of a partly printed
// receipt, and the desk's own receipt life). The desk gives one to the receipt at construction;
// a lower class asks it for these steps and for nothing else of the classes above.
class TCashDeskSteps
{
public:
    virtual ~TCashDeskSteps() = default;
    // The rows (TCashReceiptRows): the checks and counts of a row posted or deleted.
    virtual void beforePost() = 0;
    virtual void beforeDelete() = 0;
    // The row's links (TCashGoodsLinks): its gift offered, its related goods listed.
    virtual void CheckGifts() = 0;
    virtual void CheckGoodsJoinCashInfo() = 0;
    // The discounts (TCashDiscounts).
    virtual void RepriceRows() = 0;
    virtual void CheckScriptDiscountPercent(double &PercValue, double &SummValue) = 0;
    virtual void CheckAfterSelectEvent() = 0;
    // The register (TCashRegister): a partly printed receipt refuses changes of its rows.
    virtual void refusePartlyPrinted() = 0;
    // The desk (TCashDesk): the receipt's life and the state the window shows.
    virtual void ActionNewExecute() = 0;
    virtual void ActionCancelExecute() = 0;
    virtual void openNewReceipt() = 0;
    virtual void commonEnd() = 0;
    virtual void CloseNaklad() = 0;
    virtual bool CheckOstat() = 0;
    virtual void RefreshCashState() = 0;
    virtual void UpdateReceptPanel(bool CurrentOnly) = 0;
    virtual int GetCurrentSection() = 0;
};
