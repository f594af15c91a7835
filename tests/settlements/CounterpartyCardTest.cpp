// The counterparty card's block, its summary panel and its row actions on a real database.
#include "CounterpartyCard.h"
#include "MemDataSet.h"
#include "SettlementsFixture.h"

#include <gtest/gtest.h>

namespace {

// Opens the counterparty card on a seeded database and checks the rows it produces, the panel's
// totals and the actions a row allows. SetUp gives X documents whose sums can be added up by hand:
// debits of 500 + 1000 + 50 + 70 + 100 against a credit of 300. Load fills Rows for a period; GoTo
// then puts the cursor on a row of the wanted kind before M, RowId or TCardActions::FromCurrent
// read the current row.
class settlements_CounterpartyCard : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        X = Org(QStringLiteral("X"));
        Storage = Org(QStringLiteral("Аптека 1"));
        const qint64 sale = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, invoice_type) values ('Продажа', 1, 0) returning id"));
        const qint64 ret = Id(QStringLiteral("insert into doc_reasons (name, is_money_client, invoice_type) values ('Возврат', 0, 2) returning id"));
        // A client contract of 500 whose deadline has passed, paid 200 by the counterparty's
        // payment of 300.
        Contract500 = Contract(true, X, 2024, 1, 10, Money(500));
        // 20 January lies before the payment's date, so the contract is overdue for 500 at the end
        // of January and for 300 once the 200 is bound.
        Exec(QStringLiteral("update out_orgs_contracts set pay_deadline = '2024-01-20', number_doc = 'Д-1', id_storage = :s where id = :c"),
             {Storage, Contract500});
        // The three info texts come back joined in COMMENTS. The deadline falls after the 31
        // January end date used by one test, and before the server's today used when there is no
        // end date.
        Sale = Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, pay_deadline, number_doc, info_org, info_storage, info_reason)"
                                 " values (:o, '2024-01-15', :r, 1000, '2024-02-15', 7, 'a', 'b', 'c') returning id"),
                  {X, sale});
        // This deadline has passed too, so a zero overdue sum on the row can only come from its
        // being a return.
        Return = Id(QStringLiteral("insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, pay_deadline) values (:o, '2024-01-15', :r, 50, '2024-01-16') returning id"),
                    {X, ret});
        Service = Participant(X, 2024, 2, 1, Money(70));
        // The counterparty's payment comes first by ID, ours by side at the same time.
        TheirPay = Payment(true, X, Money(300), 2024, 2, 1);
        OurPay = Payment(false, X, Money(100), 2024, 2, 1);
        // Both payments get the same date and time, so neither can order them and the side
        // decides.
        Exec(QStringLiteral("update in_payments set time_doc = '10:00' where id = :p"), {TheirPay});
        Exec(QStringLiteral("update out_payments set time_doc = '10:00' where id = :p"), {OurPay});
        // Binds 200 of the 300, which leaves 300 of the contract open and 100 of the payment
        // unbound.
        Join(TheirPay, Contract500, Money(200));
        // Noise: another counterparty's documents and a cancelled job of X.
        Payment(true, B, Money(999), 2024, 2, 1);
        Contract(true, B, 2024, 1, 12, Money(888));
        // The last argument marks the job cancelled. If the card counted it, Order would show a
        // second 700 and the debit turnover would be 77 higher.
        Participant(X, 2024, 1, 20, Money(77), 0, true);
    }

    // A zero date leaves that end of the period open. A repeated call replaces the content of
    // Rows, so a test can load several periods or reload after a change.
    void Load(qint64 org, DateTime min = 0, DateTime max = 0)
    {
        TCounterpartyCard card;
        card.IdOrg = org;
        card.MinDate = min;
        card.MaxDate = max;
        card.Open(db(), &Rows);
    }
    Currency M(const char *field) { return Cur(Rows, field); }
    // Turns Null and empty values into zero, so an isZero check on the result cannot tell a Null
    // from a stored 0.
    static Currency Cur(MemDataSet &t, const char *field)
    {
        const Variant v = t.FieldByName(QLatin1String(field))->Value();
        return v.isNullOrEmpty() ? Currency() : v.toCurrency();
    }
    // Kinds used here: 0 opening row, 1 totals, 100 our payment, 200 the counterparty's payment,
    // 300 client contract, 400 supplier contract, 500 sale, 550 and 650 returns, 600 purchase, 700
    // service.
    int Kind() { return Rows.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger(); }
    qint64 RowId() { return Rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(); }
    // Stops on the first row of the kind and leaves the cursor there for the reads that follow.
    // Callers wrap it in ASSERT_TRUE because after a miss the cursor is past the last row.
    bool GoTo(int kind)
    {
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            if (Kind() == kind)
                return true;
        return false;
    }
    // Walks the whole set and ends past the last row, so a test must position the cursor again
    // before reading a field.
    QStringList Order()
    {
        QStringList out;
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            out << QString::number(Kind());
        return out;
    }

    qint64 X = 0, Storage = 0, Contract500 = 0, Sale = 0, Return = 0, Service = 0, TheirPay = 0, OurPay = 0;
    MemDataSet Rows;
};

