// The counterparty balances and turnover statements on a real database: the date rule, the
// filters, the in-place recomputation, the panel sums and the chart data.
#include "CounterpartyCard.h"
#include "MemDataSet.h"
#include "MoneyOrgBalances.h"
#include "MoneyOrgOborot.h"
#include "SettlementsFixture.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Runs the counterparty balances list and the turnover statement on the database that
// SettlementsTest prepares, and checks rows, totals and chart bars against sums worked out by
// hand. Documents go in through SQL helpers, a load fills the shared Rows, Go puts the cursor on
// one counterparty, and M reads amounts from that row, so M needs a successful Go first. Rows is a
// snapshot: a changed document shows after another load or a Recompute. Expected sums start from
// what A already has: contracts C1 for 600 and C2 for 700, and services for 200.
class settlements_Balances : public SettlementsTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it provides the connection that Value and Id query
        // here.
        SettlementsTest::SetUp();
        // The date comes from the database rather than from the test machine's clock, so offsets
        // such as "one day overdue" hold even when the two clocks differ.
        Today = Value(QStringLiteral("select current_date from rdb$database")).toDateTime();
        Sale = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, invoice_type) values ('Продажа', 1, 0) returning id"));
    }
    // Whole days relative to the server date: -1 is yesterday, 5 is five days ahead.
    Variant Day(int offset) const { return Variant::fromDateTime(Today + offset); }
    void Deadline(const char *table, qint64 id, int offset)
    {
        // The table name is put into the text because SQL can't bind an identifier; the date and
        // the ID are bound as parameters.
        Exec(QStringLiteral("update %1 set pay_deadline = :d where id = :i").arg(QLatin1String(table)), {Day(offset), id});
    }
    // Dates the payment relative to the server date, unlike Payment, which takes a calendar date.
    // True writes to in_payments, which lowers the balance; false writes to out_payments, which
    // raises it. A storage of 0 is stored as null.
    qint64 PaymentOn(bool in, qint64 org, Currency sum, int offset, qint64 storage = 0)
    {
        return Id(QStringLiteral("insert into %1_payments (id_orgs, summary, date_doc, type_doc, id_storage) values (:o, :s, :d, 0, :st) returning id")
                      .arg(in ? QStringLiteral("in") : QStringLiteral("out")),
                  {org, sum, Day(offset), storage ? Variant(storage) : Variant::null()});
    }
    // Replaces the whole input, so no filter or date is carried over from an earlier load. Model
    // is a member because Recompute is later called on the same object that filled Rows.
    void Load(TMoneyOrgBalancesInput in)
    {
        Model.Input = in;
        Model.Open(db(), &Rows);
    }
    // Leaves the cursor on the first matching row, where M then reads. On failure the cursor
    // stands past the last row, hence the ASSERT_TRUE before reading. With storage 0 the storage
    // isn't compared, so in a list detailed by storage this finds whichever row of the
    // counterparty comes first.
    bool Go(qint64 org, qint64 storage = 0)
    {
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            if (Rows.FieldByName(QStringLiteral("ID"))->AsLargeInt() == org
                && (storage == 0 || Rows.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt() == storage))
                return true;
        return false;
    }
    // Reads a null as zero, so a sum the query left empty compares equal to Money(0). A test that
    // must tell null from zero has to look at the field itself.
    Currency M(const char *field)
    {
        const Variant v = Rows.FieldByName(QLatin1String(field))->Value();
        return v.isNullOrEmpty() ? Currency() : v.toCurrency();
    }

    DateTime Today = 0;
    qint64 Sale = 0;
    TMoneyOrgBalances Model;
    MemDataSet Rows;
};

