/*
 * Builds and loads a turnover report per counterparty: the balance before the period, the debit
 * and credit movement inside it by kind of document, and the balance after it. Each document
 * source is rendered twice, once for the opening balance and once for the period, and the selects
 * are joined with union all. Three nested selects then sum the columns, derive the closing balance
 * and split both balances by sign. Totals and SetOrder work on the loaded rows through the aliases
 * of that SQL.
 */
#include "MoneyOrgOborot.h"

#include "CounterpartyLists.h"
#include "JournalRows.h"
#include "MemDataSet.h"

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// The nine money columns of every part, in order.
const QStringList kColumns = {S("debet1"),          S("kredit1"),        S("debet_contracts"), S("kredit_contracts"), S("debet_invoices"),
                              S("kredit_invoices"), S("debet_service_jobs"), S("debet_payments"), S("kredit_payments")};

// One source: the table with its joins, the counterparty, storage and date columns, fixed
// conditions and the amount.
struct TSource
{
    // The side is not stored here: the column name passed to Part decides whether an amount counts
    // as debit or credit.
    QString From, Org, Storage, Date, Where, Amount;
};

// "and" binds tighter than "or", so invoice type 2 counts when the flag is 0, and a null flag
// matches neither branch. The outer brackets keep conditions appended later in force for both
// branches. The rule must stay above the sources that copy it, since constants here are
// initialised in order of definition.
const QString kOutInvoiceRule = S(" and (doc_reasons.is_money_client=1 or doc_reasons.is_money_client=0 and doc_reasons.invoice_type=2)");
const QString kInInvoiceRule = S(" and (doc_reasons.is_money_supplier=1 or doc_reasons.is_money_supplier=0 and doc_reasons.invoice_type=2)");
// Relies on the aliases of kServices: b is the job, a the client's line in it. Lines tied to a
// client contract are left out, since contracts are a source of their own.
const QString kServiceWhere = S(" and b.cancelled_dt is null and a.id_out_orgs_contracts is null and a.summary is not null and a.summary<>0");

const TSource kOutPayments{S(" from out_payments"), S("out_payments.id_orgs"), S("out_payments.id_storage"), S("out_payments.date_doc"),
                           QString(), S("out_payments.summary")};
const TSource kInPayments{S(" from in_payments"), S("in_payments.id_orgs"), S("in_payments.id_storage"), S("in_payments.date_doc"),
                          QString(), S("in_payments.summary")};
const TSource kOutContracts{S(" from out_orgs_contracts"), S("out_orgs_contracts.id_orgs"), S("out_orgs_contracts.id_storage"),
                            S("out_orgs_contracts.date_doc"),
                            S(" and out_orgs_contracts.summary is not null and out_orgs_contracts.summary<>0"), S("out_orgs_contracts.summary")};
const TSource kInContracts{S(" from in_orgs_contracts"), S("in_orgs_contracts.id_orgs"), S("in_orgs_contracts.id_storage"),
                           S("in_orgs_contracts.date_doc"),
                           S(" and in_orgs_contracts.summary is not null and in_orgs_contracts.summary<>0"), S("in_orgs_contracts.summary")};
const TSource kOutInvoices{S(" from out_invoices join doc_reasons on doc_reasons.id=out_invoices.id_doc_reasons"), S("out_invoices.id_orgs"),
                           S("out_invoices.id_storage"), S("out_invoices.date_doc"), kOutInvoiceRule, S("out_invoices.summary_price")};
const TSource kInInvoices{S(" from in_invoices join doc_reasons on doc_reasons.id=in_invoices.id_doc_reasons"), S("in_invoices.id_orgs"),
                          S("in_invoices.id_storage"), S("in_invoices.date_doc"), kInInvoiceRule, S("in_invoices.summary_price")};
// The counterparty and amount come from the line, the storage and date from its job.
const TSource kServices{S(" from service_job_journal b join service_job_journal_cl a on b.id=a.id_service_job_journal"), S("a.id_orgs"),
                        S("b.id_storage"), S("b.date_doc"), kServiceWhere, S("a.summary")};

class TBuilder
{
public:
    explicit TBuilder(const TMoneyOrgOborotInput &in) : In(in) {}

