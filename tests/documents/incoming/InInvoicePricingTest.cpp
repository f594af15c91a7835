// The incoming invoice's pricing: the standard mark-up into PRICE_OUT, alternative groups and
// the save's check of them, purchase and producer prices back from the sale price, register
// prices and a pricing script, on the rows in memory of a new document.
#include "InInvoiceFixture.h"

#include "InInvoiceSaver.h"
#include "InvoicePricing.h"
#include "PriceScriptFolder.h"
#include "TaxSummaryUnit.h"


namespace {

// Prices rows in memory and compares the results as Currency values; InMoney converts the plain
// numbers of the test tables, so both sides have the same type. Each test sets up a new invoice
// through Open, runs one pricing command and reads a row's field back with Out. SetUp puts G2 into
// a goods group with a fixed price of 150 in S1 and leaves G1 out of it, which lets a test tell
// marked-up rows from fixed-price ones.
Currency InMoney(double v) { return Currency::fromDouble(v); }

// A Sup of 0 is written to the row as a purchase price of zero; only a negative value leaves the
// field alone.
struct InRow
{
    qint64 Goods;
    double Price, PriceOut, Sup;
};

} // namespace

class incoming_Pricing : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: the statements below use its database, goods and
        // storage.
        InInvoiceTest::SetUp();
        GR = Id("insert into goods_groups (name) values ('GR') returning id");
        Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)", {G2, GR});
        // The fixed price belongs to the pair of group and storage, so it applies to G2 only in an
        // invoice of S1.
        Exec("insert into goods_fixed_prices (id_goods_groups, id_storage, fixedprice) values (:gr, :s, 150)", {GR, S1});
    }
    // A new invoice of S1 with the rows; Sup -1 keeps the purchase price the row takes (PRICE).
    void Open(std::initializer_list<InRow> rows)
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        for (const InRow &r : rows) {
            Doc().TaThis.Append();
            F("ID_GOODS")->SetAsLargeInt(r.Goods);
            F("PRICE")->SetAsCurrency(InMoney(r.Price));
            F("PRICE_OUT")->SetAsCurrency(InMoney(r.PriceOut));
            // Written after PRICE, because the row takes its purchase price from there and the
            // explicit value has to be the last one.
            if (r.Sup >= 0)
                F("PRICE_SUP")->SetAsCurrency(InMoney(r.Sup));
            Doc().TaThis.Post();
        }
    }
    // Leaves the cursor on row n, counted from 1, so a later F() call reads that row as well.
    Currency Out(int n, const char *field = "PRICE_OUT")
    {
        Doc().TaThis.SetRecNo(n);
        return F(field)->AsCurrency();
    }
    // The tests use cenaIndex 0 for the price, 1 for the purchase price and 2 for the pricing
    // rules.
    static TNaklNacParams Params(double nacen, int cenaIndex, int rovn = 0)
    {
        TNaklNacParams p;
        p.Nacen = nacen;
        p.CenaIndex = cenaIndex;
        p.Rovn = rovn;
        p.RovnIsLiveneed = rovn;
        return p;
    }
    qint64 GR = 0;
};