TEST_F(settlements_Balances, WithoutDateEverythingCountsAndOverdueIsAgainstTheServerDate)
{
    // C1 fell due yesterday and C2 falls due in ten days, so of the two contracts C1 alone can add
    // to the overdue column.
    Deadline("out_orgs_contracts", C1, -1);
    Deadline("out_orgs_contracts", C2, 10);
    const qint64 later = PaymentOn(true, A, Money(300), 5); // after today: counts only without a date
    Join(later, C1, Money(300));

    Load({});
    ASSERT_TRUE(Go(A));
    // 600 + 700 + 200 - 300 = 1200. The open documents give the same 1200, because the payment is
    // bound in full to C1 and leaves 300 of its 600 open.
    EXPECT_EQ(M("BALANCE"), Money(600 + 700 + 200 - 300));
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(300 + 700 + 200));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(300)) << "C1's open part is overdue, C2's deadline lies ahead";
    EXPECT_EQ(M("DEBET_DOC_BALANCE_BAD"), Money(0));

    TMoneyOrgBalancesInput at;
    // With the date set to today, the payment dated five days ahead drops out together with its
    // binding: the balance goes back to 1500 and C1 is overdue by its full 600.
    at.Date = Today;
    Load(at);
    ASSERT_TRUE(Go(A));
    EXPECT_EQ(M("BALANCE"), Money(1500)) << "the later payment is left out";
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(600)) << "nor does its binding pay C1";
}

TEST_F(settlements_Balances, BalanceFiltersAndNetBalance)
{
    // B: a contract paid off by an unbound payment, so balance 0 with an overdue part.
    const qint64 cb = Contract(true, B, 2024, 1, 1, Money(100));
    Deadline("out_orgs_contracts", cb, -3);
    // Deliberately not joined to the contract: the balance becomes 100 - 100 = 0 while the
    // contract itself stays open and overdue, which separates filter 0 from filter 2.
    PaymentOn(true, B, Money(100), -2);
    // X: both sides, net credit 300.
    const qint64 X = Org(QStringLiteral("X"));
    // Our payment of 500 is a debit and their contract of 800 a credit: 500 - 800 = -300.
    PaymentOn(false, X, Money(500), -1);
    Contract(false, X, 2024, 1, 1, Money(800));

    // Which of A, B and X each filter must list. Filter 0 drops the zero balance of B, filter 1
    // keeps it, and filter 2 keeps counterparties with an overdue part. A is absent under 2
    // because no deadline has been set on its contracts in this test.
    struct Case
    {
        int filter;
        bool a, b, x;
    } cases[] = {{0, true, false, true}, {1, true, true, true}, {2, false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        TMoneyOrgBalancesInput in;
        in.OstatFilter = c.filter;
        Load(in);
        EXPECT_EQ(Go(A), c.a);
        EXPECT_EQ(Go(B), c.b);
        EXPECT_EQ(Go(X), c.x);
    }
    Load({});
    ASSERT_TRUE(Go(X));
    EXPECT_EQ(M("BALANCE"), Money(-300));
    // The two sides are netted before they are split into columns: X shows 0 and 300, not 500 and
    // 800.
    EXPECT_EQ(M("DEBET_BALANCE"), Money(0));
    EXPECT_EQ(M("KREDIT_BALANCE"), Money(300));
}

// A receipt of the cash desk is paid at the desk: neither its sale nor its return leaves a
// nameless debtor or creditor, even where the reason (as in a database made before) is marked
// as money of the buyer; a sale on account under an ordinary reason still counts.
TEST_F(settlements_Balances, ReceiptsOfTheCashDeskOweNothing)
{
    // Both cash reasons carry is_money_client = 1 on purpose. By that flag alone their invoices
    // would count, so the test shows that is_cash_reason takes precedence.
    const qint64 cashSale = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, is_cash_reason, invoice_type, is_out) "
                                              "values ('Розничная продажа', 1, 1, 0, 1) returning id"));
    const qint64 cashReturn = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, is_cash_reason, invoice_type, is_in) "
                                                "values ('Розничный возврат', 1, 1, 2, 1) returning id"));
    // No id_orgs here: if this receipt counted, the list would gain a row with a null ID, which is
    // what the loop below looks for.
    Id(QStringLiteral("insert into out_invoices (date_doc, id_doc_reasons, summary_price) values ('2024-01-15', :r, 69.40) returning id"),
       {cashSale});
    Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, '2024-01-15', :r, 10) "
                      "returning id"),
       {A, cashSale});
    Id(QStringLiteral("insert into in_invoices (date_doc, id_doc_reasons, summary_price) values ('2024-01-16', :r, 20) returning id"),
       {cashReturn});
    Load({});
    bool nameless = false;
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        nameless = nameless || Rows.FieldByName(QStringLiteral("ID"))->IsNull();
    EXPECT_FALSE(nameless);
    ASSERT_TRUE(Go(A));
    // Still 1500: the cash receipt of 10 made out to A would have made it 1510.
    EXPECT_EQ(M("BALANCE"), Money(600 + 700 + 200)) << "the receipt of A counted";

    // The counterpart of the receipts above: same counterparty and date, but an ordinary reason,
    // so its 50 is added and the balance becomes 1550. Rows has to be loaded again to show it.
    Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, '2024-01-15', :r, 50) "
                      "returning id"),
       {A, Sale});
    Load({});
    ASSERT_TRUE(Go(A));
    EXPECT_EQ(M("BALANCE"), Money(600 + 700 + 200 + 50));
}

