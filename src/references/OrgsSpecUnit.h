#pragma once
// Agreed prices of contract goods lists. A supplier contract (IN_ORGS_CONTRACTS) or a client
// contract (OUT_ORGS_CONTRACTS) lists goods by any combination of goods item, producer and
// barcode (IN_ORGS_SPEC, OUT_ORGS_SPEC), each row with its price; a key a row leaves NULL is
// not used by that row.
//
// GetPriceFromSpecByContract finds the row for a goods item under one contract: the row on
// exactly the given keys wins; then rows that leave out one of the given keys (goods first,
// then producer, then barcode); with all three keys given, finally the rows on one key alone in
// the order goods, producer, barcode. A contract ID of 0, or no key at all, finds nothing
// without a query. GetPriceFromSpecByOrg asks every contract of the counterparty, newest first
// (by start date, then end date), skipping those that ended before today (a contract ending
// today, one without an end and one starting later all count); the first contract with a row
// answers. Nothing found gives ID 0 and price 0. Every value reaches SQL as a parameter;
// database errors pass to the caller.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <functional>

namespace fb {
class Database;
}

// A contract goods list row and its price; both 0 when nothing is found.
struct TOrgsSpecPrice
{
    qint64 ID = 0;
    Currency Price;
};

class TOrgsSpecLookup
{
public:
    // db: the attachment to read through (each lookup in a read transaction of its own).
    explicit TOrgsSpecLookup(fb::Database *db);

    // IsIn: the supplier side (IN_ORGS_SPEC), else the client side (OUT_ORGS_SPEC). A goods or
    // producer ID of 0 and an empty barcode mean "not given".
    TOrgsSpecPrice GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods, qint64 IDProducer,
                                              const QString &Barcode);
    TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer,
                                         const QString &Barcode);

    // Today, against which contract ends are compared (the clock's date unless replaced).
    std::function<DateTime()> Today;

private:
    fb::Database *FDb;
};

// The lookups on the data module's second connection.
TOrgsSpecPrice GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods, qint64 IDProducer,
                                          const QString &Barcode);
TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer,
                                     const QString &Barcode);
