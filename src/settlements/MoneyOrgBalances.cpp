/*
 * Builds one SQL query that nets debit against credit documents per counterparty, then shapes the
 * rows for a list, a totals panel and a chart. TBuilder turns a table of document sources into
 * selects with a shared column layout, joins them with union all, groups them and splits the
 * balance by sign. Query() pairs that text with its values, and both the full load and the refresh
 * of one counterparty go through it. Totals, ordering and the chart work on loaded rows and find
 * fields by the SQL aliases, so an alias and its readers must change together.
 */
#include "MoneyOrgBalances.h"

#include "CounterpartyLists.h"
#include "CounterpartyMoneyRules.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "MemDataSet.h"

#include <map>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// Passed to the moneyrule conditions as the table name, so it must match the doc_reasons name
// joined in the From texts of the invoice sources.
const QString kReason = QStringLiteral("doc_reasons");
// A return has an open part but no term: it is never overdue.
const QString kNoDeadline = QStringLiteral("cast(null as date)");

// What one source of the union contributes: the table (with its joins), the counterparty and
// storage expressions, the date column and the debit or credit sum.
struct TSource
{
    // Goes into the union's tag column to tell the parts apart; the outer selects group without
    // it.
    int Tag;
    QString From;     // "from …" including joins
    QString Org;      // the counterparty column
    QString Storage;  // the storage column
    QString DateCond; // the text of the date filter
    QString OrgCond;  // the text of the counterparty filter
    QString StorCond; // the text of the storage filter
    QString Where;    // fixed conditions
    QString Amount;
    // True puts the sums in the debit columns and zeros in the credit ones, false the reverse.
    bool Debit;
    QString Paid;     // the bound sum of one document; empty: no open part
    // Read only when Paid is set; a null deadline keeps the document out of the overdue sum.
    QString Deadline;
};

class TBuilder
{
public:
    explicit TBuilder(const TMoneyOrgBalancesInput &in) : In(in) {}

    QString Ref() const { return In.Date != 0 ? S(":DT") : S("current_date"); }
    // Written to follow a join's "on" clause: the leading "and" extends that condition, so a
    // payment after the date drops its binding from the settled sum. Empty without a date.
    QString PayDate(const char *alias) const
    {
        return In.Date != 0 ? QStringLiteral(" and  %1.date_doc <= :DT").arg(QLatin1String(alias)) : QString();
    }
    // An inner join, so a part loses counterparties without the flag before it is summed. One with
    // both flags appears under either type. It relies on a single orgs row per id; a second would
    // double the sums.
    QString OrgTypeJoin(const QString &org) const
    {
        if (In.OrgType == 1)
            return QStringLiteral(" join orgs on orgs.id=%1 and orgs.is_in_orgs=1 ").arg(org);
        if (In.OrgType == 2)
            return QStringLiteral(" join orgs on orgs.id=%1 and orgs.is_out_orgs=1 ").arg(org);
        return QString();
    }

