// The cash desk's parts made in the order they use each other, each given the parts below it and
// the steps of the parts above it that it starts, wired here as small functions.
#include "CashDesk.h"

#include "CashMessages.h"
#include "LotPicker.h"

struct TCashDesk::TParts
{
    explicit TParts(TCashDesk &d);
    TCashModeState Modes;
    TCashPercents Percents;
    TCashReceiptHead Head;
    TCashReceipt Receipt;
    TCashReceiptRows Rows;
    TCashGoodsLinks Links;
    TCashSaleModes SaleModes;
    TCashDiscounts Discounts;
    TCashRegister Register;
    TCashReceiptSave Save;
    TCashMarks Marks;
    TCashScanDispatch Scan;
};

// The lambdas run only after the constructor: a part may name one above it that is made later.
TCashDesk::TParts::TParts(TCashDesk &d)
    : Receipt({.BeforePost = [this] { Rows.beforePost(); },
               .BeforeDelete = [this] { Rows.beforeDelete(); },
               .Posted =
                   [this, &d] {
                       d.UpdateReceptPanel(true);
                       Discounts.CheckAfterSelectEvent();
                       Links.CheckGoodsJoinCashInfo();
                   },
               .Deleted = [&d] { d.UpdateReceptPanel(false); }}),
      Rows(Receipt, Modes, Percents, Head,
           {.refusePartlyPrinted = [this] { Register.refusePartlyPrinted(); },
            .CheckGifts = [this] { Links.CheckGifts(); },
            .CheckScriptDiscountPercent = [this](double &p, double &s) { Discounts.CheckScriptDiscountPercent(p, s); }}),
      Links(Receipt, Rows, Head, [&d] { d.ActionNewExecute(); }),
      SaleModes(Receipt, Rows, Modes, Percents, Head, [this] { Discounts.RepriceRows(); }),
      Discounts(Receipt, Rows, SaleModes, Modes, Percents, Head),
      Register(Receipt, SaleModes, Modes, Percents, Head,
               {.RefreshCashState = [&d] { d.RefreshCashState(); },
                .ActionCancelExecute = [&d] { d.ActionCancelExecute(); },
                .GetCurrentSection = [&d] { return d.GetCurrentSection(); }}),
      Save(Receipt, Rows, SaleModes, Register, Modes, Percents, Head,
           {.CheckOstat = [&d] { return d.CheckOstat(); },
            .UpdateReceptPanel = [&d](bool currentOnly) { d.UpdateReceptPanel(currentOnly); },
            .commonEnd = [&d] { d.commonEnd(); },
            .CloseNaklad = [&d] { d.CloseNaklad(); },
            .openNewReceipt = [&d] { d.openNewReceipt(); }}),
      Marks(Receipt, Rows, Links, [this] { Register.refusePartlyPrinted(); }),
      Scan(Receipt, Rows, Links, SaleModes, Discounts, Marks, Percents, Head,
           {.Busy = [this] { return Save.Saving() || Register.Printing(); },
            .refusePartlyPrinted = [this] { Register.refusePartlyPrinted(); }})
{
    Modes.Changed = [this] { SaleModes.refreshReason(); };
    SaleModes.refreshReason();
    Rows.ChooseLots = [](TLotPicker &p) { return ShowLotPicker(p); };
    Discounts.AskNacenka = &TCashDiscounts::RunNacenkaDialog;
    SaleModes.ChooseDiscountOrg = &TCashDiscounts::RunDiscountOrgDialog;
    Save.ShowCashMessagesAuto = [this](qint64 Storage) { return ShowCashMessages(Receipt.Table(), true, Storage); };
}

TCashDesk::TCashDesk() : P(std::make_unique<TParts>(*this)) {}

TCashDesk::~TCashDesk()
{
    // The rows left unsaved go to the cashier's log; the table as it is stays in the recovery
    // file for the next opening the same day.
    Receipt().CheckUserLog(sulsClose);
    try {
        if (Receipt().Table().Active())
            Receipt().SaveRecoveryFileNow();
    } catch (...) {
    }
}

#define VEX_CASH_DESK_PART(Type, Name)                                                                                 \
    Type &TCashDesk::Name() { return P->Name; }                                                                        \
    const Type &TCashDesk::Name() const { return P->Name; }
VEX_CASH_DESK_PART(TCashReceipt, Receipt)
VEX_CASH_DESK_PART(TCashReceiptRows, Rows)
VEX_CASH_DESK_PART(TCashGoodsLinks, Links)
VEX_CASH_DESK_PART(TCashSaleModes, SaleModes)
VEX_CASH_DESK_PART(TCashDiscounts, Discounts)
VEX_CASH_DESK_PART(TCashRegister, Register)
VEX_CASH_DESK_PART(TCashReceiptSave, Save)
VEX_CASH_DESK_PART(TCashScanDispatch, Scan)
VEX_CASH_DESK_PART(TCashMarks, Marks)
VEX_CASH_DESK_PART(TCashModeState, Modes)
VEX_CASH_DESK_PART(TCashPercents, Percents)
VEX_CASH_DESK_PART(TCashReceiptHead, Head)
#undef VEX_CASH_DESK_PART
