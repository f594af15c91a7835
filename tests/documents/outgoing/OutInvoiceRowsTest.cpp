// Rows entering an outgoing invoice: goods chosen through the lot picker, codes, given lots,
// scanned goods and weight barcodes, marks, the quantity handler and deleting rows.
#include "OutInvoiceFixture.h"
#include "StockService.h"
#include "RefLookups.h"

#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "OutInvoiceSaver.h"

#include <climits>
#include <functional>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

namespace {

// Creates stock lots with known quantities, prices and codes, feeds them to an unsaved outgoing
// invoice by goods, lot, scan, name fragment or direct field edits, and reads back rows, marks,
// messages and sounds. SetUp starts the invoice with a scripted lot picker: a test points Choice
// at a map from lot to quantity, or leaves it null to cancel. Checks read the current row, so a
// test either relies on the row the last call left current or moves there with Locate first.
// Messages, sounds and the picker count pile up until a test clears them.
class outgoing_Rows : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the storage, reason and lots it creates are used
        // right below.
        OutInvoiceTest::SetUp();
        In = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                "values (2, '2024-03-02', :s, :r, 1) returning id",
                {S1, R01});
        // G5 sold in halves, two lots of it.
        G5 = Id("insert into goods (code, name, nds, dnmr) values ('G5', 'Товар 5', 10, 2) returning id");
        // Two lots of the same goods at the same prices that differ in series; both have an empty
        // barcode, so tests reach them by goods, name or lot, not by scanning.
        L5a = Card(G5, 4, 1, 50, 60, 10, "A5", "");
        L5b = Card(G5, 4, 1, 50, 60, 10, "B5", "");
        Doc().NoDialog = true;
        Doc().IDStorage = S1;
        Doc().IDDocReason = R01;
        Doc().Sound = [this](const QString &n) { Sounds << n; };
        // Stands in for the picker window: it writes the wanted quantities into the offered lines,
        // as a user would, and returns whether the choice was confirmed.
        Doc().ChooseLots = [this](TLotPicker &p) {
            ++PickerCalls;
            // A null Choice means the user cancelled. That differs from an empty map, which would
            // confirm without any quantity.
            if (!Choice)
                return false;
            DataSet &l = p.TaThis;
            // Notifications are held while the lines are walked and edited; the call must be
            // paired with EnableControls below, as the two are counted.
            l.DisableControls();
            for (l.First(); !l.Eof(); l.Next()) {
                const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
                auto it = Choice->find(lot);
                // Lines not named in the map keep their quantities untouched, so a lot counts as
                // chosen only if the test listed it.
                if (it == Choice->end())
                    continue;
                l.Edit();
                l.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(it->second.Numerator);
                l.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->SetAsInteger(it->second.Denominator);
                l.Post();
            }
            l.EnableControls();
            return true;
        };
        // Comes last: a new invoice is refused without a storage, and the hooks above must be in
        // place before rows are entered.
        ASSERT_TRUE(Doc().NewInvoice());
    }
    // A lot of the second receipt: the incoming row with its card (barcode, series), balanced.
    qint64 Card(qint64 goods, qint64 qty, int dnmr, double price, double priceOut, int nds, const char *seria,
                const char *barcode, qint64 invoice = 0)
    {
        // Card and incoming row refer to each other, so the card is inserted first without its
        // row, then the row with the card's ID, and the update below closes the circle.
        const qint64 card = Id("insert into cards (id_goods, seria, barcode) values (:g, :s, :b) returning id",
                               {goods, QString::fromUtf8(seria), QString::fromUtf8(barcode)});
        // An invoice of 0 stands for the receipt made in SetUp. The one tax rate goes into both
        // nds and nds_out.
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              "price_out, nds, nds_out) values (:i, :g, :c, :q, :d, :p, :po, :n, :n) returning id",
                              {invoice ? invoice : In, goods, card, qty, dnmr, price, priceOut, nds, nds});
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        // Has to follow the inserts and the link, because the balances of the receipt are set from
        // its rows; without it the new lot would not count as stock.
        FDM->Stock().SetGoodsBalances(invoice ? invoice : In, true);
        // The caller gets the ID of the incoming row, which is what these tests call a lot, not
        // the ID of the card.
        return row;
    }
    // Counts the records in view: while a filter is on, hidden rows are not included.
    int Rows() { return Doc().TaThis.RecordCount(); }
    // Raises a denominator below 1 to 1, so a row without one still reads as a whole number and
    // the fraction stays valid.
    TRational Q() { return MakeRational(F("QUANTITY")->AsLargeInt(), std::max(1, F("QUANTITY_DNMR")->AsInteger())); }
    // Besides answering, a hit makes the found row current, and the field checks after it depend
    // on that.
    bool Locate(qint64 lot) { return Doc().TaThis.Locate(QStringLiteral("ID_IN_INVOICES_ROWS"), Variant(lot)); }

    qint64 In = 0, G5 = 0, L5a = 0, L5b = 0;
    int PickerCalls = 0;
    // Borrowed from the running test, usually a local map there, so no picker may open once that
    // map has gone out of scope.
    std::map<qint64, TRational> *Choice = nullptr;
    QStringList Sounds;
};

