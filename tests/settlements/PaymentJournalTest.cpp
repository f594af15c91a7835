// The payment register's model: rows with their bound sums and paid documents, the filters and
// orders, the reload of one row and the delete.
#include "SettlementsFixture.h"

#include "PaymentJournal.h"
#include "SummaryJoinUnit.h"

using settlements_PaymentJournal = SettlementsTest;

namespace {
// The IDs of the list in its order.
std::vector<qint64> Ids(TPaymentJournal &j)
{
    // The walk leaves the cursor past the last row, so a caller that wants fields afterwards has
    // to Locate a row first.
    std::vector<qint64> out;
    for (j.CDS.First(); !j.CDS.Eof(); j.CDS.Next())
        out.push_back(j.CDS.FieldByName(QStringLiteral("ID"))->Value().toInt64());
    return out;
}
} // namespace

TEST_F(settlements_PaymentJournal, RowsFiltersAndRefresh)
{
    // The fixture inserts contracts without a number; 12 is set here because NAMES_PAY is expected
    // to print it as "№12".
    Exec(QStringLiteral("update out_orgs_contracts set number_doc = 12 where id = :c"), {C1});
    const qint64 yoga = Id(QStringLiteral("insert into service_jobs (name) values ('Йога') returning id"));
    Exec(QStringLiteral("update service_job_journal set id_service_jobs = :y where id = (select id_service_job_journal from service_job_journal_cl where id = :s)"),
         {yoga, S});
    // p1 is 700 with 400 bound to a contract and 200 to a participant, so 600 counts as paid for
    // and 100 stays open.
    const qint64 p1 = Payment(true, A, Money(700), 2024, 3, 1);
    Join(p1, C1, Money(400));
    Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :s, 200)"), {p1, S});
    const qint64 p2 = Payment(true, B, Money(50), 2024, 3, 5);
    Exec(QStringLiteral("update in_payments set type_doc = 2 where id = :p"), {p2});
    const qint64 p3 = Payment(true, A, Money(30), 2024, 2, 20);

    TPaymentJournal j(true);
    j.Open(true, 0);
    // The order is by date, 20 February, 1 March, 5 March. p3 was inserted last, so a list in ID
    // order would fail here.
    EXPECT_EQ(Ids(j), (std::vector<qint64>{p3, p1, p2}));
    EXPECT_EQ(j.Summary, Money(780));
    EXPECT_EQ(j.SummaryBad, Money(180)) << "100 of p1, 50 of p2, 30 of p3";
    // Ids left the cursor at the end, so the row has to be found again before its fields are read.
    ASSERT_TRUE(j.CDS.Locate(QStringLiteral("ID"), Variant(p1)));
    EXPECT_EQ(j.CDS.FieldByName(QStringLiteral("SUMMARY_PAY"))->Value().toCurrency(), Money(600));
    // The contract is named before the service although the service is the older of the two, so
    // this text is not in date order.
    EXPECT_EQ(j.CDS.FieldByName(QStringLiteral("NAMES_PAY"))->Value().toString(),
              QStringLiteral("Договор №12 от 10.1.2024, Услуга \"Йога\" от 5.1.2024"));
    EXPECT_EQ(j.CDS.FieldByName(QStringLiteral("NAME_ORG"))->Value().toString(), QStringLiteral("A"));
    EXPECT_EQ(j.CDS.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->Value().toString(), QStringLiteral("Наличный расчет (касса)"));

    struct Case
    {
        const char *what;
        std::function<void(TPaymentJournal &)> set;
        std::vector<qint64> want;
    };
    // Both date bounds are inclusive: p1, dated 1 March, is wanted by the "from" case and by the
    // "up to" case. The kind filter runs one above the stored value: 3 selects p2, whose type_doc
    // is 2.
    const Case cases[] = {
        {"counterparty by ID", [&](TPaymentJournal &x) { x.FilterOrg = A; }, {p3, p1}},
        {"counterparty by name", [&](TPaymentJournal &x) { x.FilterOrgText = QStringLiteral("B"); }, {p2}},
        {"from a date", [&](TPaymentJournal &x) { x.MinDate = dt::EncodeDate(2024, 3, 1); }, {p1, p2}},
        {"up to a date", [&](TPaymentJournal &x) { x.MaxDate = dt::EncodeDate(2024, 3, 1); }, {p3, p1}},
        {"kind", [&](TPaymentJournal &x) { x.FilterType = 3; }, {p2}},
        {"descending", [&](TPaymentJournal &x) { x.Order = 1; }, {p2, p1, p3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own journal, so a filter set by one case can't narrow the next.
        TPaymentJournal x(true);
        c.set(x);
        x.Open(true, 0);
        EXPECT_EQ(Ids(x), c.want);
    }

    // An edit that moves p3 out of the counterparty filter removes its row; a new one is added.
    TPaymentJournal a(true);
    a.FilterOrg = A;
    a.Open(true, 0);
    Exec(QStringLiteral("update in_payments set id_orgs = :b where id = :p"), {B, p3});
    // With false and an ID, Open refreshes that one row of the list already loaded. p3 now belongs
    // to B and fails the filter on A, so its row has to go.
    a.Open(false, p3);
    EXPECT_EQ(Ids(a), std::vector<qint64>{p1});
    const qint64 p4 = Payment(true, A, Money(5), 2024, 3, 9);
    a.Open(false, p4);
    EXPECT_EQ(Ids(a).size(), 2u);
    // The total follows the single-row reloads: 700 of p1 plus 5 of p4, with the 30 of p3 taken
    // out.
    EXPECT_EQ(a.Summary, Money(705));

    // Deleting a payment takes its bindings with it.
    a.Delete(p1);
    EXPECT_EQ(Ids(a), std::vector<qint64>{p4});
    // The count runs over the whole table. It can be 0 because p1 held the only bindings made in
    // this test.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins")).toInt64(), 0);
}
