// The check of bindings and the supplier contracts list on a real database.
#include "CheckPayTovar.h"
#include "ContractsInQuery.h"
#include "SettlementsFixture.h"
#include "zvWaitUnit1.h"

#include <gtest/gtest.h>

namespace {

// Exercises the check of payments against their bindings and, further down, the list of supplier
// contracts, on rows written straight into a real database. A check test inserts payments and
// bindings, calls Load, finds a row through Listed, and then reads its columns with Col or repairs
// it. Listed, Col and RepairOne share the cursor of Check.Query, so their order matters, while
// Bound asks the database itself and sees a repair without a reload. The list tests compare the
// document numbers left in TContractsInQuery after each filter, refresh or deletion.
class settlements_CheckPay : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        Check.PauseMs = 0;
    }
    // Stops with the cursor on the payment's row, so a Col or RepairOne after a true result works
    // on that row. After false the cursor is past the end, hence the ASSERT_TRUE before such
    // calls.
    bool Listed(qint64 payment)
    {
        for (Check.Query.First(); !Check.Query.Eof(); Check.Query.Next())
            if (Check.CurrentID() == payment)
                return true;
        return false;
    }
    Currency Col(const char *f) { return Check.Query.FieldByName(QLatin1String(f))->AsCurrency(); }
    // The coalesce turns a payment without bindings into 0, which the tests compare with an empty
    // Currency.
    Currency Bound(qint64 payment)
    {
        return Value(QStringLiteral("select coalesce(sum(summary), 0) from in_payment_joins where id_in_payments = :p"), {payment}).toCurrency();
    }
    TCheckPayTovar Check;
};

TEST_F(settlements_CheckPay, ConsistentPaymentsAreNotListedAndMarkedOnesLoseTheirBindings)
{
    const qint64 fine = Payment(true, A, Money(600));
    Join(fine, C1, Money(600));
    const qint64 marked = Payment(true, A, Money(100));
    // The mark contradicts the 40 bound below. The repair resolves it by dropping the binding, not
    // the mark, so the whole 100 is then reported as unbound.
    Exec(QStringLiteral("update in_payments set is_without_joins = 1 where id = :p"), {marked});
    Join(marked, C2, Money(40));
    Check.Load();
    EXPECT_FALSE(Listed(fine));
    ASSERT_TRUE(Listed(marked));
    Check.RepairOne();
    EXPECT_EQ(Bound(marked), Currency()) << "a marked payment binds nothing";
    Check.Load(marked);
    EXPECT_EQ(Check.CurrentID(), marked) << "still listed: its sum is not bound";
    EXPECT_EQ(Col("SUMMARY_BAD"), Money(100));
}

TEST_F(settlements_CheckPay, ForeignBindingsAreCountedAndCleaned)
{
    // The payment of 90 is made up of two foreign bindings: 50 to a participant entry that hangs
    // under contract C1, and 40 to a contract of another organisation.
    const qint64 contractS = Participant(A, 2024, 1, 6, Money(50), C1);
    const qint64 pay = Payment(true, A, Money(90));
    Exec(QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :s, 50)"), {pay, contractS});
    const qint64 cb = Contract(true, B, 2024, 1, 1, Money(40));
    Join(pay, cb, Money(40));

    Check.Load();
    ASSERT_TRUE(Listed(pay));
    EXPECT_EQ(Col("SUMMARY_JOIN1"), Money(90)) << "the participant under a contract and B's contract";

    // The filter narrows the counted sum from 90 to the 50 that belongs to A, but the payment
    // itself stays listed.
    Check.Input.Org1ID = A;
    Check.Load();
    ASSERT_TRUE(Listed(pay));
    EXPECT_EQ(Col("SUMMARY_JOIN1"), Money(50)) << "only A's documents count with the filter";

    TMyWait wait(QStringLiteral("Идет проверка всех оплат с ошибочными привязками"), nullptr, nullptr, true);
    // Clean still runs with the filter on A. It returns 1 although two bindings disappear, so the
    // result is not a count of bindings.
    EXPECT_EQ(Check.Clean(wait), 1);
    EXPECT_EQ(Bound(pay), Currency()) << "every foreign binding goes, whatever the filter";
}

