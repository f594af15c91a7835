#pragma once
// Promotion rules over one attachment: fixed discounts of goods, groups or everything with
// their conditions, the shop's hourly discount windows, discount coupon types chosen by the
// receipt sum, and gift goods. Every rule that looks at the date or the time of day takes them
// from the program's clock (dt::Now). The data module offers these as its own methods.
#include "Currency.h"
#include "DateTime.h"
#include "FbClient.h"
#include "Rational.h"

#include <QString>

class TMyDBIniFile;

struct FixedDiscRec
{
    bool IsDiscount = false;
    double DiscountValue = 0;
    double DiscountSummaryValue = 0;
    int Section = 0;
    qint64 DOC_REASON = 0;
    bool DR_DSC_OFF = false;
};

struct TGoodsGiftRec
{
    qint64 ID = 0;
    qint64 ID_STORAGE = 0;
    qint64 ID_GOODS = 0;
    qint64 ID_GOODS_GIFT = 0;
    TRational QUANTITY;
    TRational QUANTITY_GIFT;
    bool MULTIPLE_QNT = false;
    Currency PRICE;
    double PERCENT = 0;
};

class TDiscounts
{
public:
    TDiscounts(fb::Database *DB, TMyDBIniFile *Ini) : FDB(DB), FIni(Ini) {}

    // The first rule that passes every condition, looked for in this order: goods rules of the
    // storage, goods rules for all storages, rules of the goods' groups (and their parent
    // groups) for the storage, rules for all storages of the goods' groups or of no group,
    // general rules of the storage. Empty when id_goods is 0 or nothing applies.
    FixedDiscRec GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                   qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                   qint64 ID_DOC_REASONS_OUT, bool IsMarking);
    bool FixedDiscountsActivatedNow();
    // The seven weekday switches are all equal (all off counts as every day, too).
    bool FixedDiscountsDaysAll();
    bool FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT);
    // 0 none, 1 the first window is active now, 2 the second.
    int IsSkidki();
    // The announcement of an hourly window that became active (empty for state 0).
    QString SkidkiMessage(int State);
    qint64 GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary);
    TGoodsGiftRec GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage);

    // Today's weekday, Monday = 1 … Sunday = 7.
    static int WeekdayFromMonday(DateTime Day);

private:
    fb::Database *FDB;
    TMyDBIniFile *FIni;
};
