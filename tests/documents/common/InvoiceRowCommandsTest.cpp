// The row commands of the invoice grids over an incoming invoice: selection and the filter to it
// with the totals that follow, duplicating a row through a save, the next empty field,
// "Повторить" and the cascade of a new window.
#include "../incoming/InInvoiceFixture.h"
#include "InInvoiceSaver.h"
#include "InvoiceBadSeries.h"
#include "InvoiceRowCommands.h"

#include <gtest/gtest.h>

namespace {

// Drives the row commands against a stored incoming invoice opened through the inherited Doc().
// The tests insert rows into the database, open the document, then act on its dataset TaThis and
// on the key set SelectedRows; the duplicate test also saves and counts the stored rows. The
// dataset's cursor is shared state: F() reads the current row, so the last Locate, First or loop
// decides what the next check sees. In the four-row tests the quantities differ, so a quantity
// serves as the name of a row.
class incoming_RowCommands : public InInvoiceTest
{
protected:
    // Four rows of G1 at 10.00: quantities 1..4, the third weight goods.
    qint64 OpenFour()
    {
        const qint64 inv = Invoice();
        for (int i = 1; i <= 4; ++i)
            Row(inv, G1, i, 10, 10);
        Exec("update in_invoices_rows set price_out = 12 where id_in_invoices = :i", {inv});
        Doc().OpenInvoice(inv, 0);
        EXPECT_TRUE(Doc().IsOpened());
        // The third row is found by counting, so the flag lands on quantity 3 as long as the
        // dataset shows the rows in insertion order. It is set on the open dataset, so this loop
        // has to come after OpenInvoice.
        int n = 0;
        for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
            if (++n == 3) {
                Doc().TaThis.Edit();
                F("isfloatbarcode")->SetAsInteger(1);
                Doc().TaThis.Post();
            }
        return inv;
    }
    // The quantities of the rows the dataset shows.
    QList<qint64> Shown()
    {
        // The walk leaves the cursor at the end, so a caller that needs a current row must
        // position it again.
        QList<qint64> r;
        for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
            r << F("QUANTITY")->AsLargeInt();
        return r;
    }
    qint64 KeyOfQuantity(qint64 q)
    {
        // Moves the cursor to the found row as well as returning its key; later tests call it just
        // for that move. A failed Locate is reported but does not stop the test.
        EXPECT_TRUE(Doc().TaThis.Locate(QStringLiteral("QUANTITY"), Variant(q)));
        return F("IDPRIMARY")->AsLargeInt();
    }
};

} // namespace

TEST_F(incoming_RowCommands, SelectionAndTheFilterToIt)
{
    OpenFour();
    // A reference to the document's own set, not a copy: the filter, the totals and the reopening
    // below all act on this one object.
    QSet<qint64> &sel = Doc().SelectedRows;
    const qint64 k1 = KeyOfQuantity(1), k2 = KeyOfQuantity(2), k3 = KeyOfQuantity(3), k4 = KeyOfQuantity(4);
    using S = TSelectionType;
    // The steps build on each other, each starting from the selection the previous one left.
    // Inverting {k1} gives {k2, k3, k4}, the toggle takes k3 out, and the weight goods step puts
    // k3 back while keeping k2 and k4, so it adds to the selection and does not replace it.
    const struct
    {
        const char *name;
        std::function<void()> run;
        QSet<qint64> after;
    } steps[] = {
        {"Ctrl+A", [&] { invoicerows::SelectAll(Doc().TaThis, sel, S::stAll); }, {k1, k2, k3, k4}},
        {"none", [&] { invoicerows::SelectAll(Doc().TaThis, sel, S::stNone); }, {}},
        {"Alt+S on the first", [&] { Doc().TaThis.First(); invoicerows::ToggleSelected(Doc().TaThis, sel); }, {k1}},
        {"invert", [&] { invoicerows::SelectAll(Doc().TaThis, sel, S::stInvert); }, {k2, k3, k4}},
        {"Alt+S again", [&] { Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(k3)); invoicerows::ToggleSelected(Doc().TaThis, sel); },
         {k2, k4}},
        {"weight goods added", [&] { invoicerows::SelectFloatBarcodes(Doc().TaThis, sel); }, {k2, k3, k4}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        EXPECT_EQ(sel, s.after);
    }

    // Three selected: the filter shows them and the totals cover only them.
    invoicerows::SetSelectionFilter(Doc().TaThis, &sel, true);
    EXPECT_EQ(Shown(), (QList<qint64>{2, 3, 4}));
    Doc().ShowSummary();
    // 2 + 3 + 4 = 9; the hidden row of quantity 1 would make it 10.
    EXPECT_EQ(Doc().Totals.LabSummaKol, QStringLiteral("9"));
    // Nothing selected: an empty grid and totals of 0.
    invoicerows::SelectAll(Doc().TaThis, sel, S::stNone);
    // The filter was given the address of the set, and changing the set does not by itself
    // re-filter the rows here, so the refresh comes before the count.
    Doc().TaThis.RefreshFilter();
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);
    Doc().ShowSummary();
    EXPECT_EQ(Doc().Totals.LabSummaKol, QStringLiteral("0"));
    // Selecting all under the filter walks every row; off again shows every row.
    invoicerows::SelectAll(Doc().TaThis, sel, S::stAll);
    // The grid showed no rows a moment ago, so 4 proves that the command does not stop at the
    // visible ones.
    EXPECT_EQ(sel.size(), 4);
    invoicerows::SetSelectionFilter(Doc().TaThis, &sel, false);
    EXPECT_EQ(Shown(), (QList<qint64>{1, 2, 3, 4}));
    // Reopening clears the selection and keeps the keys' indexes.
    Doc().OpenInvoice(Doc().ActiveID(), 0);
    EXPECT_TRUE(sel.isEmpty());
    EXPECT_TRUE(Doc().TaThis.FindIndexDef(QStringLiteral("KeyField")));
    EXPECT_TRUE(Doc().TaThis.FindIndexDef(QStringLiteral("ID")));
}

