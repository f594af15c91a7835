// Typing into the invoice grids' cells: which key opens which prompt, and what a confirmed
// value does to an incoming row.
#include "../incoming/InInvoiceFixture.h"
#include "RefLookups.h"
#include "InvoiceCellEdit.h"
#include "InInvoiceCellEdit.h"

#include "BarcodeLookups.h"
#include "Exceptions.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

using namespace celledit;

// The table feeds PlanCellEdit with a profile, a column, a key and the quantity flag, and checks
// which prompt opens and with what starting text. A key that the column accepts as text is carried
// into the prompt, so 5 on PERCENT starts it with "5". The profile matters as well as the column:
// GTIN opens a text prompt in the incoming window and nothing in the outgoing one.
TEST(documents_CellEditPlan, KeysAndColumnsOfBothWindows)
{
    using P = TInvoiceProfile;
    using K = TPromptKind;
    // Enter and backspace open a prompt with an empty start, so their control characters never
    // land in the text. Backspace is not accepted everywhere: it opens CODE_GOODS but not the
    // incoming ID_GOODS.
    const QChar none(0), enter(13), back(8);
    const struct
    {
        P profile;
        const char *column;
        QChar key;
        // False only for SUMMARY: without a quantity a row sum cannot be turned back into a unit
        // price, so the key opens nothing.
        bool quantity;
        K kind;
        // An empty string goes with K::None, but also with prompts that open without the key: x on
        // the incoming ID_GOODS opens the text prompt and is itself dropped.
        const char *initial;
    } cases[] = {
        {P::Incoming, "PERCENT", QLatin1Char('5'), true, K::Percent, "5"},
        {P::Incoming, "PERCENT", QLatin1Char('a'), true, K::None, ""},
        {P::Incoming, "PERCENT_IN", QLatin1Char('-'), true, K::None, ""},
        {P::Outgoing, "ADVPERCENT", QLatin1Char('-'), true, K::Percent, "-"},
        {P::Outgoing, "PERCENT_IN", QLatin1Char('5'), true, K::None, ""},
        {P::Incoming, "PRICE_WITHOUT_NDS", enter, true, K::Number, ""},
        {P::Incoming, "SUMMARY", QLatin1Char('1'), false, K::None, ""},
        {P::Outgoing, "summary", QLatin1Char('1'), true, K::Number, "1"},
        {P::Incoming, "BarCode", QLatin1Char(' '), true, K::Text, " "},
        {P::Incoming, "GTIN", QLatin1Char('0'), true, K::Text, "0"},
        {P::Outgoing, "GTIN", QLatin1Char('0'), true, K::None, ""},
        {P::Incoming, "CODE_GOODS", back, true, K::Text, ""},
        {P::Incoming, "ID_GOODS", back, true, K::None, ""},
        {P::Incoming, "ID_GOODS", QLatin1Char('x'), true, K::Text, ""},
        {P::Incoming, "QUANTITY_STRING", none, true, K::Text, ""},
        {P::Incoming, "NAME_PRODUCERS", QChar(0x0416), true, K::Picker, "Ж"},
        {P::Outgoing, "ID_CARDS", QLatin1Char('7'), true, K::Number, "7"},
        {P::Outgoing, "ID_CARDS", QLatin1Char('z'), true, K::None, ""},
        {P::Outgoing, "NAME", back, true, K::Text, ""},
        {P::Incoming, "NAME", QLatin1Char('a'), true, K::None, ""},
    };
    for (const auto &c : cases) {
        // The key is shown as its code because enter, backspace and the zero key have no readable
        // character.
        SCOPED_TRACE(std::string(c.column) + " key " + std::to_string(c.key.unicode()));
        const TCellPlan plan = PlanCellEdit(c.profile, QLatin1String(c.column), c.key, c.quantity);
        EXPECT_EQ(plan.Kind, c.kind);
        EXPECT_EQ(plan.Initial, QString::fromUtf8(c.initial));
    }
    // Enter on GTIN must also switch on the scanner, swallow the key and offer the barcode button,
    // which the table above does not look at.
    const TCellPlan gtin = PlanCellEdit(P::Incoming, QStringLiteral("GTIN"), enter, true);
    EXPECT_TRUE(gtin.Scanner && gtin.ConsumeKey);
    EXPECT_EQ(gtin.Button, TPromptButton::Barcode);
    // The two ID columns limit their input differently: ID_CARDS opens a number prompt held to
    // whole numbers, ID_GOODS a text prompt held to digits.
    EXPECT_TRUE(PlanCellEdit(P::Outgoing, QStringLiteral("ID_CARDS"), enter, true).WholeNumber);
    EXPECT_TRUE(PlanCellEdit(P::Incoming, QStringLiteral("ID_GOODS"), enter, true).DigitsOnly);
}

