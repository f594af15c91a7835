#pragma once
// Goods on consignment at buyers: the outgoing rows of documents whose reason is a money-client
// one (doc_reasons.is_money_client = 1), each with the quantity returned (incoming rows linked
// through in_invoices_rows_join) and the quantity paid (incoming-payment lines linked through
// in_payment_joins), both counted up to the pay date when one is given; the remainder is
// shipped - returned - paid, overdue when the document's pay deadline is before the server's
// date or missing. Rows are grouped by goods and VAT and by the chosen splits; "Полная
// детализация" turns every split on, the card split only with it.
//
// - Average prices are quantity-weighted and divide by nullif(sum(q), 0): a row set whose
//   shipped quantity sums to 0 gives a Null price instead of ending the report with a division
//   error.
// - The incoming-document dates filter the lot's primary receipt date (cards.date_doc).
// - Dates and typed names are bound parameters; chosen IDs are written from 64-bit integers;
//   tree conditions go through the thread's ID list.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <functional>

class TDBThread;
class TIDArray;

struct TMoneysBalancesOutQuery
{
    DateTime MaxPayDate = 0, MinDateDoc = 0, MaxDateDoc = 0, MinPayDeadline = 0, MaxPayDeadline = 0, MinDatePrih = 0,
             MaxDatePrih = 0;
    int StatusCheck = 0;       // 0 all, 1 shipped only, 2 not shipped only
    int NDS = -1;              // the sale VAT rate; -1 any
    int FilterNacenka = 0;     // 0 any, 1 > 0, 2 < 0, 3 = 0
    qint64 UserID = 0;
    QString UserText;
    qint64 OrgID = 0;
    QString OrgText;
    qint64 SupplierID = 0;
    QString SupplierText;
    // Tree conditions (unset: none) on the given field.
    std::function<QString(const QString &Field, TIDArray &)> Storages, Orgs, Suppliers, DocReasons;
    bool DetailCena = false, DetailKart = false, DetailAgent = false, DetailSklad = false, DetailPost = false,
         DetailOsnov = false;
    int FiltOstat = 1;         // 0 all, 1 unsold (> 0), 2 closed (= 0), 3 overpaid (< 0)
    int Order = 1;             // 0 code, 1 name, 2 sale sum of the remainder descending
};

// Writes the statement into the thread and sets its parameters.
void BuildMoneysBalancesOutSQL(const TMoneysBalancesOutQuery &Q, TDBThread &T);

class MemDataSet;
class TSummary;

// The completion's totals: the rows walked in goods order into the VAT totals (sale rate NDS,
// purchase and accounting rate NDS_SUP, the remainder at the sale and lot prices), the number of
// distinct goods and the overdue sum. The result's order is restored however the walk ends.
struct TMoneysBalancesTotals
{
    int GoodsCount = 0;
    Currency Expired;
};
TMoneysBalancesTotals WalkMoneysBalancesOut(MemDataSet &Result, TSummary &Summary);
