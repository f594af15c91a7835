// The receipt order of an outgoing invoice on a real database: printed twice it is one
// in_payments row with its join (found and updated the second time), an invoice without an
// order finds none, and a write that fails half-way leaves nothing.
#include "OutInvoiceFixture.h"
#include "CounterpartyCard.h"
#include "MemDataSet.h"
#include "OutInvoicePrihOrd.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

class outgoing_PrihOrd : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        Inv.ID = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, number_fact, doc_status) "
                    "values (15, '2024-03-10', :s, :o, :r, 7, 1) returning id",
                    {S1, B1, R01});
        for (qint64 lot : {L1, L2})
            Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
                 "values (:i, :l, 1, 1, 12, 10)",
                 {Inv.ID, lot});
        Inv.StorageID = S1;
        Inv.OrgID = B1;
        Inv.NumberDoc = QStringLiteral("15");
        Inv.NumberFact = QStringLiteral("7");
        Inv.DateDoc = Today();
        Inv.Summary = Currency::fromInt(24);
        Inv.NDS = Currency::fromDouble(2.18);
    }
    int Orders() { return Value("select count(*) from in_payments").toInt(); }
    TPrihOrdInvoice Inv;
};

TEST_F(outgoing_PrihOrd, PrintedTwiceIsOneOrderWithItsJoin)
{
    TPrihOrdStore store(db());
    EXPECT_EQ(store.Find(Inv.ID).ID, 0);
    const qint64 id = store.Write(Inv, 0, QStringLiteral("ПО-1"));
    const TPrihOrdFound found = store.Find(Inv.ID);
    EXPECT_EQ(found.ID, id);
    EXPECT_EQ(found.NumberDoc, QStringLiteral("ПО-1"));
    EXPECT_EQ(found.DateDoc, Today());
    Inv.Summary = Currency::fromInt(30);
    EXPECT_EQ(store.Write(Inv, found.ID, QStringLiteral("ПО-2")), id);
    EXPECT_EQ(Orders(), 1);
    EXPECT_EQ(Value("select count(*) from in_payment_joins where id_in_payments = :p", {id}).toInt(), 1);
    EXPECT_EQ(Value("select summary from in_payment_joins where id_in_payments = :p", {id}).toDouble(), 30.0);
    EXPECT_EQ(Value("select number_doc from in_payments where id = :p", {id}).toString(), QStringLiteral("ПО-2"));
    EXPECT_EQ(Value("select doc_reason_ext from in_payments where id = :p", {id}).toString(),
              QStringLiteral("Накладная N 15 от 10.03.2024\rСчет-фактура N 7 от 10.03.2024"));
    // Names only where the IDs are missing.
    EXPECT_TRUE(Value("select nm_storage from in_payments where id = :p", {id}).isNullOrEmpty());
}

TEST_F(outgoing_PrihOrd, AFailingWriteLeavesNothing)
{
    // The join refuses the order's total: the order written before it in the transaction goes too.
    Exec("alter table in_payment_joins add constraint chk_test_prihord check (summary < 10)");
    TPrihOrdStore store(db());
    EXPECT_TRUE(ThrowsWithText([&] { store.Write(Inv, 0, QStringLiteral("ПО-1")); }, QStringLiteral("violates CHECK constraint CHK_TEST_PRIHORD")));
    EXPECT_EQ(Orders(), 0);
    // An invoice without rows has nothing to join to.
    const qint64 empty = Id("insert into out_invoices (number_doc, date_doc, id_storage) values (16, '2024-03-10', :s) returning id", {S1});
    TPrihOrdInvoice e = Inv;
    e.ID = empty;
    EXPECT_TRUE(ThrowsWithText([&] { store.Write(e, 0, QString()); }, QStringLiteral("Накладная не содержит строк")));
    EXPECT_EQ(Orders(), 0);
}

// The order is a receipt-order payment ("Наличный расчет - приходные ордера") of the buyer: the
// counterparty card counts it in its turnover as its running balance does, so the summary and
// the closing balance agree.
TEST_F(outgoing_PrihOrd, TheCounterpartyCardCountsTheOrderInItsTurnoverAndBalance)
{
    Exec("update doc_reasons set is_money_client = 1 where id = :r", {R01});
    Exec("update out_invoices set summary_price = 24 where id = :i", {Inv.ID});
    Inv.Summary = Currency::fromInt(20);
    const qint64 id = TPrihOrdStore(db()).Write(Inv, 0, QStringLiteral("ПО-1"));
    EXPECT_EQ(Value("select coalesce(type_doc, -1) from in_payments where id = :p", {id}).toInt(), 1);
    // (and an order stored before without its kind counts the same)
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored without its kind" : "written now");
        if (stored)
            Exec("update in_payments set type_doc = null where id = :p", {id});
        TCounterpartyCard card;
        card.IdOrg = B1;
        MemDataSet rows;
        card.Open(db(), &rows);
        const TCardSummary s = TCardSummary::FromRows(rows);
        EXPECT_EQ(s.DebetSummary, Currency::fromInt(24));
        EXPECT_EQ(s.KreditSummary, Currency::fromInt(20));
        EXPECT_EQ(s.KreditPayments, Currency::fromInt(20));
        EXPECT_EQ(s.Balance2(), s.Balance1() + s.Summary()) << "the closing balance is the opening plus the turnover";
        EXPECT_EQ(s.Balance2(), Currency::fromInt(4));
    }
}