    // Renders one source with its sum in a single money column and zeros in the rest. The column
    // must be one of kColumns; with another name no column would match and the amount would
    // silently be lost.
    QString Part(int tag, const TSource &s, const QString &column, bool opening) const
    {
        QStringList cols;
        // Walks kColumns in order, and SQL() names the union's columns from the same list, which
        // keeps values and names aligned.
        for (const QString &c : kColumns)
            cols << (c == column ? QStringLiteral("cast(coalesce(sum(%1),0) as numeric(18,4))").arg(s.Amount)
                                 : S("cast(0 as numeric(18,4))"));
        QString where = S(" where 1=1") + s.Where;
        // The opening side is strict and the period side includes MinDate, so a document is never
        // in both. With MinDate 1 March, one dated 28 February goes to the opening balance and one
        // dated 1 March to the turnover. The opening condition is added even when MinDate is 0.
        if (opening) {
            where += QStringLiteral(" and %1 < :MIN_DATE").arg(s.Date);
        } else {
            if (In.MinDate != 0)
                where += QStringLiteral(" and %1>=:min_date").arg(s.Date);
            // The last day is included; 0 leaves the period open at that end.
            if (In.MaxDate != 0)
                where += QStringLiteral(" and %1 <= :MAX_DATE").arg(s.Date);
        }
        if (In.StorageID != 0)
            where += QStringLiteral(" and %1 = :id_storage").arg(s.Storage);
        QString join;
        // The inner join removes counterparties without the flag from this part, so opening and
        // period sums cover the same set.
        if (In.OrgType == 1)
            join = QStringLiteral(" join orgs on orgs.id=%1 and orgs.is_in_orgs=1 ").arg(s.Org);
        else if (In.OrgType == 2)
            join = QStringLiteral(" join orgs on orgs.id=%1 and orgs.is_out_orgs=1 ").arg(s.Org);
        return QStringLiteral("select %1 as tag, %2 as id_orgs, %3 as id_storage, ").arg(tag).arg(s.Org, s.Storage)
               + cols.join(QLatin1Char(',')) + s.From + join + where + QStringLiteral(" group by %1, %2").arg(s.Org, s.Storage);
    }

    QString SQL() const
    {
        // Tags 1 to 7 fold the sources into debet1 and kredit1; tags 101 to 701 repeat them for
        // the period in columns by document kind. A source added to one half needs its twin in the
        // other, or the opening balance would not match the previous period's closing one.
        const QStringList parts = {
            Part(1, kOutPayments, S("debet1"), true),        Part(2, kInPayments, S("kredit1"), true),
            Part(3, kOutContracts, S("debet1"), true),       Part(4, kInContracts, S("kredit1"), true),
            Part(5, kOutInvoices, S("debet1"), true),        Part(6, kInInvoices, S("kredit1"), true),
            Part(7, kServices, S("debet1"), true),           Part(101, kOutPayments, S("debet_payments"), false),
            Part(201, kInPayments, S("kredit_payments"), false), Part(301, kOutContracts, S("debet_contracts"), false),
            Part(401, kInContracts, S("kredit_contracts"), false), Part(501, kOutInvoices, S("debet_invoices"), false),
            Part(601, kInInvoices, S("kredit_invoices"), false), Part(701, kServices, S("debet_service_jobs"), false),
        };
        const bool st = In.DetailStorages;
        // A new money column has to be added to kColumns, summed here and, if it affects the
        // balance, included in the totals of the next level.
        const QString e1 = S("select id_orgs as ID") + (st ? S(", id_storage as ID_STORAGE") : QString())
                           + S(", sum(debet1-kredit1) as BALANCE1, sum(debet1) as DEBET_SUMMARY1, sum(kredit1) as KREDIT_SUMMARY1"
                               ", sum(debet_contracts) as DEBET_CONTRACTS, sum(kredit_contracts) as KREDIT_CONTRACTS"
                               ", sum(debet_invoices) as DEBET_INVOICES, sum(kredit_invoices) as KREDIT_INVOICES"
                               ", sum(debet_service_jobs) as DEBET_SERVICE_JOBS, sum(debet_payments) as DEBET_PAYMENTS"
                               ", sum(kredit_payments) as KREDIT_PAYMENTS from (\n")
                           + parts.join(S("\n union all \n")) + S("\n) u (tag, id_orgs, id_storage, ") + kColumns.join(S(", "))
                           + S(") group by id_orgs") + (st ? S(", id_storage") : QString());
        // A level of its own, because these sums use aliases defined in e1. An opening balance of
        // 600 with 300 of debits and 1100 of credits in the period gives BALANCE2 -200.
        const QString e = S("select e1.*, debet_contracts+debet_invoices+debet_payments+debet_service_jobs as DEBET_SUMMARY,"
                            " kredit_contracts+kredit_invoices+kredit_payments as KREDIT_SUMMARY,"
                            " balance1+(debet_contracts+debet_invoices+debet_payments+debet_service_jobs)"
                            "-(kredit_contracts+kredit_invoices+kredit_payments) as BALANCE2 from (\n")
                          + e1 + S("\n) e1");
        // Splits each balance by sign: BALANCE2 of -200 becomes DEBET_BALANCE2 0 and
        // KREDIT_BALANCE2 200.
        QString sql = S("select e.*, iif(balance1>0,balance1,0) as DEBET_BALANCE1, iif(balance1<0,-balance1,0) as KREDIT_BALANCE1,"
                        " iif(balance2>0,balance2,0) as DEBET_BALANCE2, iif(balance2<0,-balance2,0) as KREDIT_BALANCE2,"
                        " (select name from orgs where id=e.id) as NAME")
                      + (st ? S(", (select name from orgs where id=e.id_storage) as NAME_STORAGE") : QString()) + S(" from (\n") + e
                      + S("\n) e where 1=1");
        // Turnover alone keeps a row: an invoice of 300 paid in full within the period leaves both
        // balances at 0, yet the counterparty stays listed.
        if (In.OstatFilter == 0)
            sql += S(" and (balance1<>0 or balance2<>0 or debet_summary<>0 or kredit_summary<>0) ");
        return sql;
    }

