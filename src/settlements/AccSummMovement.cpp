/*
 * Builds one statement that sums postings by pairs of debit and credit accounts, and totals its
 * result. Query joins two fixed pieces of SQL around the conditions that Input calls for, and Open
 * runs it into the caller's data set. Total then works on those loaded lines and relies on
 * ISANALITACC to tell pairs from subtotals.
 */
#include "AccSummMovement.h"

#include "MemDataSet.h"

namespace {

// Stops right after the joins, so that Query can add one more join and the where clause. The piece
// kLines then begins with the group by and closes the bracket opened here.
const QString kSumTab = QStringLiteral(
    "with SUM_TAB as\r\n"
    "  (select\r\n"
    "     o_r.id_accounts_debet\r\n"
    "     ,(select code from accounts where id = o_r.id_accounts_debet) as code_accounts_debet\r\n"
    "     ,(select name from accounts where id = o_r.id_accounts_debet) as name_accounts_debet\r\n"
    "     ,o_r.id_accounts_kredit\r\n"
    "     ,(select code from accounts where id = o_r.id_accounts_kredit) as code_accounts_kredit\r\n"
    "     ,(select name from accounts where id = o_r.id_accounts_kredit) as name_accounts_kredit\r\n"
    "     ,sum(o_r.summary) as summary\r\n"
    "  from oper o\r\n"
    "       join oper_rows o_r on o.id = o_r.id_oper\r\n");

// The pair lines, then the subtotal line of each debit account.
const QString kLines = QStringLiteral(
    "  group by o_r.id_accounts_debet,o_r.id_accounts_kredit\r\n"
    "  )\r\n"
    " select\r\n"
    "  cast(1 as smallint) as ISANALITACC\r\n"
    "  ,ID_ACCOUNTS_DEBET,CODE_ACCOUNTS_DEBET,NAME_ACCOUNTS_DEBET\r\n"
    "  ,ID_ACCOUNTS_KREDIT,CODE_ACCOUNTS_KREDIT,NAME_ACCOUNTS_KREDIT\r\n"
    "  ,SUMMARY\r\n"
    " from SUM_TAB\r\n"
    " union\r\n"
    " select\r\n"
    "  0\r\n"
    "  ,ID_ACCOUNTS_DEBET,CODE_ACCOUNTS_DEBET,NAME_ACCOUNTS_DEBET\r\n"
    "  ,null,null,null\r\n"
    "  ,sum(summary) as summary\r\n"
    " from sum_tab\r\n"
    " group by id_accounts_debet,code_accounts_debet,name_accounts_debet\r\n");

} // namespace

// The typed code wins. A typed text that NormCode reduces to nothing counts as not typed, and the
// chosen code is used.
QString TAccSummMovement::FilterCode() const
{
    const QString typed = TAccountsChart::NormCode(Input.AccountsGroupsCode);
    return typed.isEmpty() ? TAccountsChart::NormCode(Input.ChosenGroupCode) : typed;
}

TLedgerQuery TAccSummMovement::Query() const
{
    const TAccSummMovementInput &in = Input;
    const QString code = FilterCode();
    TLedgerQuery q;
    QString &s = q.SQL;
    s = kSumTab;
    // Both the code condition and the account set condition refer to the alias acc, so this test
    // must cover the two of them. The join is on the debit account, which leaves the credit side
    // unrestricted.
    if (!code.isEmpty() || in.IDAccountsCollects != 0)
        s += QStringLiteral("      join accounts acc on o_r.id_accounts_debet = acc.id\r\n");
    s += QStringLiteral("  where 1=1");
    if (in.MinDate != 0)
        s += QStringLiteral(" and o.date_doc >= :p_min_date\r\n");
    if (in.MaxDate != 0)
        s += QStringLiteral(" and o.date_doc <= :p_max_date\r\n");
    if (in.IDStorage != 0)
        s += QStringLiteral(" and o.id_storage = :id_storage\r\n");
    // A prefix match: the code 10 also admits 10.1 and 10.2.
    if (!code.isEmpty())
        s += QStringLiteral(" and acc.code starting :FilterCode\r\n");
    if (in.IDAccountsCollects != 0) {
        s += AccountsCollectsCondition(QStringLiteral("acc"));
        q.Set(QStringLiteral("id_accounts_collects"), Variant(in.IDAccountsCollects));
    }
    s += QStringLiteral("\r\n") + kLines;
    // The numbers are column positions in kLines: 3 is the debit code, 1 the ISANALITACC flag, 6
    // the credit code and 7 the credit name. Flag 0 sorts before 1, which puts a subtotal above
    // its pairs. Inserting a column in kLines shifts these numbers. The text ends in an SQL
    // comment, so anything appended must start on a new line.
    s += QStringLiteral(" order by 3,1,") + (in.KreditByName ? QStringLiteral("7") : QStringLiteral("6"))
        + QStringLiteral(" -- ISANALITACC,code_accounts_debet,code_accounts_kredit");
    q.Set(QStringLiteral("P_MIN_DATE"), in.MinDate != 0 ? Variant::fromDateTime(in.MinDate) : Variant::null());
    q.Set(QStringLiteral("P_MAX_DATE"), in.MaxDate != 0 ? Variant::fromDateTime(in.MaxDate) : Variant::null());
    q.Set(QStringLiteral("FilterCode"), Variant(code));
    if (in.IDStorage != 0)
        q.Set(QStringLiteral("id_storage"), Variant(in.IDStorage));
    return q;
}

void TAccSummMovement::Open(fb::Database *db, MemDataSet *dest) const { Query().Open(db, dest); }

Currency TAccSummMovement::Total(MemDataSet &rows)
{
    Currency t;
    if (!rows.Active() || rows.IsEmpty())
        return t;
    MemDataSet clone;
    clone.CloneCursor(rows);
    // The fields come from the clone, so they follow its cursor and not that of rows.
    Field *analit = clone.FieldByName(QStringLiteral("ISANALITACC"));
    Field *sum = clone.FieldByName(QStringLiteral("SUMMARY"));
    // Pairs of 100 and 50 under one debit account also give a subtotal line of 150. That line has
    // flag 0 and is skipped, so the total is 150 and not 300.
    for (clone.First(); !clone.Eof(); clone.Next())
        if (!analit->IsNull() && analit->AsInteger() != 0 && !sum->IsNull())
            t += sum->AsCurrency() * analit->AsInteger();
    return t;
}