TEST_F(settlements_CheckPay, RepairsBalanceOverAndUnderBoundPaymentsAndStopEndsAfterTheRow)
{
    const qint64 over = Payment(true, A, Money(500));
    Join(over, C1, Money(600));
    const qint64 under = Payment(true, A, Money(300));
    Join(under, C2, Money(100));
    // Load with an id leaves that payment current, which is what RepairOne needs; no Listed call
    // is made here.
    Check.Load(over);
    Check.RepairOne();
    EXPECT_EQ(Bound(over), Money(500));

    const qint64 under2 = Payment(true, B, Money(10));
    (void)under2;
    Check.Load();
    TMyWait wait(QStringLiteral("Идет согласование сумм"), nullptr, nullptr, true);
    int rows = 0;
    // The stop is requested from inside the callback, after the first row is finished. RepairAll
    // has to notice it before taking another row and report the broken run by returning false.
    Check.AfterRow = [&] {
        if (++rows == 1)
            wait.SetStopped(true);
    };
    EXPECT_FALSE(Check.RepairAll(wait));
    EXPECT_EQ(rows, 1) << "stopped after the first row";
    EXPECT_EQ(Bound(under), Money(100)) << "pass 3 never ran";

    wait.SetStopped(false);
    // The callback holds references to the local rows and wait, while Check is a fixture member
    // that outlives this body, so it is detached before the next run.
    Check.AfterRow = nullptr;
    EXPECT_TRUE(Check.RepairAll(wait));
    EXPECT_EQ(Bound(under), Money(300));
    EXPECT_EQ(wait.Text(), QStringLiteral("3/3: Идет согласование недоплат"));
}

class settlements_ContractsIn : public SettlementsTest
{
protected:
    // Inserts a contract of supplier B. Start, end and term may each be a null Variant, which is
    // how the tests build contracts without them.
    qint64 In(const QString &number, Variant start, Variant end, Variant days)
    {
        return Id(QStringLiteral("insert into in_orgs_contracts (id_orgs, date_doc, number_doc, date_start, date_end, days_end, summary)"
                                 " values (:o, '2024-01-01', :n, :s, :e, :d, 10) returning id"),
                  {B, number, start, end, days});
    }
    // Keeps the order of the list, and the tests compare that too. Their numbers begin so that the
    // order of insertion and the order of the text agree.
    QStringList Numbers()
    {
        QStringList out;
        for (List.List.First(); !List.List.Eof(); List.List.Next())
            out << List.List.FieldByName(QStringLiteral("NUMBER_DOC"))->AsString();
        return out;
    }
    TContractsInQuery List;
};

TEST_F(settlements_ContractsIn, StatusesOverStartEndAndTerm)
{
    // The offsets count from the database's own current date, not from the clock of the test
    // process.
    const DateTime today = Value(QStringLiteral("select current_date from rdb$database")).toDateTime();
    auto d = [&](int offset) { return Variant::fromDateTime(today + offset); };
    In(QStringLiteral("1 end ahead"), d(-10), d(5), Variant::null());
    In(QStringLiteral("2 term ahead"), d(-10), Variant::null(), 20);
    In(QStringLiteral("3 end passed"), d(-10), d(-1), Variant::null());
    In(QStringLiteral("4 term passed"), d(-10), Variant::null(), 5);
    In(QStringLiteral("5 end passed term ahead"), d(-10), d(-1), 30);
    In(QStringLiteral("6 no start"), Variant::null(), d(-1), Variant::null());
    In(QStringLiteral("7 no end no term"), d(-10), Variant::null(), Variant::null());
    // Indexed by Filter.Status: 0 lists everything, 1 the contracts still running, 2 the ended
    // ones. A term counts from the start: -10 + 20 is ten days ahead, -10 + 5 is five days ago.
    // Contract 5 ended yesterday but its term reaches -10 + 30 = 20 days ahead, and the later
    // limit wins. Contracts 6 and 7, lacking a start or both limits, appear under status 0 alone.
    const QStringList expected[] = {
        {"1 end ahead", "2 term ahead", "3 end passed", "4 term passed", "5 end passed term ahead", "6 no start", "7 no end no term"},
        {"1 end ahead", "2 term ahead", "5 end passed term ahead"},
        {"3 end passed", "4 term passed"}};
    for (int status = 0; status < 3; ++status) {
        SCOPED_TRACE(status);
        List.Filter.Status = status;
        List.Load();
        EXPECT_EQ(Numbers(), expected[status]);
    }
}

TEST_F(settlements_ContractsIn, OneContractRefreshesAndTheTypedSupplierFilters)
{
    const qint64 first = In(QStringLiteral("A-1"), Variant::null(), Variant::null(), Variant::null());
    List.Open(false, first);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("A-1")}) << "a never-opened list opens with that contract";

    const qint64 other = In(QStringLiteral("A-2"), Variant::null(), Variant::null(), Variant::null());
    List.Open(false, other);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));

    List.Filter.OrgText = QStringLiteral("  z ");
    Exec(QStringLiteral("update in_orgs_contracts set number_doc = 'A-2x' where id = :i"), {other});
    // Re-reads the one contract and tests it against the filter. A-1 belongs to the same supplier
    // and would fail the filter too, yet it stays until a full Load.
    List.Open(false, other);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("A-1")}) << "B's name does not contain z: the row leaves";
    // The typed text is trimmed before matching, so the leading space does not hide the supplier,
    // and the full Load brings both contracts back.
    List.Filter.OrgText = QStringLiteral(" b");
    List.Load();
    EXPECT_EQ(List.List.RecordCount(), 2);

    List.Delete(first);
    List.Delete(other);
    EXPECT_TRUE(List.List.Active());
    EXPECT_TRUE(List.List.IsEmpty()) << "deleting the last row leaves an empty list";
}

} // namespace
