/*
 * Keeps the binding tables in step with payment amounts. SummaryJoinDoc brings the amount bound
 * between one payment and one document to a given value, while SummaryJoin spreads a payment over
 * its counterparty's unpaid documents or takes back what is bound beyond its amount. Both compare
 * a wanted amount with the sum already bound, insert the shortfall or give the excess to TakeOff.
 * All reads and writes of a call run through InTransaction, so they share the caller's transaction
 * or one opened for the call.
 */
#include "SummaryJoinUnit.h"

#include "DM.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "Rounding.h"
#include "Variant.h"

#include <memory>

namespace {

const QString kNoPaymentID = QStringLiteral(
    "Нельзя выполнить процедуру согласования без указания порядкового номера записи в документах оплаты");

// Amounts and differences go through the same rounding, so that the zero tests and comparisons
// below are not upset by leftover fractions.
Currency Rounded(Currency v) { return zvRoundToCurrency(v, -2, rpDefault); }

// Money as read from a sum: NULL counts as 0.
Currency Money(const Variant &v) { return v.isNullOrEmpty() ? Currency() : v.toCurrency(); }

// Runs work in tr, or in a write transaction of its own (read committed, record versions, no
// wait) that is committed when work ends and rolled back when it throws.
template <typename Work>
void InTransaction(fb::Transaction *tr, Work work)
{
    // A transaction passed in stays the caller's: it is neither committed nor rolled back here,
    // even when the work throws.
    if (tr) {
        work(tr);
        return;
    }
    std::unique_ptr<fb::Transaction> own(DM()->CreateFibTransaction(nullptr, true, false));
    own->StartTransaction();
    try {
        work(own.get());
        own->Commit();
    } catch (...) {
        // The exception may come from Commit as well as from the work, so the state is checked
        // before the rollback. The rethrow lets the caller see the original error.
        if (own->Active())
            own->Rollback();
        throw;
    }
}

// Table name prefixes: P for the payment side and Q for the document side, which is the opposite
// one. For an incoming payment they give in_payments and out_orgs_contracts.
struct Sides
{
    QString P, Q;
    explicit Sides(bool IsPayIn)
        : P(IsPayIn ? QStringLiteral("in") : QStringLiteral("out")),
          Q(IsPayIn ? QStringLiteral("out") : QStringLiteral("in"))
    {
    }
};

Variant Value(fb::Transaction *tr, const QString &sql, const fb::VarArr &params)
{
    return fb::QueryValue(tr, sql, params, true);
}
void Exec(fb::Transaction *tr, const QString &sql, const fb::VarArr &params) { fb::QueryValue(tr, sql, params); }
Variant Rows(fb::Transaction *tr, const QString &sql, const fb::VarArr &params) { return fb::QueryValues2D(tr, sql, params); }
// A result that is not an array counts as no rows. The second dimension holds the rows, so cells
// are read as (column, row).
int RowCount(const Variant &rows) { return rows.isArray() ? rows.count(2) : 0; }

// Takes excess off binding rows (columns idCol and sumCol of rows, in their order): a row larger
// than what is left is reduced and ends the walk, a smaller one is deleted.
void TakeOff(fb::Transaction *t, const QString &joins, const Variant &rows, int idCol, int sumCol, Currency excess)
{
    // With an excess of 120 and rows of 50 and 100, the first is deleted, which leaves 70, and the
    // second is reduced to 30. If the rows run out first, the rest of the excess is simply
    // dropped.
    for (int r = 0; r < RowCount(rows) && excess > Currency(); ++r) {
        const qint64 id = rows.at(idCol, r).toInt64();
        const Currency sum = Money(rows.at(sumCol, r));
        // A row exactly equal to the excess is deleted and not kept with a zero amount; the excess
        // becomes 0 and the loop ends.
        if (sum > excess) {
            Exec(t, QStringLiteral("update ") + joins + QStringLiteral(" set summary = :summary where id=:id"),
                 {Rounded(sum - excess), id});
            return;
        }
        Exec(t, QStringLiteral("delete from ") + joins + QStringLiteral(" where id=:id"), {id});
        excess = Rounded(excess - sum);
    }
}

} // namespace

