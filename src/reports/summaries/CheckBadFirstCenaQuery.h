#pragma once
// The check of maximum sale prices: the receipt rows (stock lots) whose sale price is above the
// highest price the pricing rules allow.
//
// The statement reads every receipt row that passes the filters; the row test runs in the
// query thread for each of them and keeps a row only when its sale price is above the maximum
// by the mark-up formula of the settings (a maximum of 0 keeps nothing), or, with WithRegistry,
// above the maximum derived from the register price. A kept row gets its mark-ups on the way
// into the result: to the purchase price, to the producer price by the rules, to the register
// price, and the four limits of the test.
//
// The storage's mark-up type and vital-drug formula fall back on the database settings only
// when they are Null; a stored 0 is the first type and formula. The settings are read once,
// when the statement is built, in the main thread.
//
// The storage is bound (its ID, or its typed name for "containing"); the start date is a
// parameter; the order comes from a fixed list.
#include "DateTime.h"
#include "TaxSummaryUnit.h"

#include <QString>
#include <QStringList>

class DataSet;
class TDBThread;
namespace fb { class Database; }

// The orders of "-сортировка", in list order.
QStringList CheckBadFirstCenaSortItems();

struct TCheckBadFirstCenaParams
{
    qint64 StorageID = 0;
    QString StorageText;        // typed storage name when none is chosen
    DateTime MinDate = 0;       // 0: no bound
    bool NotNullBalance = true; // "Показать только ненулевые остатки"
    int LiveNeed = 0;           // 0 all, 1 vital drugs only, 2 others only
    bool WithRegistry = false;  // "Учесть также превышение от цены реестра"
    int Sort = 0;               // index into CheckBadFirstCenaSortItems()
};

// The database settings the rows fall back on.
struct TMaxPriceRates
{
    qint16 FirstNacenType = 0;
    qint16 FirstPercentFormulaGNVLS = 0;
};
// The settings of the running data module (all 0 without one).
TMaxPriceRates CurrentMaxPriceRates();

// The statement's text and parameters.
struct TCheckBadFirstCenaSQL
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
};
TCheckBadFirstCenaSQL BuildCheckBadFirstCenaSQL(const TCheckBadFirstCenaParams &P, fb::Database *db);

// The row test over one record of the statement: the limits of the row and whether it is kept.
bool CheckMaxPriceRow(const DataSet &rec, const TMaxPriceRates &R, bool WithRegistry, TMaxSalePrices &Limits);
// The completion of a kept row in the result (in edit state): the limits and the mark-ups.
void CompleteMaxPriceRow(DataSet &row, const TMaxSalePrices &Limits, const TMaxPriceRates &R);

// Everything a run needs: the statement, the added result fields, the row test, the
// completion and the progress text "Чтение данных, пройдено: N, найдено: M".
void PrepareCheckBadFirstCenaThread(const TCheckBadFirstCenaParams &P, TDBThread &Thread, fb::Database *db);
