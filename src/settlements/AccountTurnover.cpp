/*
 * Computes opening balance, turnover and closing balance per account with one select, then adds up
 * totals in memory. Calc fills FRows inside the database call and derives FTotals from them
 * afterwards, through AddSides for the balances. Both members hold the result of the latest Calc,
 * so references from Rows and Totals show new contents after another call.
 */
#include "AccountTurnover.h"

#include "FbOneCall.h"
#include "LedgerAccounts.h"
#include "Variant.h"

namespace {

// Per account: the opening balance rows, the postings before the start and those of the
// period, each side on its own index (the keys of ID_ACCOUNTS_DEBET and ID_ACCOUNTS_KREDIT).
const QString kTurnoverSQL = QStringLiteral(
    "select a.id, a.code, a.name, a.account_type,"
    " coalesce((select sum(b.summary) from accounts_balances_init b where b.id_accounts = a.id), 0) as init_summary,"
    " coalesce((select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper"
    "   where r.id_accounts_debet = a.id and o.date_doc < :d1), 0) as debet_before,"
    " coalesce((select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper"
    "   where r.id_accounts_kredit = a.id and o.date_doc < :d1), 0) as kredit_before,"
    " coalesce((select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper"
    "   where r.id_accounts_debet = a.id and o.date_doc >= :d1 and o.date_doc <= :d2), 0) as debet_period,"
    " coalesce((select sum(r.summary) from oper_rows r join oper o on o.id = r.id_oper"
    "   where r.id_accounts_kredit = a.id and o.date_doc >= :d1 and o.date_doc <= :d2), 0) as kredit_period"
    " from accounts a");

// A side that AccountSides leaves unset adds nothing. Balances of 100 on the debit side and 30 on
// the credit side of two accounts stay 100 and 30 in the totals, not a net 70.
void AddSides(Currency s, int type, Currency &debet, Currency &kredit)
{
    const TAccountSides sides = AccountSides(s, type);
    if (sides.Debet)
        debet += *sides.Debet;
    if (sides.Kredit)
        kredit += *sides.Kredit;
}

} // namespace

void TAccountTurnover::Calc(qint64 IDAccount, const QString &CodePrefix, DateTime DateFrom, DateTime DateTo)
{
    // Cleared before the query, so that a failed call does not leave the former result in place.
    FRows.clear();
    FTotals = TAccountTurnoverTotals();
    QString sql = kTurnoverSQL;
    // Open ends become dates no operation reaches.
    fb::VarArr params{Variant::fromDateTime(DateFrom != 0 ? DateFrom : dt::EncodeDate(1, 1, 1)),
                      Variant::fromDateTime(DateTo != 0 ? DateTo : dt::EncodeDate(9999, 12, 31))};
    // Values go by the first appearance of their names: d1, d2, then id or code, although d1 and
    // d2 occur several times in the text. A nonzero IDAccount wins, and CodePrefix is then
    // ignored.
    if (IDAccount != 0) {
        sql += QStringLiteral(" where a.id = :id");
        params.push_back(IDAccount);
    } else {
        sql += QStringLiteral(" where a.code starting :code");
        params.push_back(TAccountsChart::NormCode(CodePrefix));
    }
    sql += QStringLiteral(" order by a.code, a.id");
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        const Variant all = fb::QueryValues2D(tr, sql, params);
        // Without an array there are no rows to read, and the totals stay zero.
        if (!all.isArray())
            return;
        // The first index of at is the column in select order, the second the row, so a column
        // inserted in the select shifts the numbers below.
        for (int r = 0; r < all.count(2); ++r) {
            TAccountTurnoverRow row;
            row.ID = all.at(0, r).toInt64();
            row.Code = all.at(1, r).toString();
            row.Name = all.at(2, r).toString();
            // A null type becomes -1, which keeps it apart from type 0.
            row.AccountType = all.at(3, r).isNull() ? -1 : int(all.at(3, r).toInt64());
            // Initial 100, earlier debit 50 and earlier credit 30 open at 120; a period debit of
            // 20 and credit of 200 then close at -60. The coalesce in the select gives 0 for an
            // account without postings, so it keeps its row.
            row.Opening = all.at(4, r).toCurrency() + all.at(5, r).toCurrency() - all.at(6, r).toCurrency();
            row.Debet = all.at(7, r).toCurrency();
            row.Kredit = all.at(8, r).toCurrency();
            row.Closing = row.Opening + row.Debet - row.Kredit;
            FRows.push_back(row);
        }
    });
    // Balances are split by the type of their own account before adding, while turnover is already
    // separate by side and is added directly.
    for (const TAccountTurnoverRow &row : FRows) {
        AddSides(row.Opening, row.AccountType, FTotals.OpeningDebet, FTotals.OpeningKredit);
        FTotals.Debet += row.Debet;
        FTotals.Kredit += row.Kredit;
        AddSides(row.Closing, row.AccountType, FTotals.ClosingDebet, FTotals.ClosingKredit);
    }
}
