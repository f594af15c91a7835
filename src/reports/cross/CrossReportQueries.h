#pragma once
// The statements of the cross reports over storages, counterparties and supplier prices, built on
// the pivot mechanism of CrossPivot: each builder writes the SQL, its parameters and the per-record
// step into the query thread, rebuilds the totals data set and returns the generated columns for
// the grids.
//
// - Storages and reasons: rows are storages (optionally storage and date), columns reasons.
// - Storages and dates: rows are storages, columns periods; the period block reads the documents
//   once whatever the number of periods.
// - Balances at date points: one get_balances join per point; the balance at a point is taken
//   at the point's date (the end of its month, quarter or year), so an end of 10.03 in month
//   detail reads 31.03. No point (an end before the start) fails with "Слишком много полей,
//   уменьшите диапазон" and the cause.
// - Counterparties and dates: row total, average per period and the growth of the last period
//   over the average and over the prior period. The totals row's average and percentages come
//   from the totals' own fields only (never from summed row percentages); empty where the rule
//   does not apply.
// - Supplier prices: the highest price of each period ("PRICE_" + key) and the plain average
//   over the range; no totals.
//
// Safety: IDs are written from 64-bit integers, dates as formatted literals or parameters, typed
// texts as parameters; every tree list longer than 100 IDs goes through TEMP_IDS.
#include "CrossPivot.h"

class MemDataSet;

// The items of the price choice (EditPrices) and of the period detail (EditDetail).
QStringList CrossPriceItems();
QStringList CrossPeriodItems();

// ---- storages and document reasons
struct TCrossStoragesReasonsQuery
{
    TCrossDirection Dir = TCrossDirection::Out;
    int Prices = 0;                       // EditPrices
    int Detail = 0;                       // 0 "Склад", 1 "Склад, дата"
    TCrossFilter Filter;                  // without a storage edit
    std::vector<TCrossReason> Reasons;
};

// The thread of the storages-and-reasons report: the reason IDs of the columns and a row
// counter for the running number.
class TCrossStoragesDocReasonsDBThread : public TCrossDBThread
{
public:
    explicit TCrossStoragesDocReasonsDBThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);
    TInt64DynArray ReasonIDs;

protected:
    void Execute() override;
    void DoPostRecord(DataSet *Sender) override;

private:
    int FRows = 0;
};

std::vector<TCrossColumn> BuildCrossStoragesReasonsSQL(const TCrossStoragesReasonsQuery &Q, TCrossStoragesDocReasonsDBThread &T,
                                                       MemDataSet *Summary);

// ---- storages and dates
struct TCrossStoragesDatesQuery
{
    TCrossDirection Dir = TCrossDirection::Out;
    int Prices = 0;
    int Detail = 0;                       // 0 day … 3 year
    TCrossFilter Filter;                  // MinDate/MaxDate: the period S … E
};
std::vector<TCrossColumn> BuildCrossStoragesDatesSQL(const TCrossStoragesDatesQuery &Q, TCrossDBThread &T, MemDataSet *Summary);

// ---- balances at date points
struct TCrossBalancePoint
{
    DateTime Date = 0;
    QString Key, Caption;
};
// The date points of detail 0 day … 3 year from S to E (none when S is after E).
std::vector<TCrossBalancePoint> CrossBalancePoints(int Detail, DateTime S, DateTime E);

struct TCrossBalancesPointsQuery
{
    int Prices = 0;
    int Detail = 0;
    TCrossFilter Filter;                  // the dates choose the points only; reasons on the lot's receipt
};
std::vector<TCrossColumn> BuildCrossBalancesPointsSQL(const TCrossBalancesPointsQuery &Q, TCrossDBThread &T, MemDataSet *Summary);

// ---- counterparties and dates
struct TCrossOrgsDatesQuery
{
    TCrossDirection Dir = TCrossDirection::Out;
    int Prices = 0;
    int Detail = 0;
    bool DetailParty = false;             // consignee (issues) / consignor (receipts)
    bool DetailAgent = false;
    int AgentType = 0;                    // RGSubAgentType
    TCrossFilter Filter;
};
std::vector<TCrossColumn> BuildCrossOrgsDatesSQL(const TCrossOrgsDatesQuery &Q, TCrossDBThread &T, MemDataSet *Summary);
// The per-record step of the counterparties report (row figures, then the totals row).
void CrossOrgsRowStep(DataSet *Row, MemDataSet *Summary, int Count, const QString &LastName, const QString &PriorName);

// ---- supplier prices and dates
struct TCrossPricesDatesQuery
{
    int Prices = 0;
    int Detail = 0;
    bool DetailStorages = false, DetailOrgs = false;
    int Order = 0;                        // 0 goods-storage-supplier, 1 goods-supplier-storage
    TCrossFilter Filter;
};
// The period columns are "PRICE_" + key, in time order (the window shows the latest first).
std::vector<TCrossColumn> BuildCrossPricesDatesSQL(const TCrossPricesDatesQuery &Q, TDBThread &T);

// ---- the order of a shown result
// Descending: an index "SUMMARYALL" on SUMMARYALL descending, made current; else Fields.
void CrossSortResult(MemDataSet *Cds, bool Descending, const QString &Fields);
