/*
 * Builds the WHERE fragments that pick the invoices counted as money, and works out a closing
 * balance's deviation both in Currency and as SQL text; the two forms must change together.
 */
#include "CounterpartyMoneyRules.h"

namespace moneyrule {

namespace {
// A null flag counts as 0 and keeps the invoice.
QString NotAtTheDesk(const QString &r) { return QStringLiteral(" and coalesce(%1.is_cash_reason, 0) = 0").arg(r); }
} // namespace

QString Sale(const QString &r)
{
    return QStringLiteral(" and %1.is_money_client = 1 and %1.invoice_type not in (1, 2)").arg(r) + NotAtTheDesk(r);
}

QString Purchase(const QString &r)
{
    return QStringLiteral(" and %1.is_money_supplier = 1 and %1.invoice_type not in (1, 2)").arg(r) + NotAtTheDesk(r);
}

QString Return(const QString &r) { return QStringLiteral(" and %1.invoice_type = 2").arg(r) + NotAtTheDesk(r); }

Deviation CounterpartyDeviation(Currency Balance, Currency OpenDebet, Currency OpenKredit)
{
    // Balance 100 with open parts 150 and 70 nets to 80, giving Debet 20 and Kredit 0.
    const Currency open = OpenDebet - OpenKredit;
    const Currency zero;
    Deviation d;
    d.Debet = (Balance > zero ? Balance : zero) - (open > zero ? open : zero);
    d.Kredit = (Balance < zero ? -Balance : zero) - (open < zero ? -open : zero);
    return d;
}

QString DeviationDebetSQL(const QString &b, const QString &od, const QString &ok)
{
    return QStringLiteral("iif(%1>0,%1,0)-iif(%2-%3>0,%2-%3,0)").arg(b, od, ok);
}

QString DeviationKreditSQL(const QString &b, const QString &od, const QString &ok)
{
    // Arguments are pasted in without parentheses, so a compound one must bring its own: a-b as %2
    // would turn %3-%2 into %3-a-b.
    return QStringLiteral("iif(%1<0,-%1,0)-iif(%3-%2>0,%3-%2,0)").arg(b, od, ok);
}

} // namespace moneyrule
