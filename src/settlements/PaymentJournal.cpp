/*
 * Builds the select for one side's payments, keeps its result in the in-memory set CDS and totals
 * it. BuildSQL turns the filter fields into conditions and a matching parameter list, and Open
 * runs that statement either for the whole list or for one payment whose row is then merged into
 * CDS. Open and Delete both finish in ShowSummary, so the totals follow the loaded rows and not
 * the database. The filters are read when Open runs, so a changed filter shows only after the next
 * load.
 */
#include "PaymentJournal.h"

#include "DM.h"
#include "Variant.h"

namespace {

// The text of one binding: "Накладная №5 от 1.2.2024", "Договор №12 от 10.1.2024",
// "Услуга "Йога" от 5.1.2024"; a missing number or name is left out.
QString NamesPay(bool IsPayIn)
{
    // The payment's side and the opposite side of its documents: an incoming payment pays outgoing
    // invoices and contracts, and an outgoing payment pays incoming ones.
    const QString p = IsPayIn ? QStringLiteral("in") : QStringLiteral("out");
    const QString q = IsPayIn ? QStringLiteral("out") : QStringLiteral("in");
    // Day and month are not padded, so 1 February 2024 reads "1.2.2024". A NULL date makes the
    // whole concatenated text NULL, and list() skips NULLs.
    auto dateText = [](const QString &d) {
        return QStringLiteral("' от ' || extract(day from %1) || '.' || extract(month from %1) || '.' || extract(year from %1)").arg(d);
    };
    // The first filled document column of the binding decides the text. An invoice is bound
    // through one of its rows, so its header is reached by way of that row.
    QString cases = QStringLiteral("case"
                                   " when j1.id_%1_invoices_rows is not null then (select 'Накладная' || coalesce(' №' || h.number_doc, '') || %2"
                                   " from %1_invoices_rows r join %1_invoices h on h.id = r.id_%1_invoices where r.id = j1.id_%1_invoices_rows)"
                                   " when j1.id_%1_orgs_contracts is not null then (select 'Договор' || coalesce(' №' || k.number_doc, '') || %3"
                                   " from %1_orgs_contracts k where k.id = j1.id_%1_orgs_contracts)")
                        .arg(q, dateText(QStringLiteral("h.date_doc")), dateText(QStringLiteral("k.date_doc")));
    // Service participants exist as a binding column only on the incoming side; naming it for
    // outgoing payments would make the statement invalid.
    if (IsPayIn)
        cases += QStringLiteral(" when j1.id_service_job_journal_cl is not null then (select 'Услуга ' || coalesce('\"' || s.name || '\"', '') || %1"
                                " from service_job_journal_cl c join service_job_journal sj on sj.id = c.id_service_job_journal"
                                " left join service_jobs s on s.id = sj.id_service_jobs where c.id = j1.id_service_job_journal_cl)")
                     .arg(dateText(QStringLiteral("sj.date_doc")));
    cases += QStringLiteral(" end");
    // list() returns a blob, so the text is cut to 1000 characters and cast to varchar. The
    // subquery refers to the payment as a.id and therefore works only inside a statement that uses
    // the alias a.
    return QStringLiteral(",(select cast(substring(list(%1, ', ') from 1 for 1000) as varchar(1000)) from %2_payment_joins j1"
                          " where id_%2_payments = a.id) as names_pay")
        .arg(cases, p);
}

} // namespace