TEST_F(settlements_Balances, BalanceEqualsTheCardsClosingBalance)
{
    Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, '2024-01-15', :r, 1000) returning id"),
       {A, Sale});
    const qint64 p = Payment(true, A, Money(450), 2024, 2, 1);
    // Binding the payment to C1 moves no money between counterparties, so the balance falls by 450
    // once, through the payment itself.
    Join(p, C1, Money(450));
    Payment(false, A, Money(120), 2024, 2, 3);
    Participant(A, 2024, 2, 5, Money(80));
    Contract(false, A, 2024, 2, 6, Money(333));

    Load({});
    ASSERT_TRUE(Go(A));
    TCounterpartyCard card;
    card.IdOrg = A;
    MemDataSet cardRows;
    card.Open(db(), &cardRows);
    const TCardSummary s = TCardSummary::FromRows(cardRows);
    // The list and the card must agree with each other and with the sum worked out by hand, 1917;
    // comparing them with each other alone would miss an error common to both.
    EXPECT_EQ(M("BALANCE"), s.Balance2());
    EXPECT_EQ(M("BALANCE"), Money(600 + 700 + 200 + 1000 - 450 + 120 + 80 - 333));
}

// IDs of the reasons, filled by settlements_ListAndCard::SetUp and unset before it. Test tables
// pick one by pointer to member.
struct ReasonsAsMade
{
    qint64 Sale, CashSale, CashReturn, Purchase, SupplierReturn;
};

