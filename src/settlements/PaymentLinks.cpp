/*
 * Builds and runs the two grouped selects that follow the payment binding tables in either
 * direction, from a document to its payments and from a payment to its documents. The kind number
 * picks the table side and the join column, and the builders return the text together with its
 * parameters. Both Open methods load into the same Query, so opening one list replaces the other,
 * and then ShowSummary totals it. Both statements name their amounts summary_pay and summary_all,
 * which is what lets one totals routine serve them.
 */
#include "PaymentLinks.h"

#include "DM.h"
#include "Variant.h"

QString TPaymentLinks::PaymentsOfDocumentSQL(int kind, qint64 id, std::vector<Variant> &params)
{
    // Outgoing documents and service participants are paid by incoming payments, the remaining
    // kinds by outgoing ones. An unknown kind also lands on the outgoing side, but its condition
    // below is false.
    const QString p = (kind == 300 || kind == 500 || kind == 700) ? QStringLiteral("in") : QStringLiteral("out");
    QString sql = QStringLiteral("select a.id,a.date_doc,a.summary as summary_all,sum(b.summary) as summary_pay,a.id_storage,a.id_orgs "
                                 ",(select name from orgs where id = a.id_orgs) as name_org "
                                 ",(select name from orgs where id = a.id_storage) as name_storage "
                                 ",cast(' ' as varchar(30)) as code_doc_reason from ")
                  + p + QStringLiteral("_payments a join ") + p + QStringLiteral("_payment_joins b on a.id= b.id_") + p
                  + QStringLiteral("_payments");
    // Invoices are bound row by row, so the invoice ID is reached through the bound row. Contracts
    // and service participants sit in the binding itself and need no join.
    if (kind == 500)
        sql += QStringLiteral(" join out_invoices_rows c  on b.id_out_invoices_rows  = c.id");
    else if (kind == 600)
        sql += QStringLiteral(" join in_invoices_rows c on  b.id_in_invoices_rows = c.id");
    sql += QStringLiteral(" where");
    params.clear();
    switch (kind) {
    case 300: sql += QStringLiteral(" b.id_out_orgs_contracts = :ID_DOC"); break;
    case 400: sql += QStringLiteral(" b.id_in_orgs_contracts = :ID_DOC"); break;
    case 500: sql += QStringLiteral(" c.id_out_invoices= :ID_DOC"); break;
    case 600: sql += QStringLiteral(" c.id_in_invoices= :ID_DOC"); break;
    case 700: sql += QStringLiteral(" b.id_service_job_journal_cl = :ID_DOC"); break;
    default: sql += QStringLiteral("  false"); break;
    }
    // The parameter is added only if a placeholder was written. The test looks at the end of the
    // text, so it must run before the group by is appended.
    if (sql.endsWith(QLatin1String(":ID_DOC")))
        params.push_back(id);
    // One line per payment: if a payment of 1000 has bindings of 100 and 250 to rows of the same
    // invoice, the line shows summary_all 1000 and summary_pay 350.
    sql += QStringLiteral(" group by a.id,a.date_doc, a.summary,a.id_storage,a.id_orgs order by a.date_doc,a.id");
    return sql;
}