    // Renders one source as a grouped select: tag, counterparty, storage, then debit and credit
    // pairs for the amount, the open part and the overdue part. The order has to match the column
    // list SQL() gives to the alias u, because a union matches columns by position.
    QString Part(const TSource &s) const
    {
        // The constant 1=1 lets each condition begin with "and", whichever filters are set.
        QString where = S(" where 1=1") + s.Where;
        if (In.Date != 0)
            where += s.DateCond;
        if (In.OrgID != 0)
            where += s.OrgCond;
        if (In.StorageID != 0)
            where += s.StorCond;
        // sum() over nothing but nulls is null, hence the coalesce; the cast gives the column one
        // type across the union.
        const QString amount = QStringLiteral("cast(coalesce(sum(%1),0) as numeric(18,4))").arg(s.Amount);
        QString open = S("cast(0 as numeric(18,4))"), late = open;
        // Payments leave Paid empty, so they move the balance but add nothing to the open and
        // overdue columns.
        if (!s.Paid.isEmpty()) {
            // Worked out per document inside sum(): an invoice of 100 with 30 bound to it leaves
            // 70, and one overpaid by 10 gives -10, which lowers the open part of its group.
            const QString rest = QStringLiteral("%1 - %2").arg(s.Amount, s.Paid);
            open = QStringLiteral("cast(coalesce(sum(%1),0) as numeric(18,4))").arg(rest);
            // The comparison is strict, so a document due on the reference date is not late yet.
            // With 70 open and a deadline one day earlier, late gets 70; with a null deadline it
            // gets 0.
            late = QStringLiteral("cast(coalesce(sum(iif(%1 is not null and %1 < %2, %3, 0)),0) as numeric(18,4))").arg(s.Deadline, Ref(), rest);
        }
        const QString z = S("cast(0 as numeric(18,4))");
        // A debit source fills the first, third and fifth sums, a credit source the second, fourth
        // and sixth.
        const QString cols = s.Debit ? QStringList{amount, z, open, z, late, z}.join(QLatin1Char(','))
                                     : QStringList{z, amount, z, open, z, late}.join(QLatin1Char(','));
        return QStringLiteral("select %1 as tag, %2 as id_orgs, %3 as id_storage, %4 ").arg(s.Tag).arg(s.Org, s.Storage, cols) + s.From
               + OrgTypeJoin(s.Org) + where + QStringLiteral(" group by %1, %2").arg(s.Org, s.Storage);
    }