// SUMMARY is the total that should be bound for this pair afterwards, not an amount to add, so
// repeating a call with the same value changes nothing. The argument checks come before any
// transaction is opened.
void SummaryJoinDoc(bool IsPayIn, qint64 ID_PAYMENT, int TYPE_DOC, qint64 ID_DOC, Currency SUMMARY, fb::Transaction *tr)
{
    if (ID_PAYMENT == 0)
        throw Exception(kNoPaymentID);
    // The outgoing binding table is never addressed with the service column, so this combination
    // is refused before a statement is built.
    if (!IsPayIn && TYPE_DOC == jdServiceParticipant)
        throw Exception(QStringLiteral("НЕ может быть типа документа \"услуга\" для исходящих выплат"));
    if (TYPE_DOC == jdInvoiceRows)
        throw Exception(QStringLiteral("Привязка к товарам накладных пока в разработке."));

    const Sides s(IsPayIn);
    // The document column of the binding table; kinds other than 2 are service participants.
    const QString column = TYPE_DOC == jdContract ? s.Q + QStringLiteral("_orgs_contracts")
                                                  : QStringLiteral("service_job_journal_cl");
    // The condition that picks the bindings of this payment to this document, shared by the delete
    // and the sum below. Both therefore pass the payment first and the document second.
    const QString pair = QStringLiteral(" where id_") + s.P + QStringLiteral("_payments=:ID1 and id_") + column
                         + QStringLiteral(" = :ID2");
    const Currency target = Rounded(SUMMARY);

    InTransaction(tr, [&](fb::Transaction *t) {
        // A zero target removes all bindings of the pair at once, without reading their sum.
        if (target.isZero()) {
            Exec(t, QStringLiteral("delete from ") + s.P + QStringLiteral("_payment_joins ") + pair, {ID_PAYMENT, ID_DOC});
            return;
        }
        // The pair may have several binding rows, so their sum is compared; without any row the
        // sum is NULL and counts as 0.
        const Currency bound = Rounded(Money(Value(
            t, QStringLiteral("select sum(summary) from ") + s.P + QStringLiteral("_payment_joins ") + pair, {ID_PAYMENT, ID_DOC})));
        // Only the shortfall is added, as a new row: with 300 bound and a target of 500, a row of
        // 200 is inserted and the old ones stay as they are.
        if (bound < target) {
            Exec(t,
                 QStringLiteral("insert into ") + s.P + QStringLiteral("_payment_joins (id_") + s.P
                     + QStringLiteral("_payments, id_") + column + QStringLiteral(", summary) values (:ID1, :ID2, :SUMMARY)"),
                 {ID_PAYMENT, ID_DOC, Rounded(target - bound)});
            return;
        }
        const Currency excess = Rounded(bound - target);
        if (excess.isZero())
            return;
        // The latest bindings are taken off first. The date is the payment's own and so equal in
        // all these rows, which leaves the binding ID to decide the order.
        const Variant rows = Rows(t,
                                  QStringLiteral("select a.date_doc,b.ID,b.SUMMARY from ") + s.P + QStringLiteral("_payments a join ")
                                      + s.P + QStringLiteral("_payment_joins b on a.id = b.id_") + s.P
                                      + QStringLiteral("_payments where b.id_") + s.P + QStringLiteral("_payments=:ID1 and b.id_")
                                      + column + QStringLiteral(" = :ID2 order by a.date_doc desc,b.id desc"),
                                  {ID_PAYMENT, ID_DOC});
        // Columns 1 and 2 of the select are the binding's ID and its amount.
        TakeOff(t, s.P + QStringLiteral("_payment_joins"), rows, 1, 2, excess);
    });
}