TEST_F(incoming_RowCommands, DuplicatedRowIsANewLotAfterTheSave)
{
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 row = Row(inv, G1, 3, 10, 10, lot);
    Exec("update in_invoices_rows set price_out = 12 where id = :r", {row});
    // Gives the lot a barcode and a GTIN and links it back to its row, so that the nulls expected
    // in the copy mean the values were dropped and not that there were none to copy.
    Exec("update cards set barcode = '4600000000011', gtin = '04600000000011', id_in_invoices_rows = :r where id = :c",
         {row, lot});
    Doc().OpenInvoice(inv, 0);
    ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    const qint64 key = F("IDPRIMARY")->AsLargeInt();
    ASSERT_TRUE(invoicerows::DuplicateRow(TInvoiceProfile::Incoming, Doc().TaThis));
    ASSERT_EQ(Doc().TaThis.RecordCount(), 2);
    // DuplicateRow leaves the cursor on the copy, so this read and the ones below see the new row,
    // not the source.
    EXPECT_NE(F("IDPRIMARY")->AsLargeInt(), key);
    for (const char *n : {"ID", "BarCode", "GTIN", "ID_CARDS"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(F(n)->IsNull());
    }
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G1);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 3);
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromInt(10));
    Doc().SetDocIsChanged(true);
    // The save gets a row without ID and without ID_CARDS and has to create both.
    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 2);
    // count(distinct) skips nulls, so 2 means that both rows have a lot and that the lots differ.
    EXPECT_EQ(Value("select count(distinct id_cards) from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 2);

    // Closed or empty rows duplicate nothing.
    MemDataSet closed;
    EXPECT_FALSE(invoicerows::DuplicateRow(TInvoiceProfile::Incoming, closed));
}

TEST_F(incoming_RowCommands, NextFieldRepeatAndCascade)
{
    using P = TInvoiceProfile;
    // The flag marks a column as empty, and NextField returns an index into this list. NAME is
    // empty too but is passed over, so the incoming answer is 2 (PRICE_FIRST) and the outgoing one
    // 3 (PRICE). With PRICE filled and just NAME empty nothing is left to go to, hence -1.
    const std::vector<std::pair<QString, bool>> cols = {
        {"NAME", true}, {"ID_GOODS", false}, {"PRICE_FIRST", true}, {"PRICE", true}, {"SERIA", true}};
    // PRICE_FIRST is required on the incoming grid only.
    EXPECT_EQ(invoicerows::NextField(P::Incoming, cols), 2);
    EXPECT_EQ(invoicerows::NextField(P::Outgoing, cols), 3);
    EXPECT_EQ(invoicerows::NextField(P::Outgoing, {{"NAME", true}, {"PRICE", false}}), -1);

    const qint64 inv = Invoice();
    Row(inv, G1, 1, 10, 10);
    const qint64 producer = Id("insert into producers (name) values ('Завод') returning id");
    Doc().OpenInvoice(inv, 0);
    // NAME is not a repeatable field, so the call reports false. Field names are matched without
    // regard to case, as the lower-case name below shows.
    EXPECT_FALSE(invoicerows::RepeatLast(Doc().TaThis, QStringLiteral("NAME"), producer, 0, 0));
    EXPECT_TRUE(invoicerows::CanRepeat(QStringLiteral("name_producers")));
    ASSERT_TRUE(invoicerows::RepeatLast(Doc().TaThis, QStringLiteral("NAME_PRODUCERS"), producer, 0, 0));
    EXPECT_EQ(F("ID_PRODUCERS")->AsLargeInt(), producer);
    // The producer is written but not posted: the row stays in edit state and the caller must post
    // or cancel it.
    EXPECT_EQ(Doc().TaThis.State(), dsEdit);

    const QRect screen(0, 0, 1000, 700);
    // The new window starts 40 to the right of and below the given point, (100 + 40, 50 + 40), and
    // is 40 smaller each way: 600 x 400 becomes 560 x 360. In the second case 680 - 40 = 640 would
    // end at 730, below the screen's 700, so the height becomes 700 - 90 = 610; the width 860 just
    // reaches 1000.
    EXPECT_EQ(invoicerows::IncPos(QRect(0, 0, 600, 400), screen, 100, 50), QRect(140, 90, 560, 360));
    // Cut to the screen on the right and at the bottom.
    EXPECT_EQ(invoicerows::IncPos(QRect(0, 0, 900, 680), screen, 100, 50), QRect(140, 90, 860, 610));
}

// The rejected-series types ticked filter the rows together with "Фильтровать таблицу"; a row
// placed into the register of detected series takes the document's quantities the right way
// round for its kind, the typed comment or the invoice's own, and the letter.
TEST_F(incoming_RowCommands, RejectedSeriesTypesAndTheReportRow)
{
    OpenFour();
    MemDataSet &rows = Doc().TaThis;
    // The row of quantity 3 gets no type here, so it must vanish as soon as any type is ticked.
    for (const auto &[q, type] : {std::pair<int, int>{1, 2}, {2, 2}, {4, 7}}) {
        KeyOfQuantity(q);
        rows.Edit();
        F("TYPE_BS")->SetAsInteger(type);
        rows.Post();
    }
    QSet<qint64> &sel = Doc().SelectedRows;
    sel = {KeyOfQuantity(2), KeyOfQuantity(4)};
    // Both conditions must hold for a row to show: type 2 gives {1, 2}, the selection gives {2,
    // 4}, together {2}. An empty type set means no limit by type. The last case lifts both limits,
    // so the row of quantity 3 is visible again for the edit that follows.
    const struct
    {
        bool selectedOnly;
        QSet<int> types;
        QList<qint64> shown;
    } filters[] = {
        {false, {2}, {1, 2}},
        {false, {2, 7}, {1, 2, 4}},
        {true, {2}, {2}},
        {true, {}, {2, 4}},
        {false, {}, {1, 2, 3, 4}},
    };
    for (const auto &c : filters) {
        invoicerows::SetSelectionFilter(rows, &sel, c.selectedOnly, c.types);
        EXPECT_EQ(Shown(), c.shown) << c.selectedOnly << " " << c.types.size();
    }

    // The report row is built from the current row, so the cursor has to stay here until the cases
    // have run.
    KeyOfQuantity(3);
    rows.Edit();
    F("QUANTITY_SUP")->SetAsLargeInt(5);
    F("QUANTITY_SUP_DNMR")->SetAsInteger(2);
    F("ID_ORGS_SUP")->SetAsLargeInt(P1);
    F("SERIA")->SetAsString(QStringLiteral("A7"));
    F("DESCR_BS")->SetAsString(QStringLiteral("Письмо 12"));
    F("DATE_DOC_BSL")->SetValue(Variant::fromDateTime(dt::EncodeDate(2024, 2, 1)));
    rows.Post();
    const TInvoiceBadSeriesHeader header{S1, QStringLiteral("15"), QStringLiteral("Закупка"), Today()};
    // The two quantities are 3/1 and 5/2, four different numbers, so any mix-up shows. Incoming
    // takes the row's own quantity as in and the supplier's as out; outgoing swaps them. An empty
    // comment is replaced by text made from the header's number, date and basis, and a zero date
    // by the header's date.
    const struct
    {
        TInvoiceProfile profile;
        QString comment;
        DateTime date;
        qint64 in, out;
        int inD, outD;
        QString expectComment;
        DateTime expectDate;
    } cases[] = {
        {TInvoiceProfile::Incoming, {}, 0, 3, 5, 1, 2, QStringLiteral("Накладная № 15 от 10.03.2024, осн: Закупка"), Today()},
        {TInvoiceProfile::Outgoing, QStringLiteral("Возврат поставщику"), dt::EncodeDate(2024, 3, 1), 5, 3, 2, 1,
         QStringLiteral("Возврат поставщику"), dt::EncodeDate(2024, 3, 1)},
    };
    for (const auto &c : cases) {
        TBadSeriesReportParams p;
        p.Comment = c.comment;
        p.Date = c.date;
        const TBadSeriesReportRow r = InvoiceBadSeriesReportRow(c.profile, rows, header, p);
        EXPECT_EQ(r.QuantityNum, c.in);
        EXPECT_EQ(r.QuantityDnmr, c.inD);
        EXPECT_EQ(r.QuantityOutNum, c.out);
        EXPECT_EQ(r.QuantityOutDnmr, c.outD);
        EXPECT_EQ(r.Comment, c.expectComment);
        EXPECT_EQ(r.DateDoc, c.expectDate);
        EXPECT_EQ(r.LetterText, QStringLiteral("Письмо 12 от 01.02.2024"));
        EXPECT_EQ(r.IDSupplier, P1);
        EXPECT_EQ(r.IDStorage, S1);
        EXPECT_EQ(r.Seria, QStringLiteral("A7"));
    }
}