    QString Union() const
    {
        // These joins enter the settled sums only when a date is set; without one a binding counts
        // whatever the date of its payment.
        const QString inPay = S(" join in_payments b on a.id_in_payments=b.id ") + PayDate("b");
        const QString outPay = S(" join out_payments b on a.id_out_payments=b.id ") + PayDate("b");
        // An invoice's (or return's) part settled by the payments bound to its rows.
        const QString paidOut = S("coalesce((select sum(a.summary) from out_invoices_rows r join in_payment_joins a on a.id_out_invoices_rows=r.id")
                                + (In.Date != 0 ? inPay : QString()) + S(" where r.id_out_invoices=out_invoices.id),0)");
        // The coalesce matters for an invoice with no bindings: its amount minus null would be
        // null, and sum() would skip the whole invoice instead of counting it as fully open.
        const QString paidIn = S("coalesce((select sum(a.summary) from in_invoices_rows r join out_payment_joins a on a.id_in_invoices_rows=r.id")
                               + (In.Date != 0 ? outPay : QString()) + S(" where r.id_in_invoices=in_invoices.id),0)");
        // Values follow the field order of TSource. Sources 5 and 55 read one table on the debit
        // side under different reason rules, as 6 and 65 do on the credit side; returns stand
        // apart because their deadline is null. Source 7 skips service lines tied to a client
        // contract, since contracts come in through source 3.
        const std::vector<TSource> parts = {
            {1, S(" from out_payments"), S("out_payments.id_orgs"), S("out_payments.id_storage"), S(" and date_doc <= :DT"),
             S(" and out_payments.id_orgs=:ID "), S(" and id_storage = :id_storage"), QString(), S("out_payments.summary"), true, {}, {}},
            {2, S(" from in_payments"), S("in_payments.id_orgs"), S("in_payments.id_storage"), S(" and date_doc <= :DT"),
             S(" and in_payments.id_orgs=:ID "), S(" and id_storage = :id_storage"), QString(), S("in_payments.summary"), false, {}, {}},
            {3, S(" from out_orgs_contracts"), S("out_orgs_contracts.id_orgs"), S("out_orgs_contracts.id_storage"), S(" and date_doc <= :DT"),
             S(" and out_orgs_contracts.id_orgs=:ID "), S(" and id_storage = :id_storage"),
             S(" and out_orgs_contracts.summary<>0 and out_orgs_contracts.summary is not null"), S("out_orgs_contracts.summary"), true,
             S("coalesce((select sum(a.summary) from in_payment_joins a") + (In.Date != 0 ? inPay : QString())
                 + S(" where a.id_out_orgs_contracts=out_orgs_contracts.id),0)"),
             S("out_orgs_contracts.pay_deadline")},
            {4, S(" from in_orgs_contracts"), S("in_orgs_contracts.id_orgs"), S("in_orgs_contracts.id_storage"), S(" and date_doc <= :DT"),
             S(" and in_orgs_contracts.id_orgs=:ID "), S(" and id_storage = :id_storage"),
             S(" and in_orgs_contracts.summary<>0 and in_orgs_contracts.summary is not null"), S("in_orgs_contracts.summary"), false,
             S("coalesce((select sum(a.summary) from out_payment_joins a") + (In.Date != 0 ? outPay : QString())
                 + S(" where a.id_in_orgs_contracts=in_orgs_contracts.id),0)"),
             S("in_orgs_contracts.pay_deadline")},
            {5, S(" from out_invoices join doc_reasons on doc_reasons.id=out_invoices.id_doc_reasons"), S("out_invoices.id_orgs"),
             S("out_invoices.id_storage"), S(" and out_invoices.date_doc <= :DT "), S(" and out_invoices.id_orgs=:ID "),
             S(" and out_invoices.id_storage = :id_storage"), moneyrule::Sale(kReason),
             S("out_invoices.summary_price"), true,
             paidOut,
             S("out_invoices.pay_deadline")},
            {55, S(" from out_invoices join doc_reasons on doc_reasons.id=out_invoices.id_doc_reasons"), S("out_invoices.id_orgs"),
             S("out_invoices.id_storage"), S(" and out_invoices.date_doc <= :DT "), S(" and out_invoices.id_orgs=:ID "),
             S(" and out_invoices.id_storage = :id_storage"), moneyrule::Return(kReason), S("out_invoices.summary_price"), true,
             paidOut,
             kNoDeadline},
            {6, S(" from in_invoices join doc_reasons on doc_reasons.id=in_invoices.id_doc_reasons"), S("in_invoices.id_orgs"),
             S("in_invoices.id_storage"), S(" and in_invoices.date_doc <= :DT "), S(" and in_invoices.id_orgs=:ID "),
             S(" and in_invoices.id_storage = :id_storage"), moneyrule::Purchase(kReason),
             S("in_invoices.summary_price"), false,
             paidIn,
             S("in_invoices.pay_deadline")},
            {65, S(" from in_invoices join doc_reasons on doc_reasons.id=in_invoices.id_doc_reasons"), S("in_invoices.id_orgs"),
             S("in_invoices.id_storage"), S(" and in_invoices.date_doc <= :DT "), S(" and in_invoices.id_orgs=:ID "),
             S(" and in_invoices.id_storage = :id_storage"), moneyrule::Return(kReason), S("in_invoices.summary_price"), false,
             paidIn,
             kNoDeadline},
            {7, S(" from service_job_journal_cl a join service_job_journal b on b.id=a.id_service_job_journal"), S("a.id_orgs"), S("b.id_storage"),
             S(" and b.date_doc <= :DT "), S(" and a.id_orgs=:ID "), S(" and b.id_storage = :id_storage"),
             S(" and a.id_out_orgs_contracts is null and a.summary<>0 and a.summary is not null"), S("a.summary"), true,
             S("coalesce((select sum(a1.summary) from in_payment_joins a1")
                 + (In.Date != 0 ? S(" join in_payments b1 on a1.id_in_payments=b1.id ") + PayDate("b1") : QString())
                 + S(" where a1.id_service_job_journal_cl=a.id),0)"),
             S("a.pay_deadline")},
        };
        QStringList out;
        for (const TSource &s : parts)
            out << Part(s);
        return out.join(S("\n union all \n"));
    }

