#pragma once
// The summary sales statements: the goods sold by outgoing invoices over a period summed into
// one row per buyer, per supplier of the sold lots or per day (the by-storages statement is an
// EXECUTE BLOCK over the same sums, joins and conditions: OutSummaryGoodsStoragesBlock.h).
//
// Every row carries the sums at the sale price, the incoming (accounting) price, the lots' own
// sale price and the supplier price, their VAT parts, and per VAT rate of the "nds"
// enumeration (and for every other rate, the X columns) the VAT, the gross amount and the
// amount without VAT at each price. The quantity is the shipped one, or with Oplat the one each
// payment covers (a row then counts once per payment; unpaid rows drop out).
//
// Typed names and VAT texts reach SQL as parameters; chosen IDs are written from 64-bit
// integers; the goods set goes through GetSQLFilter. The discount values are looked up by the
// organisation (orgs_cash_discounts.id_orgs). The _IN amounts without VAT take the incoming
// price, as their suffix says.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class TDBThread;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

namespace fb { class Database; }

enum class TOutSummaryKind { Buyers, Suppliers, Days, Storages };

// The reasons a sales statement counts until its user keeps a choice of his own: the outgoing
// ones that are neither a transfer nor a return and are of the cash desk or owed by the buyer
// (a write-off or an inventory's shortage is neither).
std::vector<qint64> SaleReasonIDs(fb::Database *db);
// A window's tree of outgoing reasons at its creation: the checked set its user kept, or, until
// he keeps one, the sales of SaleReasonIDs, so that a statement's "sales" leave out the
// transfers, returns, write-offs and shortages that leave the storage too.
void RestoreCheckedOrSales(TTreeViewHelper &Reasons, fb::Database *db);

struct TOutSummaryParams
{
    TOutSummaryKind Kind = TOutSummaryKind::Buyers;
    std::vector<int> NDSArr;                 // the rates of the "nds" enumeration
    DateTime MinDate = 0, MaxDate = 0;       // 0: not set
    int Detail = 0;                          // CheckDetail: 1 consignee/consignor, 2 storage, 3 both
    int Status = 0;                          // 0 all, 1 shipped, 2 not shipped
    qint64 FinanceID = 0;
    QString FinanceText;                     // as typed
    qint64 UserID = 0;
    QString UserText;
    QString NDS, NDSOut, NDSIn;              // "-НДС фактический", "-НДС продажи", "-НДС закупочный"
    qint64 StorageID = 0;
    QString StorageText;
    qint64 OrgID = 0;                        // the buyer
    bool OnlyDiskont = false;
    qint64 SupplierID = 0;
    qint64 ManagerID = 0;                    // by days
    QString ManagerText;
    int Factura = 0;                         // by days: 1 with invoice-facture number, 2 without
    bool Oplat = false;
    DateTime MinOplatDate = 0, MaxOplatDate = 0;
    DataSet *GoodsSet = nullptr;             // rows id_goods, code, name (nullptr: none)
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr, *Orgs = nullptr,
                    *DocReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    // By storages: the category of the group detail (0: storages only) and the price bands.
    qint64 CategoryID = 0;
    bool PriceGroups = false;
};

// The quantity expression Q.
QString OutSummaryQuantitySQL(bool Oplat);
// The sums of the statement, in their order: ",sum(<expression>) as <name>" and the names.
struct TOutSummarySums
{
    QStringList Lines, Names;
};
TOutSummarySums OutSummarySums(const TOutSummaryParams &P);
// "from out_invoices i" … the lot and payment joins.
void AddOutSummarySources(const TOutSummaryParams &P, TDBThread &T);
// "where 1=1" (or "where true" in a block) and conditions 1–18 with their parameters.
void AddOutSummaryConditions(const TOutSummaryParams &P, TDBThread &T, const QString &Where);

// The statement of the kinds Buyers, Suppliers and Days into the thread.
void BuildOutSummaryGoodsOrgsSQL(const TOutSummaryParams &P, TDBThread &T);

// The per-record booking of the sales statements: for every rate the row's amounts of that
// rate, then the bucket 2147483647 with the X columns. Null reads as 0.
void BookOutSummaryRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr);

// The sort step of the family: index 1 by name (NameFields), 2 SUMMARY_OUT, 3 SUMMARY_SUP,
// 4 SUMMARY_MARGIN, each descending by a named index added once; otherwise "ID".
class MemDataSet;
void SortOutSummary(MemDataSet &Data, int Order, const QString &NameFields = QStringLiteral("name"));
// Makes the descending index of the field current, adding it under Index the first time.
void SortSummaryDescending(MemDataSet &Data, const QString &Index, const QString &Field);