TEST_F(outgoing_Rows, SalePriceRules)
{
    // Switches off the partial discount for G1, so that the case asking for it has goods that do
    // not take part.
    Exec("update goods set ispartial_discount = 0 where id = :g", {G1});
    // All cases start from a sale price of 100 and a purchase price of 57.50. 10 percent gives
    // 110.00; 3.333 percent gives 103.333, kept as 103.33; a return ignores the percent and takes
    // 57.50.
    struct Case
    {
        const char *What;
        double Percent;
        int Group;
        bool Partial;
        bool Return;
        double Expected;
    } cases[] = {
        {"percent 10", 10, 0, false, false, 110.00},
        {"markup group without the goods", 10, 999999, false, false, 100.00},
        {"partial discount on goods without it", 10, 0, true, false, 100.00},
        {"return at the purchase price", 10, 0, false, true, 57.50},
        {"rounded to kopecks", 3.333, 0, false, false, 103.33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The inputs that vary are all assigned on every pass, because the document is shared and
        // a value left from the previous case would change the price.
        Doc().ActiveInvoicePercent = c.Percent;
        Doc().ActiveNacGroup = c.Group;
        Doc().activepartialdiscount = c.Partial;
        Doc().IDDocReason = c.Return ? R02 : R01;
        EXPECT_EQ(Doc().SalePrice(G1, false, Currency::fromDouble(100), Currency::fromDouble(57.5)), Currency::fromDouble(c.Expected));
    }
}

TEST_F(outgoing_Rows, GoodsChosenInThePicker)
{
    // Two lines chosen: 2 on one lot and 1/2 on the other give two complete rows.
    Doc().ActiveInvoicePercent = 10;
    // G5 is sold in halves, so 1/2 is a legal quantity for its lots.
    std::map<qint64, TRational> choice{{L5a, RationalInit(2)}, {L5b, MakeRational(1, 2)}};
    Choice = &choice;
    Doc().SetIDGoods(G5);
    EXPECT_EQ(PickerCalls, 1);
    ASSERT_EQ(Rows(), 2);
    ASSERT_TRUE(Locate(L5a));
    EXPECT_EQ(F("QUANTITY_STRING")->AsString(), QStringLiteral("2"));
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G5);
    EXPECT_EQ(F("NDS")->AsInteger(), 10);
    // The lot's price of 60 plus the invoice's 10 percent is 66.00, and two of them make 132.00 in
    // the summary.
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(66.00));
    EXPECT_EQ(F("SUMMARY")->AsCurrency(), Currency::fromDouble(132.00));
    ASSERT_TRUE(Locate(L5b));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 1);
    EXPECT_EQ(F("QUANTITY_DNMR")->AsInteger(), 2);
    EXPECT_EQ(F("QUANTITY_STRING")->AsString(), QStringLiteral("1/2"));
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Товар 5"));
    // Kept as text to show that a cancelled picker leaves the displayed total exactly as it was.
    const QString totals = Doc().Totals.LabSumma;

    // Cancelled: nothing added, the totals as they were.
    Choice = nullptr;
    Doc().SetIDGoods(G5);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Doc().Totals.LabSumma, totals);

    // The goods code path and the refusals.
    FPort->Clear();
    Doc().SetCODEGoods(QStringLiteral("X1"));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Код X1 не найден в справочнике товаров")));
    try {
        // An unknown ID raises an exception, while the unknown code above ends in a warning.
        // Callers of the two entry points therefore handle failure differently.
        Doc().SetIDGoods(987654);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionWarning &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден товар в справочнике с кодом ID = 987654"));
    }
    // Denies just the right to edit the body and grants the others, so the refusal below can have
    // no other cause.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:OUT_INVOICES:EDIT:BODY"); };
    Choice = &choice;
    PickerCalls = 0;
    // EXPECT_THROW checks only the type, so the inner handler compares the text first and throws
    // the exception on.
    EXPECT_THROW(
        {
            try {
                Doc().SetIDGoods(G5);
            } catch (const ExceptionWarning &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Нельзя редактировать состав документа данному пользователю"));
                throw;
            }
        },
        ExceptionWarning);
    // The right is checked before the picker opens, so the user is not asked to choose lots that
    // would then be refused.
    EXPECT_EQ(PickerCalls, 0);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(outgoing_Rows, GivenLots)
{
    // Rows is the count after the same lot has been given twice. The repeat is refused only for a
    // sale with the setting on; a return, or the setting off, leaves two rows.
    struct Case
    {
        const char *What;
        qint64 Reason;
        bool Double;
        int Rows;
    } cases[] = {{"sale, lot taken twice", R01, true, 1}, {"return", R02, true, 2}, {"check off", R01, false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Setting("NotDoubleKartInNakl", c.Double ? QStringLiteral("1") : QStringLiteral("0"));
        // Drops the rows of the previous case, which would otherwise count as earlier uses of the
        // lot.
        Doc().CancelInvoice();
        Doc().IDDocReason = c.Reason;
        FPort->Clear();
        // A price of zero leaves PRICE empty rather than writing 0, as the next check shows.
        Doc().AddIDInInvoicesRows(L1, RationalInit(1), Currency());
        EXPECT_TRUE(F("PRICE")->IsNull());
        // As if saved: the row has its stored ID.
        Doc().TaThis.Edit();
        // The warning names the row by its stored ID, so the test gives it a recognisable one:
        // 4711 has to appear in the text.
        F("ID")->SetAsLargeInt(4711);
        Doc().TaThis.Post();
        Doc().AddIDInInvoicesRows(L1, MakeRational(3, 2), Currency::fromDouble(12.34));
        EXPECT_EQ(Rows(), c.Rows);
        // When the second row is accepted it becomes the current one, so price and quantity here
        // are those of the second call, 12.34 and 3/2.
        if (c.Rows == 2) {
            EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(12.34));
            EXPECT_EQ(Q(), MakeRational(3, 2));
        } else {
            EXPECT_EQ(Alerts(mtWarning).size(), 1);
            EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нельзя выбирать два раза одну карточку\rв один документ! Карточки:   4711")));
        }
    }
}

TEST_F(outgoing_Rows, QuantityHandler)
{
    Doc().AddIDInInvoicesRows(L5a, RationalInit(1), Currency::fromDouble(60));
    // Writes through Edit, field and Post, as typing in the grid does, so the change handlers run
    // and derive the other fields.
    auto edit = [&](const char *field, const QString &value) {
        Doc().TaThis.Edit();
        F(field)->SetAsString(value);
        Doc().TaThis.Post();
    };
    edit("QUANTITY_STRING", QStringLiteral("1/2"));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 1);
    EXPECT_EQ(F("QUANTITY_DNMR")->AsInteger(), 2);
    // The summary follows the quantity: half a unit at 60 is 30.
    EXPECT_EQ(F("SUMMARY")->AsCurrency(), Currency::fromDouble(30));
    edit("QUANTITY_STRING", QStringLiteral("2"));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    EXPECT_EQ(F("QUANTITY_DNMR")->AsInteger(), 1);
    EXPECT_EQ(F("QUANTITY_STRING")->AsString(), QStringLiteral("2"));

    // Packages of 10: 25 is two places and five loose; three places are 35.
    edit("PLACE_CAP", QStringLiteral("10"));
    // 25 = 2 x 10 + 5. The quantity leads here, and places and loose units are derived from it.
    edit("QUANTITY_STRING", QStringLiteral("25"));
    EXPECT_EQ(F("QUANTITY_PLACES")->AsLargeInt(), 2);
    EXPECT_EQ(F("QUANTITY_SCATTERED_STRING")->AsString(), QStringLiteral("5"));
    // Now the places lead: the 5 loose units are kept, so 3 x 10 + 5 = 35 becomes the quantity.
    edit("QUANTITY_PLACES", QStringLiteral("3"));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 35);
    EXPECT_EQ(F("QUANTITY_STRING")->AsString(), QStringLiteral("35"));
    // No capacity: the places go.
    edit("PLACE_CAP", QStringLiteral("0"));
    // With a capacity of 0 the 4 places have no meaning; the next quantity edit resets them to 0
    // and treats the whole 3 as loose.
    edit("QUANTITY_PLACES", QStringLiteral("4"));
    edit("QUANTITY_STRING", QStringLiteral("3"));
    EXPECT_EQ(F("QUANTITY_PLACES")->AsLargeInt(), 0);
    EXPECT_EQ(F("QUANTITY_SCATTERED_STRING")->AsString(), QStringLiteral("3"));
}

