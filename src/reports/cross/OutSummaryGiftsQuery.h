#pragma once
// The gifts given out in outgoing documents over a period: a gift is an outgoing row with a link
// row in out_invoices_rows_gifts naming the row that earned it (the base goods) and the
// promotion (goods_gifts) whose summary_compensation is paid per gift unit. Per gift goods and
// base goods, split further by seller, reason, the lot's supplier, storage, purchase price and
// sale price (each on its own box or all with "Полная максимальная детализация"): the units, the
// sums in sale and purchase prices, the margin and its percent, the compensation and the sale
// sum and margin with it. Average prices and percents are Null where their divisor is 0.
//
// Dates and typed names are bound parameters, chosen IDs written from 64-bit integers, tree
// conditions go through the thread's ID list.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <functional>

class DataSet;
class TDBThread;
class TIDArray;

struct TOutSummaryGiftsQuery
{
    DateTime MinDate = 0, MaxDate = 0;
    qint64 SupplierID = 0;
    QString SupplierText;
    qint64 StorageID = 0;
    QString StorageText;
    // Tree conditions (unset: none) on the given field.
    std::function<QString(const QString &Field, TIDArray &)> Storages, ParentOrgs, DocReasons, Users;
    bool DetailFull = false, DetailCena = false, DetailCenaIn = false, DetailSklad = false, DetailPost = false,
         DetailOsnov = false, DetailUsers = false;
};

void BuildOutSummaryGiftsSQL(const TOutSummaryGiftsQuery &Q, TDBThread &T);

// The six totals under the grid. The percents are (sale / purchase - 1) × 100 with and without
// the compensation; both are 100 when the purchase total is 0.
struct TOutSummaryGiftsTotals
{
    Currency Sale, Purchase, Compensation;
    double Percent = 100, FullPercent = 100;
};
TOutSummaryGiftsTotals OutSummaryGiftsTotals(DataSet &Result);
