#pragma once
// What a scanned or typed code and the cashier's searches put into the receipt: a part of the
// desk over the receipt, its rows and links, the sale modes, the discounts and the marking codes
// (given at construction). Every code takes one way: the scan script, a discount barcode, a
// client card, a sale-mode barcode, a script button, a coupon, a goods barcode or a marking code.
#include <QString>
#include <functional>

class TCashReceipt;
class TCashReceiptRows;
class TCashGoodsLinks;
class TCashSaleModes;
class TCashDiscounts;
class TCashMarks;
class TCashPercents;
class TCashReceiptHead;
class TLotPicker;
class Currency;

class TCashScanDispatch
{
public:
    // The steps of the desk the dispatch asks for: whether the receipt is being printed or
    // saved (no code is taken then), and the register's refusal of a partly printed receipt.
    struct TSteps
    {
        std::function<bool()> Busy;
        std::function<void()> refusePartlyPrinted;
    };
    TCashScanDispatch(TCashReceipt &receipt, TCashReceiptRows &rows, TCashGoodsLinks &links,
                      TCashSaleModes &saleModes, TCashDiscounts &discounts, TCashMarks &marks,
                      TCashPercents &percents, TCashReceiptHead &head, TSteps steps)
        : FReceipt(receipt), FRows(rows), FLinks(links), FSaleModes(saleModes), FDiscounts(discounts), FMarks(marks),
          FPercents(percents), FHead(head), FSteps(std::move(steps))
    {
    }
    TCashScanDispatch(const TCashScanDispatch &) = delete;
    TCashScanDispatch &operator=(const TCashScanDispatch &) = delete;

    // Every scanned or typed code: the scan script, a discount barcode, a client card, a
    // sale-mode barcode, a script button, a coupon, a goods barcode or a marking code, in this
    // order; the first that applies consumes the code (ScanCode emptied). Nothing while the
    // receipt is saved or printed. Errors are shown under "Ввод штрихкода", never raised.
    void zvBarCodeScanerReceiverScannerEvent(bool FromScanner, QString &ScanCode);
    // Presses of buttons the dispatch makes that the model does not own: ButtonNacDef (the hard
    // discount) by default runs ActionNacDefExecute.
    std::function<void()> PressButtonNacDef;
    // The client field got an organisation (the window shows its name); unset: nothing.
    std::function<void(qint64)> ClientChosen;
    // ---- goods by stock-card number (the "№ Карточки" column) and the searches typed into the
    // grid's columns, each through the lot picker
    void SetCard(const QString &Value);
    void SetNameLike(const QString &Value);
    void SetMNN(const QString &Value);
    void SetMNNLike(const QString &Value);
    void SetSeria(const QString &Value);
    void SetPrice(Currency Value, bool Partial = false);

private:
    void searchLots(const std::function<void(TLotPicker &)> &filter, const QString &NotFound);
    void dispatchScan(bool FromScanner, QString &code);
    bool applyCoupon(const QString &code);
    bool saleModeBarcode(const QString &code);
    double FLastBarcodePercent = 0;
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashGoodsLinks &FLinks;
    TCashSaleModes &FSaleModes;
    TCashDiscounts &FDiscounts;
    TCashMarks &FMarks;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
    const TSteps FSteps;
};
