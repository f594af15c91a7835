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

    // The lines come from one reading of ACC_SUM: a common table is evaluated wherever it is
    // named, and each reading sums the whole ledger. Every account (E) meets each synthetic
    // account whose code begins its own (G), and the line kind (K) says what the pair counts for:
    //   0 - the synthetic line of G, summing its subtree; a synthetic account without an order
    //       sorts as order 0, as its analytic lines do, so that they follow it;
    //   1 - the account's own line, at its own synthetic account (or none); with the
    //       synthetic-only option the one line " ИТОГО: " of every account instead;
    //   2 - the line "{Не указано}" of the accounts no synthetic code begins.
    // E's one extra row of nulls keeps the lines of kinds 1 and 2 that sum over every account
    // present when no account counts for them, as a sum over no rows is (its sums are null).
    const QString own = QStringLiteral("(e.id_accounts_groups is null or g.id = e.id_accounts_groups)");
    const QString kinds =
        QStringLiteral("k.kind = 0 and g.id is not null or k.kind = 1 and ") +
        (in.OnlyGroups ? own : QStringLiteral("e.id is not null and ") + own) +
        QStringLiteral(" or k.kind = 2 and e.id_accounts_groups is null");
    // The line's columns by kind: synthetic, own (or the total), unassigned.
    struct LineColumn
    {
        const char *name, *synthetic, *own, *total, *unassigned;
    };
    const LineColumn lineColumns[] = {
        {"id", "g.id", "e.id", "null", "null"},
        {"code", "g.code", "b.code", "null", "null"},
        {"name", "g.name", "b.name", "' ИТОГО: '", "cast('{Не указано}' as tname)"},
        {"account_type", "g.account_type", "b.account_type", "null", "0"},
        {"account_type_name", "case g.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end",
         "case b.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end", "null", "null"},
        {"id_accounts_groups", "g.id", "e.id_accounts_groups", "null", "null"},
        {"code_accounts_groups", "g.code", "g.code", "null", "null"},
        {"show_index", "coalesce(g.show_index,0)", "coalesce(g.show_index,0)", "65535", "0"},
        {"isdisabled", "g.isdisabled", "b.isdisabled", "0", "0"},
        {"isAnalitAcc", "cast(0 as smallint)", "cast(1 as smallint)", "cast(1 as smallint)", "cast(0 as smallint)"},
    };
    QStringList lineCols, lineNames;
    for (const LineColumn &c : lineColumns) {
        lineCols << QStringLiteral("case k.kind when 0 then %1 when 1 then %2 else %3 end as %4")
                        .arg(QString::fromUtf8(c.synthetic), QString::fromUtf8(in.OnlyGroups ? c.total : c.own),
                             QString::fromUtf8(c.unassigned), QString::fromLatin1(c.name));
        lineNames << QString::fromLatin1(c.name);
    }
    s += QStringLiteral(", E as (select id,id_accounts_groups,code_accounts_groups") + list(QStringLiteral("%1"))
        + QStringLiteral("from acc_sum union all select null,null,null") + list(QStringLiteral("null"))
        + QStringLiteral("from rdb$database)\r\n");
    s += QStringLiteral("select ") + lineNames.join(QLatin1Char(',')) + list(QStringLiteral("sum(l.%1) as %1"))
        + QStringLiteral("from (select ") + lineCols.join(QStringLiteral(",\r\n")) + list(QStringLiteral("e.%1"))
        + QStringLiteral("from E e\r\n"
                         "left join accounts_groups g on e.code_accounts_groups starting g.code\r\n"
                         "left join (select 0 as kind from rdb$database union all select 1 from rdb$database union all "
                         "select 2 from rdb$database) k on ")
        + kinds
        + QStringLiteral("\r\nleft join accounts b on b.id = e.id\r\n"
                         "where k.kind is not null\r\n"
                         ") l group by ")
        + lineNames.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    // Synthetic accounts without analytic accounts.
    s += QStringLiteral("union\r\nselect a1.id,a1.code,a1.name,a1.account_type\r\n") + kTypeName.arg(QStringLiteral("a1"))
        + QStringLiteral(",a1.id,a1.code,coalesce(a1.show_index,0),a1.isdisabled,0") + list(QStringLiteral("0"))
        + QStringLiteral("from accounts_groups a1 where not exists (select id from accounts where code starting a1.code)\r\n");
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
