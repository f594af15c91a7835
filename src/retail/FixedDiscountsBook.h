#pragma once
// Fixed mark-ups and discounts (GOODS_DISCOUNTS): a percent or a sum (positive a mark-up,
// negative a discount) that a receipt row takes when the goods, storage and lot meet the
// rule's conditions. The look-up is the data module's (GetFixedDiscounts); this is the book.
//
// - Params(): the statement values of a rule; every value "not given" is Null: a goods, group,
//   storage or reason of 0, a blank (trimmed) barcode, a percent, sum or section of 0, a date
//   of 0, an unticked time and a time of 00:00. The three flags are 0 or 1.
// - AcceptWarning: the editor's "Принять" check (a rule needs a storage, a group or a goods
//   item); CheckEdit: the three checks after it, in order; both empty when passed.
// - InsertNew: one row per storage and group (storages outer, groups inner; an empty list
//   stands for the rule's own field) in one unit of work: all rows or none. Update and
//   DeleteRows are one unit of work each.
// - The list statement takes the filter trees' checked storages and groups as parsed IDs; the
//   one-row refresh reads the list statement restricted to one ID.
// The database refuses a rule with no link at all and one with both a goods item and a group.
#include "DateTime.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <vector>

class MemDataSet;

struct TFixedDiscountRule
{
    qint64 IDGoods = 0;
    qint64 IDGoodsGroups = 0;
    qint64 IDStorage = 0;
    QString Barcode;
    DateTime FirstDate = 0, LastDate = 0;
    DateTime FirstShelfLife = 0, LastShelfLife = 0;
    DateTime FirstDateIn = 0, LastDateIn = 0;
    qint64 IDDocReasonsIn = 0;
    qint64 IDDocReasonsOut = 0;
    // The hourly window: a box and a time of day (the fraction of a day) for each side.
    bool TimeStartOn = false, TimeEndOn = false;
    DateTime TimeStart = 0, TimeEnd = 0;
    bool DisabledInCashform = false;
    bool DisabledWithMarks = false;
    double Discount = 0;
    double DiscountSummary = 0;
    qint64 IDDocReasons = 0;
    int Section = 0;
    bool DrDscOff = false;

    // The values of the insert statement's parameters, in its order.
    std::vector<Variant> Params() const;
};

// The rule of the list's current row (the columns of goods_discounts).
TFixedDiscountRule FixedDiscountRuleFromRow(const MemDataSet &Row);

// "Принять": CheckedStorages is the count of checked storages in the editor's tree.
QString FixedDiscountAcceptWarning(const TFixedDiscountRule &Rule, int CheckedStorages);
QString CheckFixedDiscountEdit(const TFixedDiscountRule &Rule, bool Existing, int CheckedStorages, int CheckedGroups);

// The new rows' IDs in insert order.
QList<qint64> InsertNewFixedDiscounts(const TFixedDiscountRule &Rule, const QList<qint64> &Storages, const QList<qint64> &Groups);
void UpdateFixedDiscount(qint64 ID, const TFixedDiscountRule &Rule);

// The list statement with the filter lines; OneID restricts it to one rule.
QString FixedDiscountsListSQL(const QList<qint64> &Storages, const QList<qint64> &Groups, qint64 OneID = 0);
void ReadFixedDiscountsList(MemDataSet *Into, const QList<qint64> &Storages, const QList<qint64> &Groups);
// The one-row refresh of List (see RefreshListRow); true when the rule is still there.
bool RefreshFixedDiscountRow(MemDataSet *List, qint64 ID);
// Deletes the rules in one unit of work, then removes their list rows (List may be null).
void DeleteFixedDiscounts(const QList<qint64> &IDs, MemDataSet *List);