TEST_F(incoming_Pricing, StandardMarkupByBase)
{
    // 10.123 plus 10 % is 11.1353, which rounding step 4 turns into 11. With a mark-up of 0 the
    // same step is not applied and 10.123 stays.
    struct Case
    {
        const char *What;
        InRow Row;
        TNaklNacParams P;
        double Expected;
    } cases[] = {
        {"from the price", {G1, 100, 0, -1}, Params(10, 0, 4), 110},
        {"from the purchase price, none: the price", {G1, 100, 0, 0}, Params(10, 1, 4), 110},
        {"no mark-up: the base unrounded", {G1, 10.123, 0, 0}, Params(0, 1, 4), 10.123},
        {"mark-up rounded to the step", {G1, 10.123, 0, 0}, Params(10, 1, 4), 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Open({c.Row});
        EXPECT_EQ(Doc().Pricing().StdNac(c.P), 1);
        EXPECT_EQ(Out(1), InMoney(c.Expected));
    }
    // By the rules: never passed through the row rounding.
    Open({{G1, 57.31, 0, -1}});
    // The expected price comes from the rule function itself, fed with the document's own
    // settings. The test therefore shows that StdNac hands this result on unrounded, not that the
    // rules are right.
    const Currency rules = GetOutPriceFromFirstPercent(13, InMoney(57.31), Currency(), Currency(), Currency(), 10, 10, 0, 0,
                                                       Doc().FIsWHSStorage, Doc().fFirstNacenType, Doc().fFirstPercentFormulaGNVLS);
    Doc().Pricing().StdNac(Params(13, 2, 4));
    EXPECT_EQ(Out(1), rules);
    // When pricing by the rules, the 13 passed in is not kept as the invoice's percentage, while
    // the rounding step is.
    EXPECT_DOUBLE_EQ(Doc().ActiveInvoicePercent, 0);
    EXPECT_EQ(Doc().ActiveRounding, 4);
}

TEST_F(incoming_Pricing, StandardMarkupChoosesRows)
{
    // Only unpriced rows; goods with groups skipped or by their fixed price.
    Open({{G1, 100, 0, -1}, {G1, 100, 130, -1}, {G2, 100, 0, -1}});
    TNaklNacParams p = Params(10, 0);
    p.ForNullCens = true;
    // With 1, goods that have a group are left out: row 1 becomes 110, row 2 keeps its 130, row 3
    // stays at zero, and the count is 1.
    p.ForNotBlankAltGr = 1;
    EXPECT_EQ(Doc().Pricing().StdNac(p), 1);
    EXPECT_EQ(Out(1), InMoney(110));
    EXPECT_EQ(Out(2), InMoney(130));
    EXPECT_EQ(Out(3), Currency());
    // With 2, such goods take their fixed price, so row 3 gets 150 and not 110. The count is 1
    // again, since row 1 was priced by the first run and no longer counts as unpriced.
    p.ForNotBlankAltGr = 2;
    EXPECT_EQ(Doc().Pricing().StdNac(p), 1);
    EXPECT_EQ(Out(3), InMoney(150));

    // The maximum price rounded down to the step.
    Open({{G1, 90, 0, -1}});
    Doc().TaThis.Edit();
    F("GOODS_MAX_PRICE")->SetAsCurrency(InMoney(95.37));
    Doc().TaThis.Post();
    ASSERT_EQ(F("MAXPRICE_OUT")->AsCurrency(), InMoney(95.37));
    p = Params(10, 0, 4);
    // 90 plus 10 % would be 99, above the maximum of 95.37. The maximum is then brought to the
    // step downwards, to 95, as rounding up would exceed it.
    p.CheckMaxCena = true;
    Doc().Pricing().StdNac(p);
    EXPECT_EQ(Out(1), InMoney(95));

    // Two of five rows selected: only those change.
    Open({{G1, 10, 0, -1}, {G1, 20, 0, -1}, {G1, 30, 0, -1}, {G1, 40, 0, -1}, {G1, 50, 0, -1}});
    for (int n : {2, 4}) {
        Doc().TaThis.SetRecNo(n);
        // The selection holds IDPRIMARY values and not record numbers, so a position has to be
        // translated into the row's key first.
        Doc().SelectedRows.insert(F("IDPRIMARY")->AsLargeInt());
    }
    EXPECT_EQ(Doc().Pricing().StdNac(Params(100, 0)), 2);
    const double expected[] = {0, 40, 0, 80, 0};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Out(n), InMoney(expected[n - 1])) << n;
}

