#pragma once
// The marking codes of the receipt: a part of the desk over the receipt, its rows and the rows'
// links (given at construction); it fills and reads the rows and nothing else of the desk.
#include <QString>
#include <functional>

class TCashReceipt;
class TCashReceiptRows;
class TCashGoodsLinks;
class TGoodsFilters;
struct TMarkStatus;
struct TMarkScanCode;

class TCashMarks
{
public:
    // refusePartlyPrinted: the register's refusal of a change to a partly printed receipt.
    TCashMarks(TCashReceipt &receipt, TCashReceiptRows &rows, TCashGoodsLinks &links,
               std::function<void()> refusePartlyPrinted)
        : FReceipt(receipt), FRows(rows), FLinks(links), FRefusePartlyPrinted(std::move(refusePartlyPrinted))
    {
    }
    TCashMarks(const TCashMarks &) = delete;
    TCashMarks &operator=(const TCashMarks &) = delete;

    // A code of 20 characters or more: a new row for the unit it names (ToCurrentRecord false)
    // or attached to the current row after the checks of the row's marked kind; true when a row
    // was added or the code attached. Refusals are warnings and change nothing.
    bool SetMark(const QString &Value, bool ToCurrentRecord);
    // The code is in a row of the receipt already (each line of both mark fields; the SGTIN of
    // the code too), the current row skipped when asked. The current row stays.
    bool MARK_BARCODEISInTable(const QString &Barcode, bool SkipCurrentRecord);
    // Rows of each marked kind (0 with no receipt open); the current row stays.
    int GoodsTobaccoCNT();
    int GoodsMilkCNT();
    int GoodsWaterCNT();
    int GoodsBadCNT();
    int GoodsMIZDCnt();
    int GoodsASEPTCnt();

private:
    // MARK_BARCODEISInTable that names the goods of the row holding the code.
    bool rowWithMark(const QString &Barcode, bool SkipCurrentRecord, QString &Goods);
    bool codeOfRowGoods(const TMarkScanCode &scan);
    bool markCurrentRow(const QString &code);
    bool markNewRow(const QString &code);
    void writeMarkOnly(const QString &code, const QString &sgtin = QString());
    bool acceptMark(const TMarkStatus &st, const QString &code, bool medicine, const QString &sgtin, bool moveToLot);
    bool AddRowFromMark(qint64 Lot, const QString &Code, qint64 IDMark, const QString &SGTIN = QString());
    int countRowsOf(bool (TGoodsFilters::*InFilter)(qint64));
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashGoodsLinks &FLinks;
    const std::function<void()> FRefusePartlyPrinted;
};
