// The journals' actions on stored invoices: delete (header, rows, marks, balances; a paid or
// routed invoice refused and left whole) and the finance source set over TEMP_IDS.
#include "InvoiceJournalOps.h"
#include "StockService.h"
#include "../incoming/OutJournalFixture.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

// Exercises the journal operations on stored invoices: deleting an outgoing invoice with what
// hangs on it, and setting the finance source on a list of incoming ones. Each test prepares
// records by SQL, calls the operation and reads the tables back, so results are judged by stored
// data.
class incoming_JournalOps : public OutJournalTest
{
protected:
    int Count(const char *sql, qint64 id) { return Value(sql, {id}).toInt(); }
};

TEST_F(incoming_JournalOps, DeleteRemovesRowsMarksAndRecomputesBalances)
{
    const qint64 inv = Out[9]; // invoice 10: G1 × 2 from L10 and more
    // Brings the register up to date for the incoming invoice that holds the lot, since the
    // balance is read from there as the baseline.
    FDM->Stock().SetGoodsBalances(Value("select id_in_invoices from in_invoices_rows where id = :id", {L10}).toInt64(), true);
    const qint64 row = Value("select min(id) from out_invoices_rows where id_out_invoices = :i", {inv}).toInt64();
    Exec("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, '0104600000000001215ABC')", {row});
    FDM->Stock().SetGoodsBalances(inv, true);
    const qint64 before = Value("select balance from in_invoices_rows_reg where id_in_invoices_rows = :l", {L10}).toInt64();
    DeleteJournalInvoice(FDM.get(), TInvoiceKind::Outgoing, inv);
    EXPECT_EQ(Count("select count(*) from out_invoices where id = :i", inv), 0);
    EXPECT_EQ(Count("select count(*) from out_invoices_rows where id_out_invoices = :i", inv), 0);
    // Looked up by the remembered row ID, because the row itself no longer leads to the mark.
    EXPECT_EQ(Count("select count(*) from out_invoices_marks where id_out_invoices_rows = :r", row), 0);
    // The two units the invoice took from L10 return to the lot.
    EXPECT_EQ(Value("select balance from in_invoices_rows_reg where id_in_invoices_rows = :l", {L10}).toInt64(), before + 2);

    // Paid (a payment join on its row) and routed invoices are refused and stay whole.
    for (int k : {5, 3}) {
        SCOPED_TRACE(k);
        // Out is counted from zero, so invoice 5 is Out[4].
        const qint64 id = Out[k - 1];
        // The row count is taken first, as a refusal must also undo any rows deleted before it.
        // The refusal is the database's own foreign key error, passed on to the caller.
        const int rows = Count("select count(*) from out_invoices_rows where id_out_invoices = :i", id);
        EXPECT_TRUE(ThrowsWithText([&] { DeleteJournalInvoice(FDM.get(), TInvoiceKind::Outgoing, id); }, QStringLiteral("violation of FOREIGN KEY constraint")));
        EXPECT_EQ(Count("select count(*) from out_invoices_rows where id_out_invoices = :i", id), rows);
        EXPECT_EQ(Count("select count(*) from out_invoices where id = :i", id), 1);
    }
    EXPECT_EQ(JournalDeleteQuestion(TInvoiceKind::Outgoing, dt::EncodeDate(2024, 3, 2), QStringLiteral("12"), QStringLiteral("Склад 1")),
              QStringLiteral("Вы хотите удалить расходную накладную\r от 02.03.2024 № 12\rСклад: Склад 1?"));
    EXPECT_EQ(JournalDeleteErrorHeader(TInvoiceKind::Outgoing), QStringLiteral("Ошибка при удалении расходной накладной!"));
}

TEST_F(incoming_JournalOps, FinanceSourceOnlyWhereItDiffers)
{
    const qint64 fin = Id("insert into orgs (name) values ('Бюджет') returning id");
    const qint64 a = Invoice(11), b = Invoice(12), c = Invoice(13);
    // b already has the source, so the first call changes just a and c and returns 2, yet three
    // invoices carry it afterwards. A repeated call finds no difference and returns 0, as does an
    // empty list.
    Exec("update in_invoices set id_orgs_source_of_finance = :f where id = :i", {fin, b});
    EXPECT_EQ(SetFinanceSource(db(), {a, b, c}, fin), 2);
    EXPECT_EQ(Value("select count(*) from in_invoices where id_orgs_source_of_finance = :f", {fin}).toInt(), 3);
    EXPECT_EQ(SetFinanceSource(db(), {a, b}, fin), 0);
    EXPECT_EQ(SetFinanceSource(db(), {}, fin), 0);
}