    QString SQL() const
    {
        const bool st = In.DetailStorages;
        // Sums the parts per counterparty. Without DetailStorages the storage is left out of the
        // grouping, so amounts from different storages net against each other.
        QString e = S("select id_orgs as ID") + (st ? S(", id_storage as ID_STORAGE") : QString())
                    + S(", sum(debet-kredit) as BALANCE, sum(debet) as DEBET_SUMMARY, sum(kredit) as KREDIT_SUMMARY"
                        ", sum(debet_doc_balance) as DEBET_DOC_BALANCE, sum(kredit_doc_balance) as KREDIT_DOC_BALANCE"
                        ", sum(debet_doc_balance_deadline) as DEBET_DOC_BALANCE_DEADLINE"
                        ", sum(kredit_doc_balance_deadline) as KREDIT_DOC_BALANCE_DEADLINE from (\n")
                    + Union()
                    + S("\n) u (tag, id_orgs, id_storage, debet, kredit, debet_doc_balance, kredit_doc_balance, debet_doc_balance_deadline,"
                        " kredit_doc_balance_deadline) group by id_orgs")
                    + (st ? S(", id_storage") : QString());
        // A second level is needed because balance and the other sums are aliases, which the
        // select list defining them can't use. Debits of 500 against credits of 620 give BALANCE
        // -120, so DEBET_BALANCE is 0 and KREDIT_BALANCE is 120.
        QString sql = S("select e.*, iif(balance>0,balance,0) as DEBET_BALANCE, iif(balance<0,-balance,0) as KREDIT_BALANCE, ")
                      + moneyrule::DeviationDebetSQL(S("balance"), S("debet_doc_balance"), S("kredit_doc_balance"))
                      + S(" as DEBET_DOC_BALANCE_BAD, ")
                      + moneyrule::DeviationKreditSQL(S("balance"), S("debet_doc_balance"), S("kredit_doc_balance"))
                      + S(" as KREDIT_DOC_BALANCE_BAD, (select name from orgs where id=e.id) as NAME")
                      + (st ? S(", (select name from orgs where id=e.id_storage) as NAME_STORAGE") : QString()) + S(" from (\n") + e
                      + S("\n) e where 1=1");
        // A value other than 0 and 2 adds no condition. The overdue test looks at each side by
        // itself, so 50 overdue on both sides still keeps the row.
        if (In.OstatFilter == 0)
            sql += S(" and balance<>0 ");
        else if (In.OstatFilter == 2)
            sql += S(" and (debet_doc_balance_deadline<>0 or kredit_doc_balance_deadline<>0) ");
        return sql;
    }

    // A reference, so the input must outlive the builder; Query() uses a temporary builder within
    // one statement.
    const TMoneyOrgBalancesInput &In;
};

// A missing field counts as zero just like a null one, so a misspelled name gives a zero total and
// no error.
Currency Cur(DataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

// A name's position is the Sort number SetOrder switches on, so the two must change together.
QStringList TMoneyOrgBalances::SortNames()
{
    return {S("Наименование"), S("Код"), S("Остаток Дебет (-)"), S("Остаток Кредит (-)")};
}
// Positions are the OstatFilter values that SQL() tests.
QStringList TMoneyOrgBalances::OstatFilterNames()
{
    return {S("Ненулевые остатки"), S("Все остатки"), S("Только ненулевые просроченные")};
}
// Positions are the OrgType values: 1 selects on is_in_orgs, 2 on is_out_orgs, and 0 adds no join.
QStringList TMoneyOrgBalances::OrgTypeNames() { return {S("Все"), S("Поставщики"), S("Покупатели")}; }

TLedgerQuery TMoneyOrgBalances::Query() const
{
    TLedgerQuery q;
    q.SQL = TBuilder(Input).SQL();
    // The three values are set whatever the filters, though the text names each parameter only
    // when its input is non-zero.
    q.Set(S("DT"), Variant::fromDateTime(Input.Date));
    q.Set(S("ID"), Variant(Input.OrgID));
    q.Set(S("ID_STORAGE"), Variant(Input.StorageID));
    return q;
}

void TMoneyOrgBalances::Open(fb::Database *db, MemDataSet *dest) const
{
    Query().Open(db, dest);
    SetFormats(*dest);
}

// Runs the same query narrowed to one counterparty, on a copy so that Input stays as it is. OrgID
// must be non-zero, as 0 drops the condition and fetches every counterparty. The balance filter
// still applies: with OstatFilter 0 a counterparty whose balance has reached zero returns no row.
void TMoneyOrgBalances::Recompute(fb::Database *db, MemDataSet &List, qint64 OrgID) const
{
    TMoneyOrgBalances one = *this;
    one.Input.OrgID = OrgID;
    MemDataSet fresh;
    one.Query().Open(db, &fresh);
    // List must have been opened with the same DetailStorages, because fresh has the ID_STORAGE
    // column only in that mode.
    ReplaceCounterpartyRows(List, fresh, OrgID, Input.DetailStorages);
    SetFormats(List);
}

void TMoneyOrgBalances::SetFormats(MemDataSet &List) { SetCounterpartyMoneyFormats(List); }

// Adds up balances already split by sign per row, so the detail level changes the two sides but
// not their difference. Storages at +100 and -40 give Debet 100 and Kredit 40; the same
// counterparty in one row gives 60 and 0.
TMoneyOrgBalancesTotals TMoneyOrgBalances::Totals(MemDataSet &List)
{
    TMoneyOrgBalancesTotals t;
    if (!List.Active())
        return t;
    MemDataSet clone;
    // The loop moves the clone's cursor, so List stays on its row.
    clone.CloneCursor(List);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        t.Debet += Cur(clone, "DEBET_BALANCE");
        t.Kredit += Cur(clone, "KREDIT_BALANCE");
        t.DebetDeadline += Cur(clone, "DEBET_DOC_BALANCE_DEADLINE");
        t.KreditDeadline += Cur(clone, "KREDIT_DOC_BALANCE_DEADLINE");
        t.DebetBad += Cur(clone, "DEBET_DOC_BALANCE_BAD");
        t.KreditBad += Cur(clone, "KREDIT_DOC_BALANCE_BAD");
    }
    return t;
}

