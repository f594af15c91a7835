#pragma once
// Distribution of goods between storages: the rules of the window "Распределение товара между
// складами" over its in-memory table, apart from the widgets.
//
// For every goods with a positive balance at the donor the loading statement returns one block
// of rows, one per receiving storage, with both sides' balances, sales over the period N, speed,
// ABC class and days of stock (1000000 = no sales, shown "X"). The checks before loading, the
// statement with its parameters, the order inside a block (TAG_ORDER), the three row filters
// (TAG_FILTER), clearing, and the totals of the chosen quantities at the goods' current prices
// (overall and per receiving storage, kept up to date row by row after a typed quantity) live
// here. Storage and reason IDs reach the SQL only through the checked-ID conditions (literal
// lists of parsed 64-bit IDs, TEMP_IDS rows beyond 100); the dates are bound and N is formatted
// from an integer. Nothing here writes to the database.
#include "Currency.h"
#include "DateTime.h"
#include "IDArray.h"
#include "Variant.h"

#include <QList>
#include <QMap>
#include <QString>
#include <utility>
#include <vector>

class MemDataSet;

// What the window's pages hold when "Открыть/обновить" is pressed.
struct TTransferInput
{
    qint64 Donor = 0;           // EditStorageFrom
    QList<qint64> Receivers;    // checked nodes of ListStoragesTo, in the tree's order
    QList<qint64> Reasons;      // checked reasons when some but not all are checked, else empty
    int Days = 0;               // EditDays
    int DaysOut = 0;            // EditDaysOut
    int SpeedFormula = 1;       // 0 "Взять из скорости продаж", 1 "Деление проданного за период на кол-во дней"
    QString ReceiversTag = QStringLiteral("ListStoragesTo");
    QString ReasonsTag = QStringLiteral("ListDocReasons");
};

// The outcome of the checks: a warning that ends the command, whether the donor was unchecked
// among the receivers (the caller unchecks it in the tree too) and the sales period N.
struct TTransferCheck
{
    QString Warning;
    bool DonorUnchecked = false;
    int N = 0;
};
// The checks in their order; removes the donor from In.Receivers.
TTransferCheck CheckTransferInput(TTransferInput &In);

struct TTransferQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    TIDArray IDArr;
};
// The loading statement and its parameters for checked input (N from CheckTransferInput);
// Today is the date the period ends on.
TTransferQuery BuildTransferQuery(const TTransferInput &In, int N, DateTime Today);

// The sort items of EditOrder.
extern const char *const TransferOrderItems[4];
// Numbers the rows of each goods block (TAG_ORDER 1, 2 …) in the order of the item and leaves
// the table ordered by name, goods, TAG_ORDER and receiving storage, on its first record.
void ApplyTransferOrder(MemDataSet &Table, int OrderItem);

enum class TTransferFilter { None, Quantity, Block, Filter1 };
// The bounds of the page "Фильтр 1" (0: not applied).
struct TTransferFilter1
{
    int MinBalanceDaysFrom = 0;
    int MaxBalanceDaysTo = 0;
    double MinSpeedTo = 0;
};
// Marks TAG_FILTER of every row (through a clone, in load order) for the filter and filters the
// table on "tag_filter>0" while Kind is not None.
void ApplyTransferFilter(MemDataSet &Table, TTransferFilter Kind, const TTransferFilter1 &F1 = {});

// Clears QUANTITY, QUANTITY_DNMR and QUANTITY_STRING of every row with a quantity; the number
// of rows cleared.
int ClearTransferQuantities(MemDataSet &Table);

// The chosen quantities at the current prices, overall and per receiving storage.
struct TTransferTotals
{
    Currency Total;
    QMap<qint64, Currency> PerStorage;
    void Add(qint64 Storage, Currency Amount);
};
// Numerator/Denominator (0 read as 1) times the price, rounded half away from zero to the
// currency's 4 decimals.
Currency FractionTimesPrice(qint64 n, qint64 d, Currency price);
// Amount of one row: the exact fraction QUANTITY/QUANTITY_DNMR times PRICE, rounded to the
// currency's 4 decimals; 0 without a quantity or a price.
Currency TransferRowAmount(MemDataSet &Table);
TTransferTotals TransferTotals(MemDataSet &Table);
// A typed quantity on the current row: parsed as a fraction into QUANTITY (Null when 0),
// QUANTITY_DNMR (Null when 0 or 1) and QUANTITY_STRING (normalised), posted unless the row was
// already being edited, and the difference in amount added to Totals. Returns the difference.
Currency SetTransferQuantity(MemDataSet &Table, const QString &Text, TTransferTotals &Totals);

// Days of stock as shown: "X" for 1000000, empty for 0 or Null.
QString TransferDaysText(const Variant &Days);
// Whether a column is one of the hidden-repeat list (";" or "," separated, any case).
bool TransferHiddenRepeat(const QString &FieldName, const QString &List);
