#pragma once
// The receipt percents and the discount and price scripts: every row priced again by the sale
// modes' rule, the mark-up dialog, a client's percents, the price-script buttons (see
// TCashReceipt for the parts of the desk).
#include "CashReceipt.h"

class TCashReceiptRows;
class TCashSaleModes;

class TCashDiscounts
{
public:
    TCashDiscounts(TCashReceipt &receipt, TCashReceiptRows &rows, TCashSaleModes &saleModes, TCashModeState &modes,
                   TCashPercents &percents, TCashReceiptHead &head)
        : FReceipt(receipt), FRows(rows), FSaleModes(saleModes), FModes(modes), FPercents(percents), FHead(head)
    {
    }
    TCashDiscounts(const TCashDiscounts &) = delete;
    TCashDiscounts &operator=(const TCashDiscounts &) = delete;

    // Every row priced again by the sale-mode rule (CashDiscounts.cpp): the receipt percents, or
    // the row's active fixed discount, through the discount-percent script and the row's largest
    // discount; a mark-up discount decides alone, else a sum per package (no supplier-price
    // floor), else the percent; rounded by the database's default invoice rounding (none for a
    // request receipt or a non-cash payment with DisableRoundForCashPay). Generated rows (gifts)
    // keep their price. An error ends the loop; the rows before keep their new prices.
    void RepriceRows();
    // ---- receipt percents, discount scripts and gifts (CashDiscounts.cpp, CashGoodsLinksGifts.cpp)
    // The values of the mark-up dialog (TNaklNacRosnForm).
    struct TNacenParams
    {
        double Nacen = 0;
        int Rovn = 0;
        bool RovnUp = false;
        int RovnIsLiveneed = 0;
        bool RovnUpIsLiveneed = false;
        bool CheckMaxCena = true, CheckMaxCenaIsLiveneed = true;
    };
    // The mark-up dialog shown modally over the values; false on "Отменить". The default shows
    // the installed dialog (SetNacenkaDialog), none installed: cancelled.
    std::function<bool(TNacenParams &)> AskNacenka;
    static void SetNacenkaDialog(std::function<bool(TNacenParams &)> dialog);
    static bool RunNacenkaDialog(TNacenParams &p);
    // The installed client choice of the cumulative programme (TCashSaleModes::ChooseDiscountOrg).
    static void SetDiscountOrgDialog(std::function<qint64()> dialog);
    static qint64 RunDiscountOrgDialog();
    // The receipt percents (NaN = not given), or a discount sum spread over the rows in receipt
    // order (negative; what the rows cannot take down to their supplier price is dropped), or,
    // with Percent, PercentMG and DscSummary all NaN, the mark-up dialog's percent as a discount
    // and its rounding; then every row is re-priced, the total rounded (CheckSKRovn) and shown.
    void DoNacenka(double Percent, double PercentISLiveneed, double PercentMG, double PercentMGISLiveneed,
                   double DscSummary);
    void ActionNacenkaExecute(); // "СК. %" (F10)
    void ActionNacDefExecute();  // "-%" (Alt+F10), the hard discount [DefaultSK]
    // ActionNacDef enabled as ActionNacenka; ButtonNacDef's caption "<ProcentByKey[DefaultSK]>%".
    void SetNacBtnCap();
    // The window's ActionNacenka enabled (a receipt is open).
    void SetActionNacenkaEnabled(bool on) { FActionNacenkaEnabled = on; }
    bool ActionNacDefEnabled() const { return FActionNacDefEnabled; }
    const QString &ButtonNacDefCaption() const { return FButtonNacDefCaption; }
    // The window's grid takes the focus (set by the window).
    std::function<void()> FocusGrid;
    // The client chosen in the client field (EditAgentUserVibor): the client's percents through
    // DoNacenka, or, for no client or one without percents, the receipt's own applied again.
    void ApplyClientPercents(qint64 Client);
    // The discount-percent script for the current row ("cashform" CashDiscountPercentScript):
    // may change the row's percent and sum per package; an error is shown, the values kept.
    void CheckScriptDiscountPercent(double &PercValue, double &SummValue);
    // The after-select-goods script ([Retail] AfterSelectGoodScript) on a posted row with a code
    // and a quantity; errors are shown as warnings.
    void CheckAfterSelectEvent();
    // One price-script button of the database section "pricecashscripts".
    struct TPriceScriptButton
    {
        QString Caption, FileName, Hint, ShortCut, Category;
    };
    static QList<TPriceScriptButton> ReadPriceScriptButtons();
    // The buttons as Create read them (ReadPriceScriptButtons).
    const QList<TPriceScriptButton> &PriceScripts() const { return FPriceScripts; }
    void ReadPriceScripts() { FPriceScripts = ReadPriceScriptButtons(); }
    // Runs the button's script on a fresh host: it may change the receipt percents, reasons,
    // sections and switch sale modes on; changed percents re-price the receipt (DoNacenka).
    void PriceScriptActionExecute(const TPriceScriptButton &Button);
    // Runs every price script whose category is Code; true when one ran.
    bool ExecutePriceScriptByCategory(const QString &Code);

    // The receipt's values given to a script, and what the script changed read back.
    void SetScriptDocValues(TMyFastScript &s);
    void GetScriptDocValues(TMyFastScript &s);

private:
    bool FActionNacenkaEnabled = true, FActionNacDefEnabled = true;
    QString FButtonNacDefCaption;
    QList<TPriceScriptButton> FPriceScripts;
    void repriceRow(bool noRounding);
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashSaleModes &FSaleModes;
    TCashModeState &FModes;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
};
