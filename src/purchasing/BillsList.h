#pragma once
// The list of bills for payment (OUT_RESERVE): each bill with the names of its buyer, storage and
// consignee, its amount SUMMARY (Σ quantity × price / denominator, an empty denominator read as
// 1) and the VAT it contains SUMMARY_NDS (per row at the row's rate, by GenVATSQL), filtered by
// organisations (chosen ID, else a typed part of the name), user, shipment and payment state on a
// date, document dates and payment term bounds; every value is a bound parameter.
// The running sums: every bill adds to SUMMARY and SUMMARY_NDS; an unpaid one to SUMMARY_PAY; an
// unshipped one to SUMMARY_SHIPMENT; an unpaid one whose term is before today, or that has no
// term, to SUMMARY_PROSROCH.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class DataSet;
class MemDataSet;
class TDBThread;
namespace fb { class Database; }

struct TBillsFilter
{
    qint64 IDOrgs = 0, IDStorage = 0, IDConsignee = 0, IDUser = 0;
    QString NameOrg, NameStorage, NameConsignee, NameUser; // typed parts when nothing is chosen
    int Order = 0;     // 0 "Дата,Номер", 1 "Контрагент", 2 "Хронология оформления"
    DateTime MinDate = 0, MaxDate = 0, MinShelfLife = 0, MaxShelfLife = 0; // 0: no bound
    int Shipment = 0;  // 0 "Все счета", 1 "Активные", 2 "Закрытые"
    DateTime ShipmentDate = 0;
    int Pay = 0;
    DateTime PayDate = 0;
};

struct TBillsQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    std::vector<Variant> Values() const;
};

struct TBillsTotals
{
    Currency Summary, SummaryNDS, SummaryPay, SummaryShipment, SummaryProsroch;
    // Adds the current bill of a list, judged on Today.
    void Add(const DataSet &ds, DateTime Today);
};

TBillsQuery BillsListQuery(const TBillsFilter &Filter);
// The bills alone (the bare statement, for comparisons).
QString BillsBareSQL();
// The thread's statement, parameters and running sums (judged on Today).
void SetupBillsThread(TDBThread &Thread, const TBillsFilter &Filter, TBillsTotals *Totals, DateTime Today);
void ReadBillsList(MemDataSet &Dest, const TBillsFilter &Filter, fb::Database *db, TBillsTotals &Totals, DateTime Today);

// The rows of one bill for the bill window: goods code and name, unit, quantity, price, VAT and
// the balance of the lot the row takes its goods from.
void ReadBillRows(MemDataSet &Dest, fb::Database *db, qint64 IDBill);

QStringList BillsOrderItems();
QStringList BillsStateItems();