TEST_F(settlements_CounterpartyCard, AllDatesListsEverySourceInOrderWithRunningBalances)
{
    Load(X);
    // Opening, the contract, the sale and the return of one date by ID, the untimed service
    // before the payments, our payment (debit) before theirs at the same time, the totals.
    EXPECT_EQ(Order(), QStringList({"0", "300", "500", "550", "700", "100", "200", "1"}));

    Rows.First();
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Остаток на начало периода"));
    EXPECT_TRUE(Rows.FieldByName(QStringLiteral("DATE_DOC"))->Value().isNullOrEmpty());
    EXPECT_TRUE(M("BALANCE").isZero());
    EXPECT_TRUE(M("DEBET_SUMMARY").isZero());

    // Recomputes the balance from the debit and credit columns alone: 0, 500, 1500, 1550, 1620,
    // 1720 and, after the payment of 300, 1420.
    Currency running;
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        SCOPED_TRACE(Kind());
        // The totals row repeats the period's turnover in the same columns; adding it would count
        // 1420 twice.
        if (Kind() == 1)
            break;
        const Currency prior = running;
        running += M("DEBET_SUMMARY") - M("KREDIT_SUMMARY");
        EXPECT_EQ(M("BALANCE"), running);
        EXPECT_EQ(M("BALANCE_PRIOR"), Kind() == 0 ? running : prior);
        // The signed balance is split by side: a positive one goes to the debit column, a negative
        // one to the credit column without its sign.
        EXPECT_EQ(M("DEBET_BALANCE"), running > Currency() ? running : Currency());
        EXPECT_EQ(M("KREDIT_BALANCE"), running > Currency() ? Currency() : -running);
    }
    EXPECT_EQ(running, Money(1420));

    ASSERT_TRUE(GoTo(300));
    EXPECT_EQ(RowId(), Contract500);
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Договор с покупателем"));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("NUMBER_DOC"))->AsString(), QStringLiteral("Д-1"));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Аптека 1"));
    EXPECT_EQ(M("DOC_SUMMARY_JOIN"), Money(200));
    // 500 less the bound 200; the payment's unbound 100 does not reduce it.
    EXPECT_EQ(M("DOC_BALANCE"), Money(300));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(300));
    EXPECT_TRUE(M("KREDIT_DOC_BALANCE").isZero());

    ASSERT_TRUE(GoTo(500));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("NAME_DOC_REASON"))->AsString(), QStringLiteral("Продажа"));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("COMMENTS"))->AsString(), QStringLiteral("a,b,c"));
    EXPECT_EQ(M("DOC_BALANCE"), Money(1000));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(1000)); // deadline before the server's today

    // The return stays open until a payment bound to it settles it, and is never overdue.
    ASSERT_TRUE(GoTo(550));
    EXPECT_EQ(M("DOC_BALANCE"), Money(50));
    EXPECT_TRUE(M("DEBET_DOC_BALANCE_DEADLINE").isZero());

    ASSERT_TRUE(GoTo(700));
    EXPECT_EQ(RowId(), Service);
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Услуга: "));
    EXPECT_EQ(M("DOC_BALANCE"), Money(70));

    ASSERT_TRUE(GoTo(200));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Входящая выплата "));
    EXPECT_EQ(M("PAY_SUMMARY_JOIN"), Money(200));
    EXPECT_EQ(M("PAY_SUMMARY_JOIN_BAD"), Money(100));
    EXPECT_TRUE(M("DOC_BALANCE").isZero());

    ASSERT_TRUE(GoTo(100));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Исходящая выплата "));
    EXPECT_EQ(M("PAY_SUMMARY_JOIN_BAD"), Money(100));

    ASSERT_TRUE(GoTo(1));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("TYPE_DOC_NAME"))->AsString(), QStringLiteral("Итоги на конец периода"));
    EXPECT_EQ(M("DEBET_SUMMARY"), Money(1720));
    EXPECT_EQ(M("KREDIT_SUMMARY"), Money(300));
    EXPECT_EQ(M("BALANCE"), Money(1420));
    // The documents' open parts: 300 + 1000 + 50 + 70. They equal the balance here only because
    // the two unbound payment parts are both 100 and cancel out.
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(1420));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(1300));
}