QString TPaymentJournal::BuildSQL(qint64 ID, std::vector<Variant> &params, QStringList *names) const
{
    const QString p = IsPayIn ? QStringLiteral("in") : QStringLiteral("out");
    // The coalesce gives 0 for a payment without bindings, so the difference built from it below
    // is not NULL.
    const QString joins = QStringLiteral("(select coalesce(sum(summary),0) from %1_payment_joins where id_%1_payments=a.id)").arg(p);
    // summary_bad is the part of the payment not bound to documents: 1000 with 700 bound gives
    // summary_pay 700 and summary_bad 300, and a negative value means too much is bound.
    QString sql = QStringLiteral("select a.* ,GET_PAYMENT_TYPE_DOC_NAME(TYPE_DOC)  as TYPE_DOC_NAME,b.name as name_org,b1.name as name_storage"
                                 ",c.comments as name_orgs_accounts,c.account as account_orgs_accounts"
                                 ",c1.comments as name_storage_accounts,c1.account as account_storage_accounts"
                                 ",(select name from db_users where id = a.id_db_users) as name_user,")
                  + joins + QStringLiteral(" as summary_pay,summary-coalesce(") + joins + QStringLiteral(",0) as summary_bad")
                  + NamesPay(IsPayIn) + QStringLiteral(" from ") + p.toUpper()
                  + QStringLiteral("_PAYMENTS a  left join orgs b on a.id_orgs = b.id left join orgs_accounts c on a.id_orgs_accounts = c.id"
                                   " left join orgs b1 on a.id_storage = b1.id left join orgs_accounts c1 on a.id_storage_accounts = c1.id"
                                   " where 1=1");
    params.clear();
    if (names)
        names->clear();
    // Call this right after adding the placeholder, so that values and names stay in the order in
    // which the placeholders appear in the text.
    auto param = [&](const char *name, const Variant &v) {
        params.push_back(v);
        if (names)
            *names << QLatin1String(name);
    };
    if (ID != 0) {
        sql += QStringLiteral(" and a.id = :ID");
        param("ID", Variant(ID));
    }
    // A chosen counterparty wins over the typed text, and the text is then ignored even if it is
    // filled.
    if (FilterOrg != 0) {
        sql += QStringLiteral(" and a.id_orgs = :id_orgs");
        param("id_orgs", Variant(FilterOrg));
    } else if (!FilterOrgText.isEmpty()) {
        sql += QStringLiteral(" and b.name containing :name_org");
        param("name_org", Variant(FilterOrgText));
    }
    if (MinDate != 0) {
        sql += QStringLiteral(" and date_doc>=:p_mindate");
        param("p_mindate", Variant::fromDateTime(MinDate));
    }
    if (MaxDate != 0) {
        sql += QStringLiteral(" and date_doc<=:p_maxdate");
        param("p_maxdate", Variant::fromDateTime(MaxDate));
    }
    // The index is shifted by one because 0 means no filter: index 1 selects type_doc 0.
    if (FilterType > 0) {
        sql += QStringLiteral(" and a.type_doc = :p_type_doc");
        param("p_type_doc", Variant(qint32(FilterType - 1)));
    }
    switch (Order) {
    case 1: sql += QStringLiteral(" order by date_doc desc,number_doc desc,id desc"); break;
    case 2: sql += QStringLiteral(" order by name_org"); break;
    default: sql += QStringLiteral(" order by date_doc,number_doc,ID"); break;
    }
    return sql;
}

void TPaymentJournal::Open(bool RefreshFull, qint64 ID)
{
    std::vector<Variant> params;
    const QString sql = BuildSQL(ID, params);
    // One row can be merged only into an open list; otherwise the call falls through to the full
    // load below.
    if (!RefreshFull && ID != 0 && CDS.Active()) {
        MemDataSet one;
        DM()->ReadQuery(&one, sql, params);
        const bool found = CDS.Locate(QStringLiteral("ID"), Variant(ID));
        // The statement carries the current filters as well as the ID, so an empty result means
        // the payment was deleted or no longer matches them.
        if (one.IsEmpty()) {
            if (found)
                CDS.Delete();
        } else {
            one.First();
            if (found)
                CDS.Edit();
            else
                CDS.Append();
            // Values are copied by field name, and a field that CDS lacks is skipped.
            for (int i = 0; i < one.FieldCount(); ++i)
                if (Field *f = CDS.FindField(one.Fields(i)->FieldName()))
                    f->SetValue(one.Fields(i)->Value());
            CDS.Post();
        }
        ShowSummary();
        return;
    }
    // With a non-zero ID this load holds at most that one payment, because BuildSQL adds the ID
    // condition here too.
    CDS.Close();
    DM()->ReadQuery(&CDS, sql, params);
    if (ID != 0)
        CDS.Locate(QStringLiteral("ID"), Variant(ID));
    ShowSummary();
}

void TPaymentJournal::ShowSummary()
{
    // Zeroed before the check, so a closed list shows no totals from an earlier load.
    Summary = Currency();
    SummaryBad = Currency();
    if (!CDS.Active())
        return;
    // The walk below moves the cursor, so the current payment is remembered by its ID and found
    // again afterwards.
    const Variant current = CDS.IsEmpty() ? Variant::null() : CDS.FieldByName(QStringLiteral("ID"))->Value();
    for (CDS.First(); !CDS.Eof(); CDS.Next()) {
        const Variant s = CDS.FieldByName(QStringLiteral("SUMMARY"))->Value();
        const Variant b = CDS.FieldByName(QStringLiteral("SUMMARY_BAD"))->Value();
        if (!s.isNullOrEmpty())
            Summary += s.toCurrency();
        if (!b.isNullOrEmpty())
            SummaryBad += b.toCurrency();
    }
    if (current.isNullOrEmpty() || !CDS.Locate(QStringLiteral("ID"), current))
        CDS.First();
}

void TPaymentJournal::Delete(qint64 ID)
{
    // The database goes first: if the statement throws, the row stays in the list and the totals
    // are unchanged.
    DM()->ExecSQL(QStringLiteral("delete from %1_payments where id = :id").arg(IsPayIn ? QStringLiteral("in") : QStringLiteral("out")),
                  {ID});
    if (CDS.Active() && CDS.Locate(QStringLiteral("ID"), Variant(ID)))
        CDS.Delete();
    ShowSummary();
}
