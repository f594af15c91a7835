// The payments of a document and the documents of a payment, with their totals.
#include "SettlementsFixture.h"

#include "PaymentLinks.h"

using settlements_PaymentLinks = SettlementsTest;

namespace {
// "ID:summary_all/summary_pay" of every row in order.
QStringList Rows(TPaymentLinks &l)
{
    // The raw value counts ten-thousandths, so dividing by 10000 gives whole units and drops any
    // fraction. That suits these tests because their sums are whole numbers.
    QStringList out;
    for (l.Query.First(); !l.Query.Eof(); l.Query.Next())
        out << QStringLiteral("%1:%2/%3")
                   .arg(l.Query.FieldByName(QStringLiteral("ID"))->Value().toInt64())
                   .arg(l.Query.FieldByName(QStringLiteral("SUMMARY_ALL"))->Value().toCurrency().raw() / 10000)
                   .arg(l.Query.FieldByName(QStringLiteral("SUMMARY_PAY"))->Value().toCurrency().raw() / 10000);
    return out;
}
} // namespace

TEST_F(settlements_PaymentLinks, PaymentsOfADocument)
{
    // Both payments are bound to C1 through two rows each, p1 by 300 and 100, p2 by 100 and 0, to
    // show that rows of one payment are merged.
    const qint64 p1 = Payment(true, A, Money(700), 2024, 3, 1);
    Join(p1, C1, Money(300));
    Join(p1, C1, Money(100));
    const qint64 p2 = Payment(true, B, Money(100), 2024, 2, 1);
    Join(p2, C1, Money(100));
    Join(p2, C1, Money(0));

    TPaymentLinks l;
    l.OpenPaymentsOfDocument(300, C1);
    // Each payment gives one line with its full sum and the part bound to C1. p2 comes first by
    // its date, 1 February, although its ID is higher.
    EXPECT_EQ(Rows(l), (QStringList{QStringLiteral("%1:100/100").arg(p2), QStringLiteral("%1:700/400").arg(p1)}));
    // The paid total adds the bound parts, 100 + 400, while Summary adds the full payments, 100 +
    // 700.
    EXPECT_EQ(l.SummaryPay, Money(500));
    EXPECT_EQ(l.Summary, Money(800));

    // The same object is reopened, so these kinds must also clear the 500 that the first call left
    // in SummaryPay.
    for (int kind : {550, 650, 0, 400}) {
        SCOPED_TRACE(kind);
        l.OpenPaymentsOfDocument(kind, C1);
        EXPECT_TRUE(Rows(l).isEmpty());
        EXPECT_EQ(l.SummaryPay, Currency());
    }
}

TEST_F(settlements_PaymentLinks, DocumentsOfAPayment)
{
    // An outgoing payment: one incoming invoice bound through two rows and a supplier contract.
    const qint64 supplier = Contract(false, A, 2024, 1, 3, Money(300));
    const qint64 inv = Id(QStringLiteral("insert into in_invoices (date_doc, summary_price, id_orgs) values ('2024-01-02', 900, :o) returning id"), {A});
    const qint64 r1 = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices) values (:i) returning id"), {inv});
    const qint64 r2 = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices) values (:i) returning id"), {inv});
    const qint64 q = Payment(false, A, Money(1000));
    // Two bindings reach the invoice through different rows of it. They must add up to 200 paid,
    // while the invoice's own 900 is counted once and not once per row.
    for (qint64 r : {r1, r2})
        Exec(QStringLiteral("insert into out_payment_joins (id_out_payments, id_in_invoices_rows, summary) values (:p, :r, 100)"), {q, r});
    Exec(QStringLiteral("insert into out_payment_joins (id_out_payments, id_in_orgs_contracts, summary) values (:p, :c, 250)"), {q, supplier});

    TPaymentLinks l;
    l.OpenDocumentsOfPayment(100, q);
    // The invoice of 2 January precedes the contract of 3 January, again by date and not by the
    // order of the bindings.
    EXPECT_EQ(Rows(l), (QStringList{QStringLiteral("%1:900/200").arg(inv), QStringLiteral("%1:300/250").arg(supplier)}));
    EXPECT_EQ(l.SummaryPay, Money(450));

    // An incoming payment lists its contracts and participants; a cancelled job's participant
    // is left out.
    const qint64 p = Payment(true, A, Money(1000));
    Join(p, C2, Money(50));
    Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :s, 20)"), {p, S});
    // The cancelled job is dated 6 January, so this participant would stand between S and C2 if it
    // were listed. Its binding of 40 is stored all the same.
    const qint64 gone = Participant(A, 2024, 1, 6, Money(40), 0, true);
    Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :s, 40)"), {p, gone});
    l.OpenDocumentsOfPayment(200, p);
    EXPECT_EQ(Rows(l), (QStringList{QStringLiteral("%1:200/20").arg(S), QStringLiteral("%1:700/50").arg(C2)}));
    // p still has its bindings; it is the kind 300 that yields no rows here, though the other test
    // uses it to name a document.
    l.OpenDocumentsOfPayment(300, p);
    EXPECT_TRUE(Rows(l).isEmpty());
}
