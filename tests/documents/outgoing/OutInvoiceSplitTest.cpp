// The split of a saved outgoing invoice by the reasons of its lots' receipts: one new invoice
// per reason or one for all, an empty pass still numbered, a failing pass leaving earlier ones.
#include "InvoiceSplit.h"
#include "OutInvoiceFixture.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

// Splits an invoice of three rows and checks the new invoices, the emptied source and what is left
// after a failed pass. SetUp stores the source invoice, its rows and one mark; Request turns those
// rows into the input of the split, giving each a receipt reason, and RowsOf counts what ended up
// where. The row ids are shared state: a test that splits twice must put the rows back and read
// their ids again in between.
class outgoing_Split : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        // Out has to be filled before OutRow is called, because OutRow writes it into each row as
        // the parent invoice.
        Out = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                 "values (5, '2024-03-10', :s, :o, :r, 1) returning id",
                 {S1, B1, R01});
        X1 = OutRow(L1, G1, 2, 12.0);
        X2 = OutRow(L2, G2, 1, 25.0);
        X3 = OutRow(L1, G1, 3, 12.0);
        // X3 carries the mark and has reason 01, which comes first in the split, so the mark is
        // looked for in ids[0] whether one invoice is made or two.
        Exec("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, 'M1')", {X3});
    }
    qint64 OutRow(qint64 lot, qint64 goods, qint64 q, double price)
    {
        return Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
                  "values (:o, :l, :g, :q, :p, 10) returning id",
                  {Out, lot, goods, q, price});
    }
    TSplitRequest Request(bool many, QList<qint64> reasons)
    {
        TSplitRequest r;
        r.DocID = Out;
        r.Mode = 5;
        r.ManyNakl = many;
        r.Reasons = reasons;
        // X1 and X3 from lots received under reason 01, X2 under 02.
        for (auto [id, reason, q] : {std::tuple{X1, R01, 2}, std::tuple{X2, R02, 1}, std::tuple{X3, R01, 3}}) {
            TSplitRow row;
            row.ID = row.IDPRIMARY = id;
            row.ReasonSup = reason;
            // These repeat the full quantities stored by SetUp (2, 1 and 3), so nothing of a row
            // stays behind and the source ends with no rows.
            row.Quantity = MakeRational(q, 1);
            r.Rows.push_back(row);
        }
        return r;
    }
    qint64 RowsOf(qint64 inv) { return Value("select count(*) from out_invoices_rows where id_out_invoices = :i", {inv}).toInt64(); }
    qint64 Out = 0, X1 = 0, X2 = 0, X3 = 0;
};

TEST_F(outgoing_Split, ByReasonsOneInvoicePerReasonOrOneForAll)
{
    struct Case
    {
        bool Many;
        std::vector<qint64> Rows;   // rows of each new invoice
    } cases[] = {{true, {2, 1}}, {false, {3}}};
    // With reasons 01 and 02, separate invoices get X1 and X3 (2 rows) and X2 (1 row); a single
    // invoice gets all 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Many);
        const auto ids = TInvoiceSplit(FDM.get(), OutSplitProfile()).Run(Request(c.Many, {R01, R02}));
        ASSERT_EQ(ids.size(), c.Rows.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(RowsOf(ids[i]), c.Rows[i]);
            EXPECT_EQ(Value("select doc_status from out_invoices where id = :i", {ids[i]}).toInt64(), 1);
            // The header's totals follow its rows (the header trigger).
            EXPECT_EQ(Value("select summary_price from out_invoices where id = :i", {ids[i]}).toCurrency(),
                      Value("select coalesce(sum(summary_price), 0) from out_invoices_rows where id_out_invoices = :i",
                            {ids[i]})
                          .toCurrency());
        }
        EXPECT_EQ(RowsOf(Out), 0);
        // The marked row took its mark along.
        EXPECT_EQ(Value("select count(*) from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                        "where r.id_out_invoices = :i",
                        {ids[0]})
                      .toInt64(),
                  1);
        // Brings the rows back to the source, so that the second case starts with the same three
        // rows.
        Exec("update out_invoices_rows set id_out_invoices = :o", {Out});
        // The ids from before the split can't be relied on, as it deletes source rows. The
        // quantities 2, 1 and 3 all differ, so each finds exactly one row.
        X1 = Id("select id from out_invoices_rows where quantity = 2");
        X2 = Id("select id from out_invoices_rows where quantity = 1");
        X3 = Id("select id from out_invoices_rows where quantity = 3");
    }
}

TEST_F(outgoing_Split, EmptyPassMakesANumberedInvoiceAndAFailingPassKeepsTheEarlierOne)
{
    // No row of the request has this reason, so the pass has nothing to move, yet it must still
    // produce an invoice.
    const qint64 R05 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('05', 'Пусто', 0, 1) returning id");
    const auto ids = TInvoiceSplit(FDM.get(), OutSplitProfile()).Run(Request(true, {R05}));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(RowsOf(ids[0]), 0);
    EXPECT_GT(Value("select number_doc from out_invoices where id = :i", {ids[0]}).toInt64(), 5);
    // The second pass meets a refused delete of its row and is rolled back alone.
    Exec("create exception E_OUT_SPLIT_TEST 'отказ'");
    // Only X2 has quantity 1: the pass for reason 01 can delete X1 and X3, while the pass for 02
    // fails on its row.
    Exec("create trigger T_OUT_SPLIT_TEST for out_invoices_rows before delete as begin "
         "if (old.quantity = 1) then exception E_OUT_SPLIT_TEST; end");
    // Counted after the empty pass has added its invoice, so the one extra invoice expected below
    // is that of reason 01.
    const qint64 before = Value("select count(*) from out_invoices").toInt64();
    FPort->Clear();
    // The failure comes back as an error alert instead of an exception, and the result still holds
    // the id of the pass that succeeded.
    const auto made = DivNaklRun(FDM.get(), OutSplitProfile(), Request(true, {R01, R02}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(RowsOf(made[0]), 2);
    EXPECT_EQ(Value("select count(*) from out_invoices").toInt64(), before + 1);
    // X2 is found under its old id, which shows that the rollback undid the whole second pass.
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id = :r", {X2}).toInt64(), 1);
    ASSERT_EQ(Alerts(mtError).size(), 1);
    EXPECT_TRUE(Alerts(mtError)[0].startsWith(QStringLiteral("Ошибка в процедуре деления накладной|")));
}

} // namespace
