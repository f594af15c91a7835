// Binding payments to documents: one pair set to a sum, a payment's bindings brought to its sum,
// the argument checks, exact money and the transaction rules.
#include "SettlementsFixture.h"

#include "Exceptions.h"
#include "FibHelpers.h"
#include "SummaryJoinUnit.h"

#include <QRegularExpression>

using settlements_SummaryJoin = SettlementsTest;

namespace {
// Returns the message of the program's own Exception, or an empty string when nothing is thrown.
// Exceptions of other types pass through and fail the test.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}
} // namespace

TEST_F(settlements_SummaryJoin, SummaryJoinDocSetsOnePairToTheSum)
{
    struct Case
    {
        const char *what;
        std::vector<int> rowsToC1; // existing rows of P to C1, in ID order
        int sum;                   // the sum asked for
        std::vector<int> want;     // P's rows to C1 afterwards, in ID order
    };
    // An increase leaves existing rows alone and adds the difference: 100 to 150 gives a row of
    // 50. A decrease works from the newest row back: 60 + 40 brought to 30 has 70 to remove, so
    // the 40 row is deleted and the 60 row is cut by 30. Brought to 80, only 20 comes off the 40
    // row.
    const Case cases[] = {
        {"an increase adds one row", {100}, 150, {100, 50}},
        {"a decrease takes the newest row first", {60, 40}, 30, {30}},
        {"a decrease inside the newest row", {60, 40}, 80, {60, 20}},
        {"zero deletes the pair's rows", {60, 40}, 0, {}},
        {"a first binding", {}, 70, {70}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 p = Payment(true, A, Money(1000));
        for (int v : c.rowsToC1)
            Join(p, C1, Money(v));
        // This row is inserted last, so it is the newest of the payment. Taking the newest row
        // without regard to its document would hit it first.
        const qint64 other = Join(p, C2, Money(5));
        SummaryJoinDoc(true, p, jdContract, C1, Money(c.sum));
        QStringList want;
        for (int v : c.want)
            want << J("C", C1, Money(v));
        QStringList got = Joins(p);
        ASSERT_TRUE(got.contains(J("C", C2, Money(5)))) << "the other document's row stays";
        // With the C2 row removed, the remaining rows are those of C1 in ID order and can be
        // compared whole.
        got.removeAll(J("C", C2, Money(5)));
        EXPECT_EQ(got, want);
        // The lookup by ID shows that the C2 row itself survived and wasn't deleted and written
        // again with the same sum.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins where id = :i"), {other}).toInt64(), 1);
    }
}

TEST_F(settlements_SummaryJoin, SummaryJoinDocWithTheCurrentSumWritesNothing)
{
    const qint64 p = Payment(true, A, Money(1000));
    Join(p, C1, Money(60));
    Join(p, C1, Money(40));
    // The two rows already add up to the 100 asked for below. The text holds their IDs and service
    // columns, so merging the rows or replacing them would show even though the total stayed
    // equal.
    const QString before = Value(QStringLiteral("select list(id || ':' || regdt || ':' || sid) from in_payment_joins")).toString();
    SummaryJoinDoc(true, p, jdContract, C1, Money(100));
    EXPECT_EQ(Value(QStringLiteral("select list(id || ':' || regdt || ':' || sid) from in_payment_joins")).toString(), before);
}

TEST_F(settlements_SummaryJoin, ArgumentChecksComeFirstAndWriteNothing)
{
    const qint64 p = Payment(true, A, Money(1000));
    const qint64 q = Payment(false, A, Money(1000));
    const QString noId = QStringLiteral(
        "Нельзя выполнить процедуру согласования без указания порядкового номера записи в документах оплаты");
    struct Case
    {
        const char *what;
        std::function<void()> call;
        QString want;
    };
    // Some calls break two rules at once to fix the order of the checks: ID 0 together with kind 1
    // must report the missing ID, not the unsupported kind.
    const Case cases[] = {
        {"ID 0", [&] { SummaryJoinDoc(true, 0, jdContract, C1, Money(10)); }, noId},
        {"ID 0 with kind 1", [&] { SummaryJoinDoc(true, 0, jdInvoiceRows, C1, Money(10)); }, noId},
        {"outgoing with kind 3", [&] { SummaryJoinDoc(false, q, jdServiceParticipant, S, Money(10)); },
         QStringLiteral("НЕ может быть типа документа \"услуга\" для исходящих выплат")},
        {"kind 1", [&] { SummaryJoinDoc(true, p, jdInvoiceRows, C1, Money(10)); },
         QStringLiteral("Привязка к товарам накладных пока в разработке.")},
        {"outgoing kind 1", [&] { SummaryJoinDoc(false, q, jdInvoiceRows, C1, Money(10)); },
         QStringLiteral("Привязка к товарам накладных пока в разработке.")},
        {"SummaryJoin of ID 0", [&] { SummaryJoin(true, 0); }, noId},
        {"SummaryJoin of a missing payment", [&] { SummaryJoin(true, 987654); },
         QStringLiteral("Не удается найти указанную запись в документах оплаты (!987654")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A call that throws nothing gives an empty text here and so fails the comparison.
        EXPECT_EQ(ErrorOf(c.call), c.want);
    }
    // Checked once after all the calls, over both tables, so a row written by any of them makes
    // the sum differ from 0.
    EXPECT_EQ(Value(QStringLiteral("select (select count(*) from in_payment_joins) + (select count(*) from out_payment_joins) from rdb$database")).toInt64(), 0);
}

TEST_F(settlements_SummaryJoin, OutgoingPaymentsBindSupplierContracts)
{
    const qint64 supplierContract = Contract(false, A, 2024, 1, 3, Money(300));
    const qint64 q = Payment(false, A, Money(1000));
    SummaryJoinDoc(false, q, jdContract, supplierContract, Money(120));
    EXPECT_EQ(Joins(q, QStringLiteral("out")), QStringList{J("C", supplierContract, Money(120))});

    // The rest goes to open supplier contracts only: never client contracts or participants.
    const qint64 q2 = Payment(false, A, Money(1000));
    // The contract of 300 already has 120 from q, so 180 is open. q2 takes that and leaves 820
    // unbound, although A still has client documents open for 1500.
    SummaryJoin(false, q2);
    EXPECT_EQ(Joins(q2, QStringLiteral("out")), QStringList{J("C", supplierContract, Money(180))});
}

TEST_F(settlements_SummaryJoin, SummaryJoinBindsOldestFirst)
{
    // Never candidates: a participant under a contract, one of a cancelled job, one of B.
    Participant(A, 2023, 12, 1, Money(50), C1);
    Participant(A, 2023, 12, 2, Money(50), 0, true);
    Participant(B, 2023, 12, 3, Money(50));
    const qint64 p = Payment(true, A, Money(1000));
    SummaryJoin(true, p);
    // S of 5 January takes 200, C1 takes its full 600, and the last 200 goes to C2 as a partial
    // binding.
    EXPECT_EQ(Joins(p), (QStringList{J("S", S, Money(200)), J("C", C1, Money(600)), J("C", C2, Money(200))}));

    // A second payment finds only C2's open 500 and leaves the rest unbound; a third finds nothing.
    const qint64 p2 = Payment(true, A, Money(1000));
    SummaryJoin(true, p2);
    EXPECT_EQ(Joins(p2), QStringList{J("C", C2, Money(500))});
    const qint64 p3 = Payment(true, A, Money(10));
    SummaryJoin(true, p3);
    EXPECT_TRUE(Joins(p3).isEmpty());
}

TEST_F(settlements_SummaryJoin, SummaryJoinTakesAnExcessOffTheNewestDocument)
{
    const qint64 p = Payment(true, A, Money(600));
    Join(p, C1, Money(500));
    Join(p, C2, Money(400));
    // The bindings come to 900 on a payment of 600. The excess of 300 is taken from C2, the later
    // contract, which goes from 400 to 100 while C1 is untouched.
    SummaryJoin(true, p);
    EXPECT_EQ(Joins(p), (QStringList{J("C", C1, Money(500)), J("C", C2, Money(100))}));

    // An excess larger than the newest binding deletes it and goes on to the older one.
    Exec(QStringLiteral("update in_payments set summary = 300 where id = :p"), {p});
    // Now 500 + 100 is bound against 300. Deleting the C2 row removes 100 of the excess, and the
    // other 200 comes off C1, leaving 300.
    SummaryJoin(true, p);
    EXPECT_EQ(Joins(p), QStringList{J("C", C1, Money(300))});
}

TEST_F(settlements_SummaryJoin, ExactMoneyWithTheDefaultRounding)
{
    Exec(QStringLiteral("update out_orgs_contracts set summary = 600.0050 where id = :c"), {C1});
    const qint64 p = Payment(true, A, Currency::fromRaw(10000049));
    // 1000.0049 is rounded to 1000.00 first; after S and C1, 1000 - 200 - 600.0050 leaves the
    // tie 199.995, which the default mode (to even) makes 200.00.
    SummaryJoin(true, p);
    // C1 keeps its exact 600.0050, raw 6000050; rounding to hundredths applies to the remainder
    // given to C2, not to a document that is covered in full.
    EXPECT_EQ(Joins(p), (QStringList{J("S", S, Money(200)), J("C", C1, Currency::fromRaw(6000050)), J("C", C2, Money(200))}));

    // The same tie under each program-wide mode.
    struct Case
    {
        int mode;
        int64_t c2raw;
    };
    // In raw units the tie is 1999950. Nearest goes to the even hundredth, 200.00, and up gives
    // the same, while down and truncate both give 199.99.
    const Case cases[] = {{rpNearest, 2000000}, {rpUp, 2000000}, {rpDown, 1999900}, {rpTruncate, 1999900}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Earlier bindings must go first. Otherwise S and C1 would already be covered, and the new
        // payment would go to C2 alone without ever meeting the tie.
        Exec(QStringLiteral("delete from in_payment_joins"));
        setDefaultRoundMode(c.mode);
        const qint64 q = Payment(true, A, Money(1000));
        SummaryJoin(true, q);
        EXPECT_EQ(Joins(q), (QStringList{J("S", S, Money(200)), J("C", C1, Currency::fromRaw(6000050)),
                                         J("C", C2, Currency::fromRaw(c.c2raw))}));
    }
}

TEST_F(settlements_SummaryJoin, OwnTransactionRollsBackAndCallersTransactionIsLeftOpen)
{
    // A trigger that refuses the second binding of a call.
    Exec(QStringLiteral("create exception e_test_second 'second insert'"));
    // The trigger counts the rows the payment already has, so its first binding passes and the
    // second one raises the exception.
    Exec(QStringLiteral("create trigger t_test_second for in_payment_joins before insert as "
                        "begin if ((select count(*) from in_payment_joins where id_in_payments = new.id_in_payments) > 0) "
                        "then exception e_test_second; end"));
    const qint64 p = Payment(true, A, Money(1000));
    // The binding to S has been inserted by the time the one to C1 is refused. With no transaction
    // passed in, the routine has to undo that first row too, so no binding may remain.
    EXPECT_THROW(SummaryJoin(true, p), std::exception);
    EXPECT_TRUE(Joins(p).isEmpty());
    // The trigger has to go before the next part, which needs three bindings on the same payment.
    Exec(QStringLiteral("drop trigger t_test_second"));

    std::unique_ptr<fb::Transaction> tr(dm()->CreateFibTransaction(nullptr, true, false));
    tr->StartTransaction();
    SummaryJoin(true, p, tr.get());
    // The second call runs in the same transaction and so sees the uncommitted 200 on C2, which it
    // cuts to 150. The bindings to S and C1 stay as the first call made them.
    SummaryJoinDoc(true, p, jdContract, C2, Money(150), tr.get());
    ASSERT_TRUE(tr->Active());
    // Read from outside the transaction, the table still looks empty. Together with the check
    // above, this shows that neither routine committed on the caller's behalf.
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payment_joins"), {}, Other()).toInt64(), 0);
    tr->Commit();
    EXPECT_EQ(Joins(p), (QStringList{J("S", S, Money(200)), J("C", C1, Money(600)), J("C", C2, Money(150))}));
}
