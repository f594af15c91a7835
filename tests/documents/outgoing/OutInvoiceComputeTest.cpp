// Row sums, calculated fields and totals of an outgoing invoice.
#include "OutInvoiceFixture.h"
#include "MyDBIniFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts every test with a new, empty sale on storage S1 with reason R01. The tests add rows with
// AddRow, change single fields between Edit and Post on TaThis, and read calculated fields through
// F(). Totals are read from Doc().Totals after ShowSummary.
class outgoing_Compute : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        // Must run first: it creates the data module that Doc() is built on and fills S1 and R01,
        // which are 0 until then.
        OutInvoiceTest::SetUp();
        Doc().NoDialog = true;
        Doc().IDStorage = S1;
        Doc().IDDocReason = R01;
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a document that was not started. TearDown still runs.
        ASSERT_TRUE(Doc().NewInvoice());
    }
};

TEST_F(outgoing_Compute, RowSums)
{
    struct Case
    {
        // The quantity is a fraction, so 1/3 goes in exactly and only the money is rounded, to
        // four decimals. VAT is contained in the sum: 3/2 × 10 = 15 at 10 % holds 15 × 10 / 110 =
        // 1.3636. A rate of -100 gives no VAT at all.
        TRational q;
        double price;
        int nds;
        double sum, vat;
    } cases[] = {
        {MakeRational(3, 2), 10, 10, 15, 1.3636},
        {RationalInit(2), 12, -100, 24, 0},
        {RationalInit(1), 110, 10, 110, 10},
        {MakeRational(1, 3), 10, 20, 3.3333, 0.5556},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        // The added row becomes the current one, so F() below reads and writes that row. Rows of
        // earlier cases stay in the document.
        Doc().AddRow(L1, c.q, Currency::fromDouble(c.price), false);
        Doc().TaThis.Edit();
        // L1 brings the 10 % rate of its goods, so the case's own rate is written over it, and the
        // sums are read after Post.
        F("NDS")->SetAsInteger(c.nds);
        Doc().TaThis.Post();
        EXPECT_EQ(F("SUMMARY")->AsCurrency(), Currency::fromDouble(c.sum));
        EXPECT_EQ(F("SUMMARY_NDS")->AsCurrency(), Currency::fromDouble(c.vat));
        // The expected net is the difference of two already rounded amounts, such as 3.3333 -
        // 0.5556 = 2.7777, so net and VAT add up to the sum exactly.
        EXPECT_EQ(F("SUMMARY_WITHOUT_NDS")->AsCurrency(), Currency::fromDouble(c.sum) - Currency::fromDouble(c.vat));
    }
}

// Rows written by other programs without their sums get them from the database, to the kopeck.
TEST_F(outgoing_Compute, RowsWrittenWithoutSumsGetThemInKopecks)
{
    // The header is written by plain SQL beside the document opened in SetUp, so none of the
    // document's own arithmetic takes part in this test.
    const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (900, '2024-03-10', :s, :r, 0) returning id",
                         {S1, R01});
    struct Case
    {
        // Quantity is q / dnmr. 7/2 × 101.01 = 353.535 is stored as 353.54 with VAT 32.14; 1/3 ×
        // 10 at 20 % gives 3.33 and 0.56. The same row in RowSums keeps four decimals, 3.3333 and
        // 0.5556.
        int q, dnmr;
        double price;
        int nds;
        double sum, vat;
    } cases[] = {
        {3, 1, 12.34, 10, 37.02, 3.37},
        {1, 3, 10, 20, 3.33, 0.56},
        {2, 1, 12, -100, 24, 0},
        {7, 2, 101.01, 10, 353.54, 32.14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        // The insert names neither summary_price nor summary_nds, so the values read back below
        // were filled in by the database during the insert.
        const qint64 row = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                              "quantity_dnmr, price, nds) values (:i, :l, :g, :q, :d, :p, :n) returning id",
                              {id, L1, G1, c.q, c.dnmr, c.price, c.nds});
        EXPECT_EQ(Value("select summary_price from out_invoices_rows where id = :id", {row}).toCurrency(),
                  Currency::fromDouble(c.sum));
        EXPECT_EQ(Value("select summary_nds from out_invoices_rows where id = :id", {row}).toCurrency(),
                  Currency::fromDouble(c.vat));
    }
}