TEST_F(outgoing_Rows, RefusedQuantities)
{
    // A lot of 4 of which a saved invoice ships 3: the stored row may grow to 4, not to 5.
    const qint64 g = Id("insert into goods (code, name, nds) values ('N', 'Товар N', 10) returning id");
    // Saving 3 of 4 leaves 1 free. The row's own 3 count as available to it again, so 4 fits (3 +
    // 1) and 5 is one too many.
    const qint64 lot = Card(g, 4, 1, 10, 12, 10, "N1", "");
    Doc().AddIDInInvoicesRows(lot, RationalInit(3), Currency::fromDouble(12));
    OutInvoiceSaver saver(Doc());
    ASSERT_TRUE(saver.SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 saved = Doc().ActiveID();
    // Turned on only now; this setting is what makes going beyond the balance a refusal.
    Setting("CannotMinusOstat", QStringLiteral("1"));
    struct Case
    {
        const char *What;
        QString Quantity;
        QString Warning;
    } cases[] = {
        {"beyond the balance", QStringLiteral("5"), QStringLiteral("Запрещены отрицательные остатки!")},
        {"the last unit", QStringLiteral("4"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Opening the invoice again throws away the edit of the previous case and restores the
        // stored quantity of 3.
        Doc().OpenInvoice(saved, 0);
        ASSERT_TRUE(Locate(lot));
        FPort->Clear();
        Doc().TaThis.Edit();
        F("QUANTITY_STRING")->SetAsString(c.Quantity);
        Doc().TaThis.Post();
        if (c.Warning.isEmpty()) {
            EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 4);
            EXPECT_TRUE(Alerts(mtWarning).isEmpty());
        } else {
            // A refused quantity is emptied, both as number and as text; the row does not fall
            // back to its former 3.
            EXPECT_TRUE(F("QUANTITY")->IsNull());
            EXPECT_TRUE(F("QUANTITY_STRING")->AsString().isEmpty());
            EXPECT_TRUE(Shown(mtWarning, c.Warning));
        }
    }
    // Off again, so that the refusals below can come only from the rule under test.
    Setting("CannotMinusOstat", QStringLiteral("0"));

    // The receipt reason and the source of finance.
    const qint64 fin = Id("insert into orgs (name) values ('Бюджет') returning id");
    // Ties the source of finance to reason code "01", the combination that the second rule
    // refuses.
    FDM->RefLookups().Orgs.SetOrgAdvVal(fin, QStringLiteral("FilterFinanceOsn"), QStringLiteral("01"));
    // Set brings the refusing condition about and Unset takes it away. The first rule must be
    // undone, or it would still refuse in the second pass; the last one has nothing after it to
    // disturb.
    struct Rule
    {
        const char *What;
        std::function<void()> Set, Unset;
        QString Warning;
    } rules[] = {
        {"receipt reason", [&] { Setting("DisabledPrOsnov", QStringLiteral("01")); },
         [&] { Setting("DisabledPrOsnov", QString()); }, QStringLiteral("Товар с данным основанием запрещен к отгрузке")},
        {"source of finance",
         [&] {
             Doc().TaThis.Edit();
             F("ID_SOURCE_OF_FINANCE")->SetAsLargeInt(fin);
             Doc().TaThis.Post();
         },
         [] {}, QStringLiteral("Товар с данным источником финансирования запрещен к отгрузке с данным основанием")},
    };
    for (const Rule &r : rules) {
        SCOPED_TRACE(r.What);
        r.Set();
        FPort->Clear();
        Doc().TaThis.Edit();
        // 2 lies within the lot's balance, so the quantity itself gives no ground for refusing it.
        F("QUANTITY_STRING")->SetAsString(QStringLiteral("2"));
        Doc().TaThis.Post();
        EXPECT_TRUE(F("QUANTITY")->IsNull());
        EXPECT_TRUE(Shown(mtWarning, r.Warning));
        r.Unset();
    }
}

TEST_F(outgoing_Rows, DeletingRows)
{
    // Two of the four lots belong to G5, which lets the test see a goods total made up of two
    // rows.
    const qint64 lots[] = {L1, L2, L5a, L5b};
    for (qint64 l : lots)
        Doc().AddIDInInvoicesRows(l, RationalInit(1), Currency::fromDouble(10));
    OutInvoiceSaver saver(Doc());
    ASSERT_TRUE(saver.SaveInvoice()) << Doc().MSGResult.toStdString();
    // Opens the saved invoice again so that the rows are stored ones; deleting those has to be
    // remembered and has to give their quantities back.
    Doc().OpenInvoice(Doc().ActiveID(), 0);
    Doc().NoDialog = true;
    // A mark on each row.
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next()) {
        Doc().CDSMarks.Append();
        // IDPRIMARY is the key that ties a mark to its row, and the selection below uses the same
        // key.
        Doc().CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(F("IDPRIMARY")->AsLargeInt());
        Doc().CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(QStringLiteral("M") + F("ID_IN_INVOICES_ROWS")->AsString());
        Doc().CDSMarks.Post();
    }
    const TRational takenBefore = Doc().GetQuantityDeltaByGoods(G5);
    std::set<qint64> kept;
    Doc().SelectedRows.clear();
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next()) {
        // The row of L2 is left out of the selection, so exactly one of the four rows has to
        // survive.
        if (F("ID_IN_INVOICES_ROWS")->AsLargeInt() == L2)
            kept.insert(F("IDPRIMARY")->AsLargeInt());
        else
            Doc().SelectedRows.insert(F("IDPRIMARY")->AsLargeInt());
    }
    // Queued before the call because the question is answered from this list; 1 confirms, while 2
    // further down declines.
    FPort->PushAnswer(1);
    Doc().DelRecord();
    const auto confirms = FPort->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms[0].Text, QStringLiteral("Удалить записи?"));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), L2);
    // The marks of the deleted rows go with them, leaving the one on L2.
    EXPECT_EQ(Doc().CDSMarks.RecordCount(), 1);
    // Rows deleted from a stored invoice are not just dropped: they are kept in TaThisDEL, here
    // all three.
    EXPECT_EQ(Doc().TaThisDEL.RecordCount(), 3);
    // Two rows of G5 with one unit each were deleted, so the taken quantity falls by 2.
    EXPECT_EQ(Doc().GetQuantityDeltaByGoods(G5), takenBefore - RationalInit(2));
    // For the lot the delta is negative: nothing had been taken since opening, and the deletion
    // returns the one unit of L1.
    EXPECT_EQ(Doc().GetQuantityDeltaByCard(L1), MakeRational(-1, 1));

    // Without a selection the question is singular; without the right nothing is asked.
    FPort->Clear();
    FPort->PushAnswer(2);
    Doc().DelRecord();
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(Rows(), 1);
    FPort->Clear();
    // The right is checked before the question is put, so a user without it sees no confirmation
    // at all.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:OUT_INVOICES:EDIT:BODY"); };
    Doc().DelRecord();
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(Rows(), 1);
}

