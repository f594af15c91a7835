#pragma once
// The sales statement: the rows of outgoing invoices over a period summed per goods item and
// per every attribute the user splits by, with quantities, amounts in sale, incoming, supplier
// and first prices with their VAT parts, margins, discounts, per-day sums, a 30-day forecast
// and the current balances. Amounts come from the outgoing rows or, with Oplat, from the
// payments bound to them (a row then counts once per payment, with its quantity and sum).
//
// Every typed text (names, cash register texts, VAT rates) reaches SQL as a parameter; chosen
// element IDs and the contract are written from 64-bit integers, the exact percent from an
// integer; the goods set goes through GetSQLFilter, so its codes and names are data.
// A conditional column that is off keeps its place as a typed null; only the average prices are
// absent when the rows are split by their price.
#include "DBThread.h"
#include "DateTime.h"

#include <QString>
#include <memory>

class DataSet;
class TSummary;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
namespace fb { class Database; }

// The detail switches of the "Детализация" page.
struct TOutSummaryGoodsDetail
{
    bool Cena = false;        // sale prices
    bool Kart = false;        // lots and their attributes (K)
    bool Agent = false;       // buyers
    bool Sklad = false;       // storages
    bool Post = false;        // suppliers
    bool Osnov = false;       // outgoing reasons
    bool PlusMinus = false;   // header surcharge / discount percent
    bool PostOsnov = false;   // incoming reasons (also barcode and GTIN)
    bool NDS = false;         // VAT rates
    bool Producer = false;    // producers
    bool Barcodes = false;    // barcodes
    bool EachNakl = false;    // full detail (F)
    bool Agent2 = false;      // consignees
    bool Users = false;       // users
    bool PriceReg = false;    // registry prices (no effect on the query)
    bool CenaIn = false;      // purchase prices
    bool Dogovor = false;     // customer contracts
    bool InfoPreq = false;    // request note
};

struct TOutSummaryGoodsParams
{
    DateTime MinDate = 0, MaxDate = 0;          // 0: not set
    bool MinTimeOn = false, MaxTimeOn = false;
    DateTime MinTime = 0, MaxTime = 0;          // fractions of a day
    int Order = 1;                              // EditOrder
    int FilterLiveNeed = 0, FilterIsNarcotic = 0;
    QString CashSerialNum, CashSession;
    int InfoPreqIn = 0, InfoPreq = 0;           // 0 all, 1 not empty, 2 empty
    int Shipping = 0;                           // 0 all, 1 shipped, 2 not shipped
    DateTime MinDatePrih = 0, MaxDatePrih = 0;
    int FilterNacenka = 0;
    qint64 ManagerID = 0;
    QString ManagerText;
    bool ManagerAll = false;                    // "все, где указано"
    qint64 FinanceID = 0;
    QString FinanceText;
    int FilterDiscountPercent = 0;
    int NacenPerc = 0;                          // exact percent, 0: none
    QString NDS, NDSOut, NDSIn;                 // actual, sale in the receipt, purchase
    qint64 ID_Contracts = 0;
    int IndividualOrder = 0, IsMarking = 0;
    qint64 ProducerID = 0, ProducerParentID = 0;
    QString ProducerText, ProducerParentText;
    qint64 SupplierID = 0, StorageID = 0, ConsigneeID = 0, OrgID = 0;
    QString SupplierText, StorageText, ConsigneeText, OrgText;
    TOutSummaryGoodsDetail Detail;
    DataSet *GoodsSet = nullptr;                // rows with id_goods, code, name (nullptr: none)
    bool Oplat = false;                         // "По факту оплаты (из документов оплаты)"
    DateTime MinOplatDate = 0, MaxOplatDate = 0;

    // The filter trees (nullptr when absent).
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr, *DocReasons = nullptr,
                    *Orgs = nullptr, *OrgGroups = nullptr, *DocReasonsFirst = nullptr, *DocReasonsLast = nullptr,
                    *Users = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    // Where the goods-group categories are read for their columns (nullptr: no category columns).
    fb::Database *GroupsDB = nullptr;
};

// The sort list's order clause by its index ("CODE_GOODS" for an unknown index).
QString OutSummaryGoodsOrder(int Index);

// Writes the statement, its parameters and the extra result fields into the thread.
void BuildOutSummaryGoodsSQL(const TOutSummaryGoodsParams &P, TDBThread &Thread);

// "Дата: <date>, Номер: <number>" and " (<comments>)" when not empty; empty when the contract
// row is not there.
QString OutContractText(fb::Database *db, qint64 ID);
// The same over Table ("out_orgs_contracts" or "in_orgs_contracts").
QString ReportContractText(fb::Database *db, const QString &Table, qint64 ID);

// A statement row's amount with four decimals (Null: 0) and VAT rate (Null: TSummary::OtherRate).
class Currency;
Currency StatementMoney(DataSet *Row, const char *FieldName);
int StatementRate(DataSet *Row, const char *FieldName);

// The statement's job: the rows land in the result; every row is added to its own totals, and
// the count of distinct goods is taken from the rows.
class TDBOutSummaryGoodsThread : public TDBThread
{
public:
    explicit TDBOutSummaryGoodsThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);
    ~TDBOutSummaryGoodsThread() override;

    TSummary *Summary() const { return FSummary.get(); }
    int CntIDGoods() const { return FCntIDGoods; }

protected:
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    std::unique_ptr<TSummary> FSummary;
    int FCntIDGoods = 0;
};
