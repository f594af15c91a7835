#pragma once
// The receipts statement: the rows of incoming invoices over a period summed per goods item and
// per every attribute the user splits by, with the received quantity and its value at the
// receipt's own price (SUMMARY), the lot's purchase price (SUMMARY_SUP) and the sale price
// (SUMMARY_OUT) with their VAT parts, the margin, per-day sums, a 30-day forecast and the current
// balances. With Oplat the quantity and the receipt amount come from the payments to the supplier
// bound to the rows (a row counts once per payment; rows without one drop out) and the payment
// period filters the payment documents.
//
// The lot switch splits by sale and receipt prices, VAT, producer, primary reason and supplier as
// well, but not by barcode. A conditional column that is off keeps its place as a typed null; only
// the average prices are absent from the inner select when the rows are not split by them.
// Every typed text (names, cash register texts, VAT rates) reaches SQL as a parameter; chosen
// element IDs and the contract are written from 64-bit integers; the goods set goes through
// GetSQLFilter. PERCENT is 100.0 when the supplier amount is 0.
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
struct TInSummaryGoodsDetail
{
    bool EachNakl = false;    // full detail
    bool Cena = false;        // sale prices
    bool CenaIn = false;      // receipt and purchase prices
    bool Kart = false;        // lots and their attributes
    bool Agent = false;       // counterparties of the receipts
    bool Sklad = false;       // storages
    bool Post = false;        // lot suppliers and consignors
    bool Osnov = false;       // reasons of the receipts
    bool PostOsnov = false;   // reasons of the primary receipts (also barcode and GTIN)
    bool NDS = false;         // VAT rates
    bool Producer = false;    // producers
    bool Barcodes = false;    // barcodes
    bool Users = false;       // users
    bool Dogovor = false;     // supplier contracts
    bool InfoPreq = false;    // request note of the primary receipt
};

struct TInSummaryGoodsParams
{
    DateTime MinDate = 0, MaxDate = 0;          // 0: not set
    int Order = 1;                              // EditOrder
    int Shipping = 0;                           // 0 all, 1 shipped, 2 not shipped
    qint64 ManagerID = 0;
    QString ManagerText;
    bool ManagerAll = false;                    // "все, где указано"
    qint64 FinanceID = 0;
    QString FinanceText;
    int FilterNacenka = 0;
    qint64 ID_Contracts = 0;
    int FilterLiveNeed = 0, FilterIsNarcotic = 0;
    int InfoPreqIn = 0;                         // 0 all, 1 not empty, 2 empty
    int IsMarking = 0;                          // 0 all, 1 marked, 2 all but marked
    bool MarkingIfHasMarks = true;              // [mdlp] IsMarkingIfHasMarks
    qint64 ProducerID = 0, ProducerParentID = 0;
    QString ProducerText, ProducerParentText;
    QString CashSerialNum, CashSession;
    QString NDS, NDSOut, NDSIn;                 // the row's rate, its sale rate, the lot's rate
    qint64 StorageID = 0, SupplierID = 0, ConsignorID = 0, OrgID = 0;
    QString StorageText, SupplierText, ConsignorText, OrgText;
    TInSummaryGoodsDetail Detail;
    DataSet *GoodsSet = nullptr;                // rows with id_goods, code, name (nullptr: none)
    bool Oplat = false;                         // "По факту оплаты (из документов оплаты)"
    DateTime MinOplatDate = 0, MaxOplatDate = 0;

    // The filter trees (nullptr when absent).
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *Suppliers = nullptr, *Orgs = nullptr,
                    *DocReasons = nullptr, *DocReasonsFirst = nullptr, *Users = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    // Where the goods-group categories are read for their columns (nullptr: no category columns).
    fb::Database *GroupsDB = nullptr;
};

// The sort list's order clause by its index ("CODE_GOODS" for an unknown index).
QString InSummaryGoodsOrder(int Index);

// Writes the statement and its parameters into the thread.
void BuildInSummaryGoodsSQL(const TInSummaryGoodsParams &P, TDBThread &Thread);

// "Дата: <date>, Номер: <number>" and " (<comments>)" when not empty; empty when the contract
// row is not there.
QString InContractText(fb::Database *db, qint64 ID);

// The statement's job: the rows land in the result; every row is added to the thread's own
// totals (an empty rate books under 2147483647), and the count of distinct goods is kept.
class TDBInSummaryGoodsThread : public TDBThread
{
public:
    explicit TDBInSummaryGoodsThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);
    ~TDBInSummaryGoodsThread() override;

    TSummary *Summary() const { return FSummary.get(); }
    int CntIDGoods() const { return FCntIDGoods; }

protected:
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    std::unique_ptr<TSummary> FSummary;
    int FCntIDGoods = 0;
};