TEST_F(outgoing_Rows, ScannedGoodsCodes)
{
    const qint64 g = Id("insert into goods (code, name, nds) values ('G7', 'Товар 7', 10) returning id");
    // Lots a and b agree in series, prices and barcode, so a scan may take them in turn without
    // the picker. Their quantities, 2 and 5, decide when it moves on.
    const qint64 a = Card(g, 2, 1, 50, 80, 10, "S7", "4600000000011");
    const qint64 b = Card(g, 5, 1, 50, 80, 10, "S7", "4600000000011");
    const QString code = QStringLiteral("4600000000011");
    Doc().SetBarcode(code);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), a);
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(80));
    // A repeated scan raises the existing row instead of adding one: 1 becomes 2, and lot a is
    // used up.
    Doc().SetBarcode(code);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    // Lot a has nothing left, so the third scan starts a row on lot b.
    Doc().SetBarcode(code);
    ASSERT_EQ(Rows(), 2);
    EXPECT_TRUE(Locate(b));
    EXPECT_EQ(PickerCalls, 0);

    // Without a further lot the next scan is refused.
    Exec("delete from in_invoices_rows where id = :b", {b});
    Doc().CancelInvoice();
    // These two scans use up lot a again, now the sole lot with this code; messages and sounds are
    // cleared afterwards so that only the refused scan is checked.
    Doc().SetBarcode(code);
    Doc().SetBarcode(code);
    FPort->Clear();
    Sounds.clear();
    Doc().SetBarcode(code);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!")));
    EXPECT_EQ(Sounds, QStringList{QStringLiteral("InvoiceMarkError")});

    // A row of one half is raised by a whole unit.
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("1/2"));
    Doc().TaThis.Post();
    Doc().SetBarcode(code);
    // 1/2 + 1 = 3/2, which still fits into the lot of 2.
    EXPECT_EQ(Q(), MakeRational(3, 2));

    // Lots that differ in series open the picker; the chosen quantity replaces the row's.
    const qint64 g3 = Id("insert into goods (code, name, nds) values ('G3', 'Товар 3', 10) returning id");
    const qint64 c1 = Card(g3, 5, 1, 50, 80, 10, "X1", "4600000000028");
    Card(g3, 5, 1, 50, 80, 10, "X2", "4600000000028");
    // A scan on its own would enter 1; choosing 3 shows that the quantity from the picker is what
    // the row ends up with.
    std::map<qint64, TRational> choice{{c1, RationalInit(3)}};
    Choice = &choice;
    Doc().SetBarcode(QStringLiteral("4600000000028"));
    EXPECT_EQ(PickerCalls, 1);
    ASSERT_TRUE(Locate(c1));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 3);

    // No lot with the code at all.
    FPort->Clear();
    // A code no lot carries gives an error, while a known code with nothing left gave a warning
    // above.
    Doc().SetBarcode(QStringLiteral("12345678901234"));
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Нет в наличии такого товара!")));
}

// A lot in two rows (the second added by hand): a scan raises the first row stored, even while
// the grid's filter hides it (not the row that happens to be current).
TEST_F(outgoing_Rows, AScanRaisesTheFirstRowOfItsLot)
{
    const qint64 g = Id("insert into goods (code, name, nds) values ('G8', 'Товар 8', 10) returning id");
    const qint64 a = Card(g, 9, 1, 50, 80, 10, "S8", "4600000000035");
    const QString code = QStringLiteral("4600000000035");
    Doc().SetBarcode(code);
    ASSERT_EQ(Rows(), 1);
    const qint64 first = F("IDPRIMARY")->AsLargeInt();
    // A second row of the same lot is made by hand, since another scan would raise the first row
    // and not add one.
    Doc().TaThis.Append();
    F("ID_IN_INVOICES_ROWS")->SetAsLargeInt(a);
    F("QUANTITY")->SetAsLargeInt(1);
    Doc().TaThis.Post();
    ASSERT_EQ(Rows(), 2);
    const qint64 second = F("IDPRIMARY")->AsLargeInt();
    ASSERT_NE(first, second);
    // Looks the row up through a cloned cursor, so the document's current row stays where it is;
    // that position matters to the next scan. -1 means no such row.
    auto quantityOf = [this](qint64 key) {
        MemDataSet c;
        c.CloneCursor(Doc().TaThis);
        return c.Locate(QStringLiteral("IDPRIMARY"), Variant(key)) ? c.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() : -1;
    };
    // The current row is the second one here, so a scan that simply raised the current row would
    // fail both checks below.
    Doc().SetBarcode(code);
    EXPECT_EQ(quantityOf(first), 2);
    EXPECT_EQ(quantityOf(second), 1);

    // Hides exactly the row that the scan has to find. The key is captured by value because the
    // filter runs later, on each record.
    Doc().TaThis.OnFilterRecord = [first](const DataSet &d, const DataRow &r) {
        return d.RowValue(r, QStringLiteral("IDPRIMARY")).toInt64() != first;
    };
    Doc().TaThis.SetFiltered(true);
    Doc().SetBarcode(code);
    // The scan has to look past the filter and still leave it switched on for the user.
    EXPECT_TRUE(Doc().TaThis.Filtered());
    // One visible row also means that the scan did not add a third row because it failed to see
    // the first.
    EXPECT_EQ(Rows(), 1);
    Doc().TaThis.SetFiltered(false);
    Doc().TaThis.OnFilterRecord = nullptr;
    // The hidden row went from 2 to 3 while the visible one kept its 1.
    EXPECT_EQ(quantityOf(first), 3);
    EXPECT_EQ(quantityOf(second), 1);
    EXPECT_EQ(PickerCalls, 0);
}

TEST_F(outgoing_Rows, WeightBarcodes)
{
    // Codes that start with 22 are weight codes, and the next 5 digits are the goods part that is
    // looked up as the lot's barcode.
    Setting("floatbarcodepredicate", QStringLiteral("22"));
    Setting("floatbarcodelength", QStringLiteral("5"));
    const qint64 w = Id("insert into goods (code, name, nds, isfloatbarcode) values ('W', 'Весовой', 10, 1) returning id");
    // The lots hold 1 and 2 units, so a weight above 1 has to be split between them.
    const qint64 w1 = Card(w, 1, 1, 100, 150, 10, "W1", "12345");
    const qint64 w2 = Card(w, 2, 1, 100, 150, 10, "W2", "12345");
    // A posted row of another goods stays as it is.
    Doc().AddIDInInvoicesRows(L1, RationalInit(1), Currency::fromDouble(12));
    // After 22 and 12345 the remaining 001500 comes out as 1 1/2 units: w1 gives its 1 and w2 the
    // other 1/2. Together with the row of L1 that makes three rows.
    Doc().SetBarcode(QStringLiteral("2212345001500"));
    ASSERT_EQ(Rows(), 3);
    ASSERT_TRUE(Locate(L1));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 1);
    ASSERT_TRUE(Locate(w1));
    EXPECT_EQ(Q(), RationalInit(1));
    ASSERT_TRUE(Locate(w2));
    EXPECT_EQ(Q(), MakeRational(1, 2));
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(150));
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Весовой"));

    // Beyond the free stock: filled to it, then the warning.
    FPort->Clear();
    // Asks for 9 units while only 1 1/2 of the two lots are still free.
    Doc().SetBarcode(QStringLiteral("2212345009000"));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не удалось списать товара в таком количестве")));
    ASSERT_TRUE(Locate(w2));

    // No lot: the warning; a short code with the prefix is an ordinary code.
    FPort->Clear();
    // The prefix is right but no lot has 54321; the weight path answers with a warning, not with
    // the error of an ordinary code.
    Doc().SetBarcode(QStringLiteral("2254321001000"));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нет в наличии такого товара!")));
    FPort->Clear();
    const int before = Rows();
    // Too short to hold a weight, so it is looked up as a plain barcode. The error instead of the
    // warning shows which path was taken.
    Doc().SetBarcode(QStringLiteral("2212345"));
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Нет в наличии такого товара!")));
}