// Loads the same counterparty through the balances list and through the card, so that the two can
// be compared. R.Sale is a different reason from the inherited Sale: the inherited one sets
// is_money_client, while R.Sale leaves the money flags at their defaults.
class settlements_ListAndCard : public settlements_Balances
{
protected:
    void SetUp() override
    {
        settlements_Balances::SetUp();
        // Reasons as a database has them: the flags a reason is given by its kind, the money
        // flags at the columns' defaults (a database made before had its cash desk's so too).
        R.Sale = Id(QStringLiteral("insert into doc_reasons (name, is_out, invoice_type) values ('Реализация', 1, 0) returning id"));
        R.CashSale = Id(QStringLiteral("insert into doc_reasons (name, is_out, is_cash_reason, invoice_type) values ('Розничная продажа', 1, 1, 0) returning id"));
        R.CashReturn = Id(QStringLiteral("insert into doc_reasons (name, is_in, is_cash_reason, invoice_type) values ('Розничный возврат', 1, 1, 2) returning id"));
        R.Purchase = Id(QStringLiteral("insert into doc_reasons (name, is_in, invoice_type) values ('Поступление от поставщика', 1, 0) returning id"));
        R.SupplierReturn = Id(QStringLiteral("insert into doc_reasons (name, is_out, invoice_type) values ('Возврат поставщику', 1, 2) returning id"));
    }
    // An invoice of one row; returns the row's ID.
    qint64 Invoice(bool out, qint64 org, qint64 reason, int day, Currency sum)
    {
        const QString side = out ? QStringLiteral("out") : QStringLiteral("in");
        const qint64 doc = Id(QStringLiteral("insert into %1_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, :d, :r, :s) returning id")
                                  .arg(side),
                              {org, Variant::fromDateTime(dt::EncodeDate(2024, 2, day)), reason, sum});
        // The marker %1 occurs twice, and arg replaces both, so the table and its header column
        // stay on the same side.
        return Id(QStringLiteral("insert into %1_invoices_rows (id_%1_invoices, summary_price) values (:h, :s) returning id").arg(side), {doc, sum});
    }
    // A payment bound to an invoice row for its whole sum: ours to an incoming row, theirs to an
    // outgoing one.
    void PayRow(bool theirs, qint64 org, qint64 row, Currency sum)
    {
        const qint64 p = Payment(theirs, org, sum, 2024, 2, 10);
        Exec(theirs ? QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_invoices_rows, summary) values (:p, :r, :s)")
                    : QStringLiteral("insert into out_payment_joins (id_out_payments, id_in_invoices_rows, summary) values (:p, :r, :s)"),
             {p, row, sum});
    }
    // The list's row and the card's panel of one counterparty.
    struct Both
    {
        Currency ListBalance, ListDebetBad, ListKreditBad;
        TCardSummary Card;
    };
    Both Read(qint64 org)
    {
        Both b;
        TMoneyOrgBalancesInput in;
        // Filter 1 keeps zero balances in the list. Without it a settled counterparty would be
        // missing, and its deviation columns would be compared as zeros without having been read.
        in.OstatFilter = 1;
        Load(in);
        if (Go(org)) {
            b.ListBalance = M("BALANCE");
            b.ListDebetBad = M("DEBET_DOC_BALANCE_BAD");
            b.ListKreditBad = M("KREDIT_DOC_BALANCE_BAD");
        }
        TCounterpartyCard card;
        card.IdOrg = org;
        MemDataSet rows;
        card.Open(db(), &rows);
        b.Card = TCardSummary::FromRows(rows);
        return b;
    }
    // Takes both results as read and doesn't reload. Failures are reported at these lines, so
    // callers set a SCOPED_TRACE to tell which case they belong to.
    void ExpectAgree(const Both &b)
    {
        EXPECT_EQ(b.ListBalance, b.Card.Balance2());
        EXPECT_EQ(b.ListDebetBad, b.Card.DebetBadSummaryJoin);
        EXPECT_EQ(b.ListKreditBad, b.Card.KreditBadSummaryJoin);
    }
    ReasonsAsMade R;
};

// A named buyer at the cash desk owes nothing, in the list and in the card alike; a sale on
// account and a return to the supplier count in both.
TEST_F(settlements_ListAndCard, AgreeOnEveryKindOfInvoiceOfANamedCounterparty)
{
    // The balance is what an invoice of 100 must leave: positive when the counterparty owes us,
    // negative when we owe it, and 0 for the cash desk in both directions.
    struct Case
    {
        const char *name;
        bool out;
        qint64 ReasonsAsMade::*reason;
        int balance;
    } cases[] = {
        {"a cash receipt", true, &ReasonsAsMade::CashSale, 0},
        {"a cash return", false, &ReasonsAsMade::CashReturn, 0},
        {"a sale on account", true, &ReasonsAsMade::Sale, 100},
        {"a purchase", false, &ReasonsAsMade::Purchase, -100},
        {"a return to the supplier", true, &ReasonsAsMade::SupplierReturn, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a counterparty of its own, so invoices of earlier cases can't leak into
        // its balance.
        const qint64 org = Org(QString::fromUtf8(c.name));
        Invoice(c.out, org, R.*c.reason, 3, Money(100));
        const Both b = Read(org);
        ExpectAgree(b);
        EXPECT_EQ(b.Card.Balance2(), Money(c.balance));
        EXPECT_TRUE(b.Card.DebetBadSummaryJoin.isZero());
        EXPECT_TRUE(b.Card.KreditBadSummaryJoin.isZero());
    }
}

// A return to the supplier is set against the purchase it comes from or refunded by the
// supplier's payment bound to it: either way no deviation is left. A payment nothing is bound
// to is still shown.
TEST_F(settlements_ListAndCard, ASupplierReturnLeavesNoUnexplainedDeviation)
{
    const qint64 sup = Org(QStringLiteral("Поставщик"));
    const qint64 purchase = Invoice(false, sup, R.Purchase, 1, Money(1000));
    const qint64 back = Invoice(true, sup, R.SupplierReturn, 3, Money(200));
    // The steps build on each other and must run in this order: -1000 + 200 = -800, then +1000
    // gives 200, then -200 gives 0, then -50 gives -50. In the last step the unbound 50 is also
    // the credit deviation.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        int balance, debetBad, kreditBad;
    } steps[] = {
        {"the purchase unpaid", [] {}, -800, 0, 0},
        {"the purchase paid", [&] { PayRow(false, sup, purchase, Money(1000)); }, 200, 0, 0},
        {"the return refunded", [&] { PayRow(true, sup, back, Money(200)); }, 0, 0, 0},
        {"a payment bound to nothing", [&] { Payment(true, sup, Money(50), 2024, 2, 11); }, -50, 0, 50},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        const Both b = Read(sup);
        ExpectAgree(b);
        EXPECT_EQ(b.Card.Balance2(), Money(s.balance));
        EXPECT_EQ(b.Card.DebetBadSummaryJoin, Money(s.debetBad));
        EXPECT_EQ(b.Card.KreditBadSummaryJoin, Money(s.kreditBad));
    }
}

