// The split of a saved incoming invoice on the test database: what moves, what stays, what
// follows a moved row, and that a failing split leaves every table as it was.
#include "../incoming/InInvoiceFixture.h"
#include "InvoiceSplit.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Runs the split against a stored invoice of five rows and checks the tables afterwards. SetUp
// writes the rows and keeps their IDs in A to E; Rows() describes the same rows as split input,
// and Request() wraps them with a mode. Tests call TInvoiceSplit::Run where it should succeed and
// DivNaklRun where the failure should end as an alert. Moved rows get new IDs, so A to E go stale
// after a split. Snapshot() and Counter() are taken before and after to show that a refused split
// changed nothing.
class incoming_Split : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        // G1 is the goods of A, C and E, which makes these three the rows that mode 2 takes.
        Exec("update goods set isliveneed = 1 where id = :g", {G1});
        // The document number 7 matters: the numbering test expects the split invoices to get 8
        // and 9.
        Inv = Invoice(7);
        // Five rows: A (G1, 7/10), B (G2, 5), C marked with 5 marks (G1, 5), D (G2, 2), E (G1, 1).
        A = SplitRow(G1, 7, 10, 30.0, 10);
        B = SplitRow(G2, 5, 1, 20.0, 20);
        C = SplitRow(G1, 5, 1, 12.0, 10);
        D = SplitRow(G2, 2, 1, 8.0, 20);
        E = SplitRow(G1, 1, 1, 4.0, 10);
        // As many marks as C has units, matching the MarksCount that Rows() reports.
        for (int i = 0; i < 5; ++i)
            Exec("insert into in_invoices_marks (id_in_invoices_rows, barcode) values (:r, :b)",
                 {C, QStringLiteral("MARK%1").arg(i)});
        // The total is derived from the rows: 21 + 100 + 60 + 16 + 4 = 201. The split must keep
        // the totals of both invoices in step with their rows and carry status 1 over.
        Exec("update in_invoices set summary_price = (select sum(summary_price) from in_invoices_rows "
             "where id_in_invoices = :i), doc_status = 1 where id = :i",
             {Inv});
    }
    // A saved row with its own lot, as the incoming save leaves it.
    qint64 SplitRow(qint64 goods, qint64 q, int dnmr, double price, int nds)
    {
        const qint64 card = Id("insert into cards (id_goods) values (:g) returning id", {goods});
        // Price is per whole unit, so a fraction costs its share: 30.00 * 7 / 10 = 21.00 for A.
        const double sum = price * double(q) / dnmr;
        // A denominator of 1 is stored as null, so queries have to read null as 1. The name :n
        // fills both nds and nds_out and takes a single value.
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                              "price, price_out, nds, nds_out, summary_price, summary_price_manual, summary_nds_manual) "
                              "values (:i, :g, :c, :q, :d, :p, :po, :n, :n, :s, 1, 1) returning id",
                              {Inv, goods, card, q, dnmr == 1 ? Variant::null() : Variant(dnmr), price, price * 1.25,
                               nds, sum});
        // Row and lot point at each other, so the lot is inserted first and its link back is
        // filled in once the row has an ID.
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        return row;
    }
    // Builds split input in memory and writes nothing. Inside this class the name hides the
    // inherited Row that inserts a database row.
    TSplitRow Row(qint64 id, qint64 q, int dnmr = 1)
    {
        TSplitRow r;
        r.ID = r.IDPRIMARY = id;
        r.Name = QStringLiteral("Товар %1").arg(id);
        r.Quantity = MakeRational(q, dnmr);
        return r;
    }
    std::vector<TSplitRow> Rows()
    {
        // The order is relied on: tests reach A as Rows[0] and B as Rows[1]. B carries no flag, so
        // modes 2 to 4 leave it behind, though D of the same goods is flagged as precursor.
        std::vector<TSplitRow> rows = {Row(A, 7, 10), Row(B, 5), Row(C, 5), Row(D, 2), Row(E, 1)};
        rows[0].LiveNeed = rows[2].LiveNeed = rows[4].LiveNeed = true;
        rows[2].Marking = true;
        rows[2].MarksCount = 5;
        rows[3].Precursor = true;
        return rows;
    }
    TSplitRequest Request(int mode)
    {
        TSplitRequest r;
        r.DocID = Inv;
        r.Mode = mode;
        r.Rows = Rows();
        return r;
    }
    qint64 RowsOf(qint64 inv) { return Value("select count(*) from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(); }
    QString Snapshot()
    {
        // Reduces five tables to counts and sums, so an added, removed or changed row shows up as
        // a different string. Null status counts as 9 to keep it apart from status 0, and a null
        // denominator counts as 1. The document counters are not included; Counter() covers them.
        QStringList s;
        for (const char *sql :
             {"select count(*), sum(id), sum(coalesce(doc_status, 9)), sum(coalesce(summary_price, 0)) from in_invoices",
              "select count(*), sum(id), sum(id_in_invoices), sum(quantity), sum(coalesce(quantity_dnmr, 1)), "
              "sum(coalesce(summary_price, 0)) from in_invoices_rows",
              "select count(*), sum(id), sum(id_in_invoices_rows) from in_invoices_marks",
              "select count(*), sum(id), sum(coalesce(id_in_invoices_rows, 0)) from cards",
              "select count(*), sum(id_in_invoices_rows) from in_invoices_rows_join"}) {
            const Variant v = Value(sql);
            for (int i = 0; i < v.count(); ++i)
                s << v.at(i).toString();
        }
        return s.join(QLatin1Char(','));
    }
    QString Counter(int kind)
    {
        // The trailing underscore in the prefix keeps other kinds out: for kind 1 it matches
        // GEN_DOCS_1_ and what follows, but not GEN_DOCS_10. The values are joined into one
        // string, so a change in any of them is seen.
        return Value("select list(fvalue) from db_generators where name = :n or name starting with :p",
                     {QStringLiteral("GEN_DOCS_%1").arg(kind), QStringLiteral("GEN_DOCS_%1_").arg(kind)})
            .toString();
    }
    qint64 Inv = 0, A = 0, B = 0, C = 0, D = 0, E = 0;
};

TEST_F(incoming_Split, SelectionModesTakeTheirRows)
{
    struct Case
    {
        int Mode;
        // Holds addresses, not IDs: the members are reassigned after each case, and the next case
        // has to see the new values.
        std::vector<qint64 *> Moved;
    } cases[] = {{2, {&A, &C, &E}}, {3, {&C}}, {4, {&D}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Mode);
        TInvoiceSplit split(FDM.get(), InSplitProfile());
        const auto ids = split.Run(Request(c.Mode));
        // An assertion that stops the test, since the next lines index the result.
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(RowsOf(ids[0]), qint64(c.Moved.size()));
        for (qint64 *row : c.Moved)
            EXPECT_EQ(Value("select count(*) from in_invoices_rows where id = :r", {*row}).toInt64(), 0);
        // The split invoices go back into the source for the next case.
        Exec("update in_invoices_rows set id_in_invoices = :s where id_in_invoices = :n", {Inv, ids[0]});
        // Moved rows carry new IDs: the rows of the next case are the stored ones.
        auto stored = [&](qint64 goods, qint64 q) {
            // Goods and quantity together identify a row: G1 has 7, 5 and 1, G2 has 5 and 2.
            return Id("select first 1 id from in_invoices_rows where id_in_invoices = :i and id_goods = :g and quantity = :q",
                      {Inv, goods, q});
        };
        A = stored(G1, 7);
        C = stored(G1, 5);
        D = stored(G2, 2);
        E = stored(G1, 1);
        B = stored(G2, 5);
    }
}

TEST_F(incoming_Split, PartMoveLeavesTheRemainderAndBothTotalsMatchTheirRows)
{
    auto r = Request(1);
    // QuantityDiv is the part to move. A keeps 7/10 - 3/10 = 4/10, and its price of 30.00 splits
    // into 9.00 moved and 12.00 left. C, D and E have no part set and stay.
    r.Rows[0].QuantityDiv = MakeRational(3, 10);   // 3/10 of 7/10
    r.Rows[1].QuantityDiv = MakeRational(5, 1);    // 5 of 5: the source row goes
    TInvoiceSplit split(FDM.get(), InSplitProfile());
    const qint64 n = split.Run(r).at(0);
    const Variant moved = Value("select quantity, quantity_dnmr, summary_price from in_invoices_rows where id_in_invoices = :i "
                                "and id_goods = :g",
                                {n, G1});
    EXPECT_EQ(moved.at(0).toInt64(), 3);
    EXPECT_EQ(moved.at(1).toInt64(), 10);
    EXPECT_EQ(moved.at(2).toCurrency(), Currency::fromDouble(9.0));
    const Variant left = Value("select quantity, quantity_dnmr, summary_price from in_invoices_rows where id = :r", {A});
    EXPECT_EQ(left.at(0).toInt64(), 4);
    EXPECT_EQ(left.at(1).toInt64(), 10);
    EXPECT_EQ(left.at(2).toCurrency(), Currency::fromDouble(12.0));
    // Moving the full quantity leaves no row of zero behind.
    EXPECT_EQ(Value("select count(*) from in_invoices_rows where id = :r", {B}).toInt64(), 0);
    EXPECT_EQ(RowsOf(n), 2);
    for (qint64 inv : {Inv, n}) {
        SCOPED_TRACE(inv);
        // The new invoice comes to 9 + 100 = 109 and the source to 12 + 60 + 16 + 4 = 92, together
        // the 201 from before.
        EXPECT_EQ(Value("select summary_price from in_invoices where id = :i", {inv}).toCurrency(),
                  Value("select sum(summary_price) from in_invoices_rows where id_in_invoices = :i", {inv}).toCurrency());
        EXPECT_EQ(Value("select doc_status from in_invoices where id = :i", {inv}).toInt64(), 1);
    }
}

TEST_F(incoming_Split, RowMovedWholeKeepsItsMarksAndItsLotsPurchasePrice)
{
    auto r = Request(0);
    r.Selected = {C};
    const QString before = Counter(0);
    TInvoiceSplit split(FDM.get(), InSplitProfile());
    const qint64 n = split.Run(r).at(0);
    const qint64 moved = Id("select id from in_invoices_rows where id_in_invoices = :i", {n});
    // The moved row has a new ID, so the marks must be re-linked to it; otherwise deleting the old
    // row would lose them or be refused.
    EXPECT_EQ(Value("select count(*) from in_invoices_marks where id_in_invoices_rows = :r", {moved}).toInt64(), 5);
    // SplitRow writes no price to the lot, so the expected 12.00 is C's purchase price put on the
    // lot in the course of the split.
    EXPECT_EQ(Value("select c.price from cards c join in_invoices_rows r on r.id_cards = c.id where r.id = :r", {moved})
                  .toCurrency(),
              Currency::fromDouble(12.0));
    // The new invoice took the next number, and the counter rose by exactly that one.
    EXPECT_EQ(Value("select number_doc from in_invoices where id = :i", {n}).toInt64(), 8);
    EXPECT_NE(Counter(0), before);
    auto again = Request(0);
    again.Selected = {B};
    const qint64 n2 = TInvoiceSplit(FDM.get(), InSplitProfile()).Run(again).at(0);
    EXPECT_EQ(Value("select number_doc from in_invoices where id = :i", {n2}).toInt64(), 9);
}

TEST_F(incoming_Split, RefusalsWriteNothing)
{
    const QString before = Snapshot();
    struct Case
    {
        int Mode;
        const char *Text;
    } cases[] = {{0, "Не выделено ни одной позиции в накладной"},
                 {1, "Количество для разделения больше количества в позиции: Товар "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Mode);
        // For mode 0 nothing is selected, which is the refusal itself. For mode 1 the part set
        // below asks for 6 of B's 5.
        auto r = Request(c.Mode);
        r.Rows[1].QuantityDiv = MakeRational(6, 1);
        // Alerts pile up across cases; without clearing, the count of one error below would fail
        // on the second case.
        FPort->Clear();
        EXPECT_TRUE(DivNaklRun(FDM.get(), InSplitProfile(), r).empty());
        const QStringList errors = Alerts(mtError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.Text))) << errors[0].toStdString();
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(incoming_Split, FailingSplitRollsEverythingBack)
{
    // A lot already sold from refuses the delete of its row; a trigger refuses the third row.
    const qint64 out = Id("insert into out_invoices (number_doc, date_doc, id_storage) values (1, '2024-03-10', :s) returning id",
                          {S1});
    // The outgoing row refers to E, so the foreign key refuses deleting E when it is moved.
    Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity) values (:o, :r, :g, 1)",
         {out, E, G1});
    Exec("create exception E_SPLIT_TEST 'третья строка'");
    // Fires when an invoice of status 0 already has two rows. The new invoice is in that state
    // while it is being filled, whereas the source has status 1 and is not touched. The first case
    // moves a single row and so never reaches the trigger; the second selects four and fails with
    // two rows already inserted, which the rollback must remove.
    Exec("create trigger T_SPLIT_TEST for in_invoices_rows before insert as begin "
         "if ((select doc_status from in_invoices where id = new.id_in_invoices) = 0 and "
         "(select count(*) from in_invoices_rows where id_in_invoices = new.id_in_invoices) = 2) then "
         "exception E_SPLIT_TEST; end");
    struct Case
    {
        const char *Name;
        QSet<qint64> Selected;
    } cases[] = {{"sold lot", {E}}, {"third row", {A, B, C, D}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString before = Snapshot(), counter = Counter(0);
        auto r = Request(0);
        r.Selected = c.Selected;
        FPort->Clear();
        EXPECT_TRUE(DivNaklRun(FDM.get(), InSplitProfile(), r).empty());
        ASSERT_EQ(Alerts(mtError).size(), 1);
        EXPECT_TRUE(Alerts(mtError)[0].startsWith(QStringLiteral("Ошибка в процедуре деления накладной|")));
        EXPECT_EQ(Snapshot(), before);
        // The number taken for the new invoice must be given back too, or numbering would show a
        // gap after a failed split.
        EXPECT_EQ(Counter(0), counter);
    }
}

TEST_F(incoming_Split, RowsAreReadFromTheOpenDocument)
{
    Doc().OpenInvoice(Inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    const auto rows = SplitRowsOf(Doc().TaThis, InSplitProfile());
    ASSERT_EQ(rows.size(), 5u);
    qint64 sum = 0;
    for (const auto &r : rows)
        sum += r.ID;
    // Comparing the sum of the IDs keeps the check independent of row order.
    EXPECT_EQ(sum, A + B + C + D + E);
    const auto a = std::find_if(rows.begin(), rows.end(), [&](const TSplitRow &r) { return r.ID == A; });
    EXPECT_TRUE(a->Quantity == MakeRational(7, 10));
    // The flag comes from the goods record that SetUp changed, not from the invoice row.
    EXPECT_TRUE(a->LiveNeed);
}

} // namespace