TEST_F(settlements_CounterpartyCard, StartDateMovesEarlierDocumentsIntoTheOpeningSums)
{
    Load(X, dt::EncodeDate(2024, 1, 16));
    EXPECT_EQ(Order(), QStringList({"0", "700", "100", "200", "1"}));
    Rows.First();
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), dt::EncodeDate(2024, 1, 16));
    // 500 + 1000 + 50, the documents dated before the 16th.
    EXPECT_EQ(M("BALANCE"), Money(1550));
    EXPECT_EQ(M("DEBET_BALANCE_PRIOR"), Money(1550));
    // The contract enters with 300, not 500: the payment bound to it is later than the start date,
    // but the period has no end, so the binding counts.
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(1350));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(1300));
    ASSERT_TRUE(GoTo(1));
    EXPECT_EQ(M("BALANCE"), Money(1420));
    EXPECT_EQ(M("DEBET_SUMMARY"), Money(170)); // the period's turnover only
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(1420));
}

TEST_F(settlements_CounterpartyCard, EndDateBeforeThePaymentLeavesTheContractUnpaidAndMeasuresOverdueThen)
{
    // The service and both payments of 1 February drop out, and the binding of 200 goes with its
    // payment.
    Load(X, 0, dt::EncodeDate(2024, 1, 31));
    EXPECT_EQ(Order(), QStringList({"0", "300", "500", "550", "1"}));
    ASSERT_TRUE(GoTo(300));
    EXPECT_TRUE(M("DOC_SUMMARY_JOIN").isZero());
    EXPECT_EQ(M("DOC_BALANCE"), Money(500));
    EXPECT_EQ(M("DEBET_DOC_BALANCE_DEADLINE"), Money(500)); // 20 January is before the end
    ASSERT_TRUE(GoTo(500));
    EXPECT_TRUE(M("DEBET_DOC_BALANCE_DEADLINE").isZero()); // 15 February is not
    ASSERT_TRUE(GoTo(1));
    EXPECT_EQ(Rows.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), dt::EncodeDate(2024, 1, 31));

    // The opening sums count the bindings up to the end date only, too.
    Load(X, dt::EncodeDate(2024, 1, 12), dt::EncodeDate(2024, 1, 31));
    Rows.First();
    // Only the contract of 10 January precedes this period, so the opening sum is its open part
    // alone: 500 here, and 300 below, where the end date takes in the payment.
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(500));
    Load(X, dt::EncodeDate(2024, 1, 12), dt::EncodeDate(2024, 2, 28));
    Rows.First();
    EXPECT_EQ(M("DEBET_DOC_BALANCE"), Money(300));
}