TEST_F(settlements_Balances, RecomputingOneCounterpartyKeepsEachStorageApart)
{
    // Storages are identified by organisation records here, so two more are created to serve as
    // them.
    const qint64 st1 = Org(QStringLiteral("Склад 1")), st2 = Org(QStringLiteral("Склад 2"));
    Exec(QStringLiteral("update out_orgs_contracts set id_storage = :s where id = :c"), {st1, C1});
    Exec(QStringLiteral("update out_orgs_contracts set id_storage = :s where id = :c"), {st2, C2});
    // There is no where clause, so A's services of 200 go to the second storage: 600 stands at st1
    // and 700 + 200 = 900 at st2.
    Exec(QStringLiteral("update service_job_journal set id_storage = :s"), {st2});
    const qint64 paidOff = PaymentOn(false, B, Money(40), -1, st1);
    TMoneyOrgBalancesInput in;
    in.DetailStorages = true;
    Load(in);
    ASSERT_TRUE(Go(A, st1));
    EXPECT_EQ(M("BALANCE"), Money(600));
    ASSERT_TRUE(Go(A, st2));
    EXPECT_EQ(M("BALANCE"), Money(900));

    // Documents of both A and B change before A alone is recomputed. B's row must go on showing
    // the deleted payment's 40, which proves that Recompute touched no row but A's.
    PaymentOn(true, A, Money(150), -1, st2);
    Exec(QStringLiteral("delete from out_payments where id = :p"), {paidOff});
    Model.Recompute(db(), Rows, A);
    ASSERT_TRUE(Go(A, st1));
    EXPECT_EQ(M("BALANCE"), Money(600)) << "the other storage's row keeps its own sums";
    ASSERT_TRUE(Go(A, st2));
    EXPECT_EQ(M("BALANCE"), Money(750));
    EXPECT_EQ(M("KREDIT_SUMMARY"), Money(150));
    ASSERT_TRUE(Go(B, st1));
    EXPECT_EQ(M("BALANCE"), Money(40)) << "other counterparties stay as loaded";

    // Nothing is left for B, yet its row and name remain and its sums become null. IsNull is
    // checked directly because M would turn the null into zero.
    Model.Recompute(db(), Rows, B);
    ASSERT_TRUE(Go(B, st1)) << "a counterparty with nothing left keeps its row";
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("B"));
    EXPECT_TRUE(Rows.FieldByName(QStringLiteral("BALANCE"))->IsNull());
    // The totals are taken from the rows in memory, so they follow the recomputation: 600 + 750 =
    // 1350, without the 40 that B had.
    EXPECT_EQ(TMoneyOrgBalances::Totals(Rows).Debet, Money(600 + 750));
}

