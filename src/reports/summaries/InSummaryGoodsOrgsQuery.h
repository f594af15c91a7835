#pragma once
// The summary receipts statements: the goods received by incoming documents over a period
// summed into one row per supplier of the document (optionally also per consignor and storage)
// or per receiving storage, at the row's accounting price, its sale price and the lot's
// purchase price, with their VAT parts and the same split by VAT rate (other rates: the X
// columns). The quantity is the received one, or with Oplat the one each payment to the
// supplier covers (a row counts once per payment join; rows without one drop out), and then the
// payment period filters the payment documents' dates.
//
// Typed names and VAT texts reach SQL as parameters; chosen IDs are written from 64-bit
// integers; the goods set goes through GetSQLFilter.
#include "DateTime.h"

#include <QString>
#include <vector>

class DataSet;
class TDBThread;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

enum class TInSummaryKind { Orgs, Storages };

struct TInSummaryParams
{
    TInSummaryKind Kind = TInSummaryKind::Orgs;
    std::vector<int> NDSArr;
    DateTime MinDate = 0, MaxDate = 0;
    int Detail = 0;                          // 1 consignors, 2 storages, 3 both (by suppliers)
    int Status = 0;
    qint64 FinanceID = 0;
    QString FinanceText;
    qint64 UserID = 0;
    QString UserText;
    QString NDS, NDSIn, NDSOut;              // ir.nds, cards.nds, ir.nds_out
    qint64 StorageID = 0;
    QString StorageText;
    qint64 OrgID = 0;
    QString OrgText;
    bool Oplat = false;
    DateTime MinOplatDate = 0, MaxOplatDate = 0;
    DataSet *GoodsSet = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *StorageGroups = nullptr, *Orgs = nullptr,
                    *OrgGroups = nullptr, *DocReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
};

void BuildInSummaryGoodsOrgsSQL(const TInSummaryParams &P, TDBThread &T);
// For every rate the row's sale, supplier and (WithIn) accounting amounts of that rate, then the
// bucket 2147483647 with the X columns. Null reads as 0.
void BookInSummaryRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr, bool WithIn = true);
// The sort step: 0 "ID", 1 "name", 2 SUMMARY_SUP, 3 SUMMARY_MARGIN, 4 MARGIN_PERCENT (each
// descending by a named index added once).
class MemDataSet;
void SortInSummary(MemDataSet &Data, int Order);