TEST_F(outgoing_Compute, BalancesNowAndAfterTheDocument)
{
    // Without a shipping date the future is the present.
    Doc().AddRow(L2, RationalInit(3), Currency::fromDouble(25), false);
    // All 5 units of L2 are still reported although the new row takes 3, since that row has not
    // been saved.
    EXPECT_EQ(F("BALANCE")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_CARDS")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_FUTURE")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_FUTURE_STORAGE")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_FUTURE_CARDS")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_STRING")->AsString(), QStringLiteral("5 / 5 / 5"));
    // With one: the goods form takes the new row off, the storage and lot forms as the rule
    // writes them (the lot key counts stored rows only).
    Doc().SetInvoiceDateShipping(Today());
    // Edit followed by Cancel changes no value. It touches the row again after the shipping date
    // has changed, before its calculated fields are read.
    Doc().TaThis.Last();
    Doc().TaThis.Edit();
    Doc().TaThis.Cancel();
    // The three forms now differ: 5 - 3 = 2 for the goods, 5 + 3 = 8 for the storage, and an
    // unchanged 5 for the lot, because the row is not stored yet.
    EXPECT_EQ(F("BALANCE_FUTURE")->AsLargeInt(), 2);
    EXPECT_EQ(F("BALANCE_FUTURE_STORAGE")->AsLargeInt(), 8);
    EXPECT_EQ(F("BALANCE_FUTURE_CARDS")->AsLargeInt(), 5);
    // The lot's balance is asked by the lot, not by the row's own ID: an incoming row whose ID
    // equals the outgoing row's does not stand in.
    Doc().TaThis.Edit();
    // L1 holds 10 units and the row's own lot L2 holds 5, so a lookup by the row's ID would show
    // 10 below.
    F("ID")->SetAsLargeInt(L1);
    Doc().TaThis.Post();
    EXPECT_EQ(F("BALANCE_CARDS")->AsLargeInt(), 5);
}

TEST_F(outgoing_Compute, MarkupsAndLimits)
{
    // L1 was bought at 10.00 and has a selling price of 12.00. Selling at 12.00 is therefore (12 -
    // 10) / 10 = 20 % over the purchase price and 0 % over the lot's own price. Without its 10 %
    // VAT the price is 12 / 1.1 = 10.9091.
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);
    EXPECT_DOUBLE_EQ(F("PERCENT_RP")->AsFloat(), 100) << "no register prices";
    EXPECT_DOUBLE_EQ(F("PERCENT")->AsFloat(), 20);
    EXPECT_DOUBLE_EQ(F("ADVPERCENT")->AsFloat(), 0) << "at the lot's price";
    EXPECT_EQ(F("PRICE_WITHOUT_NDS")->AsCurrency(), Currency::fromDouble(10.9091));
}

