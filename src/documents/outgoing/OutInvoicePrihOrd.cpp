/*
 * Finds and writes the cash receipt order of an outgoing invoice, kept as an in_payments record
 * linked to the invoice's rows through in_payment_joins. The ID that Find returns is what Write
 * takes as OrderID: 0 leads to a new order with its join, another value to an update of that
 * order. The object holds only the database pointer, so the ID and the number travel through the
 * caller between the two calls. Find and Write each open a work scope of their own, and only Write
 * commits.
 */
#include "OutInvoicePrihOrd.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "UibHelpers.h"
#include "WorkScope.h"

namespace {

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// An ID of 0 means that nothing is chosen, so it is stored as NULL and not as a reference to a
// record 0.
Variant idOrNull(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }

} // namespace

TPrihOrdStore::TPrihOrdStore(fb::Database *db) : FDB(db) {}

TPrihOrdFound TPrihOrdStore::Find(qint64 InvoiceID) const
{
    TPrihOrdFound f;
    if (InvoiceID == 0)
        return f;
    fb::WorkScope work(FDB, false);
    // An order joined to several rows of the invoice comes back once per join, and an invoice may
    // have more than one order. Sorting by ID and taking the first gives the oldest ID on each
    // call, so a repeated print works on the same order.
    const fb::VarArr row = uib::UIBQueryValues(
        QStringLiteral("select first 1 a.id, a.number_doc, a.date_doc from in_payments a join in_payment_joins b on a.id = "
                       "b.id_in_payments join out_invoices_rows c on b.id_out_invoices_rows = c.id where c.id_out_invoices = :id "
                       "order by a.id"),
        {InvoiceID}, work.transaction());
    // ID stays 0 here, which Write understands as a request for a new order.
    if (row.empty() || row[0].isNullOrEmpty())
        return f;
    f.ID = row[0].toInt64();
    f.NumberDoc = row[1].isNullOrEmpty() ? QString() : row[1].toString();
    f.DateDoc = row[2].isNullOrEmpty() ? 0 : row[2].toDateTime();
    return f;
}

QString TPrihOrdStore::DocReasonExt(const TPrihOrdInvoice &I)
{
    const QString date = DateToStr(I.DateDoc);
    return QStringLiteral("Накладная N ") + I.NumberDoc + QStringLiteral(" от ") + date + QStringLiteral("\r")
           + QStringLiteral("Счет-фактура N ") + I.NumberFact + QStringLiteral(" от ") + date;
}

qint64 TPrihOrdStore::Write(const TPrihOrdInvoice &I, qint64 OrderID, const QString &Number)
{
    fb::WorkScope work(FDB, true);
    fb::Transaction *tr = work.transaction();
    // The values are bound by position, so their order must match the placeholders of both
    // statements below. The insert takes these nine as they are; the update takes them plus the
    // order's ID as the tenth, for its where clause.
    const fb::VarArr values = {idOrNull(I.StorageID),
                               idOrNull(I.OrgID),
                               I.StorageID == 0 ? textOrNull(I.StorageName) : Variant::null(),
                               I.OrgID == 0 ? textOrNull(I.OrgName) : Variant::null(),
                               textOrNull(Number),
                               Variant::fromDateTime(I.DateDoc),
                               Variant(I.Summary),
                               Variant(I.NDS),
                               Variant(DocReasonExt(I))};
    qint64 id = OrderID;
    if (OrderID != 0) {
        fb::VarArr p = values;
        p.push_back(Variant(OrderID));
        uib::UIBExecSQLTr(QStringLiteral("update in_payments set id_storage = :id_storage, id_orgs = :id_orgs, nm_storage = :nm_storage, "
                                         "nm_org = :nm_org, number_doc = :number_doc, date_doc = :date_doc, summary = :summary, "
                                         "nds = :nds, doc_reason_ext = :doc_reason_ext where id = :id"),
                          p, tr);
        // The join carries the order's total as well, so it is rewritten in the same transaction
        // and cannot keep the old sum after the invoice has changed.
        uib::UIBExecSQLTr(QStringLiteral("update in_payment_joins set summary = :summary where id_in_payments = :id"),
                          {Variant(I.Summary), Variant(OrderID)}, tr);
    } else {
        // min(id) over no rows still returns one record holding NULL, so an invoice without rows
        // is recognised by the null test. The exception leaves before Commit and before the first
        // insert.
        const Variant firstRow = uib::UIBQueryValue(QStringLiteral("select min(id) from out_invoices_rows where id_out_invoices = :id"),
                                                    {I.ID}, tr);
        if (firstRow.isNullOrEmpty())
            throw Exception(QStringLiteral("Накладная не содержит строк"));
        // The order is a payment of its kind 1, "Наличный расчет - приходные ордера": without a
        // kind the payment lists and the counterparty card could not count it as a payment.
        id = uib::UIBExecSQLTr(QStringLiteral("insert into in_payments ( id_storage,id_orgs,nm_storage,nm_org,number_doc,date_doc,summary,"
                                              "nds,doc_reason_ext,type_doc ) values ( :id_storage,:id_orgs,:nm_storage,:nm_org,:number_doc,"
                                              ":date_doc,:summary,:nds,:doc_reason_ext,1) returning(id)"),
                               values, tr)
                 .toInt64();
        uib::UIBExecSQLTr(QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_invoices_rows, summary) values (:p, :r, :s)"),
                          {Variant(id), firstRow, Variant(I.Summary)}, tr);
    }
    work.Commit();
    return id;
}
