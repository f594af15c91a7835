#pragma once
// Balances beside the movement: the stock on hand at a date per goods group of one category
// (optionally per storage too) or per storage, in sale and supplier prices, with the goods issued
// and received over a period that ends on that date, the margins, each row's share of the whole
// (or of its storage) and the turnover in days (the balance's sale value over the issues' sale
// value times the period's days).
//
// Without a date the balances are the register's current ones and the period has no upper bound.
// The movement derived tables are joined only in a movement mode; otherwise the movement columns
// are constant zeros. The goods-groups filter of the groups report is the tree's checked-ID
// condition on the group link (more than 100 IDs through TEMP_IDS), so any number of checked
// groups runs. Tree IDs are written from 64-bit integers.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"

#include <QString>

class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

enum class TBalancesGroupKind { Groups, Storages };

// The radio group " Расчет движения ".
enum TBalancesMoveMode { bmNone = 0, bmLastDays = 1, bmFirstDay = 2, bmFromDate = 3 };

struct TBalancesGroupParams
{
    TBalancesGroupKind Kind = TBalancesGroupKind::Groups;
    DateTime Date = 0;                        // the balance date, the period's end (0: current)
    DateTime Today = 0;                       // the end when Date is 0
    int Mode = bmNone;
    int Days = 1;                             // "Рассчитать за последние дни"
    DateTime FromDate = 0;                    // "Рассчитать с даты"
    bool FilterNot0 = false;                  // drop rows whose six sums are zero
    bool DetailStorages = false;              // the groups report: split by storage
    bool DetailFullPercents = false;          // shares over every storage
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *OutReasons = nullptr, *InReasons = nullptr;
};

// The movement period: its start S (0: none) and its length N in days.
struct TBalancesPeriod
{
    DateTime Start = 0;
    int Days = 1;
};
TBalancesPeriod BalancesGroupPeriod(const TBalancesGroupParams &P);

// The category check of the groups report by the number of checked categories: the warning to
// show, or an empty text when the refresh may go on.
QString BalancesGroupCategoryWarning(int CheckedCats);

// Writes the statement and its parameters (date_start, date_end) into the thread.
void BuildBalancesGroupSQL(const TBalancesGroupParams &P, TDBThread &Thread);

// The nine totals: quantities as doubles, amounts in fixed point.
struct TBalancesGroupTotals
{
    double BalanceQuantity = 0, InQuantity = 0, OutQuantity = 0;
    Currency BalanceSummaryOut, BalanceSummarySup, InSummaryOut, InSummarySup, OutSummaryOut, OutSummarySup;
};

// The query job: after a query that was neither stopped nor failed it sums every row into its
// totals (wait text "Расчет сумм") and returns to the first row.
class TBalancesGroupThread : public TDBThread
{
public:
    explicit TBalancesGroupThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB)
        : TDBThread(CreateSuspended, pEngineType)
    {
    DirectRows = true;
    }
    TBalancesGroupTotals Totals;

protected:
    void Execute() override;
};

// The storages report's job: the same body.
class TBalancesStoragesThread : public TBalancesGroupThread
{
public:
    using TBalancesGroupThread::TBalancesGroupThread;
};
