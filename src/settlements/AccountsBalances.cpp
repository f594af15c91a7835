#include "AccountsBalances.h"

#include "MemDataSet.h"

namespace {

const QString kTypeName = QStringLiteral(
    ",case %1.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end as ACCOUNT_TYPE_NAME\r\n");

// The split of a signed balance column by the side rule.
QString Split(const QString &balance, const QString &suffix)
{
    return QStringLiteral(
               ",case when %1>0 and b.account_type in (0,1) or %1<0 and b.account_type=1 then %1 else 0 end  as %2_debet\r\n"
               ",case when %1>0 and b.account_type=2 or %1<0 and b.account_type in (0,2) then -%1 else 0 end as %2_kredit\r\n")
        .arg(balance, suffix);
}

// An amount counted only under a condition (none: always).
QString When(const QString &condition, const QString &amount)
{
    return condition.isEmpty() ? amount : QStringLiteral("iif(%1,%2,0)").arg(condition, amount);
}

// The ledger summed by account in one pass: every account's zero line (so that an account without
// postings keeps its line), its debit postings, its credit postings and its initial balances,
// each giving the columns listed; grouped by account. `columns` holds, per output column, the
// expression of a debit posting, of a credit posting and of an initial balance (o_r.summary,
// o.date_doc and i.summary are in scope).
struct SumColumn
{
    QString name, debit, credit, init;
};

QString Movement(const std::vector<SumColumn> &columns, bool storage)
{
    QStringList zero, debit, credit, init, sums;
    for (const SumColumn &c : columns) {
        zero << QStringLiteral("cast(0 as numeric(18,4)) as ") + c.name;
        debit << c.debit;
        credit << c.credit;
        init << c.init;
        sums << QStringLiteral("sum(m.%1) as %1").arg(c.name);
    }
    const QString st = storage ? QStringLiteral(" where o.id_storage=:id_storage") : QString();
    return QStringLiteral("select m.id_accounts,") + sums.join(QLatin1Char(',')) + QStringLiteral(" from (\r\n"
        "select a0.id as id_accounts,") + zero.join(QLatin1Char(',')) + QStringLiteral(" from accounts a0\r\n"
        "union all select o_r.id_accounts_debet,") + debit.join(QLatin1Char(',')) +
        QStringLiteral(" from oper_rows o_r join oper o on o_r.id_oper = o.id") + st + QStringLiteral("\r\n"
        "union all select o_r.id_accounts_kredit,") + credit.join(QLatin1Char(',')) +
        QStringLiteral(" from oper_rows o_r join oper o on o_r.id_oper = o.id") + st + QStringLiteral("\r\n"
        "union all select i.id_accounts,") + init.join(QLatin1Char(',')) + QStringLiteral(" from accounts_balances_init i") +
        (storage ? QStringLiteral(" where i.id_storage=:id_storage") : QString()) + QStringLiteral("\r\n"
        ") m group by m.id_accounts\r\n");
}

} // namespace

QStringList AccountsBalanceFilterItems() { return {QStringLiteral("Ненулевые остатки"), QStringLiteral("Все остатки")}; }

QString TAccountsBalancesQuery::FilterCode() const
{
    const QString typed = TAccountsChart::NormCode(Input.AccountsGroupsCode);
    return typed.isEmpty() ? TAccountsChart::NormCode(Input.ChosenGroupCode) : typed;
}

QStringList TAccountsBalancesQuery::SumColumns() const
{
    if (Input.Mode == TAccountsReportMode::Balances)
        return {QStringLiteral("summary_balance_debet"), QStringLiteral("summary_balance_kredit")};
    return {QStringLiteral("summary_balance1_debet"), QStringLiteral("summary_balance1_kredit"),
            QStringLiteral("summary_balance2_debet"), QStringLiteral("summary_balance2_kredit"),
            QStringLiteral("summary_oborot_debet"),   QStringLiteral("summary_oborot_kredit")};
}