TEST_F(outgoing_Compute, TotalsAndAcceptanceTypes)
{
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(11), false);   // 10 %
    Doc().AddRow(L2, RationalInit(2), Currency::fromDouble(12), false);   // 20 %
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(5), false);
    Doc().TaThis.Edit();
    // Only the current row, the one sold at 5.00, loses its VAT; the first row from the same lot
    // keeps 10 %.
    F("NDS")->SetAsInteger(-100);
    Doc().TaThis.Post();
    // Totals holds the result of the last ShowSummary, so it has to be called again after each
    // change of rows, marks or settings and before the labels are read.
    Doc().ShowSummary();
    // 11 + 24 + 5 = 40; VAT 1.00 + 4.00 + 0; bought 10 + 2 × 20 + 10 = 60.
    EXPECT_EQ(Doc().Totals.LabSumma, QStringLiteral("40,00 ₽"));
    EXPECT_EQ(Doc().Totals.LabSummaNDS, QStringLiteral("5,00 ₽"));
    // The sum without VAT, 40 - 5. The decimal comma in these labels comes from the Russian format
    // settings of the fixture.
    EXPECT_EQ(Doc().Totals.LabSummaTov, QStringLiteral("35,00 ₽"));
    EXPECT_EQ(Doc().Totals.LabSummaIn, QStringLiteral("60,00 ₽"));
    EXPECT_EQ(Doc().Totals.LabSummaKol, QStringLiteral("4"));
    // No mark has been entered yet, so there is no acceptance type to name.
    EXPECT_EQ(Doc().Totals.LabSentTypeInvoice, QStringLiteral("-"));
    // Sums to three decimals.
    Setting("SummaNaklad4Decimals", QStringLiteral("1"));
    // The old rows are dropped so that 10.1234 is the whole total. The document stays the same
    // one, so the new setting has to take effect without starting another invoice.
    Doc().TaThis.EmptyDataSet();
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(10.1234), false);
    Doc().ShowSummary();
    EXPECT_EQ(Doc().Totals.LabSumma, QStringLiteral("10,123 ₽"));
    // Acceptance types of the marks.
    const qint64 key = F("IDPRIMARY")->AsLargeInt();
    // Null and 0 are different answers: 0 is shown as "Прямой" and null as "Не указан". Both marks
    // hang on the same row through IDPRIMARY, and the label joins the two names with a comma.
    for (const Variant &st : {Variant(0), Variant::null()}) {
        Doc().CDSMarks.Append();
        Doc().CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
        // SetValue takes a Variant, which lets the same line store both 0 and null.
        Doc().CDSMarks.FieldByName(QStringLiteral("SENT_TYPE"))->SetValue(st);
        Doc().CDSMarks.Post();
    }
    Doc().ShowSummary();
    EXPECT_EQ(Doc().Totals.LabSentTypeInvoice, QStringLiteral("Прямой,Не указан"));
}

// The totals of an invoice are the same however its rows are read: browsing all of them, under a
// filter that keeps every row, while a row is edited, and in another order.
TEST_F(outgoing_Compute, TotalsAreTheSameWhateverTheGridIsDoing)
{
    // The rows mix fractional and whole quantities, four VAT rates, and rows with and without
    // marks, places and the marking flag, so that the totals compared below have something to add
    // up.
    struct Row
    {
        qint64 Lot;
        TRational Q;
        double Price;
        // Div / DivDnmr is a second fraction of the row, 1/2 and 1/3 here. Rows without one use
        // 0/1, which keeps the denominator from being zero.
        int Nds, Places, Div, DivDnmr, Marks, Marking;
    } rows[] = {
        {L1, MakeRational(3, 2), 12.37, 10, 2, 1, 2, 0, 0},
        {L2, RationalInit(2), 25.01, 20, 0, 0, 1, 3, 1},
        {L1, MakeRational(1, 3), 7.77, -100, 1, 1, 3, 0, 0},
        {L2, RationalInit(1), 19.99, 0, 0, 0, 1, 1, 0},
    };
    for (const Row &r : rows) {
        Doc().AddRow(r.Lot, r.Q, Currency::fromDouble(r.Price), false);
        // AddRow leaves the new row current, so these fields go into the row just added and not
        // into an earlier one.
        Doc().TaThis.Edit();
        F("NDS")->SetAsInteger(r.Nds);
        F("QUANTITY_PLACES")->SetAsInteger(r.Places);
        F("QUANTITY_DIV_INVOICE")->SetAsLargeInt(r.Div);
        F("QUANTITY_DIV_INVOICE_DNMR")->SetAsInteger(r.DivDnmr);
        F("MARKS_COUNT")->SetAsInteger(r.Marks);
        F("ISMARKING")->SetAsInteger(r.Marking);
        Doc().TaThis.Post();
    }
    // Recalculates, then copies the labels into a list, so a later ShowSummary cannot change a
    // list already taken. The checks below use positions 0, 7 and 12, so a new entry belongs at
    // the end.
    auto totals = [this] {
        Doc().ShowSummary();
        const OutInvoiceTotals &t = Doc().Totals;
        return QStringList{t.LabSumma,    t.LabSummaIn,   t.LabSumDivInvoice, t.LabSummaTov,     t.LabSummaTovIn,
                           t.LabSummaNDS, t.LabSummaNacen, t.LabSummaKol,     t.LabSummaUpa,     t.LabCntMarking,
                           t.LabCntMarks, t.LabCNTMarkingRows, QString::number(t.Rows)};
    };
    const QStringList browsing = totals();
    // The exact total is 91.155, shown as 91,16.
    EXPECT_EQ(browsing[0], QStringLiteral("91,16 ₽")); // 18.555 + 50.02 + 2.59 + 19.99
    // Quantities are added as fractions and shown as a mixed number: 3/2 + 2 + 1/3 + 1 = 4 5/6.
    EXPECT_EQ(browsing[7], QStringLiteral("4 (5/6)"));
    EXPECT_EQ(browsing[12], QStringLiteral("4"));

    // The filter accepts every row, so any difference in the totals would come from reading under
    // a filter and not from missing rows.
    Doc().TaThis.OnFilterRecord = [](const DataSet &, const DataRow &) { return true; };
    Doc().TaThis.SetFiltered(true);
    EXPECT_EQ(totals(), browsing) << "under a filter";
    // Filtering is switched off before its handler is removed, so the data set is not left
    // filtering without one.
    Doc().TaThis.SetFiltered(false);
    Doc().TaThis.OnFilterRecord = nullptr;

    // This order stays on for the last check too, so the edited row is also read in price order.
    Doc().TaThis.SetIndexFieldNames(QStringLiteral("PRICE"));
    EXPECT_EQ(totals(), browsing) << "sorted by price";
    Doc().TaThis.Last();
    Doc().TaThis.Edit();
    EXPECT_EQ(totals(), browsing) << "while a row is edited";
    // No field was changed, so Cancel only ends the edit state.
    Doc().TaThis.Cancel();
}