// Compares the payment's amount with everything bound to it and corrects the difference: a
// positive one is bound to the oldest open documents, a negative one is taken off the newest. A
// payment whose bindings already match is left untouched.
void SummaryJoin(bool IsPayIn, qint64 ID_PAYMENT, fb::Transaction *tr)
{
    if (ID_PAYMENT == 0)
        throw Exception(kNoPaymentID);
    const Sides s(IsPayIn);

    InTransaction(tr, [&](fb::Transaction *t) {
        const fb::VarArr payment = fb::QueryValues(
            t, QStringLiteral("select summary, id_orgs from ") + s.P + QStringLiteral("_payments where id = :ID"), {ID_PAYMENT});
        // Thrown inside the work, so a transaction opened for this call is rolled back on the way
        // out.
        if (payment.empty())
            throw Exception(QStringLiteral("Не удается найти указанную запись в документах оплаты (!") + QString::number(ID_PAYMENT));
        const Currency summary = Money(payment[0]);
        const Variant idOrg = payment[1];

        // Bindings of all kinds count here, including those to invoice rows.
        const Currency bound = Money(Value(
            t, QStringLiteral("select sum(summary) from ") + s.P + QStringLiteral("_payment_joins where id_") + s.P
                   + QStringLiteral("_payments = :ID"),
            {ID_PAYMENT}));
        Currency diff = Rounded(summary - bound);
        if (diff.isZero())
            return;

        const QString joins = s.P + QStringLiteral("_payment_joins");
        // Part of the payment is still free, so look for the counterparty's documents that are not
        // fully paid. summary_pay sums the bindings from all payments of this side, so what other
        // payments have covered is not offered again.
        if (diff > Currency()) {
            QString sql = QStringLiteral("select date_doc, id, type_doc, summary_doc, summary_pay, summary_doc - summary_pay as summary_balance from ("
                                         " select c.date_doc, c.id, cast(2 as smallint) as type_doc, c.summary as summary_doc,"
                                         " coalesce((select sum(j.summary) from ")
                          + joins + QStringLiteral(" j where j.id_") + s.Q + QStringLiteral("_orgs_contracts = c.id), 0) as summary_pay from ")
                          + s.Q + QStringLiteral("_orgs_contracts c where c.id_orgs = :id_org and c.summary>0");
            fb::VarArr params{idOrg};
            // Incoming payments may also pay service participants, except cancelled services and
            // participants that refer to a client contract. The counterparty appears under a
            // second placeholder, so its value is pushed again.
            if (IsPayIn) {
                sql += QStringLiteral(" union all"
                                      " select a.date_doc, b.id, cast(3 as smallint), b.summary,"
                                      " coalesce((select sum(j.summary) from in_payment_joins j where j.id_service_job_journal_cl = b.id), 0)"
                                      " from service_job_journal a join service_job_journal_cl b on a.id = b.id_service_job_journal"
                                      " where b.id_orgs = :id_org2 and b.id_out_orgs_contracts is null and a.cancelled_dt is null"
                                      " and b.summary>0");
                params.push_back(idOrg);
            }
            // Fully paid documents drop out, and the rest come oldest first, with the ID settling
            // equal dates.
            sql += QStringLiteral(") where summary_doc>summary_pay order by 1,2");
            const Variant rows = Rows(t, sql, params);
            // One prepared insert per document column, executed for every document it binds.
            std::unique_ptr<fb::Statement> inserts[2];
            // With 500 free and balances of 300 and 400, the first document gets 300 and the
            // second 200, and the loop stops. If the documents run out sooner, the rest of the
            // payment stays unbound.
            for (int r = 0; r < RowCount(rows) && diff > Currency(); ++r) {
                const Currency balance = Money(rows.at(5, r));
                const Currency amount = balance < diff ? balance : diff;
                const bool contract = rows.at(2, r).toInt() == jdContract;
                // Slot 0 is for contracts and slot 1 for service participants. A statement is
                // created on the first document of its kind and freed before InTransaction commits
                // its own transaction.
                std::unique_ptr<fb::Statement> &ins = inserts[contract ? 0 : 1];
                if (!ins) {
                    const QString column = contract ? QStringLiteral("id_") + s.Q + QStringLiteral("_orgs_contracts")
                                                    : QStringLiteral("id_service_job_journal_cl");
                    ins = std::make_unique<fb::Statement>(nullptr, t);
                    ins->SetSQL(QStringLiteral("insert into ") + joins + QStringLiteral(" (id_") + s.P + QStringLiteral("_payments, ") + column
                                + QStringLiteral(", summary) values (:ID, :DOC, :SUMMARY)"));
                }
                // The payment is the same on each pass, while the document and the amount change.
                ins->SetParam(QStringLiteral("ID"), Variant(ID_PAYMENT));
                ins->SetParam(QStringLiteral("DOC"), rows.at(1, r));
                ins->SetParam(QStringLiteral("SUMMARY"), Variant(amount));
                ins->Execute();
                diff = Rounded(diff - amount);
            }
            return;
        }

        // The difference is negative here, so it is turned into a positive amount to take off: a
        // payment of 800 with 1000 bound gives 200.
        const Currency excess = Currency() - diff;
        // Only bindings to contracts and, for incoming payments, service participants are
        // selected, each with a positive document total. Bindings to invoice rows are not touched
        // by this walk.
        QString sql = QStringLiteral("  select a.date_doc,b.id,cast(2 as smallint) as type_doc,b.summary from ") + s.Q
                      + QStringLiteral("_orgs_contracts a join ") + joins + QStringLiteral(" b on a.id = b.id_") + s.Q
                      + QStringLiteral("_orgs_contracts  where a.summary>0 and b.id_") + s.P + QStringLiteral("_payments = :ID_PAYMENT");
        fb::VarArr params{ID_PAYMENT};
        // The union part has its own placeholder for the payment, so the ID is passed twice for an
        // incoming payment and once for an outgoing one.
        if (IsPayIn) {
            sql += QStringLiteral(" union all"
                                  "  select a.date_doc,b.id,cast(3 as smallint) as type_doc,b.summary from service_job_journal a"
                                  " join service_job_journal_cl c on a.id = c.id_service_job_journal"
                                  " join in_payment_joins b on c.id = b.id_service_job_journal_cl"
                                  "  where c.summary>0 and b.id_in_payments = :ID_PAYMENT2");
            params.push_back(ID_PAYMENT);
        }
        // The reverse of the order used for binding: the newest documents lose their money first,
        // so the older ones stay paid.
        sql += QStringLiteral(" order by 1 desc,2 desc");
        const Variant rows = Rows(t, sql, params);
        // The amount is column 3 here, because this select has type_doc in column 2.
        TakeOff(t, joins, rows, 1, 3, excess);
    });
}