TEST_F(settlements_Balances, ChartOfFortyFiveCounterpartiesHasThirtyOneBars)
{
    Exec(QStringLiteral("delete from in_payment_joins"));
    // Odd numbers become debit balances and even ones credit balances, so the pie below has
    // negative amounts to turn into absolute ones. The number is padded to two digits.
    for (int i = 1; i <= 45; ++i)
        PaymentOn(i % 2 == 0, Org(QStringLiteral("Орг %1").arg(i, 2, 10, QLatin1Char('0'))), Money(i), -1);
    // Equal payments both ways give B a zero balance; filter 1 keeps that row in the list, so the
    // pie has a row to skip.
    PaymentOn(true, B, Money(5), -1);
    PaymentOn(false, B, Money(5), -1);
    TMoneyOrgBalancesInput in;
    in.OstatFilter = 1;
    Load(in);
    TMoneyOrgBalances::SetOrder(Rows, 2);
    const int rows = Rows.RecordCount();
    MemDataSet bars;
    // Thirty counterparties have bars of their own and the rest share the last one. A bar's ID is
    // its position negated, -1 to -31, while the counterparty's ID is in "Номер", which is 0 for
    // the shared bar.
    EXPECT_EQ(FillBalancesChart(Rows, bars, false), 31);
    bars.Last();
    EXPECT_EQ(bars.FieldByName(QStringLiteral("Наименование"))->AsString(), QStringLiteral("Другие"));
    EXPECT_EQ(bars.FieldByName(QStringLiteral("ID"))->AsLargeInt(), -31);
    EXPECT_EQ(bars.FieldByName(QStringLiteral("Номер"))->AsLargeInt(), 0);
    bars.First();
    EXPECT_EQ(bars.FieldByName(QStringLiteral("ID"))->AsLargeInt(), -1);
    EXPECT_EQ(bars.FieldByName(QStringLiteral("Номер"))->AsLargeInt(), A) << "the largest debit balance first";
    MemDataSet pie;
    // The pie isn't cut at thirty: each row with a non-zero balance gets a slice.
    EXPECT_EQ(FillBalancesChart(Rows, pie, true), rows - 1) << "B's zero balance gives no slice";
    for (pie.First(); !pie.Eof(); pie.Next())
        EXPECT_GT(pie.FieldByName(QStringLiteral("Остаток"))->AsCurrency(), Currency()) << "absolute balances";
}

// Fills the inherited Rows from the turnover statement, so Go and M work on it as they do on the
// balances list. The model is local to the load, since nothing here recomputes a row in place.
class settlements_Oborot : public settlements_Balances
{
protected:
    void LoadOborot(TMoneyOrgOborotInput in)
    {
        TMoneyOrgOborot m;
        m.Input = in;
        m.Open(db(), &Rows);
    }
};

TEST_F(settlements_Oborot, ClosingIsOpeningPlusTurnoverOnEveryRowAndInThePanel)
{
    Payment(true, A, Money(250), 2024, 1, 20);
    Payment(false, B, Money(90), 2024, 2, 15);
    const qint64 Z = Org(QStringLiteral("Z"));
    Payment(true, Z, Money(60), 2024, 2, 1);
    Payment(false, Z, Money(60), 2024, 2, 2); // zero balances, some turnover

    // A start of 0 means no beginning: all documents fall into the turnover and each opening
    // balance is zero. With 1 February, earlier documents move into the opening balance instead.
    for (DateTime start : {DateTime(0), dt::EncodeDate(2024, 2, 1)}) {
        SCOPED_TRACE(start);
        TMoneyOrgOborotInput in;
        in.MinDate = start;
        LoadOborot(in);
        EXPECT_TRUE(Go(Z)) << "turnover keeps a row under the non-zero filter";
        for (Rows.First(); !Rows.Eof(); Rows.Next()) {
            EXPECT_EQ(M("BALANCE2"), M("BALANCE1") + M("DEBET_SUMMARY") - M("KREDIT_SUMMARY"));
            if (start == 0)
                EXPECT_EQ(M("BALANCE1"), Currency());
        }
        const TMoneyOrgOborotTotals t = TMoneyOrgOborot::Totals(Rows);
        EXPECT_EQ(t.Balance2(), t.Balance1() + t.Summary());
    }
    TMoneyOrgOborotInput in;
    in.MinDate = dt::EncodeDate(2024, 2, 1);
    LoadOborot(in);
    ASSERT_TRUE(Go(A));
    // C1 and the services precede February, as does the payment of 250, so A opens with 550. C2 is
    // dated within the period and appears as turnover of 700.
    EXPECT_EQ(M("BALANCE1"), Money(600 + 200 - 250));
    EXPECT_EQ(M("DEBET_CONTRACTS"), Money(700));

    // "Остаток (-)" orders by the closing balance, largest first.
    TMoneyOrgOborot::SetOrder(Rows, 2);
    Rows.First();
    // The first row only supplies the starting value; the loop compares from the second row on.
    // Equal balances are allowed next to each other.
    Currency previous = M("BALANCE2");
    for (Rows.Next(); !Rows.Eof(); Rows.Next()) {
        EXPECT_LE(M("BALANCE2"), previous);
        previous = M("BALANCE2");
    }
}

