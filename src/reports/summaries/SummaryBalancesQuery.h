#pragma once
// The summary balances: the stock on hand valued per storage or per lot supplier, at the price
// of the incoming row that brought each lot to its storage (SUMMARY_IN), at that row's sale price
// (SUMMARY_OUT) and at the lot card's supplier price (SUMMARY_SUP), with the VAT parts, the margin
// and the same values split by the sale rate of the incoming row (by the card's rate when the
// database setting GoodsGroupNDS is on). The balance is the register's current one when no date
// is given (DT Null), else the archive's at the date.
//
// The supplier of a lot is its card's supplier, or the incoming invoice's organisation when the
// card names none. Besides the per-rate columns the statement returns the X columns of the rates
// outside the list (all rates with an empty list), and the thread books them under the bucket
// 2147483647, so the totals equal the grid's sums whatever the rate list holds.
//
// Typed names and VAT texts reach SQL as parameters; chosen IDs are written from 64-bit
// integers; the goods set goes through GetSQLFilter.
#include "DBThread.h"
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

enum class TSummaryBalancesKind { Storages, Orgs };

struct TSummaryBalancesParams
{
    TSummaryBalancesKind Kind = TSummaryBalancesKind::Storages;
    std::vector<int> NDSArr;                   // the "nds" enumeration as rates
    int Order = 1;                             // 0 name, 1 sale sum, 2 margin, 3 margin percent
    int FilterLiveNeed = 0, FilterIsNarcotic = 0;
    int InfoPreqIn = 0;                        // 0 all, 1 not empty, 2 empty
    qint64 FinanceID = 0;
    QString FinanceText;
    QString NDSOut, NDSIn;                     // "НДС продажи", "НДС закупочный"
    DateTime MaxDate = 0;                      // 0: the register's current balances
    int Balances = 1;                          // 0 every storage, 1 non-zero balances only
    qint64 ProducerID = 0, ProducerParentID = 0;
    QString ProducerText, ProducerParentText;
    qint64 StorageID = 0, SupplierID = 0;
    QString StorageText, SupplierText;
    DataSet *GoodsSet = nullptr;               // rows with id_goods, code, name (nullptr: none)
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr, *DocReasonsFirst = nullptr,
                    *DocReasonsLast = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
};

// The rate list from the enumeration's entries: an entry that is not a number is the rate 0.
std::vector<int> SummaryBalancesRates(const QStringList &Entries);

// Writes the statement and its parameters into the thread.
void BuildSummaryBalancesSQL(const TSummaryBalancesParams &P, TDBThread &Thread);

// One result row into Summary: per rate the sale and supplier values and VAT, the other rates
// under 2147483647, then SUMMARY_IN under no rate. Null reads as 0.
void BookSummaryBalancesRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr);

// The query job of the storages window: after the query it books every row into its own totals
// (wait text "Пересчет сумм"); a stop during the booking does not interrupt it.
class TSummaryStoragesBalancesThread : public TDBThread
{
public:
    explicit TSummaryStoragesBalancesThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);
    ~TSummaryStoragesBalancesThread() override;

    // Copied by the window before the start.
    std::vector<int> NDSArr;
    TSummary *Summary() const { return FSummary; }

protected:
    void Execute() override;

private:
    TSummary *FSummary;
};

// The suppliers window's job: the same body.
class TSummaryOrgsBalancesThread : public TSummaryStoragesBalancesThread
{
public:
    using TSummaryStoragesBalancesThread::TSummaryStoragesBalancesThread;
};