TEST_F(outgoing_Compute, MarkedRowsCountTheGoodsOfEachMarkingFilter)
{
    // Two rows, neither lot marked: only G1 falls in the filter of each case. The last three
    // filters count a goods only while it need not carry its own marking flag.
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);
    Doc().AddRow(L2, RationalInit(1), Currency::fromDouble(25), false);
    struct Case
    {
        // needsFlag names the setting that makes a filter depend on the row's marking flag. It is
        // null for filters tested without such a setting, and flagOn is then not used.
        const char *section, *key, *needsFlag;
        bool flagOn;
        qint64 marked;
        // The default pattern matches the code of G1, so the L1 row counts and the L2 row does
        // not. Only the first case replaces it.
        const char *pattern = "G1*";
    } cases[] = {
        {"common", "FilterNNTobacco", nullptr, false, 0, ""},   // no filter set
        {"egais", "EgaisFilterNN", nullptr, false, 1},
        {"egais", "EgaisFilterNNBeer", nullptr, false, 1},
        {"common", "FilterNNTobacco", nullptr, false, 1},
        {"common", "FilterNNMilk", nullptr, false, 1},
        {"common", "FilterNNWater", nullptr, false, 1},
        {"common", "FilterNNMED", nullptr, false, 1},
        {"common", "FilterNNBad", "FilterNNBadNeedIsMarking", false, 1},
        {"common", "FilterNNBad", "FilterNNBadNeedIsMarking", true, 0},
        {"common", "FilterNNMIZD", "FilterNNMIZDNeedIsMarking", false, 1},
        {"common", "FilterNNMIZD", "FilterNNMIZDNeedIsMarking", true, 0},
        {"common", "FilterNNASEPT", "FilterNNASEPTNeedIsMarking", false, 1},
        {"common", "FilterNNASEPT", "FilterNNASEPTNeedIsMarking", true, 0},
    };
    TMyDBIniFile *ini = FDM->Ini();
    for (const Case &c : cases) {
        const QString section = QString::fromLatin1(c.section), key = QString::fromLatin1(c.key);
        // The settings are written before ShowSummary, which has to see the pattern of this case.
        ini->WriteString(section, key, QString::fromLatin1(c.pattern));
        if (c.needsFlag)
            ini->WriteString(section, QString::fromLatin1(c.needsFlag), c.flagOn ? QStringLiteral("1") : QStringLiteral("0"));
        Doc().ShowSummary();
        EXPECT_EQ(Doc().Totals.MarkedRows, c.marked) << c.key << (c.flagOn ? " with its flag" : "");
        EXPECT_EQ(Doc().Totals.Rows, 2);
        // Each case takes its pattern back. A tobacco pattern left in place would still count G1
        // in the later cases that expect 0 with the flag setting on.
        ini->WriteString(section, key, QString());
        if (c.needsFlag)
            ini->WriteString(section, QString::fromLatin1(c.needsFlag), QStringLiteral("0"));
    }
}