QString TPaymentLinks::DocumentsOfPaymentSQL(int kind, qint64 id, std::vector<Variant> &params)
{
    // Any number gets a side here, even one outside the two ranges; the condition f then keeps the
    // result empty for it.
    const bool in = kind >= 200;
    const QString q = in ? QStringLiteral("out") : QStringLiteral("in");
    const QString p = in ? QStringLiteral("in") : QStringLiteral("out");
    params.clear();
    // The payment condition; its parameter is given once per part of the union.
    const bool known = kind >= 100 && kind <= 299;
    // An unknown kind gets a false condition without a placeholder, so its parameter list must
    // stay empty.
    const QString f = known ? QStringLiteral("b.id_") + p + QStringLiteral("_payments = :ID_PAY") : QStringLiteral("1=0");
    const QString names = QStringLiteral(",(select name from orgs where id = a.id_orgs) as name_org"
                                         ",(select name from orgs where id = a.id_storage) as name_storage");
    // The first part fixes the column names and, through its casts, the types. The parts are
    // matched by position, so a column added here needs a counterpart at the same place in the
    // others. The invoice total is grouped and not summed, so an invoice with several bound rows
    // counts it once.
    QString sql =
        QStringLiteral("select a.id,a.date_doc,a.number_doc,a.id_doc_reasons,a.summary_price as summary_all,sum(b.summary) as summary_pay,"
                       "a.id_storage,a.id_orgs,a.pay_deadline")
        + names
        + QStringLiteral(" , cast(1 as integer) as type_doc,cast('Накладная' as varchar(300)) as type_doc_name"
                         ",(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reason"
                         ",(select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reason"
                         ",cast(null as bigint) as id_out_orgs_contracts from ")
        + q + QStringLiteral("_invoices a join ") + q + QStringLiteral("_invoices_rows a1 on a1.id_") + q
        + QStringLiteral("_invoices = a.id join ") + p + QStringLiteral("_payment_joins b on a1.id = b.id_") + q
        + QStringLiteral("_invoices_rows where  b.id_") + q + QStringLiteral("_invoices_rows is not null and ") + f
        + QStringLiteral(" group by a.id,a.date_doc,a.number_doc,a.id_doc_reasons,a.summary_price,a.id_storage,a.id_orgs,a.pay_deadline"
                         " union all "
                         "select a.id,a.date_doc,cast(a.number_doc as varchar(50)),cast(null as bigint),a.summary,sum(b.summary),"
                         "a.id_storage,a.id_orgs,a.pay_deadline")
        + names
        + QStringLiteral(" , cast(2 as integer),cast('Договор' as varchar(300)),cast(null as varchar(200)),cast(null as varchar(20)),"
                         "cast(null as bigint) from ")
        + q + QStringLiteral("_orgs_contracts a join ") + p + QStringLiteral("_payment_joins b on a.id = b.id_") + q
        + QStringLiteral("_orgs_contracts where ") + f
        + QStringLiteral(" group by a.id,a.date_doc,a.number_doc,a.summary,a.id_storage,a.id_orgs,a.pay_deadline");
    // Two values for the invoice and contract parts, both holding the same payment ID.
    if (known)
        params = {id, id};
    // Service participants are paid by incoming payments only, so this third part is added just
    // for them, and cancelled services are left out. The max() is there because the service is not
    // in the group by: the text has to be an aggregate.
    if (in) {
        sql += QStringLiteral(" union all "
                              "select a.id,c.date_doc,null,null,a.summary as summary_all,sum(b.summary) as summary_pay,c.id_storage,a.id_orgs,"
                              "a.pay_deadline,(select name from orgs where id = a.id_orgs),(select name from orgs where id = c.id_storage)"
                              " , cast(3 as integer) as type_doc,"
                              "max('Услуга: ' || coalesce((select name from service_jobs where id =c.id_service_jobs),'')) as type_doc_name,"
                              "null,null,a.id_out_orgs_contracts"
                              " from service_job_journal_cl a join service_job_journal c on a.id_service_job_journal=c.id"
                              " join in_payment_joins b on a.id= b.id_service_job_journal_cl where ")
               + f
               + QStringLiteral(" and cancelled_dt is null"
                                " group by a.id,c.date_doc,a.summary,c.id_storage,a.id_orgs,a.pay_deadline,a.id_out_orgs_contracts");
        // The third part repeats the condition, so kind 250 ends with three values and kind 150
        // with two.
        if (known)
            params.push_back(id);
    }
    // Sorted by position, date and then ID, because this order applies to the union as a whole.
    sql += QStringLiteral(" order by 2,1");
    return sql;
}

void TPaymentLinks::OpenPaymentsOfDocument(int kind, qint64 id)
{
    std::vector<Variant> params;
    const QString sql = PaymentsOfDocumentSQL(kind, id, params);
    Query.Close();
    DM()->ReadQuery(&Query, sql, params);
    ShowSummary();
}

void TPaymentLinks::OpenDocumentsOfPayment(int kind, qint64 id)
{
    std::vector<Variant> params;
    const QString sql = DocumentsOfPaymentSQL(kind, id, params);
    Query.Close();
    DM()->ReadQuery(&Query, sql, params);
    ShowSummary();
}

// Summary adds the full amounts and SummaryPay the bound parts: lines of 1000 with 300 bound and
// 500 with 500 bound give 1500 and 800. The cursor ends on the first row, whichever row was
// current before.
void TPaymentLinks::ShowSummary()
{
    SummaryPay = Currency();
    Summary = Currency();
    if (!Query.Active())
        return;
    for (Query.First(); !Query.Eof(); Query.Next()) {
        const Variant pay = Query.FieldByName(QStringLiteral("SUMMARY_PAY"))->Value();
        const Variant all = Query.FieldByName(QStringLiteral("SUMMARY_ALL"))->Value();
        if (!pay.isNullOrEmpty())
            SummaryPay += pay.toCurrency();
        if (!all.isNullOrEmpty())
            Summary += all.toCurrency();
    }
    Query.First();
}