TEST_F(outgoing_Rows, Marks)
{
    // The ways a code reaches a row; the state of the mark in the lot is not asked here.
    FDM->Ini()->WriteString(QStringLiteral("mdlp"), QStringLiteral("MDLPNeedCheckMarksOutInvoices"), QStringLiteral("0"));
    // The GS1 group separator, character 29, which ends a field of variable length such as the
    // serial number.
    const QChar gs(29);
    const qint64 d = Id("insert into goods (code, name, nds) values ('D', 'Препарат', 10) returning id");
    const qint64 ld = Card(d, 2, 1, 100, 150, 10, "D1", "4607654321098");
    Doc().SetBarcode(QStringLiteral("4607654321098"));
    // The second scan raises the row to 2, which leaves room for exactly two marks further down.
    Doc().SetBarcode(QStringLiteral("4607654321098"));
    Doc().AddIDInInvoicesRows(L1, RationalInit(1), Currency::fromDouble(12));
    ASSERT_EQ(Rows(), 2);
    // The 14-character code is a goods code, the 15-character one a mark.
    FPort->Clear();
    Doc().SetBarcode(QStringLiteral("46000000000110"));
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Нет в наличии такого товара!")));

    // In GS1 notation 01 introduces the 14-digit GTIN, 21 the serial number and 17 the expiry
    // date. GTIN and serial together form the SGTIN checked below.
    const QString mark1 = QStringLiteral("0104607654321098") + QStringLiteral("21ABCDEFGHIJKLM") + gs + QStringLiteral("17260101");
    Sounds.clear();
    // Starts on another row on purpose: the mark has to find its row by GTIN, which is the lot's
    // EAN-13 with a leading 0.
    ASSERT_TRUE(Locate(L1));
    Doc().SetBarcode(mark1);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), ld);
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 1);
    EXPECT_EQ(Sounds, QStringList{QStringLiteral("InvoiceMarkInserted")});
    ASSERT_EQ(Doc().CDSMarks.RecordCount(), 1);
    Doc().CDSMarks.First();
    EXPECT_EQ(Doc().CDSMarks.FieldByName(QStringLiteral("SGTIN"))->AsString(), QStringLiteral("04607654321098ABCDEFGHIJKLM"));

    // The first code repeats the scan exactly. The second has the same GTIN and serial but a
    // different tail, so only the comparison of the SGTIN can recognise it, and the message
    // differs accordingly.
    struct Twice
    {
        QString Code;
        QString Warning;
    } twice[] = {{mark1, QStringLiteral("Марка уже введена в накладную!")},
                 {QStringLiteral("0104607654321098") + QStringLiteral("21ABCDEFGHIJKLM") + gs + QStringLiteral("91XYZ"),
                  QStringLiteral("Данный SGTIN уже введен в накладную!")}};
    for (const Twice &t : twice) {
        SCOPED_TRACE(t.Warning.toStdString());
        ASSERT_TRUE(Locate(L1));
        FPort->Clear();
        Sounds.clear();
        Doc().SetBarcode(t.Code);
        EXPECT_TRUE(Shown(mtWarning, t.Warning));
        // Even when refused, the scan moves to the row that the mark belongs to.
        EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), ld);
        EXPECT_EQ(Sounds, QStringList{QStringLiteral("InvoiceMarkDoubleError")});
        EXPECT_EQ(Doc().CDSMarks.RecordCount(), 1);
    }

    // A row of 2 with 2 marks asks before a third; refused it stays at 2.
    Doc().SetBarcode(QStringLiteral("0104607654321098") + QStringLiteral("21SECONDSERIAL1"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);
    FPort->Clear();
    FPort->PushAnswer(2);
    Doc().SetBarcode(QStringLiteral("0104607654321098") + QStringLiteral("21THIRDSERIAL01"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm)[0].Text.startsWith(QStringLiteral("Количество введенный")));

    // A box on the current row.
    ASSERT_TRUE(Locate(L1));
    FPort->Clear();
    FPort->PushAnswer(1);
    // 00 introduces an SSCC, the number of a box. It names no goods, so the current row is
    // offered; the number is stored in BOXNUMBER without the 00.
    Doc().SetBarcode(QStringLiteral("00") + QStringLiteral("146012345678901234"));
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Добавить данный SSCC в текущую строку?"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 1);
    EXPECT_TRUE(Doc().CDSMarks.Locate(QStringLiteral("BOXNUMBER"), Variant(QStringLiteral("146012345678901234"))));

    // An unknown GTIN on a row without barcode: the question, then the EAN-13 and the mark.
    Doc().TaThis.Edit();
    F("BarCode")->Clear();
    F("ISMARKING")->SetAsInteger(1);
    // Raised to 5 because the box already counts as one mark on a row of 1; otherwise the question
    // about too many marks could come on top of the one expected here.
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("5"));
    Doc().TaThis.Post();
    FPort->Clear();
    FPort->PushAnswer(1);
    Doc().SetBarcode(QStringLiteral("0104600000000127") + QStringLiteral("21NEWSERIAL0001"));
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm)[0].Text.startsWith(QStringLiteral("Соответствующий товар не найден по GTIN")));
    // The EAN-13 is the scanned GTIN 04600000000127 without its leading 0.
    EXPECT_EQ(F("BarCode")->AsString(), QStringLiteral("4600000000127"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);

    // A long code that is no number and no drug mark, on a goods outside the alcohol filter.
    FPort->Clear();
    Sounds.clear();
    Doc().SetBarcode(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно.")));
    EXPECT_EQ(Sounds, QStringList{QStringLiteral("InvoiceMarkError")});

    // No rows at all.
    Doc().CancelInvoice();
    FPort->Clear();
    Doc().SetBarcode(mark1);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не введено еще ни одного товара, для которого может быть указана марка")));
}

} // namespace

namespace {

TEST_F(outgoing_Rows, GoodsChangeBindsTheRowToItsCard)
{
    // One card received in two rows: both lines are offered, each chosen line is a full row.
    const qint64 g = Id("insert into goods (code, name, nds) values ('K', 'Товар K', 20) returning id");
    const qint64 r1 = Card(g, 5, 1, 10, 15, 10, "K1", "");
    const qint64 card = Value("select id_cards from in_invoices_rows where id = :r", {r1}).toInt64();
    // Inserted directly because Card would create a new card. The sale price of 16 against 15
    // tells the two receipts apart.
    const qint64 r2 = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                         "price_out, nds, nds_out) values (:i, :g, :c, 3, 1, 10, 16, 10, 10) returning id",
                         {In, g, card});
    // The new row was added after the balances of this receipt had been set, so they have to be
    // set again before it can be offered.
    FDM->Stock().SetGoodsBalances(In, true);
    std::map<qint64, TRational> choice{{r1, RationalInit(2)}, {r2, RationalInit(1)}};
    Choice = &choice;
    Doc().TaThis.Append();
    // The card is entered before the goods: the change of goods opens the picker, which must
    // already know the card to offer its two lots.
    F("ID_CARDS")->SetAsLargeInt(card);
    F("ID_GOODS")->SetAsLargeInt(g);
    // Entering the goods may already have posted the row, and posting when no edit is open would
    // be an error.
    if (Doc().TaThis.State() != dsBrowse)
        Doc().TaThis.Post();
    EXPECT_EQ(PickerCalls, 1);
    ASSERT_EQ(Rows(), 2);
    struct Want
    {
        qint64 Lot;
        qint64 Quantity;
        double Price;
    } want[] = {{r1, 2, 15}, {r2, 1, 16}};
    for (const Want &w : want) {
        SCOPED_TRACE(w.Lot);
        ASSERT_TRUE(Locate(w.Lot));
        EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), g);
        EXPECT_EQ(F("ID_CARDS")->AsLargeInt(), card);
        EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Товар K"));
        EXPECT_EQ(F("QUANTITY")->AsLargeInt(), w.Quantity);
        EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(w.Price));
        // The rate comes from the receipt, 10, and not from the goods, which were created with 20.
        EXPECT_EQ(F("NDS")->AsInteger(), 10);
    }

    // Without the right to edit the body the row keeps its goods.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:OUT_INVOICES:EDIT:BODY"); };
    FPort->Clear();
    Doc().TaThis.Edit();
    // The handler puts the old goods back, so the row stays consistent with its lot even though
    // the edit is posted.
    F("ID_GOODS")->SetAsLargeInt(G1);
    Doc().TaThis.Post();
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), g);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нельзя редактировать состав документа данному пользователю")));
    // Without a policy function nothing is denied, so the edit below goes through.
    Doc().CheckPolicy = nullptr;

    // Clearing the lot number clears the goods and its name.
    Doc().TaThis.Edit();
    F("ID_CARDS")->Clear();
    Doc().TaThis.Post();
    EXPECT_TRUE(F("ID_GOODS")->IsNull());
    EXPECT_TRUE(F("NAME")->AsString().isEmpty());
}

