// The outgoing grid's shared row commands: the row order, a duplicated row and its marks
// through a save, and lots typed by their number.
#include "OutInvoiceFixture.h"
#include "StockService.h"
#include "RefLookups.h"
#include "OutInvoiceSaver.h"
#include "InvoiceRowCommands.h"

#include <gtest/gtest.h>

namespace {

// Adds a ready sale to buyer B1 and short ways to read the grid. Unlike the computing tests, each
// test calls NewSale itself, which leaves room to change settings before the document is created.
class outgoing_Grid : public OutInvoiceTest
{
protected:
    void NewSale()
    {
        Doc().NoDialog = true;
        Doc().IDStorage = S1;
        Doc().IDDocReason = R01;
        // A failed assertion returns from NewSale only; the calling test goes on.
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = B1;
        // Setting IDOrg alone does not run this step, so the helper calls it as a separate step
        // after the buyer is set.
        Doc().OnOrgChosen();
    }
    QStringList Names()
    {
        QStringList r;
        // Reads the names in the current sort order and leaves the cursor at the end, so F()
        // afterwards no longer reads the row that was current before.
        for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
            r << F("NAME")->AsString();
        return r;
    }
    // The lot number typed by the user is the ID of the lot's card, not of the incoming row.
    qint64 CardOf(qint64 lot) { return Value("select id_cards from in_invoices_rows where id = :r", {lot}).toInt64(); }
    int Rows() { return Doc().TaThis.RecordCount(); }
};

} // namespace

TEST_F(outgoing_Grid, RowOrderSortsTheRows)
{
    NewSale();
    // Added against the order of the names, so entry order and name order give different lists.
    Doc().AddRow(L2, RationalInit(1), Currency::fromInt(25), false);
    Doc().AddRow(L1, RationalInit(1), Currency::fromInt(12), false);
    ASSERT_EQ(Names(), (QStringList{"Товар 2", "Товар 1"}));
    Doc().SetSortedIndex(3);
    // Choosing the same order twice must neither reverse it nor add a second NAME index, which the
    // loop below counts.
    Doc().SetSortedIndex(3);
    EXPECT_EQ(Names(), (QStringList{"Товар 1", "Товар 2"}));
    int names = 0;
    for (const IndexDef &d : Doc().TaThis.IndexDefs())
        names += d.Name == QLatin1String("NAME");
    EXPECT_EQ(names, 1);
    // Out of range: stored, the order unchanged.
    Doc().SetSortedIndex(7);
    EXPECT_EQ(Doc().SortedIndex(), 7);
    EXPECT_EQ(Doc().TaThis.IndexName(), QStringLiteral("NAME"));
    // Order 0 brings back the order in which the rows were added.
    Doc().SetSortedIndex(0);
    EXPECT_EQ(Names(), (QStringList{"Товар 2", "Товар 1"}));
}

TEST_F(outgoing_Grid, DuplicatedRowKeepsTheCountAndTheOriginalItsMarks)
{
    NewSale();
    Doc().AddRow(L1, RationalInit(2), Currency::fromInt(12), false);
    // IDPRIMARY ties marks to their row while the invoice is still unsaved.
    const qint64 key = F("IDPRIMARY")->AsLargeInt();
    MemDataSet &m = Doc().CDSMarks;
    m.Append();
    m.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
    m.FieldByName(QStringLiteral("SGTIN"))->SetAsString(QStringLiteral("04600000000011ABCDEFGHIJKLM"));
    m.Post();
    Doc().TaThis.Edit();
    // The mark was put straight into CDSMarks, so the row's count is set by hand to match it.
    F("MARKS_COUNT")->SetAsInteger(1);
    Doc().TaThis.Post();

    ASSERT_TRUE(invoicerows::DuplicateRow(TInvoiceProfile::Outgoing, Doc().TaThis));
    ASSERT_EQ(Rows(), 2);
    // The copy is now the current row. It needs a key of its own, or the original's mark would
    // belong to both rows.
    EXPECT_NE(F("IDPRIMARY")->AsLargeInt(), key);
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 1);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), L1);
    // The copy is not stored in the database yet, so it must not carry an ID.
    EXPECT_TRUE(F("ID")->IsNull());
    // The count was copied but the mark was not: the only mark still has the original's key.
    ASSERT_EQ(m.RecordCount(), 1);
    m.First();
    EXPECT_EQ(m.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(), key);

    OutInvoiceSaver saver(Doc());
    ASSERT_TRUE(saver.SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    // Both rows are stored, yet the join finds one mark, so the copy gained none during the save.
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :i", {id}).toInt64(), 2);
    EXPECT_EQ(Value("select count(*) from out_invoices_marks k join out_invoices_rows r on r.id = k.id_out_invoices_rows "
                    "where r.id_out_invoices = :i", {id}).toInt64(), 1);
}

TEST_F(outgoing_Grid, LotTypedByItsNumber)
{
    NewSale();
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (2, '2024-03-01', :s, :r, 1) returning id",
                         {S1, R01});
    // Only 2 units are received, so the third entry of the number below has nothing left to take.
    const qint64 lot = Lot(in, G1, 2, 10, 12, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    const QString number = QString::number(CardOf(lot));
    Doc().AddRowByLotNumber(number);
    // The second entry raises the quantity of the existing row from 1 to 2 and adds no row.
    Doc().AddRowByLotNumber(number);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), lot);
    Doc().AddRowByLotNumber(number);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Shown(TMsgDlgType::mtWarning,
                      QStringLiteral("Нет в наличии такого товара или Вы уже выбрали все, что оставалось, в чек!")));
    // Forgets the warning above, so that the two alerts counted below come from the two bad
    // numbers alone.
    FPort->Clear();
    Doc().AddRowByLotNumber(QStringLiteral("999999"));
    // Text that is no number gets a warning like an unknown card and adds no row.
    Doc().AddRowByLotNumber(QStringLiteral("abc"));
    EXPECT_EQ(Alerts(TMsgDlgType::mtWarning).size(), 2);
    EXPECT_TRUE(Shown(TMsgDlgType::mtWarning, QStringLiteral("Нет в наличии товаров с данной карточкой")));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(outgoing_Grid, AlcoholLotAddsARowEachTime)
{
    FDM->Ini()->SetEgaisRTL(true);
    // The mask matches the code ALC1 inserted below and not G1, so only the wine is treated as
    // alcohol.
    FDM->Ini()->SetFilterNNEgais(QStringLiteral("ALC*"));
    const qint64 wine = Id("insert into goods (code, name, nds) values ('ALC1', 'Вино', 20) returning id");
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (3, '2024-03-01', :s, :r, 1) returning id",
                         {S1, R01});
    const qint64 lot = Lot(in, wine, 5, 100, 150, 20);
    FDM->Stock().SetGoodsBalances(in, true);
    // Checks the ground of the test first: if the wine were outside the filter, its entries would
    // add up in one row and the count below would fail for another reason.
    ASSERT_TRUE(FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(wine));
    NewSale();
    for (int i = 0; i < 3; ++i)
        Doc().AddRowByLotNumber(QString::number(CardOf(lot)));
    // Three entries of one lot with 5 units in stock stay three rows, where ordinary goods would
    // have one row of 3.
    EXPECT_EQ(Rows(), 3);
    // Other goods still add to their row.
    Doc().AddRowByLotNumber(QString::number(CardOf(L1)));
    Doc().AddRowByLotNumber(QString::number(CardOf(L1)));
    // The two entries of L1 share one row, so 3 + 1 = 4.
    EXPECT_EQ(Rows(), 4);
}
