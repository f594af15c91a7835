/*
 * Lists payments whose bound sum differs from their own, or that are bound to another
 * counterparty's documents, and repairs the bindings by deleting or rebalancing them. Statement
 * joins one or two Side selects into the SQL, Load fills Query from it, and the repairs act on the
 * row Query stands on. They change the database and not the loaded rows, so the sums in Query stay
 * as read until the next Load. That is why RepairAll reloads after a pass that acted, Clean
 * reloads at its end, and RepairOne needs its caller to reload.
 */
#include "CheckPayTovar.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "SummaryJoinUnit.h"
#include "TickStamp.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

const QString kPass1 = S(" 1/3: Идет исправление привязок с оплат, где привязки не требуются");
const QString kPass2 = S(" 2/3: Идет согласование переплат");
const QString kPass3 = S("3/3: Идет согласование недоплат");
const QString kCleanError = S("Ошибка при выполнении чистки оплат с ошибочными привязками");

// One side of the list: P the payment's side, Q the documents' side.
QString Side(bool out, bool org, bool org1)
{
    // An outgoing payment is bound to incoming documents and the other way round, so q is the
    // opposite prefix. With out set, the select reads out_payments and out_payment_joins against
    // in_orgs_contracts and in_invoices.
    const QString p = out ? S("out") : S("in");
    const QString q = out ? S("in") : S("out");
    const QString t = p + S("_payments");
    // Narrows the foreign sums alone; summary_join below still counts every binding of the
    // payment.
    const QString only1 = org1 ? S(" and b.id_orgs =:ID_ORGS1") : QString();
    QStringList foreign;
    // A sum over no rows is null, and one null term would make the whole summary_join1 null, so
    // each term is coalesced to 0 before they are added.
    foreign << QStringLiteral("coalesce((select sum(a.summary) from %1_payment_joins a join %2_orgs_contracts b on a.id_%2_orgs_contracts=b.id"
                              " where a.id_%1_payments=%3.id and b.id_orgs<>%3.id_orgs%4),0)")
                   .arg(p, q, t, only1);
    foreign << QStringLiteral("coalesce((select sum(a.summary) from %1_payment_joins a join %2_invoices_rows c on a.id_%2_invoices_rows=c.id"
                              " join %2_invoices b on c.id_%2_invoices=b.id where a.id_%1_payments=%3.id and b.id_orgs<>%3.id_orgs%4),0)")
                   .arg(p, q, t, only1);
    // Only incoming payments can be bound to service_job_journal_cl. Such a row counts as foreign
    // even for the payment's own counterparty once id_out_orgs_contracts is filled.
    if (!out)
        foreign << QStringLiteral("coalesce((select sum(a.summary) from in_payment_joins a join service_job_journal_cl b"
                                  " on a.id_service_job_journal_cl=b.id where a.id_in_payments=in_payments.id"
                                  " and (b.id_orgs<>in_payments.id_orgs or b.id_out_orgs_contracts is not null)%1),0)")
                       .arg(only1);
    // Both sides must return the same columns in the same order and of matching types, because
    // Statement may join them with union all. type_pay is 1 for outgoing and 0 for incoming, which
    // CurrentIsIn relies on. "where 1=1" lets the optional counterparty condition be appended with
    // a plain "and".
    return QStringLiteral("select %1.id, %1.date_doc, %1.number_doc, %1.is_without_joins, %1.summary, %1.id_orgs, %1.id_storage,"
                          " %1.type_doc, (select name from orgs where id=%1.id_orgs) as name_org,"
                          " (select name from orgs where id=%1.id_storage) as name_storage, %2 as type_pay,"
                          " cast('%3' as varchar(30)) as type_pay_name,"
                          " coalesce((select sum(summary) from %4_payment_joins where id_%4_payments=%1.id),0) as summary_join,"
                          " cast(%5 as numeric(18,4)) as summary_join1 from %1 where 1=1")
               .arg(t, out ? S("1") : S("0"), out ? S("Исходящая выплата") : S("Входящая выплата"), p, foreign.join(S(" + ")))
           + (org ? QStringLiteral(" and id_orgs =:ID_ORGS") : QString());
}