TEST_F(settlements_CounterpartyCard, CounterpartyWithoutDocumentsGivesTwoRows)
{
    Load(Org(QStringLiteral("Пустой")), dt::EncodeDate(2024, 1, 1), dt::EncodeDate(2024, 12, 31));
    EXPECT_EQ(Order(), QStringList({"0", "1"}));
    // A supplier-side history gives a credit balance.
    const qint64 s = Org(QStringLiteral("Поставщик"));
    Contract(false, s, 2024, 1, 5, Money(400));
    Payment(false, s, Money(150), 2024, 1, 6);
    Load(s);
    EXPECT_EQ(Order(), QStringList({"0", "400", "100", "1"}));
    ASSERT_TRUE(GoTo(400));
    // The payment of 150 is not bound to the contract, so the document stays open for 400 while
    // the balance falls to 250.
    EXPECT_EQ(M("KREDIT_DOC_BALANCE"), Money(400));
    EXPECT_TRUE(M("DEBET_DOC_BALANCE").isZero());
    ASSERT_TRUE(GoTo(1));
    EXPECT_EQ(M("KREDIT_BALANCE"), Money(250));
    EXPECT_TRUE(M("DEBET_BALANCE").isZero());
}

TEST_F(settlements_CounterpartyCard, SummaryPanelMatchesHandSums)
{
    struct Case
    {
        const char *name;
        DateTime min;
        int open, dTurn, kTurn, dInv, dPay, kPay, dCon, dSrv, close, late, bad;
    };
    // From 16 January the contract and the invoices move into the opening 1550, so their turnover
    // columns are 0 and the debit turnover is 100 + 70.
    const Case cases[] = {
        // No deviation: the return is open, and the payments' unbound parts (100 of ours, 100
        // of theirs) cancel out.
        {"all dates", 0, 0, 1720, 300, 1050, 100, 300, 500, 70, 1420, 1300, 0},
        {"from 16 January", dt::EncodeDate(2024, 1, 16), 1550, 170, 300, 0, 100, 300, 0, 70, 1420, 1300, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Load(X, c.min);
        // Puts the cursor on the totals row, so the check of Kind after FromRows can notice a
        // summary that walked the rows and did not come back.
        Rows.Last();
        const TCardSummary s = TCardSummary::FromRows(Rows);
        EXPECT_EQ(Kind(), 1) << "the panel keeps the position";
        EXPECT_EQ(s.DebetBalance1, Money(c.open));
        EXPECT_TRUE(s.KreditBalance1.isZero());
        EXPECT_EQ(s.DebetSummary, Money(c.dTurn));
        EXPECT_EQ(s.KreditSummary, Money(c.kTurn));
        EXPECT_EQ(s.DebetInvoices, Money(c.dInv));
        EXPECT_EQ(s.DebetPayments, Money(c.dPay));
        EXPECT_EQ(s.KreditPayments, Money(c.kPay));
        EXPECT_EQ(s.DebetContracts, Money(c.dCon));
        EXPECT_EQ(s.DebetServiceJobs, Money(c.dSrv));
        EXPECT_EQ(s.DebetBalance2, Money(c.close));
        EXPECT_EQ(s.DebetDeadline, Money(c.late));
        EXPECT_EQ(s.DebetBadSummaryJoin, Money(c.bad));
        EXPECT_EQ(s.Balance1(), s.DebetBalance1 - s.KreditBalance1);
        EXPECT_EQ(s.Summary(), Money(c.dTurn - c.kTurn));
        EXPECT_EQ(s.Balance2(), s.Balance1() + s.Summary());
    }
}

TEST_F(settlements_CounterpartyCard, ActionsFollowTheRowKind)
{
    Load(X);
    struct Call
    {
        QString who;
        int kind;
        qint64 doc;
        Currency sum;
    };
    std::vector<Call> calls;
    TCardActions a;
    a.IdOrg = X;
    // Records the request without any window. The payment ID is 0 because no existing payment is
    // being edited, and the non-zero result makes PayDocument return true.
    a.EditInPayment = [&](int kind, qint64 org, qint64 pay, qint64 doc, Currency sum) {
        EXPECT_EQ(org, X);
        EXPECT_EQ(pay, 0);
        calls.push_back({QStringLiteral("in"), kind, doc, sum});
        return qint64(5);
    };
    // A result of 0 means no payment came out of the editor, and PayDocument then returns false
    // although the editor was called.
    a.EditOutPayment = [&](int kind, qint64, qint64, qint64 doc, Currency sum) {
        calls.push_back({QStringLiteral("out"), kind, doc, sum});
        return qint64(0);
    };
    // "Опл.док." on the contract asks the incoming editor for kind 2 with its open part.
    ASSERT_TRUE(GoTo(300));
    EXPECT_TRUE(a.PayDocument(TCardActions::FromCurrent(Rows)));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, QStringLiteral("in"));
    EXPECT_EQ(calls[0].kind, 2);
    EXPECT_EQ(calls[0].doc, Contract500);
    EXPECT_EQ(calls[0].sum, Money(300));
    // A purchase goes to the outgoing editor with kind 1; returns do nothing.
    TCardActions::Row purchase;
    purchase.Present = true;
    purchase.TypeDoc = 600;
    purchase.ID = 42;
    purchase.DocBalance = Money(12);
    EXPECT_FALSE(a.PayDocument(purchase));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].who, QStringLiteral("out"));
    EXPECT_EQ(calls[1].kind, 1);
    EXPECT_EQ(calls[1].doc, 42);
    for (int ret : {550, 650}) {
        purchase.TypeDoc = ret;
        EXPECT_FALSE(a.PayDocument(purchase));
    }
    EXPECT_EQ(calls.size(), 2u);

    // "Документ" on a service only warns; the link windows get the side's sum.
    ASSERT_TRUE(GoTo(700));
    EXPECT_FALSE(a.DoDocument(TCardActions::FromCurrent(Rows)));
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Нельзя редактировать отсюда данные по услуге. Обратитесь в техиоддержку"));
    EXPECT_EQ(TCardActions::SeeOplatForNaklSum(TCardActions::FromCurrent(Rows)), Money(70));
    ASSERT_TRUE(GoTo(200));
    // Taken once and kept, because later GoTo calls move the cursor while this payment is still
    // needed for the buttons and the deletion.
    const TCardActions::Row pay = TCardActions::FromCurrent(Rows);
    EXPECT_EQ(TCardActions::SeeOplatNakladSum(pay), Money(300));
    EXPECT_TRUE(TCardActions::SeeOplatForNaklSum(pay).isZero());
    const auto b = TCardActions::CheckButtons(true, pay);
    EXPECT_TRUE(b.PayInvoice && b.SeeOplatNaklads && !b.DoNakl && !b.SeeOplatForNakl);

    // Delete: refused on documents and totals; on a payment after "OK" it goes with its binding.
    for (int kind : {300, 1}) {
        ASSERT_TRUE(GoTo(kind));
        EXPECT_FALSE(a.DeletePayment(TCardActions::FromCurrent(Rows), true));
    }
    EXPECT_EQ(Alerts(mtWarning).count(QStringLiteral("Удалить можно только документы оплаты")), 2);
    // The answer has to be queued before the call that asks. Answer 2 leaves the payment in place;
    // answer 1 is the OK that deletes it.
    port().PushAnswer(2);
    EXPECT_FALSE(a.DeletePayment(pay, true));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payments where id = :p"), {TheirPay}).toInt64(), 1);
    port().PushAnswer(1);
    EXPECT_TRUE(a.DeletePayment(pay, true));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payments where id = :p"), {TheirPay}).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins where id_in_payments = :p"), {TheirPay}).toInt64(), 0);
    // Rows keeps what the last Load read, so the card must be opened again to show the deletion.
    Load(X);
    EXPECT_EQ(Order(), QStringList({"0", "300", "500", "550", "700", "100", "1"}));
}

} // namespace
