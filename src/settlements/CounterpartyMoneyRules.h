#pragma once
// Which invoices are money between the business and a counterparty: one rule for the balances
// list and the counterparty card, so the two never disagree on a document. Each condition is a
// text to append to a WHERE over an invoice joined to its reason, the reason's alias given.
//
// - A sale (purchase): the reason is money of the buyer (of the supplier) and neither a transfer
//   nor a return (INVOICE_TYPE 1 and 2; an empty type counts as neither).
// - A return: INVOICE_TYPE 2, whatever the flags. Its open part is what no payment bound to its
//   rows has settled yet, never overdue, so a return to a supplier stands beside the purchase it
//   settles instead of showing as a deviation.
// - Never a receipt or return of the cash desk (a reason with IS_CASH_REASON 1): it is paid at
//   the desk, with a named buyer too.
//
// The deviation ("Отклонение") of a closing balance is measured against the open parts of both
// sides taken together (CounterpartyDeviation), so a counterparty who is buyer and supplier at
// once, or a return set against an unpaid purchase, shows none; what remains is the part of the
// payments that no binding explains.
#include "Currency.h"

#include <QString>

namespace moneyrule {

QString Sale(const QString &reason);
QString Purchase(const QString &reason);
QString Return(const QString &reason);

// The debit and credit deviation of a closing balance from the open debit and credit parts.
struct Deviation
{
    Currency Debet, Kredit;
};
Deviation CounterpartyDeviation(Currency Balance, Currency OpenDebet, Currency OpenKredit);
// The same in SQL over columns or expressions, as (debit, credit) texts.
QString DeviationDebetSQL(const QString &balance, const QString &openDebet, const QString &openKredit);
QString DeviationKreditSQL(const QString &balance, const QString &openDebet, const QString &openKredit);

} // namespace moneyrule
