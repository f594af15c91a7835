#pragma once
// Retail gifts (GOODS_GIFTS): buying a quantity of one goods item brings a quantity of another
// (the gift) into the receipt at a price or a discount, in one storage or in all, during a
// promotion (the look-up is the data module's GetGoodsGifts).
//
// - Quantities are typed as fractions ("1/2", "1 1/2", "3") and stored as the numerator (Null
//   for 0) and the denominator (Null for 0 or 1); a text that is not a number raises
//   EConvertError. Price, percent and compensation are stored as given; storage 0 and empty
//   dates are Null; "Акция активна" is stored inverted as ISDISABLED.
// - AcceptGoodsGift: the editor's "Принять": warnings through the desktop alerts for a missing
//   goods item or gift and for a price together with a percent; with both 0 the question
//   "Нулевая цена может не пройти в кассовом аппарате!\r\nВы уверены?" decides. True: close.
// - GiftRowStorages: the storages of Edit step 2: fewer than two checked, or all of them, give
//   one row with the storage field's storage (and the rule's own ID); otherwise one new row per
//   checked storage. Each row is saved on its own.
#include "Currency.h"
#include "DateTime.h"
#include "Rational.h"

#include <QList>
#include <QString>

class MemDataSet;

struct TGoodsGift
{
    qint64 IDGoods = 0;
    qint64 IDGoodsGift = 0;
    qint64 IDStorage = 0;
    TRational Quantity, QuantityGift;
    bool MultipleQnt = false;
    Currency Price;
    double Percent = 0;
    Currency SummaryCompensation;
    DateTime DateStart = 0, DateEnd = 0;
    bool Enabled = true;
};

// "" → 0; "1/2" → 1/2; raises EConvertError for text that is not a number.
TRational ParseGiftQuantity(const QString &Text);
// The fraction as the editor shows it: blank for 0.
QString GiftQuantityText(TRational Value);

bool AcceptGoodsGift(const TGoodsGift &Gift);

qint64 SaveGoodsGift(qint64 ID, const TGoodsGift &Gift);
TGoodsGift LoadGoodsGift(qint64 ID);
void DeleteGoodsGift(qint64 ID);

// (storage, ID) of each row to save: ID 0 for a new row.
QList<QPair<qint64, qint64>> GiftRowStorages(qint64 ID, qint64 StorageField, const QList<qint64> &Checked, int AllStorages);
// Saves every row of GiftRowStorages; the IDs saved.
QList<qint64> SaveGoodsGiftRule(qint64 ID, const TGoodsGift &Gift, const QList<qint64> &Checked, int AllStorages);

QString GoodsGiftsListSQL(bool OnlyEnabled);
void ReadGoodsGiftsList(MemDataSet *Into, bool OnlyEnabled);