// Reads an absent or null field as zero, so sums and comparisons need no null checks.
Currency Cur(const MemDataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

// The position of a name is the value of Input.PO that Statement tests: 0 takes both sides, 1
// outgoing, 2 incoming. Keep the order in step with it.
QStringList TCheckPayTovar::PONames() { return {S("Все документы"), S("Исходящие выплаты"), S("Входящие выплаты")}; }

TLedgerQuery TCheckPayTovar::Statement() const
{
    QStringList sides;
    if (Input.PO == 0 || Input.PO == 1)
        sides << Side(true, Input.OrgID != 0, Input.Org1ID != 0);
    if (Input.PO == 0 || Input.PO == 2)
        sides << Side(false, Input.OrgID != 0, Input.Org1ID != 0);
    TLedgerQuery q;
    // The second condition catches payments that balance but are bound wrongly: 100 paid and 100
    // bound, 30 of it to another counterparty, gives a difference of 0 but summary_join1 of 30, so
    // the row is listed.
    q.SQL = S(" select a.*,summary-summary_join as summary_bad from (\n") + sides.join(S("\n union all \n"))
            + S("\n) a where round(summary-summary_join,4)<>0 or round(summary_join1,4)<>0 order by name_org");
    q.Set(S("ID_ORGS"), Variant(Input.OrgID));
    q.Set(S("ID_ORGS1"), Variant(Input.Org1ID));
    return q;
}

void TCheckPayTovar::Load(qint64 KeepID)
{
    // Each DisableControls needs its EnableControls, so the failing path calls it too before
    // passing the exception on.
    Query.DisableControls();
    try {
        Query.Close();
        Query.ClearFields();
        Statement().Open(DMDB(), &Query);
        // Picks the money columns by name: summary, summary_join, summary_join1 and summary_bad.
        for (int i = 0; i < Query.FieldCount(); ++i)
            if (Query.Fields(i)->IsNumericField() && Query.Fields(i)->FieldName().toUpper().contains(QLatin1String("SUMMARY")))
                Query.Fields(i)->DisplayFormat = S(",0.00##;; ;");
        Query.First();
        // A repaired payment may no longer meet the list's condition; the cursor then goes to the
        // first row.
        if (KeepID != 0 && !Query.Locate(S("ID"), Variant(KeepID)))
            Query.First();
    } catch (...) {
        Query.EnableControls();
        throw;
    }
    Query.EnableControls();
}

TCheckPayTovarTotals TCheckPayTovar::Totals()
{
    TCheckPayTovarTotals t;
    if (!Query.Active())
        return t;
    // Walking a clone leaves the current row of Query, which the repair methods act on, where it
    // is.
    MemDataSet clone;
    clone.CloneCursor(Query);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        t.MonSumma += Cur(clone, "SUMMARY");
        t.TovSumma += Cur(clone, "SUMMARY_JOIN");
        t.TovSumma1 += Cur(clone, "SUMMARY_JOIN1");
    }
    return t;
}

// Gives 0 for a closed or empty list, which Load takes as "no payment to keep".
qint64 TCheckPayTovar::CurrentID() const
{
    return Query.Active() && !Query.IsEmpty() ? Query.FieldByName(S("ID"))->AsLargeInt() : 0;
}

// Needs an open list with a current row, so callers test for that first.
bool TCheckPayTovar::CurrentIsIn() const { return Query.FieldByName(S("TYPE_PAY"))->AsInteger() == 0; }

bool TCheckPayTovar::CheckOtherPays()
{
    // Judged by the sum as loaded: a payment with nothing bound has nothing to delete, and the
    // statement is spared.
    if (!Query.Active() || Query.IsEmpty() || Cur(Query, "SUMMARY_JOIN") == Currency())
        return false;
    const bool in = CurrentIsIn();
    const QString p = in ? S("in") : S("out");
    const QString q = in ? S("out") : S("in");
    QStringList conds;
    // The same tests for a foreign document as in Side, but Input.Org1ID plays no part: bindings
    // to any other counterparty are deleted, even when the list was narrowed to one.
    conds << QStringLiteral("exists(select id from %1_orgs_contracts b where a.id_%1_orgs_contracts=b.id and b.id_orgs<>:id_org)").arg(q);
    conds << QStringLiteral("exists(select b.id from %1_invoices b join %1_invoices_rows c on b.id=c.id_%1_invoices"
                            " where a.id_%1_invoices_rows=c.id and b.id_orgs<>:id_org)")
                 .arg(q);
    if (in)
        conds << S("exists(select id from service_job_journal_cl b where a.id_service_job_journal_cl=b.id"
                   " and (b.id_orgs<>:id_org or b.id_out_orgs_contracts is not null ))");
    DMExecSQL(QStringLiteral("delete from %1_payment_joins a where a.id_%1_payments=:id_pay  and ( ").arg(p) + conds.join(S(" or "))
                      + S(")"),
                  {Variant(CurrentID()), Variant(Query.FieldByName(S("ID_ORGS"))->AsLargeInt())});
    return true;
}