// These helpers work on plain values, so the arithmetic is checked here without a database or a
// dataset row.
TEST(documents_CellEditPlan, PureConversions)
{
    EXPECT_EQ(PriceWithoutVAT(Currency::fromInt(110), 10), Currency::fromInt(100));
    // A rate of -100 marks a price without VAT and must be caught before the formula, since
    // dividing by 100 + rate would be a division by zero. The price comes back unchanged.
    EXPECT_EQ(PriceWithoutVAT(Currency::fromInt(110), -100), Currency::fromInt(110));
    EXPECT_EQ(AddVAT(Currency::fromInt(100), 10, false), Currency::fromInt(110));
    // With the last argument true the amount is returned as it is, even though the rate is 10.
    EXPECT_EQ(AddVAT(Currency::fromInt(100), 10, true), Currency::fromInt(100));
    EXPECT_EQ(AddVAT(Currency::fromInt(100), -100, false), Currency::fromInt(100));
    // A sum is divided by the quantity as a fraction: 150 / (3/2) = 100. A denominator of 0 counts
    // as 1, so the next line gets 150 / 3 = 50.
    EXPECT_EQ(PerUnit(Currency::fromInt(150), 3, 2), Currency::fromInt(100));
    EXPECT_EQ(PerUnit(Currency::fromInt(150), 3, 0), Currency::fromInt(50));
    // A zero quantity has no unit price and raises an error instead of returning 0.
    EXPECT_TRUE(ThrowsWithText([&] { PerUnit(Currency::fromInt(150), 0, 1); }, QStringLiteral("Деление на ноль")));
    const QString typed = QStringLiteral("04607028390017ABCDEFGHIJKL");   // 26 characters
    ASSERT_EQ(typed.size(), 26);
    // Text that is not recognised as a marking code is returned whole, although it starts with 14
    // digits.
    EXPECT_EQ(GtinFromText(typed), typed);
    // A full marking code has 01 before the 14-digit GTIN and 21 before the serial number, and
    // only the GTIN is returned. The literal is split after \x1d because a hex escape takes in
    // every hex digit that follows, so the 9 and 1 would otherwise join it.
    EXPECT_EQ(GtinFromText(QStringLiteral("010460702839001721ABCDEFGHIJKLM\x1d" "91EE06\x1d" "92abcd")),
              QStringLiteral("04607028390017"));
    // Five billion does not fit in 32 bits, so the ID has to be parsed as a 64-bit number. One
    // stray letter makes the whole text give 0, not the leading 5.
    EXPECT_EQ(GoodsIdFromText(QStringLiteral("5000000000")), 5000000000LL);
    EXPECT_EQ(GoodsIdFromText(QStringLiteral("5x")), 0);
}

namespace {

// Runs the apply functions on a row of a really opened invoice, so each result is read back from
// the dataset's fields.
class incoming_CellEdit : public InInvoiceTest
{
protected:
    // One stored row of G1 (VAT 10), quantity 3/2, price 100.00, opened and current.
    void OpenRow()
    {
        const qint64 inv = Invoice();
        const qint64 row = Row(inv, G1, 3, 100, 10);
        // The denominator and the sale VAT rate are written straight to the table, so this must
        // come before OpenInvoice for the opened row to hold them.
        Exec("update in_invoices_rows set quantity_dnmr = 2, nds_out = 10 where id = :r", {row});
        Doc().OpenInvoice(inv, 0);
        ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    }
    Currency Cur(const char *n) { return F(n)->AsCurrency(); }
};

} // namespace

