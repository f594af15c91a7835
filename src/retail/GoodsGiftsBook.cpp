/*
 * Turns the gift rule editor's input into rows of goods_gifts and back. Typed quantities are
 * parsed to fractions, AcceptGoodsGift decides whether the editor may close, and SaveGoodsGiftRule
 * splits the rule by storage and saves it row by row. The save functions do not call
 * AcceptGoodsGift, so the caller has to ask it first. Loading undoes the storage conventions of
 * saving: Null parts of a fraction and the inverted enabled flag.
 */
#include "GoodsGiftsBook.h"

#include "DM.h"
#include "DiscountBooks.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The trailing space is needed, because GoodsGiftsListSQL appends the "where" directly. The left
// joins keep a rule in the list when its goods, gift or storage has no match.
const char *const GiftsList =
    "select a.*,g.name as name,g.code as code_goods,gf.name as name_gift,gf.code as code_goods_gift,st.name as "
    "name_storage,get_rational_norm_string(a.quantity,a.quantity_dnmr) as quantity_string,get_rational_norm_string(a.quantity_gift,"
    "a.quantity_gift_dnmr) as quantity_gift_string from goods_gifts a left join goods g on a.id_goods = g.id left join goods gf on "
    "a.id_goods_gift = gf.id left join orgs st on a.id_storage = st.id ";
const char *const GiftsListEnabled = "where a.isdisabled = 0";

// SaveGoodsGift fills these parameters by position, so a column added here needs its value at the
// same place there.
const char *const GiftSave =
    "update or insert into goods_gifts ( id,id_goods,id_storage,id_goods_gift, quantity,quantity_dnmr,quantity_gift,"
    "quantity_gift_dnmr, multiple_qnt,price,percent,summary_compensation,date_start,date_end,isdisabled ) values ( "
    ":id,:id_goods,:id_storage,:id_goods_gift, :quantity,:quantity_dnmr,:quantity_gift,:quantity_gift_dnmr, "
    ":multiple_qnt,:price,:percent,:summary_compensation,:date_start,:date_end,:isdisabled ) matching(id) returning(id)";
const char *const GiftLoad = "select * from goods_gifts where id = :id";
const char *const GiftDelete = "delete from goods_gifts where id = :id";

// Digits with the fraction's separators only ("1/2", "1 1/2", "2+1/4", "1,5").
const QRegularExpression GiftQuantityPattern(QStringLiteral("^-?[0-9]+([ +,.:/][0-9]+)*( ?[0-9]+/[0-9]+)?$"));

// Together with denominatorOrNull this stores 1/2 as 1 and 2, 3 as 3 and Null, and 0 as Null and
// Null.
Variant numeratorOrNull(const TRational &q) { return q.Numerator == 0 ? Variant::null() : Variant(qint64(q.Numerator)); }
Variant denominatorOrNull(const TRational &q)
{
    return q.Denominator == 0 || q.Denominator == 1 ? Variant::null() : Variant(int(q.Denominator));
}
// The inverse of the two functions above: 3 and Null become 3/1, Null and Null become 0/1. The
// denominator is never 0 in the result.
TRational rationalOf(const Field *n, const Field *d)
{
    TRational r;
    r.Numerator = n->IsNull() ? 0 : n->AsLargeInt();
    r.Denominator = d->IsNull() || d->AsInteger() == 0 ? 1 : d->AsInteger();
    return r;
}

} // namespace

// Blank text is a valid 0. Any other text must both fit the pattern and parse to a nonzero
// denominator: "1 1/2" fits, while "5 kg" and "1/" raise the error.
TRational ParseGiftQuantity(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return TRational{0, 1};
    TRational r = ParseStringToRational(t);
    if (!GiftQuantityPattern.match(t).hasMatch() || r.Denominator == 0)
        throw EConvertError(QLatin1Char('"') + t + QStringLiteral("\" не является дробным числом"));
    return r;
}

QString GiftQuantityText(TRational Value) { return Value.Numerator == 0 ? QString() : RationalToStringOrBlank(Value, false); }

// Goods, gift and the price/percent conflict are refused outright, in that order. The question
// about a zero price comes last and only when both price and percent are 0, so the user is not
// asked about a rule that would be refused anyway.
bool AcceptGoodsGift(const TGoodsGift &Gift)
{
    if (Gift.IDGoods == 0) {
        CreateHintW(QStringLiteral("Необходимо выбрать товар"));
        return false;
    }
    if (Gift.IDGoodsGift == 0) {
        CreateHintW(QStringLiteral("Необходимо выбрать товар, используемый в качестве подарка"));
        return false;
    }
    if (!Gift.Price.isZero() && Gift.Percent != 0) {
        CreateHintW(QStringLiteral("Нельзя указывать одновременно цену подарка и % скидки"));
        return false;
    }
    if (Gift.Price.isZero() && Gift.Percent == 0)
        return GetConfirm(QStringLiteral("Нулевая цена может не пройти в кассовом аппарате!\r\nВы уверены?")) == 1;
    return true;
}

