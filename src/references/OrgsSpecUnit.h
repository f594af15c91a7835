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
#include "Rational.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Database;
}
namespace uib {
class TUIBPreparedQ;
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
    ~TOrgsSpecLookup();
    TOrgsSpecLookup(TOrgsSpecLookup &&) noexcept;

    // IsIn: the supplier side (IN_ORGS_SPEC), else the client side (OUT_ORGS_SPEC). A goods or
    // producer ID of 0 and an empty barcode mean "not given".
    TOrgsSpecPrice GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods, qint64 IDProducer,
                                              const QString &Barcode);
    TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer,
                                         const QString &Barcode);

    // Reads which goods and producer each row of the contract's list names (at most maxRows rows;
    // a longer list is not read) and remembers them while the object lives, so that a lookup
    // under that contract skips the attempts that no row can answer (it still asks for every
    // other). The lookups give what they give without it. A pricing run over many rows calls it
    // once.
    void ReadContractKeys(bool IsIn, qint64 IDContract, size_t maxRows);

    // Today, against which contract ends are compared (the clock's date unless replaced).
    std::function<DateTime()> Today;

private:
    fb::Database *FDb;
    // The attempts stay prepared on one read-committed transaction while the object lives (a
    // pricing run asks once per row).
    std::unique_ptr<uib::TUIBPreparedQ> FPrepared;
    // Each attempt's text per side, with its parameters as places in the four key values
    // (contract, goods, producer, barcode), built on first use.
    struct TAttemptText
    {
        QString SQL;
        std::vector<int> Params;
    };
    std::vector<TAttemptText> FAttempts[2];
    const std::vector<TAttemptText> &attempts(bool IsIn);
    // The goods and producer named by each row of one contract's list, from ReadContractKeys:
    // {goods is Null, goods, producer is Null, producer}, sorted.
    struct TKnownKeys
    {
        bool Known = false;
        bool IsIn = false;
        qint64 Contract = 0;
        std::vector<std::array<qint64, 4>> Pairs;
    } FKnown;
};

// The lookups on the data module's second connection.
TOrgsSpecPrice GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods, qint64 IDProducer,
                                          const QString &Barcode);
TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer,
                                     const QString &Barcode);

// ---- the goods list window's statements (TOrgsSpecGOODSForm)
//
// The list of one contract's rows with the goods and producer names and the quantity as text,
// ordered by EditOrder's index: 1 goods and producer codes, 2 their names, 3 barcode, any other
// the order of entry. Parameters ID (the contract) and IDDetail (the row to show).
QString OrgsSpecListSQL(bool IsIn, int Order);
// "Спецификация: " and, for a contract whose counterparty is found, its name followed by
// " (поставщик)" or " (покупатель)".
QString OrgsSpecCaption(fb::Database *db, bool IsIn, qint64 IDContract);

// A row as the row dialog gives it: 0 IDs and an empty barcode are "not used".
struct TOrgsSpecRow
{
    qint64 ID = 0;   // 0 for a new row
    qint64 IDGoods = 0, IDProducer = 0;
    QString Barcode;
    Currency Price;
    QString Quantity;   // the text of a fraction; empty for none
};

// The checks of the dialog's "Принять" before anything is written.
enum class TOrgsSpecRowCheck { Ok, NoKeys, NoContract };
TOrgsSpecRowCheck CheckOrgsSpecRow(const TOrgsSpecRow &Row, qint64 IDContract);
QString OrgsSpecRowCheckText(TOrgsSpecRowCheck Check);
// The quantity text as a fraction: empty gives 0; a text that is not a number or a fraction
// raises EConvertError.
TRational OrgsSpecQuantity(const QString &Text);
// Parses the quantity first (EConvertError leaves the table untouched), then writes the row
// (update or insert matching ID) in a committed transaction of its own; returns its ID. The
// numerator is stored Null when 0, the denominator Null when 0 or 1.
qint64 SaveOrgsSpecRow(fb::Database *db, bool IsIn, qint64 IDContract, const TOrgsSpecRow &Row);
void DeleteOrgsSpecRow(fb::Database *db, bool IsIn, qint64 ID);

// The eight script functions of the category "Peloria" over the two lookups (once per process).
void RegisterOrgsSpecScriptModule();