void TCheckPayTovar::deleteAllJoins(qint64 ID, bool In)
{
    const QString p = In ? S("in") : S("out");
    DMExecSQL(QStringLiteral("delete from %1_payment_joins where id_%1_payments=:id").arg(p), {Variant(ID)});
}

// Foreign bindings go first, so that SummaryJoin balances the payment on what remains.
void TCheckPayTovar::RepairOne()
{
    if (!Query.Active() || Query.IsEmpty())
        return;
    CheckOtherPays();
    const qint64 id = CurrentID();
    const bool in = CurrentIsIn();
    if (Query.FieldByName(S("IS_WITHOUT_JOINS"))->AsInteger() != 0)
        deleteAllJoins(id, in);
    else
        SummaryJoin(in, id);
}

// AfterRow is called before CheckStop, so a Stop pressed inside it is noticed on the same row.
void TCheckPayTovar::afterRow(TMyWait &Wait, bool Pause)
{
    Wait.IncProgress();
    if (AfterRow)
        AfterRow();
    Wait.CheckStop();
    if (Pause && PauseMs > 0)
        SleepMs(PauseMs);
}

bool TCheckPayTovar::RepairAll(TMyWait &Wait)
{
    // The deletion made the loaded sums stale, and the passes below compare those sums, so the
    // list is read again.
    if (CheckOtherPays())
        Load(CurrentID());
    struct TPass
    {
        // Text is the pass's caption, Acts decides whether the current row needs it, and Do
        // repairs that row.
        QString Text;
        std::function<bool()> Acts;
        std::function<void()> Do;
    };
    auto marked = [this] { return Query.FieldByName(S("IS_WITHOUT_JOINS"))->AsInteger() != 0; };
    // The tests exclude one another for a given row. Unmarked, with a sum of 100, it falls to the
    // second pass when 120 is bound, to the third when 80 is, and to none when 100 is. A marked
    // row is touched by the first pass alone.
    const TPass passes[] = {
        {kPass1, [&] { return marked() && Cur(Query, "SUMMARY_JOIN") != Currency(); }, [&] { deleteAllJoins(CurrentID(), CurrentIsIn()); }},
        {kPass2, [&] { return !marked() && Cur(Query, "SUMMARY_JOIN") > Cur(Query, "SUMMARY"); }, [&] { SummaryJoin(CurrentIsIn(), CurrentID()); }},
        {kPass3, [&] { return !marked() && Cur(Query, "SUMMARY_JOIN") < Cur(Query, "SUMMARY"); }, [&] { SummaryJoin(CurrentIsIn(), CurrentID()); }},
    };
    bool acted = false;
    for (const TPass &pass : passes) {
        // Repaired rows still show their old sums, so the next pass needs fresh ones; if the last
        // pass did nothing, the loaded rows still hold.
        if (acted)
            Load();
        acted = false;
        Wait.SetText(pass.Text);
        Wait.SetProgressBounds(0, Query.RecordCount());
        Wait.SetProgressBarPos(0);
        for (Query.First(); !Query.Eof(); Query.Next()) {
            if (pass.Acts()) {
                Wait.SetAdvancedText(Query.FieldByName(S("NAME_ORG"))->AsString());
                pass.Do();
                acted = true;
            }
            afterRow(Wait, true);
            // A stop leaves before the final Load: repairs already made stay in the database,
            // while Query keeps the sums read earlier.
            if (Wait.Stopped())
                return false;
        }
    }
    Load();
    return true;
}

int TCheckPayTovar::Clean(TMyWait &Wait)
{
    // Counts the rows on which the delete statement ran, that is, those with a nonzero
    // summary_join.
    int cleaned = 0;
    Wait.SetProgressBounds(0, Query.RecordCount());
    Wait.SetProgressBarPos(0);
    try {
        for (Query.First(); !Query.Eof(); Query.Next()) {
            if (CheckOtherPays())
                ++cleaned;
            afterRow(Wait, false);
            if (Wait.Stopped())
                break;
        }
    } catch (const Exception &e) {
        // An error ends the walk but not the method: rows cleaned before it are still counted and
        // bring on the reload below.
        CreateHintE(e.message(), kCleanError);
    }
    if (cleaned > 0)
        Load();
    return cleaned;
}