// One row goes through all the steps, and each starts from what the earlier ones left: NDS goes
// 10, -100, 10, and the settings changed in s stay changed. Moving a step changes the numbers
// expected after it.
TEST_F(incoming_CellEdit, ConfirmedValuesIntoTheRow)
{
    OpenRow();
    TCellEditSettings s;
    const auto P = TInvoiceProfile::Incoming;
    ApplyPercent(P, QStringLiteral("PERCENT"), 5, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_OUT"), Currency::fromInt(105));
    EXPECT_EQ(Doc().TaThis.State(), dsBrowse);   // posted

    // PERCENT_IN of -100 empties the producer price and leaves the registry price alone.
    Doc().TaThis.Edit();
    F("PRICE_REGISTRY")->SetAsCurrency(Currency::fromInt(50));
    Doc().TaThis.Post();
    ApplyPercent(P, QStringLiteral("PERCENT_IN"), -100, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_FIRST"), Currency());
    EXPECT_EQ(Cur("PRICE_REGISTRY"), Currency::fromInt(50));
    // 100.00 with VAT 10 at 0 % gives 90.91 without VAT; the registry price rises only under formula 4.
    ApplyPercent(P, QStringLiteral("PERCENT_IN"), 0, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_FIRST"), Currency::fromDouble(90.91));
    EXPECT_EQ(Cur("PRICE_REGISTRY"), Currency::fromInt(50));
    s.FirstPercentFormula = 4;
    ApplyPercent(P, QStringLiteral("PERCENT_IN"), 0, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_REGISTRY"), Currency::fromDouble(90.91));
    // A row without VAT takes its price as the base.
    Doc().TaThis.Edit();
    F("NDS")->SetAsInteger(-100);
    Doc().TaThis.Post();
    // With NDS at -100 the base is the full 100.00 and not 90.91. Formula 4 is still set, so the
    // registry price follows to 100.00, and the 10 % taken next gives 110.00.
    ApplyPercent(P, QStringLiteral("PERCENT_IN"), 0, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_FIRST"), Currency::fromInt(100));
    // PERCENT_RP over the registry price.
    ApplyPercent(P, QStringLiteral("PERCENT_RP"), 10, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_OUT"), Currency::fromInt(110));

    // Money: 150.00 as the sum of 3/2 gives 100.00; without VAT at -100 no VAT is added.
    ApplyNumber(QStringLiteral("SUMMARY"), Currency::fromInt(150), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE"), Currency::fromInt(100));
    ApplyNumber(QStringLiteral("PRICE_WITHOUT_NDS"), Currency::fromInt(80), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE"), Currency::fromInt(80));
    Doc().TaThis.Edit();
    F("NDS")->SetAsInteger(10);
    Doc().TaThis.Post();
    // 150.00 without VAT over 3/2 is 100.00 a unit, and VAT of 10 % makes it 110.00. NDS had to be
    // put back to 10 first.
    ApplyNumber(QStringLiteral("SUMMARY_WITHOUT_NDS"), Currency::fromInt(150), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE"), Currency::fromInt(110));
    s.IsNDSOut = true;
    // The row's sale rate is 10, so adding VAT would give 55.00. IsNDSOut keeps the typed 50.00.
    ApplyNumber(QStringLiteral("PRICE_OUT_WITHOUT_NDS"), Currency::fromInt(50), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_OUT"), Currency::fromInt(50));
    ApplyNumber(QStringLiteral("PRICE_FIRST_WITH_NDS"), Currency::fromInt(110), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_FIRST"), Currency::fromInt(100));
    // PRICE_OUT_DNMR of 10.00: × the denominator 2, or × 1 when it is 0.
    ApplyNumber(QStringLiteral("PRICE_OUT_DNMR"), Currency::fromInt(10), Doc().TaThis, s);
    EXPECT_EQ(Cur("PRICE_OUT"), Currency::fromInt(20));

    // A row being edited stays in edit.
    Doc().TaThis.Edit();
    // The row was already in edit before the call, so the apply function must not post it. Compare
    // the first call of this test, which found the row in browse and posted it itself.
    ApplyPercent(P, QStringLiteral("PERCENT"), 0, 0, false, Doc().TaThis, s);
    EXPECT_EQ(Doc().TaThis.State(), dsEdit);
    Doc().TaThis.Post();

    // The quantity text leaves the row in edit (posted when the user leaves it).
    ApplyQuantity(QStringLiteral("5"), Doc().TaThis);
    // Text without a fraction replaces both parts of the old 3/2: the quantity becomes 5 and the
    // denominator 1.
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 5);
    EXPECT_EQ(F("QUANTITY_DNMR")->AsInteger(), 1);
    EXPECT_EQ(Doc().TaThis.State(), dsEdit);
    Doc().TaThis.Post();
}

// Choosing a producer sets its ID on the current row and may replace the barcode. What happens to
// the barcode depends on whether it is the internal one of the row's own lot.
TEST_F(incoming_CellEdit, ProducerChosenForANewRow)
{
    const qint64 producer = Id("insert into producers (name) values ('Завод') returning id");
    // The barcode is stored for this pair of goods and producer, so the row needs ID_GOODS set
    // before the choice.
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, :p, '4601111111111')", {G1, producer});
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    const qint64 lot = Lot(G1);
    // The expected internal barcode is asked from the same lookup by lot ID, so the test does not
    // depend on how such barcodes are built.
    const QString internal = FDM->RefLookups().Barcodes.GetBarcode(lot, idtCards);
    const struct
    {
        const char *name;
        QString barcode;
        QString after;
    } cases[] = {
        {"the lot's internal barcode stays", internal, internal},
        {"another barcode gives the producer's", QStringLiteral("123"), QStringLiteral("4601111111111")},
        {"no barcode gives the producer's", QString(), QStringLiteral("4601111111111")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case appends its own row with the same goods and lot, so the barcode is the only
        // difference between them.
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(G1);
        F("ID_CARDS")->SetAsLargeInt(lot);
        F("BarCode")->SetAsString(c.barcode);
        Doc().TaThis.Post();
        ApplyProducerChoice(Doc(), producer);
        EXPECT_EQ(F("ID_PRODUCERS")->AsLargeInt(), producer);
        EXPECT_EQ(F("BarCode")->AsString(), c.after);
        Doc().TaThis.Post();
    }
}