TEST_F(outgoing_Rows, GoodsWithoutLots)
{
    // The goods have a base price and a tax rate but no lot at all, so whatever the row shows must
    // come from the goods themselves.
    const qint64 g = Id("insert into goods (code, name, nds, cena) values ('E', 'Товар E', 20, 45) returning id");
    struct Case
    {
        const char *What;
        bool Free;
    } cases[] = {{"no free choice", false}, {"free choice", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The permission is kept in two places, the settings and the application's ini file; the
        // test switches both together so that they agree.
        Setting("CanChooseWithoutKart", c.Free ? QStringLiteral("1") : QStringLiteral("0"));
        GetAppIniFile()->WriteString(QStringLiteral("common"), QStringLiteral("CanChooseWithoutKartCurrent"),
                                     c.Free ? QStringLiteral("1") : QStringLiteral("0"));
        Doc().CancelInvoice();
        FPort->Clear();
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(g);
        Doc().TaThis.Post();
        EXPECT_EQ(PickerCalls, 0);
        if (c.Free) {
            EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), g);
            // 0 stands for no lot; code that reads this row cannot count on a receipt behind it.
            EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), 0);
            EXPECT_EQ(F("NDS")->AsInteger(), 20);
            // Without a lot the row sells at the goods' base price.
            EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(45));
            EXPECT_TRUE(Alerts(mtWarning).isEmpty());
        } else {
            // When refused, the goods field is emptied again, so no half-filled row names goods
            // that are not in stock.
            EXPECT_TRUE(F("ID_GOODS")->IsNull());
            EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нет в наличии такого товара!")));
        }
    }
}

TEST_F(outgoing_Rows, FlagsTypedAsText)
{
    Doc().AddIDInInvoicesRows(L1, RationalInit(1), Currency());
    // Surrounding spaces are ignored; an empty text or "0" means 0 and anything else means 1. The
    // comparison is with the text and not its number, so "00" counts as 1.
    struct Case
    {
        const char *Text;
        int Stored;
    } cases[] = {{"", 0}, {"   ", 0}, {"0", 0}, {" 0 ", 0}, {"1", 1}, {"да", 1}, {"00", 1}, {"-1", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        Doc().TaThis.Edit();
        // Presets the opposite value, so a setter that did nothing would be noticed.
        F("ISMARKING")->SetAsInteger(1 - c.Stored);
        F("individual_order")->SetAsInteger(1 - c.Stored);
        Doc().TaThisISMARKINGSetText(text);
        Doc().TaThisindividual_orderSetText(text);
        Doc().TaThis.Post();
        // Checked separately because a null would also read as 0 and could pass for a cleared
        // flag.
        EXPECT_FALSE(F("ISMARKING")->IsNull());
        EXPECT_EQ(F("ISMARKING")->AsInteger(), c.Stored);
        EXPECT_FALSE(F("individual_order")->IsNull());
        EXPECT_EQ(F("individual_order")->AsInteger(), c.Stored);
    }
}

TEST_F(outgoing_Rows, RejectedSeriesLookedUpWhenFillingARow)
{
    const qint64 g = Id("insert into goods (code, name, nds) values ('BS', 'Регин таблетки', 10) returning id");
    // The lot gets the same series and barcode as the rejected entry below, since the match is
    // made on these.
    const qint64 lot = Card(g, 5, 1, 10, 12, 10, "AB12", "4600000000999");
    const qint64 letter = Id("insert into bad_s_letters (name, date_doc) values ('Письмо 17', '2024-02-01') returning id");
    const qint64 series = Id("insert into bad_series (id_bad_s_letters, name, name_producers, seria, barcode, param) "
                             "values (:l, 'Регин', 'Фармстандарт', 'AB12', '4600000000999', 'Изъятие') returning id",
                             {letter});
    const QString typeName = Value("select first 1 result_name from get_typename_bs(7)").toString();
    // If the name were empty, comparing it with an empty field later would succeed without showing
    // anything.
    ASSERT_FALSE(typeName.isEmpty());
    struct Case
    {
        const char *What;
        bool On;
    } cases[] = {{"look-up off", false}, {"look-up on", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Written before the lot is added, because the look-up happens while the row is being
        // filled.
        FDM->Ini()->WriteString(QStringLiteral("badseries"), QStringLiteral("autoscanbadseries"),
                                c.On ? QStringLiteral("1") : QStringLiteral("0"));
        Doc().CancelInvoice();
        Doc().AddIDInInvoicesRows(lot, RationalInit(1), Currency());
        ASSERT_EQ(Rows(), 1);
        if (!c.On) {
            EXPECT_TRUE(F("TYPE_BS")->IsNull());
            EXPECT_TRUE(F("ID_BS")->IsNull());
            continue;
        }
        // The barcode and the series match: the row shows the rejected series and its letter.
        EXPECT_EQ(F("TYPE_BS")->AsInteger(), 7);
        EXPECT_EQ(F("TYPENAME_BS")->AsString(), typeName);
        EXPECT_EQ(F("ID_BS")->AsLargeInt(), series);
        EXPECT_EQ(F("NAME_BS")->AsString(), QStringLiteral("Регин"));
        EXPECT_EQ(F("NAME_PRODUCERS_BS")->AsString(), QStringLiteral("Фармстандарт"));
        EXPECT_EQ(F("SERIA_BS")->AsString(), QStringLiteral("AB12"));
        EXPECT_EQ(F("PARAM_BS")->AsString(), QStringLiteral("Изъятие"));
        EXPECT_EQ(F("NAME_BSL")->AsString(), QStringLiteral("Письмо 17"));
        EXPECT_EQ(F("DATE_DOC_BSL")->AsDateTime(), dt::EncodeDate(2024, 2, 1));
    }
    // A lot nothing matches keeps its fields empty.
    Doc().CancelInvoice();
    // The look-up is still on here, so the empty field comes from the missing match and not from
    // the setting.
    Doc().AddIDInInvoicesRows(L1, RationalInit(1), Currency());
    EXPECT_TRUE(F("TYPE_BS")->IsNull());
}

TEST_F(outgoing_Rows, NameFragments)
{
    // An empty text does nothing; a fragment no lot's goods carries says so for 5 seconds.
    Doc().SetNameLike(QString());
    EXPECT_EQ(PickerCalls, 0);
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    Doc().SetNameLike(QStringLiteral("Нет такого"));
    EXPECT_EQ(PickerCalls, 0);
    // Other hints may have been recorded as well, so the test searches for one with both this text
    // and this duration.
    bool fiveSeconds = false;
    for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
        if (u.Text == QStringLiteral("Нет в наличии товаров с похожими наименованиями!") && u.Sec == 5)
            fiveSeconds = true;
    EXPECT_TRUE(fiveSeconds);
    EXPECT_EQ(Rows(), 0);

    // Chosen lots become rows; the right to edit the body is not asked here.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:OUT_INVOICES:EDIT:BODY"); };
    // 3/2 is shown as whole part and remainder, "1 (1/2)", unlike the plain "1/2" of a quantity
    // below one.
    std::map<qint64, TRational> choice{{L5b, MakeRational(3, 2)}};
    Choice = &choice;
    // The fragment fits both lots of G5; only L5b is in the map, so one row results.
    Doc().SetNameLike(QStringLiteral("Товар 5"));
    EXPECT_EQ(PickerCalls, 1);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), L5b);
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G5);
    EXPECT_EQ(F("QUANTITY_STRING")->AsString(), QStringLiteral("1 (1/2)"));

    // Cancelled: nothing added.
    Choice = nullptr;
    Doc().SetNameLike(QStringLiteral("Товар 5"));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(outgoing_Rows, RowEntryLeavesTheCurrentRowsBalancesComputed)
{
    // The balances are held while a row is filled and computed once at the end, with the
    // totals shown or not.
    for (bool totals : {true, false}) {
        SCOPED_TRACE(totals ? "totals on" : "totals off");
        Doc().CancelInvoice();
        Doc().SetAutoShowSumma(totals);
        // The row takes 3, yet the balances below still read 10: they show the lot's stock and are
        // not reduced by the unsaved row.
        Doc().AddIDInInvoicesRows(L1, RationalInit(3), Currency());
        EXPECT_EQ(F("BALANCE_CARDS")->AsLargeInt(), 10);
        EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 10);
        EXPECT_EQ(F("BALANCE_STRING")->AsString(), QStringLiteral("10 / 10 / 10"));
        EXPECT_EQ(F("RecNom")->AsInteger(), 1);
        // The hold is a counter and must be back at 0 in both modes; a hold left over would keep
        // calculated fields from being refreshed on later edits.
        EXPECT_EQ(Doc().CalcFieldsDisabled, 0);
    }
}