    // Held by reference, so the input must outlive the builder.
    const TMoneyOrgOborotInput &In;
};

// Gives zero for a null or missing field, so a wrong name shows up as an empty total and not as an
// error.
Currency Cur(DataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

// Positions are the Sort numbers used in SetOrder.
QStringList TMoneyOrgOborot::SortNames() { return {S("Наименование"), S("Код"), S("Остаток (-)")}; }
QStringList TMoneyOrgOborot::OstatFilterNames() { return {S("Ненулевые остатки"), S("Все остатки")}; }

TLedgerQuery TMoneyOrgOborot::Query() const
{
    TLedgerQuery q;
    q.SQL = TBuilder(Input).SQL();
    // MIN_DATE is needed whatever the input, as the opening parts name it unconditionally; the
    // other two appear in the text only when their inputs are non-zero.
    q.Set(S("MIN_DATE"), Variant::fromDateTime(Input.MinDate));
    q.Set(S("MAX_DATE"), Variant::fromDateTime(Input.MaxDate));
    q.Set(S("ID_STORAGE"), Variant(Input.StorageID));
    return q;
}

void TMoneyOrgOborot::Open(fb::Database *db, MemDataSet *dest) const
{
    Query().Open(db, dest);
    SetCounterpartyMoneyFormats(*dest);
}

// An inactive list gives zero totals. The rows are read through a clone, so List keeps its
// position.
TMoneyOrgOborotTotals TMoneyOrgOborot::Totals(MemDataSet &List)
{
    TMoneyOrgOborotTotals t;
    if (!List.Active())
        return t;
    MemDataSet clone;
    clone.CloneCursor(List);
    // Pairs each total with the alias it is summed from; a new total needs its field in the struct
    // and one entry here.
    const std::pair<Currency *, const char *> sums[] = {
        {&t.DebetBalance1, "DEBET_BALANCE1"},   {&t.KreditBalance1, "KREDIT_BALANCE1"},   {&t.DebetSummary, "DEBET_SUMMARY"},
        {&t.KreditSummary, "KREDIT_SUMMARY"},   {&t.DebetInvoices, "DEBET_INVOICES"},     {&t.KreditInvoices, "KREDIT_INVOICES"},
        {&t.DebetPayments, "DEBET_PAYMENTS"},   {&t.KreditPayments, "KREDIT_PAYMENTS"},   {&t.DebetContracts, "DEBET_CONTRACTS"},
        {&t.KreditContracts, "KREDIT_CONTRACTS"}, {&t.DebetServiceJobs, "DEBET_SERVICE_JOBS"}, {&t.DebetBalance2, "DEBET_BALANCE2"},
        {&t.KreditBalance2, "KREDIT_BALANCE2"}};
    for (clone.First(); !clone.Eof(); clone.Next())
        for (const auto &[dst, name] : sums)
            *dst += Cur(clone, name);
    return t;
}

void TMoneyOrgOborot::SetOrder(MemDataSet &List, int Sort)
{
    if (!List.Active())
        return;
    switch (Sort) {
    case 1: List.SetIndexFieldNames(S("ID")); break;
    // Descending on the closing balance: the largest debit comes first and the largest credit,
    // being the most negative, last.
    case 2: ApplyJournalOrder(List, true, S("BALANCE2")); break;
    default: List.SetIndexFieldNames(S("NAME")); break;
    }
}