TEST_F(incoming_Pricing, AlternativeGroupsLiftTheSaveCheck)
{
    // The check is switched on in the ini file and limited to reason 01, which is why the invoice
    // is given R01 below.
    FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrol"), QStringLiteral("2"));
    FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrolosnin"), QStringLiteral("01"));
    const QString refusal = QStringLiteral("Необходимо произвести расценку по альт.группам и фикс.ценам, сохранение невозможно!");
    Open({{G1, 100, 120, -1}, {G2, 100, 0, -1}});
    Doc().IDDocReason = R01;
    EXPECT_EQ(InInvoiceSaver(Doc()).Check(db()), refusal);
    // Both rows are counted, although row 1 has no group and keeps its 120; only G2 changes, to
    // the fixed 150.
    EXPECT_EQ(Doc().Pricing().NacAltGr(0), 2);
    EXPECT_TRUE(Doc().NacAltGrChecked);
    EXPECT_EQ(Out(1), InMoney(120));
    EXPECT_EQ(Out(2), InMoney(150));
    // Only this refusal has to be gone; the check may still return another message.
    EXPECT_NE(InInvoiceSaver(Doc()).Check(db()), refusal);
    Doc().OpenInvoice(0, 0);
    EXPECT_FALSE(Doc().NacAltGrChecked);
}

TEST_F(incoming_Pricing, PurchaseAndProducerPricesFromTheSalePrice)
{
    Open({{G1, 50, 110, -1}, {G1, 60, 0, -1}});
    Doc().TaThis.SetRecNo(1);
    // Only row 1 is selected, so a result of 2 below shows that the selection was ignored.
    Doc().SelectedRows = {F("IDPRIMARY")->AsLargeInt()};
    // Every row whatever the selection.
    EXPECT_EQ(Doc().Pricing().ZakupNac(10, 2, false), 2);
    // The mark-up is taken back out of the sale price: 110 / 1.10 = 100. Row 2 has no sale price,
    // so its former 60 becomes 0.
    EXPECT_EQ(Out(1, "PRICE"), InMoney(100));
    EXPECT_EQ(Out(2, "PRICE"), Currency());
    // The last argument switches the target to the producer price. At -100 % the divisor 1 + (-100
    // / 100) is 0, and the expected result is a price of 0.
    EXPECT_EQ(Doc().Pricing().ZakupNac(-100, 2, true), 2);
    EXPECT_EQ(Out(1, "PRICE_FIRST"), Currency());

    // Register prices: the first above 0, else 0.
    Open({{G1, 10, 0, -1}, {G1, 10, 0, -1}, {G1, 10, 0, -1}});
    // The pairs are PRICE_REGISTRY and PRICE_RP: 12.5 wins over 11, 0 falls through to 11, and two
    // zeros give 0.
    const double reg[][2] = {{12.5, 11}, {0, 11}, {0, 0}};
    for (int n = 1; n <= 3; ++n) {
        Doc().TaThis.SetRecNo(n);
        Doc().TaThis.Edit();
        F("PRICE_REGISTRY")->SetAsCurrency(InMoney(reg[n - 1][0]));
        F("PRICE_RP")->SetAsCurrency(InMoney(reg[n - 1][1]));
        // A starting value of 99 makes the zero expected in row 3 distinct from a field that was
        // left untouched.
        F("PRICE_FIRST")->SetAsCurrency(InMoney(99));
        Doc().TaThis.Post();
    }
    EXPECT_EQ(Doc().Pricing().SetReestrCens(), 3);
    EXPECT_EQ(Out(1, "PRICE_FIRST"), InMoney(12.5));
    EXPECT_EQ(Out(2, "PRICE_FIRST"), InMoney(11));
    EXPECT_EQ(Out(3, "PRICE_FIRST"), Currency());
}

TEST_F(incoming_Pricing, ScriptSeesTheIncomingSide)
{
    TPriceScriptFolder scripts;
    // The script changes a row only when IsOutput is false, so the price doubles from 12.5 to 25
    // only if the incoming invoice presents itself as the incoming side.
    ASSERT_TRUE(scripts.Write("double_in.pas",
                              "begin Dataset.First; while not Dataset.Eof do begin if not IsOutput then begin Dataset.Edit; "
                              "Dataset.FieldByName('PRICE_OUT').AsFloat := Dataset.FieldByName('PRICE_OUT').AsFloat * 2; "
                              "Dataset.Post; end; Dataset.Next; end; end."));
    Open({{G1, 10, 12.5, -1}});
    EXPECT_TRUE(Doc().Pricing().RunPriceScript(QStringLiteral("double_in.pas"), QStringLiteral("Удвоить")));
    EXPECT_EQ(Out(1), InMoney(25));
}
