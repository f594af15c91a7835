#pragma once
// The dynamics of balances and revenue by storages: per storage the stock on hand (in sale and
// supplier prices) at the calculation date T, at the end of the previous month and at the end of
// the same month a year back, the revenue of T's month up to T, of the previous month, of the
// same month a year back and of the previous month up to T's day, with the forecast of T's
// month, and a last row "ИТОГО:" summing every storage of the balances (ratios recomputed from
// the sums, not summed).
//
// The forecast divides the month's revenue by the day of the month of the last document (not by
// the number of days with documents) and multiplies it by the days of T's month. A storage with
// documents but no incoming rows is neither listed nor totalled.
//
// Typed names reach SQL as parameters; chosen IDs are written from 64-bit integers; trees add
// their conditions through TEMP_IDS when long.
#include "DateTime.h"

#include <QDate>
#include <QString>

class DataSet;
class TDBThread;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

// The eight period parameters derived from T. A month shift keeps the day of the month, or takes
// the last day of the target month when that month is shorter.
struct TDinamicPeriods
{
    QDate DT, DT_START, DT_PRIOR, DT_PRIOR_START, DT_PRIOR_END, DT_PY_START, DT_PY_END;
    int MONTH_DAYS = 0;

    // T invalid (an empty date) means Today.
    static TDinamicPeriods From(const QDate &T, const QDate &Today);
};

struct TStoragesDinamicParams
{
    QDate MaxDate;                             // empty: Today
    QDate Today = QDate::currentDate();
    int Order = 0;                             // 0 name, 1 balance in sale prices (descending)
    int Balances = 1;                          // 1: only storages with a non-zero value
    int FilterLiveNeed = 0, FilterIsNarcotic = 0;
    int InfoPreqIn = 0;                        // 0 all, 1 not empty, 2 empty
    qint64 StorageID = 0, SupplierID = 0;
    QString StorageText, SupplierText;
    DataSet *GoodsSet = nullptr;               // rows with id_goods, code, name (nullptr: none)
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr, *OutDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
};

// Writes the statement and the period parameters into the thread.
void BuildSummaryStoragesBalancesDinamicSQL(const TStoragesDinamicParams &P, TDBThread &Thread);
