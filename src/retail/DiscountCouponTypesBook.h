#pragma once
// Discount coupon types (DISCOUNT_COUPON_TYPES): when a receipt of at least MIN_SUMMARY closes
// under fitting reasons, the cash desk issues a coupon of the type (the data module's
// GetDiscountCouponType); the coupon is redeemed later for a percent or a sum within its days.
//
// - Values written store Null for what is not given: storage 0, empty dates, blank reason
//   lists and comment, days 0, sums and percent of 0. A type without MIN_SUMMARY is never issued.
// - AcceptWarning: a type needs exactly one of a percent and a sum.
// - Insert returns the new ID; Update raises "Идентификатор не может быть = 0" for ID 0 and
//   "В базе не найдена запись с ID = " + ID when the row is gone (tested before the update);
//   Delete answers false for 0 or a missing row. Each is one statement in its own transaction.
// - CheckLastDays keeps first day, days and last day in step after one of them changed and
//   gives the warning to show, if any (a pure function).
// - The list statement: filters → SQL with a bound name; ACTIVE_LAST_DAY = first day + days − 1
//   (Null unless both are set) is computed as the rows are read.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <vector>

class MemDataSet;

struct TDiscountCouponType
{
    qint64 IDStorage = 0;
    DateTime DateStart = 0, DateEnd = 0;
    QString DocReasonList, DocReasonListExclude;
    int ActiveDays = 0;
    DateTime ActiveFirstDay = 0;
    Currency MinSummary, MinSummaryUse;
    double DiscountPercent = 0;
    Currency DiscountSummary;
    QString Comments;
    bool IsDisabled = false;

    // The insert statement's values, in its order.
    std::vector<Variant> Params() const;
};

struct TCouponTypeFilter
{
    qint64 Storage = 0;     // a chosen storage
    QString StorageText;    // else a part of storage names (when not blank)
    bool OnlyActive = false;
    bool OnlyActual = false;
};

QString DiscountCouponTypeAcceptWarning(const TDiscountCouponType &Type);

qint64 InsertDiscountCouponType(const TDiscountCouponType &Type);
void UpdateDiscountCouponType(qint64 ID, const TDiscountCouponType &Type);
bool DeleteDiscountCouponType(qint64 ID);
// Raises as Update does for ID 0 or a missing row.
TDiscountCouponType LoadDiscountCouponType(qint64 ID);

// Params receives the bound values of the statement.
QString DiscountCouponTypesListSQL(const TCouponTypeFilter &Filter, qint64 OneID, std::vector<Variant> &Params);
void ReadDiscountCouponTypesList(MemDataSet *Into, const TCouponTypeFilter &Filter);
bool RefreshDiscountCouponTypeRow(MemDataSet *List, qint64 ID);

// Which field of the three the user changed.
enum class TCouponDaysChange { FirstDay, Days, LastDay };
struct TCouponDays
{
    DateTime FirstDay = 0; // 0: empty
    int Days = 0;
    DateTime LastDay = 0; // 0: empty
    QString Warning;      // to show under "Внимание" for 5 seconds
};
TCouponDays CheckLastDays(DateTime FirstDay, int Days, DateTime LastDay, TCouponDaysChange Changed);