void TMoneyOrgBalances::SetOrder(MemDataSet &List, int Sort)
{
    if (!List.Active())
        return;
    switch (Sort) {
    case 1: List.SetIndexFieldNames(S("ID")); break;
    // Largest debit balance first; credit balances are negative and come last. Case 3 turns this
    // round.
    case 2: ApplyJournalOrder(List, true, S("BALANCE")); break;
    case 3: List.SetIndexFieldNames(S("BALANCE")); break;
    default: List.SetIndexFieldNames(S("NAME")); break;
    }
    List.First();
}

int FillBalancesChart(DataSet &List, MemDataSet &Table, bool Pie)
{
    // Table is rebuilt from nothing, so its former rows and fields are lost.
    Table.Close();
    FieldDefs &d = Table.GetFieldDefs();
    d.Clear();
    d.Add(S("ID"), ftLargeint);
    d.Add(S("Номер"), ftLargeint);
    d.Add(S("Остаток"), ftCurrency);
    d.Add(S("Наименование"), ftString, 100);
    Table.CreateDataSet();
    auto add = [&](qint64 id, qint64 org, Currency sum, const QString &name) {
        Table.Append();
        Table.FieldByName(S("ID"))->SetAsLargeInt(id);
        Table.FieldByName(S("Номер"))->SetAsLargeInt(org);
        Table.FieldByName(S("Остаток"))->SetAsCurrency(sum);
        // Cut to the 100 characters the field is defined with.
        Table.FieldByName(S("Наименование"))->SetAsString(name.left(100));
        Table.Post();
    };
    // n counts rows walked and written counts rows put into Table; they part when a pie skips a
    // zero balance or the bars run past 30.
    int n = 0, written = 0;
    Currency rest;
    // The callback gets no row and reads List itself, so it depends on the walk placing List on
    // each row in turn.
    WalkCounterparties(List, [&] {
        Currency b = Cur(List, "BALANCE");
        if (b < Currency())
            b = -b;
        const qint64 org = List.FieldByName(S("ID"))->AsLargeInt();
        const QString name = List.FieldByName(S("NAME"))->AsString();
        ++n;
        if (Pie) {
            // A zero balance gets no slice and uses up no number, so the IDs stay consecutive.
            if (b > Currency()) {
                ++written;
                add(written, org, b, name);
            }
        } else if (n <= 30) {
            // A zero balance still takes one of the 30 bars here.
            ++written;
            add(-n, org, b, name);
        } else {
            rest += b;
        }
    });
    // With 35 rows the last five add up into one bar and 31 is returned; if those five are all
    // zero the bar is left out and the result is 30.
    if (!Pie && rest > Currency()) {
        add(-31, 0, rest, S("Другие"));
        ++written;
    }
    return written;
}