// Marked rows in the totals: by the row's own flag, and for goods in one of the marking filters;
// three of the filters count only where their "needs the marking flag" setting is off.
TEST_F(outgoing_Compute, MarkedRowsByTheFlagAndTheMarkingFilters)
{
    // The quantities 1, 2 and 4 give a different sum for each choice of rows, so MarkedQuantity
    // shows which rows were counted: 5 is the first and the third, 6 the second and the third.
    Doc().AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);   // G1
    Doc().AddRow(L2, RationalInit(2), Currency::fromDouble(25), false);   // G2
    Doc().AddRow(L2, RationalInit(4), Currency::fromDouble(25), false);   // G2, flagged
    Doc().TaThis.Edit();
    // Sets the flag on the last added row only. That row counts in every case, which is why no
    // case expects less than 1 row and quantity 4.
    F("ISMARKING")->SetAsInteger(1);
    Doc().TaThis.Post();
    TMyDBIniFile *ini = FDM->Ini();
    struct Case
    {
        const char *what;
        // Run once per case, after the clearing below. The lambdas capture ini by reference, so it
        // must outlive the loop.
        std::function<void()> set;
        // A row that has the flag and also matches a filter counts once: tobacco on G2 gives rows
        // two and three, 2 rows with 2 + 4 = 6 units.
        qint64 rows;
        double quantity;
    } cases[] = {
        {"no filter", [] {}, 1, 4},
        {"tobacco G2", [&] { ini->SetFilterNNTobacco(QStringLiteral("G2*")); }, 2, 6},
        {"milk G1 and G2", [&] { ini->SetFilterNNMilk(QStringLiteral("G1*;G2*")); }, 3, 7},
        {"medicines G1", [&] { ini->SetFilterNNMed(QStringLiteral("G1*")); }, 2, 5},
        {"supplements G1", [&] { ini->SetFilterNNBad(QStringLiteral("G1*")); }, 2, 5},
        {"supplements G1, needing the flag",
         [&] {
             ini->SetFilterNNBad(QStringLiteral("G1*"));
             // With this on, matching the filter is not enough: the G1 row has no flag and drops
             // out, which leaves the flagged row alone.
             ini->SetFilterNNBadNeedIsMarking(true);
         },
         1, 4},
        {"antiseptics G1, needing the flag",
         [&] {
             ini->SetFilterNNASEPT(QStringLiteral("G1*"));
             ini->SetFilterNNASEPTNeedIsMarking(true);
         },
         1, 4},
        {"medical devices G2", [&] { ini->SetFilterNNMIZD(QStringLiteral("G2*")); }, 2, 6},
        {"beer of no goods", [&] { ini->SetFilterNNEgaisBeer(QStringLiteral("X*")); }, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Settings outlast a case, so all nine filters and the three flag settings below are reset
        // before the case sets its own. A new marking filter has to join this list, or its pattern
        // would leak into the cases after it.
        for (auto clear : {&TMyDBIniFile::SetFilterNNEgais, &TMyDBIniFile::SetFilterNNEgaisBeer, &TMyDBIniFile::SetFilterNNTobacco,
                           &TMyDBIniFile::SetFilterNNMilk, &TMyDBIniFile::SetFilterNNWater, &TMyDBIniFile::SetFilterNNMed,
                           &TMyDBIniFile::SetFilterNNBad, &TMyDBIniFile::SetFilterNNMIZD, &TMyDBIniFile::SetFilterNNASEPT})
            (ini->*clear)(QString());
        ini->SetFilterNNBadNeedIsMarking(false);
        ini->SetFilterNNASEPTNeedIsMarking(false);
        ini->SetFilterNNMIZDNeedIsMarking(false);
        c.set();
        Doc().ShowSummary();
        EXPECT_EQ(Doc().Totals.MarkedRows, c.rows);
        EXPECT_DOUBLE_EQ(Doc().Totals.MarkedQuantity, c.quantity);
        // Marking never changes the number of rows in the totals, only how many of them count as
        // marked.
        EXPECT_EQ(Doc().Totals.Rows, 3);
    }
}

} // namespace