TLedgerQuery TAccountsBalancesQuery::Query() const
{
    const TAccountsBalancesInput &in = Input;
    const bool oborot = in.Mode == TAccountsReportMode::Oborot;
    const bool storage = in.IDStorage != 0;
    const QString code = FilterCode();
    const QStringList sums = SumColumns();
    TLedgerQuery q;
    QString &s = q.SQL;

    // ACC_SUM: every analytic account with its synthetic account and split balances.
    s = QStringLiteral("select * from\r\n(\r\nwith ACC_SUM as (\r\nselect b.id\r\n"
                       ",b.account_type,b.code,b.id_accounts_groups,b.code_accounts_groups\r\n");
    if (oborot)
        s += QStringLiteral(",summary_oborot_debet\r\n,summary_oborot_kredit\r\n") + Split(QStringLiteral("summary_balance1"), QStringLiteral("summary_balance1"))
            + Split(QStringLiteral("summary_balance2"), QStringLiteral("summary_balance2"));
    else
        s += Split(QStringLiteral("summary_balance"), QStringLiteral("summary_balance"));
    std::vector<SumColumn> columns;
    const QString debit = QStringLiteral("o_r.summary"), credit = QStringLiteral("-o_r.summary"), zero = QStringLiteral("0"),
                  init = QStringLiteral("i.summary");
    if (oborot) {
        // The opening counts what lies before the start, the turnover the period, the closing
        // everything up to the end (an open end: every operation).
        const QString before = QStringLiteral("o.date_doc<:dt1");
        const QString within = in.MaxDate != 0 ? QStringLiteral("o.date_doc>=:dt1 and o.date_doc<=:dt2") : QStringLiteral("o.date_doc>=:dt1");
        const QString upTo = in.MaxDate != 0 ? QStringLiteral("o.date_doc<=:dt2") : QString();
        columns = {{QStringLiteral("summary_balance1"), When(before, debit), When(before, credit), init},
                   {QStringLiteral("summary_oborot_debet"), When(within, debit), zero, zero},
                   {QStringLiteral("summary_oborot_kredit"), zero, When(within, QStringLiteral("o_r.summary")), zero},
                   {QStringLiteral("summary_balance2"), When(upTo, debit), When(upTo, credit), init}};
        // An empty start is the zero date: the opening is the initial balances alone.
        q.Set(QStringLiteral("dt1"), Variant::fromDateTime(in.MinDate));
        q.Set(QStringLiteral("dt2"), in.MaxDate != 0 ? Variant::fromDateTime(in.MaxDate) : Variant::null());
    } else {
        const QString upTo = in.Date != 0 ? QStringLiteral("o.date_doc<=:dt") : QString();
        columns = {{QStringLiteral("summary_balance"), When(upTo, debit), When(upTo, credit), init}};
        q.Set(QStringLiteral("dt"), in.Date != 0 ? Variant::fromDateTime(in.Date) : Variant::null());
    }
    QStringList balances;
    for (const SumColumn &c : columns)
        balances << QStringLiteral("p.") + c.name;
    s += QStringLiteral(
             "from (\r\n"
             "select a.id,a.account_type,a.code\r\n"
             ",(select first 1 ID from accounts_groups a_g1 where a.code starting a_g1.code order by a_g1.code desc) as id_accounts_groups\r\n"
             ",(select first 1 CODE from accounts_groups a_g1 where a.code starting a_g1.code order by a_g1.code desc) as code_accounts_groups\r\n,")
        + balances.join(QLatin1Char(',')) + QStringLiteral("\r\nfrom (\r\n") + Movement(columns, storage)
        + QStringLiteral(") p join accounts a on a.id = p.id_accounts\r\n");
    s += QStringLiteral(") b  where 1=1\r\n");
    if (!code.isEmpty())
        s += QStringLiteral(" and b.code_accounts_groups starting :FilterCode\r\n");
    if (in.IDAccountsCollects != 0) {
        s += AccountsCollectsCondition(QStringLiteral("b"));
        q.Set(QStringLiteral("id_accounts_collects"), Variant(in.IDAccountsCollects));
    }
    s += QStringLiteral(")\r\n");
    q.Set(QStringLiteral("FilterCode"), Variant(code));
    q.Set(QStringLiteral("id_storage"), storage ? Variant(in.IDStorage) : Variant::null());

    auto list = [&](const QString &pattern) {
        QString out;
        for (const QString &c : sums)
            out += QStringLiteral(",") + (pattern.contains(QLatin1String("%1")) ? pattern.arg(c) : pattern);
        return out + QStringLiteral("\r\n");
    };

    // Synthetic lines: the sums of their subtree. A synthetic account without an order sorts as
    // order 0, as its analytic lines do, so that they follow it.
    s += QStringLiteral("select a1.id,a1.code,a1.name,a1.account_type\r\n") + kTypeName.arg(QStringLiteral("a1"))
        + QStringLiteral(",a1.id as id_accounts_groups\r\n"
                         ",a1.code as code_accounts_groups,coalesce(a1.show_index,0) as show_index,a1.isdisabled\r\n"
                         ",cast(0 as smallint) as isAnalitAcc\r\n")
        + list(QStringLiteral("sum(acc_sum.%1) as %1"))
        // The accounts drive the join (ACC_SUM is computed once, not once per synthetic
        // account); the condition on a1 makes it the inner join it stands for.
        + QStringLiteral("from acc_sum left join accounts_groups a1 on  acc_sum.code_accounts_groups starting a1.code\r\n"
                         "where a1.id is not null\r\n"
                         "group by a1.id,a1.code,a1.name,a1.account_type,a1.show_index,a1.isdisabled\r\n");
    // Synthetic accounts without analytic accounts.
    s += QStringLiteral("union\r\nselect a1.id,a1.code,a1.name,a1.account_type\r\n") + kTypeName.arg(QStringLiteral("a1"))
        + QStringLiteral(",a1.id,a1.code,coalesce(a1.show_index,0),a1.isdisabled,0") + list(QStringLiteral("0"))
        + QStringLiteral("from accounts_groups a1 where not exists (select id from accounts where code starting a1.code)\r\n");
    // The unassigned line.
    s += QStringLiteral("union\r\nselect null,null,cast('{Не указано}' as tname),0,null,null,null,0,0\r\n,0\r\n")
        + list(QStringLiteral("sum(%1)")) + QStringLiteral("from acc_sum where id_accounts_groups is null\r\n");
    // Analytic lines, or the one total line.
    if (!in.OnlyGroups)
        s += QStringLiteral("union\r\nselect a3.id,b.code,b.name,b.account_type\r\n") + kTypeName.arg(QStringLiteral("b"))
            + QStringLiteral(",a3.id_accounts_groups,c.code,coalesce(c.show_index,0),b.isdisabled,cast(1 as smallint)")
            + list(QStringLiteral("a3.%1"))
            + QStringLiteral("from acc_sum a3\r\n"
                             "left join accounts b on a3.id=b.id\r\n"
                             "left join accounts_groups c on a3.id_accounts_groups=c.id\r\n");
    else
        s += QStringLiteral("union\r\nselect null,null,' ИТОГО: ',null,null,null,null,65535,0,cast(1 as smallint)")
            + list(QStringLiteral("sum(a3.%1)")) + QStringLiteral("from acc_sum a3\r\n");
    s += QStringLiteral(")\r\n where 1=1");
    if (in.NonZero) {
        QStringList nz;
        for (const QString &c : sums)
            nz << c + QStringLiteral("<>0");
        s += QStringLiteral(" and (") + nz.join(QStringLiteral(" or ")) + QStringLiteral(")");
    }
    s += QStringLiteral(" order by show_index,code_accounts_groups,isanalitacc,") + (in.OrderByName ? QStringLiteral("name") : QStringLiteral("code"));
    return q;
}

void TAccountsBalancesQuery::Open(fb::Database *db, MemDataSet *dest) const { Query().Open(db, dest); }

std::vector<Currency> TAccountsBalancesQuery::Totals(MemDataSet &rows) const
{
    const QStringList sums = SumColumns();
    std::vector<Currency> t(size_t(sums.size()));
    if (!rows.Active() || rows.IsEmpty())
        return t;
    MemDataSet clone;
    clone.CloneCursor(rows);
    std::vector<Field *> fields;
    for (const QString &c : sums)
        fields.push_back(clone.FieldByName(c));
    Field *analit = clone.FieldByName(QStringLiteral("ISANALITACC"));
    for (clone.First(); !clone.Eof(); clone.Next()) {
        if (analit->IsNull() || analit->AsInteger() == 0)
            continue;
        const qint64 k = analit->AsInteger();
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i]->IsNull())
                t[i] += fields[i]->AsCurrency() * k;
    }
    return t;
}