qint64 SaveGoodsGift(qint64 ID, const TGoodsGift &Gift)
{
    // The order is that of the columns in GiftSave. ID 0 becomes Null and inserts a row. Goods and
    // gift are passed without the Null conversion, since AcceptGoodsGift refuses 0 for either,
    // whereas storage 0 is a valid choice.
    const VarArr params{AsVarNull_Int64(ID),
                        Variant(Gift.IDGoods),
                        AsVarNull_Int64(Gift.IDStorage),
                        Variant(Gift.IDGoodsGift),
                        numeratorOrNull(Gift.Quantity),
                        denominatorOrNull(Gift.Quantity),
                        numeratorOrNull(Gift.QuantityGift),
                        denominatorOrNull(Gift.QuantityGift),
                        Variant(Gift.MultipleQnt ? 1 : 0),
                        Variant(Gift.Price),
                        Variant(Gift.Percent),
                        Variant(Gift.SummaryCompensation),
                        DateOrNull(Gift.DateStart),
                        DateOrNull(Gift.DateEnd),
                        Variant(Gift.Enabled ? 0 : 1)};
    return DM()->ExecSQL(QString::fromLatin1(GiftSave), params).toInt64();
}

TGoodsGift LoadGoodsGift(qint64 ID)
{
    MemDataSet row;
    DM()->ReadQuery(&row, QString::fromLatin1(GiftLoad), {Variant(ID)});
    // A rule deleted in the meantime raises an error here instead of opening as an empty rule that
    // could be saved back.
    if (row.IsEmpty())
        throw Exception(QStringLiteral("В базе не найдена запись с ID = ") + QString::number(ID));
    auto f = [&](const char *name) { return row.FindField(QString::fromLatin1(name)); };
    TGoodsGift g;
    g.IDGoods = BookID(row, "ID_GOODS");
    g.IDGoodsGift = BookID(row, "ID_GOODS_GIFT");
    g.IDStorage = BookID(row, "ID_STORAGE");
    g.Quantity = rationalOf(f("QUANTITY"), f("QUANTITY_DNMR"));
    g.QuantityGift = rationalOf(f("QUANTITY_GIFT"), f("QUANTITY_GIFT_DNMR"));
    g.MultipleQnt = BookID(row, "MULTIPLE_QNT") != 0;
    g.Price = BookMoney(row, "PRICE");
    g.Percent = BookDouble(row, "PERCENT");
    g.SummaryCompensation = BookMoney(row, "SUMMARY_COMPENSATION");
    g.DateStart = BookDate(row, "DATE_START");
    g.DateEnd = BookDate(row, "DATE_END");
    // The column says "disabled", so the test is reversed: 1 loads as not enabled, any other value
    // as enabled.
    g.Enabled = BookID(row, "ISDISABLED") != 1;
    return g;
}

void DeleteGoodsGift(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(GiftDelete), {Variant(ID)}); }

// With ID 7, storage field 3 and five storages in all, checking 4 and 5 gives (4, 0) and (5, 0),
// two new rows that leave row 7 as it is. Checking only 4, or all five, gives (3, 7): the storage
// field counts then, not the checked list.
QList<QPair<qint64, qint64>> GiftRowStorages(qint64 ID, qint64 StorageField, const QList<qint64> &Checked, int AllStorages)
{
    if (Checked.size() < 2 || Checked.size() >= AllStorages)
        return {{StorageField, ID}};
    QList<QPair<qint64, qint64>> r;
    for (qint64 storage : Checked)
        r.append({storage, 0});
    return r;
}

// Works on a copy of the rule in which only the storage changes between saves. The returned IDs
// are in the order of GiftRowStorages. The saves share no transaction.
QList<qint64> SaveGoodsGiftRule(qint64 ID, const TGoodsGift &Gift, const QList<qint64> &Checked, int AllStorages)
{
    QList<qint64> ids;
    TGoodsGift row = Gift;
    for (const auto &[storage, rowID] : GiftRowStorages(ID, Gift.IDStorage, Checked, AllStorages)) {
        row.IDStorage = storage;
        ids << SaveGoodsGift(rowID, row);
    }
    return ids;
}

QString GoodsGiftsListSQL(bool OnlyEnabled)
{
    return QString::fromLatin1(GiftsList) + (OnlyEnabled ? QString::fromLatin1(GiftsListEnabled) : QString());
}

void ReadGoodsGiftsList(MemDataSet *Into, bool OnlyEnabled) { DM()->ReadQuery(Into, GoodsGiftsListSQL(OnlyEnabled)); }