TEST_F(settlements_Oborot, InvoiceRuleAndServices)
{
    // The flag is written to both money columns, for the client and for the supplier. Invoices
    // count when it is set, whatever the type, and invoices of type 2 count even without it.
    struct Case
    {
        int flag, type;
        bool counts;
    } cases[] = {{1, 0, true}, {1, 1, true}, {1, 2, true}, {0, 0, false}, {0, 1, false}, {0, 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("flag %1 type %2").arg(c.flag).arg(c.type).toStdString());
        // Leaves one pair of invoices per case; otherwise those of an earlier counting case would
        // keep B in the statement.
        Exec(QStringLiteral("delete from out_invoices"));
        Exec(QStringLiteral("delete from in_invoices"));
        const qint64 r = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, is_money_supplier, invoice_type) values ('r', :f, :f, :t) returning id"),
                            {c.flag, c.type});
        Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, '2024-02-02', :r, 11) returning id"), {B, r});
        Id(QStringLiteral("insert into in_invoices (id_orgs, date_doc, id_doc_reasons, summary_price) values (:o, '2024-02-02', :r, 5) returning id"), {B, r});
        TMoneyOrgOborotInput in;
        // Filter 1 doesn't hide zero balances, so when B is missing it is because its invoices
        // weren't counted, not because of the filter.
        in.OstatFilter = 1;
        LoadOborot(in);
        ASSERT_EQ(Go(B), c.counts) << "B has no other document";
        if (c.counts) {
            EXPECT_EQ(M("DEBET_INVOICES"), Money(11));
            EXPECT_EQ(M("KREDIT_INVOICES"), Money(5));
        }
    }
    // The 31 is covered by contract C1 and must not be charged a second time as a service; the 17
    // belongs to a cancelled job. Were they counted, the services would show 248 instead of 200.
    Participant(A, 2024, 2, 3, Money(31), C1);        // under a contract
    Participant(A, 2024, 2, 3, Money(17), 0, true);   // cancelled
    for (DateTime start : {DateTime(0), dt::EncodeDate(2024, 2, 1)}) {
        TMoneyOrgOborotInput in;
        in.MinDate = start;
        LoadOborot(in);
        ASSERT_TRUE(Go(A));
        SCOPED_TRACE(start);
        // The services of 200 precede February: from the beginning they are turnover, and from 1
        // February they join C1 in an opening debit of 800.
        EXPECT_EQ(M("DEBET_SERVICE_JOBS"), start == 0 ? Money(200) : Money(0));
        EXPECT_EQ(M("DEBET_SUMMARY1"), start == 0 ? Money(0) : Money(600 + 200));
    }
    // Balances, by contrast, count the cancelled job's participant.
    Load({});
    ASSERT_TRUE(Go(A));
    // 1500 + 17 = 1517. The 31 under the contract stays out here as well.
    EXPECT_EQ(M("BALANCE"), Money(600 + 700 + 200 + 17));
}

} // namespace