TEST_F(outgoing_Rows, ContractGoodsListPrices)
{
    const qint64 producer = Id("insert into producers (name) values ('Завод 1') returning id");
    const qint64 lot = Card(G1, 10, 1, 10, 12, 10, "SP1", "4601111111111");
    // The producer belongs to the card, so it is set there, reached through the lot's incoming
    // row.
    Exec("update cards set id_producers = :p where id = (select id_cards from in_invoices_rows where id = :l)", {producer, lot});
    const qint64 onGoods = Id("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, id_producers, barcode, price) "
                              "values (:k, :g, :p, '4601111111111', 77.70) returning id",
                              {K12, G1, producer});
    // This entry names no goods, just producer and barcode, so it can be picked only when no entry
    // for the goods themselves applies.
    const qint64 onProducerAndBarcode =
        Id("insert into out_orgs_spec (id_out_orgs_contracts, id_producers, barcode, price) values (:k, :p, '4601111111111', 66.60) "
           "returning id",
           {K12, producer});
    // Without a contract on the document: the recipient's newest contract still running.
    const qint64 k13 = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs) values (13, '2024-02-01', :o) returning id", {B1});
    // Newer than contract 13 but ended on 5 March, before the test's date of 10 March, so it must
    // be passed over; its price of 44.40 would give a wrong pick away.
    const qint64 k14 = Id("insert into out_orgs_contracts (number_doc, date_doc, date_end, id_orgs) values (14, '2024-03-01', "
                          "'2024-03-05', :o) returning id",
                          {B1});
    const qint64 onK13 = Id("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, 55.50) returning id",
                            {k13, G1});
    Exec("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, 44.40)", {k14, G1});
    // Set once for all the cases. The last one has no contract and finds contract 13 through this
    // recipient.
    Doc().IDOrg = B1;
    std::map<qint64, TRational> choice{{lot, RationalInit(1)}};
    Choice = &choice;
    // Spec is the price entry that the row must refer to, 0 for none. The order matters: the
    // deletion in the third case stays in force for the fourth.
    struct Case
    {
        const char *What;
        bool On;
        qint64 Contract;
        std::function<void()> Before;
        qint64 Spec;
        double Price;
    } cases[] = {
        {"off: the percent rule", false, K12, [] {}, 0, 13.20},
        {"the contract's row for the goods, producer and barcode", true, K12, [] {}, onGoods, 77.70},
        {"the contract's row on producer and barcode", true, K12,
         [&] { Exec("delete from out_orgs_spec where id = :i", {onGoods}); }, onProducerAndBarcode, 66.60},
        {"no contract: the newest running one", true, 0, [] {}, onK13, 55.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Setting("censfromspec", c.On ? QStringLiteral("1") : QStringLiteral("0"));
        c.Before();
        Doc().CancelInvoice();
        // Stays at 10 in all the cases. Without a contract price 12 becomes 13.20, while a
        // contract price such as 77.70 is taken as it stands, with no percent added.
        Doc().ActiveInvoicePercent = 10;
        Doc().FID_CONTRACTS = c.Contract;
        Doc().SetIDGoods(G1);
        ASSERT_EQ(Rows(), 1);
        EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(c.Price));
        if (c.Spec)
            EXPECT_EQ(F("ID_SPEC")->AsLargeInt(), c.Spec);
        else
            EXPECT_TRUE(F("ID_SPEC")->IsNull());
    }
}

TEST_F(outgoing_Rows, MarkStateInTheLotBeforeAMarkIsAdded)
{
    const qint64 d = Id("insert into goods (code, name, nds) values ('D', 'Препарат', 10) returning id");
    const qint64 ld = Card(d, 20, 1, 100, 150, 10, "D1", "4607654321098");
    const QString gtin = QStringLiteral("04607654321098");
    // These five marks exist in the lot; the serials UNKNOWN... used below do not, which is what
    // makes them unknown.
    for (const char *serial : {"READY00000001", "WAITING000001", "SOLDOUT000001", "HALFSOLD00001", "BLOCKED000001"})
        Exec("insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin) values (:r, :b, :s)",
             {ld, QStringLiteral("01") + gtin + QStringLiteral("21") + QString::fromLatin1(serial), gtin + QString::fromLatin1(serial)});
    // Sold earlier by a stored outgoing row of the lot: one whole package, one half.
    const qint64 sale = Id("insert into out_invoices (date_doc, id_storage, id_doc_reasons, number_doc) values ('2024-03-05', :s, :r, 90) "
                           "returning id",
                           {S1, R01});
    const qint64 sold = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
                           "values (:o, :l, :g, 2, 1, 150) returning id",
                           {sale, ld, d});
    // A sold mark without a quantity stands for the whole package; the next insert records half of
    // one. Both lead to the same question later.
    Exec("insert into out_invoices_marks (id_out_invoices_rows, sgtin) values (:r, :s)", {sold, gtin + QStringLiteral("SOLDOUT000001")});
    Exec("insert into out_invoices_marks (id_out_invoices_rows, sgtin, quantity, quantity_dnmr) values (:r, :s, 1, 2)",
         {sold, gtin + QStringLiteral("HALFSOLD00001")});
    Doc().SetBarcode(QStringLiteral("4607654321098"));
    Doc().TaThis.Edit();
    // 10 units leave room for the four marks that get added, so the question about more marks than
    // units does not interfere.
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("10"));
    Doc().TaThis.Post();
    ASSERT_EQ(F("ID_IN_INVOICES_ROWS")->AsLargeInt(), ld);

    const QString shipped = QStringLiteral("update in_invoices set date_shipping = '2024-03-02' where id = :i");
    // The cases build on one another: what Before changes in the database or settings stays. The
    // receipt is shipped from the second case on, the lot is blocked from the fifth, and the check
    // is off in the last.
    struct Case
    {
        const char *What;
        const char *Serial;
        std::function<void()> Before;
        int Answer;          // to the question, 0: none is asked
        const char *Question; // the part that names the state
        bool Added;
        bool NotFound;
    } cases[] = {
        {"not shipped in yet, declined", "WAITING000001", [] {}, 2, "пока не отгружена", false, false},
        {"ready", "READY00000001", [&] { Exec(shipped.toUtf8().constData(), {In}); }, 0, "", true, false},
        {"sold by another outgoing row", "SOLDOUT000001", [] {}, 1, "уже отгружалась", true, false},
        {"half sold", "HALFSOLD00001", [] {}, 1, "уже отгружалась", true, false},
        {"a blocked row", "BLOCKED000001", [&] { Exec("insert into in_invoices_rows_block (id, isenabled) values (:r, 1)", {ld}); }, 2,
         "отгрузка данного товара запрещена", false, false},
        {"unknown in the lot", "UNKNOWN000001", [] {}, 0, "", false, true},
        {"not asked when the check is off", "UNKNOWN000002",
         [&] { FDM->Ini()->WriteString(QStringLiteral("mdlp"), QStringLiteral("MDLPNeedCheckMarksOutInvoices"), QStringLiteral("0")); },
         0, "", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        c.Before();
        FPort->Clear();
        if (c.Answer)
            FPort->PushAnswer(c.Answer);
        // Marks from earlier cases stay on the row, so the count is compared with its value just
        // before this scan.
        const int before = F("MARKS_COUNT")->AsInteger();
        Doc().SetBarcode(QStringLiteral("01") + gtin + QStringLiteral("21") + QString::fromLatin1(c.Serial));
        const auto confirms = FPort->Records(UiRecord::Confirm);
        if (c.Answer) {
            ASSERT_EQ(confirms.size(), 1);
            EXPECT_TRUE(confirms[0].Text.startsWith(QStringLiteral("Данная марка найдена в карточке, но ")));
            // The question has a fixed beginning and end; just the middle names the state, so each
            // case gives only that part.
            EXPECT_TRUE(confirms[0].Text.contains(QString::fromUtf8(c.Question)));
            EXPECT_TRUE(confirms[0].Text.endsWith(QStringLiteral("\r\nДобавить марку в данную позицию?")));
        } else {
            EXPECT_TRUE(confirms.isEmpty());
        }
        EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), before + (c.Added ? 1 : 0));
        // Locate answers whether the mark is there, so comparing it with Added covers accepted and
        // rejected marks alike.
        EXPECT_EQ(Doc().CDSMarks.Locate(QStringLiteral("SGTIN"), Variant(gtin + QString::fromLatin1(c.Serial))), c.Added);
        EXPECT_EQ(Alerts(mtWarning).contains(QStringLiteral("Внимание!|Не найдена марка в данной карточке. Отгрузка невозможна!")),
                  c.NotFound);
    }
}

} // namespace

// The taken quantities are kept under "ID_GOODS : <goods>" and "ID : <lot>" (the lot only for a
// stored row) with the ID in decimal as QString::number writes it, at every length and sign;
// a delta adds to what is kept by the fractions' rules, a zero too (it can change the
// denominator), and a key never seen starts from 0.
TEST_F(outgoing_Rows, TakenQuantitiesAreKeptUnderTheirIDsInDecimal)
{
    Doc().ClearQuantities();
    // Covers single digits, the steps to two and three digits, both ends of the range and negative
    // values. INT64_MIN is the special one: it has no positive counterpart, so a conversion that
    // negates first would overflow.
    const qint64 ids[] = {1, 9, 10, 99, 100, 1234567, 123456789012345LL, INT64_MAX, -5, INT64_MIN};
    for (qint64 id : ids) {
        // The first argument is the goods and the second the lot; true marks a stored row, for
        // which the lot's key is kept too.
        Doc().AddQuantityDelta(id, id, MakeRational(1, 2), true);
        // 1/2 + 0/4 is brought to the denominator 4 and not reduced, giving 2/4 for the goods.
        // With false the lot is not touched and keeps 1/2.
        Doc().AddQuantityDelta(id, id, MakeRational(0, 4), false);
        const QString goods = QStringLiteral("ID_GOODS : ") + QString::number(id), lot = QStringLiteral("ID : ") + QString::number(id);
        ASSERT_EQ(Doc().FQuantities.count(goods), 1u) << goods.toStdString();
        ASSERT_EQ(Doc().FQuantities.count(lot), 1u) << lot.toStdString();
        EXPECT_EQ(Doc().FQuantities.at(goods).Numerator, 2);
        EXPECT_EQ(Doc().FQuantities.at(goods).Denominator, 4);
        EXPECT_EQ(Doc().FQuantities.at(lot).Numerator, 1);
        EXPECT_EQ(Doc().FQuantities.at(lot).Denominator, 2);
        EXPECT_EQ(Doc().GetQuantityDeltaByGoods(id).Denominator, 4);
        EXPECT_EQ(Doc().GetQuantityDeltaByCard(id).Denominator, 2);
    }
    // Two keys for each ID and no others. A collision between IDs or a stray key would change the
    // size.
    EXPECT_EQ(Doc().FQuantities.size(), 2 * std::size(ids));
    // 11 was never added, so the answer is 0 with the denominator 1, a valid fraction to calculate
    // with.
    EXPECT_EQ(Doc().GetQuantityDeltaByGoods(11).Numerator, 0);
    EXPECT_EQ(Doc().GetQuantityDeltaByCard(11).Denominator, 1);
    // Goods of 0 mean the row has none: the lot's quantity is kept, but no entry for goods 0 may
    // appear.
    Doc().AddQuantityDelta(0, 11, MakeRational(3, 1), true);
    EXPECT_EQ(Doc().GetQuantityDeltaByCard(11), MakeRational(3, 1));
    EXPECT_EQ(Doc().FQuantities.count(QStringLiteral("ID_GOODS : 0")), 0u);
}
