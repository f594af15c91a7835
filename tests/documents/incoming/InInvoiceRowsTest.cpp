// Row arithmetic of the incoming invoice: packages and loose units, row sums, markups and the
// price rules, the duplicate-lot check, the totals under the grid and row deletion.
#include "InInvoiceFixture.h"

#include "Exceptions.h"
#include "MyDBIniFile.h"
#include "PriceDivision.h"

#include <cmath>
#include <functional>

using incoming_Rows = InInvoiceTest;

namespace {

// One assignment to a field of the row being edited. Steps of a case run in order on the same row,
// so each starts from the values the earlier ones left; an empty expectation marks a step that
// just prepares the next.
struct Step
{
    const char *field;
    const char *value;
    const char *expect;   // "FIELD=value;…" checked after the assignment
};

// A named run of steps on a new document. The settings are written before that document is made
// and blanked after the run, so they do not reach the next case.
struct Case
{
    const char *name;
    std::vector<std::pair<const char *, const char *>> settings;
    std::vector<Step> steps;
};

} // namespace

TEST_F(incoming_Rows, FieldChangesKeepTheRowConsistent)
{
    // With 10 to a package, 25 splits into 2 packages and 5 loose units. Setting 3 packages keeps
    // the loose units: 3 × 10 + 5 = 35. A changed capacity works the other way round, keeping the
    // quantity and splitting it anew: 30 by 12 is 2 and 6, by 10 it is 3 and 0. Without a capacity
    // packages cannot be counted, so the 5 entered falls back to 0 and all 7 stay loose.
    const Case cases[] = {
        {"text then packages", {}, {{"PLACE_CAP", "10", ""}, {"QUANTITY_SCATTERED_STRING", "9", "QUANTITY=9"},
                                     {"QUANTITY_STRING", "25", "QUANTITY=25;QUANTITY_PLACES=2;QUANTITY_SCATTERED=5"},
                                     {"QUANTITY_PLACES", "3", "QUANTITY=35;QUANTITY_SCATTERED=5;QUANTITY_STRING=35"}}},
        {"capacity changed under a kept quantity", {}, {{"PLACE_CAP", "12", ""},
                                                        {"QUANTITY_STRING", "30", "QUANTITY_PLACES=2;QUANTITY_SCATTERED=6"},
                                                        {"PLACE_CAP", "10", "QUANTITY=30;QUANTITY_PLACES=3;QUANTITY_SCATTERED=0"}}},
        {"no capacity", {}, {{"QUANTITY_STRING", "7", ""}, {"PLACE_CAP", "0", ""},
                             {"QUANTITY_PLACES", "5", "QUANTITY_PLACES=0;QUANTITY_SCATTERED=7;QUANTITY=7"}}},
        {"packages on an empty quantity", {}, {{"PLACE_CAP", "10", ""},
                                               {"QUANTITY_PLACES", "4", "QUANTITY=40;QUANTITY_SCATTERED=0"}}},
        {"a fraction", {}, {{"QUANTITY_STRING", "1 1/2", "QUANTITY=3;QUANTITY_DNMR=2;QUANTITY_STRING=1 1/2"}}},
        {"a third at 10.00", {}, {{"QUANTITY_STRING", "1/3", ""}, {"PRICE", "10", "SUMMARY=3.3333"}}},
        {"a price without VAT", {}, {{"NDS", "-100", ""}, {"QUANTITY_STRING", "2", ""},
                                     {"PRICE", "50", "SUMMARY=100;SUMMARY_NDS=0;SUMMARY_WITHOUT_NDS=100"}}},
        {"VAT contained in the price", {}, {{"NDS", "10", ""}, {"QUANTITY_STRING", "1", ""},
                                            {"PRICE", "110", "SUMMARY_NDS=10;SUMMARY_WITHOUT_NDS=100"}}},
        {"sale price by a markup", {{"EqualRSCens", "1"}, {"EqualRSCensPercent", "20"}},
         {{"QUANTITY_STRING", "1", ""}, {"PRICE", "100", "PRICE_OUT=120;SUMMARY_OUT=120"}}},
        {"equal prices from the purchase price", {{"AllWayEqualCens", "1"}}, {{"PRICE", "55", "PRICE_OUT=55"}}},
        {"equal prices from the sale price", {{"AllWayEqualCens", "1"}}, {{"PRICE_OUT", "66", "PRICE=66"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[k, v] : c.settings)
            Setting(k, QString::fromLatin1(v));
        // The document is dropped after the settings are written, so the next Doc() works on a new
        // one that starts under them.
        doc.reset();
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(G1);
        for (const Step &s : c.steps) {
            SCOPED_TRACE(QStringLiteral("%1 := %2").arg(QLatin1String(s.field), QString::fromUtf8(s.value)).toStdString());
            F(s.field)->SetAsString(QString::fromUtf8(s.value));
            // Skipping empty parts makes an empty expectation check nothing. Each remaining part
            // is cut at its first equals sign into field name and wanted value.
            for (const QString &e : QString::fromUtf8(s.expect).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString name = e.section(QLatin1Char('='), 0, 0), want = e.section(QLatin1Char('='), 1);
                Field *f = Doc().TaThis.FieldByName(name);
                // Text fields must match exactly, since 1 1/2 is a matter of spelling. Numbers are
                // compared as doubles, with a small tolerance for values such as 3.3333 that
                // binary fractions cannot hold exactly.
                if (f->IsStringField())
                    EXPECT_EQ(f->AsString(), want) << name.toStdString();
                else
                    EXPECT_NEAR(f->AsFloat(), want.toDouble(), 1e-9) << name.toStdString();
            }
        }
        // The row was never posted, so cancelling discards it before the next case begins.
        Doc().TaThis.Cancel();
        for (const auto &[k, v] : c.settings)
            Setting(k, QString());
    }
}

// A quantity that cannot be read or does not fit must raise an exception and leave the earlier
// values in place, and the row must accept further input afterwards.
TEST_F(incoming_Rows, RefusedQuantitiesLeaveTheRowAsItWas)
{
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().TaThis.Append();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("12"));
    EXPECT_THROW(F("QUANTITY_STRING")->SetAsString(QStringLiteral("1 5")), EConvertError);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 12);
    // The handler is free again: the next text is read.
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("5"));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 5);
    F("PLACE_CAP")->SetAsString(QStringLiteral("100000"));
    // 100000 × 30000 is 3,000,000,000, above the signed 32-bit maximum of 2,147,483,647. The
    // exception must come before anything is written, so the quantity and the loose units both
    // stay at 5.
    EXPECT_THROW(F("QUANTITY_PLACES")->SetAsInteger(30000), EIntOverflow);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 5);
    EXPECT_EQ(F("QUANTITY_SCATTERED")->AsLargeInt(), 5);
}

// Follows one row through successive posts, as the calculated fields depend on which of the two
// prices is present. An empty mark-up and a mark-up of 100 are separate outcomes: the first stands
// for a missing sale price, the second for a missing purchase price.
TEST_F(incoming_Rows, CalculatedMarkupsAndPrices)
{
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().TaThis.Append();
    F("ID_GOODS")->SetAsLargeInt(G1);
    F("NDS")->SetAsInteger(10);
    F("NDS_OUT")->SetAsInteger(10);
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("2"));
    Doc().TaThis.Post();
    EXPECT_TRUE(F("PERCENT")->IsNull()) << "a new row has no mark-up until it has a sale price";
    Doc().TaThis.Edit();
    F("PRICE")->SetAsString(QStringLiteral("110"));
    Doc().TaThis.Post();
    EXPECT_TRUE(F("PERCENT")->IsNull()) << "a purchase price alone gives no mark-up, not -100";
    EXPECT_TRUE(F("PRICE_OUT")->AsCurrency().isZero());
    Doc().TaThis.Edit();
    F("PRICE")->Clear();
    F("PRICE_OUT")->SetAsString(QStringLiteral("137,5"));
    Doc().TaThis.Post();
    EXPECT_DOUBLE_EQ(F("PERCENT")->AsFloat(), 100) << "no purchase price";
    Doc().TaThis.Edit();
    F("PRICE")->SetAsString(QStringLiteral("110"));
    Doc().TaThis.Post();
    // Both prices contain 10 percent VAT: 110 / 1.1 = 100 and 137.5 / 1.1 = 125, and 125 over 100
    // is a mark-up of 25 percent.
    EXPECT_DOUBLE_EQ(F("PERCENT")->AsFloat(), 25);
    EXPECT_DOUBLE_EQ(F("PRICE_WITHOUT_NDS")->AsFloat(), 100);
    EXPECT_DOUBLE_EQ(F("PRICE_OUT_WITHOUT_NDS")->AsFloat(), 125);
    EXPECT_TRUE(F("PRICE_FIRST_WITH_NDS")->IsNull()) << "a zero result is empty";
    EXPECT_EQ(F("RecNom")->AsInteger(), 1);
}

// Runs the same entry twice on one saved invoice, first as a purchase and then with the return
// reason R02. The lot is already used by a saved row, so the purchase must refuse the second row
// while the return takes it.
TEST_F(incoming_Rows, ASecondRowOnOneLotIsRefusedForAPurchaseOnly)
{
    Setting("NotDoubleKartInNakl", QStringLiteral("1"));
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 first = Row(inv, G1, 4, 10, 10, lot);
    for (const bool isReturn : {false, true}) {
        SCOPED_TRACE(isReturn ? "return" : "purchase");
        // Alerts of the previous pass are removed, so the count of one warning below belongs to
        // this pass alone.
        FPort->Clear();
        doc.reset();
        Doc().OpenInvoice(inv, 0);
        ASSERT_TRUE(Doc().IsOpened()) << Doc().MSGResult.toStdString() << Alerts(mtError).join("\n").toStdString();
        if (isReturn)
            Doc().IDDocReason = R02;
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(G1);
        F("ID_CARDS")->SetAsLargeInt(lot);
        F("QUANTITY_STRING")->SetAsString(QStringLiteral("5"));
        if (isReturn) {
            EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 5);
            EXPECT_TRUE(Alerts(mtWarning).isEmpty());
        } else {
            // The refusal is a warning, not an exception: the row stays in edit mode with both its
            // quantity fields emptied, and the message ends with the ID of the row that already
            // holds the lot.
            EXPECT_TRUE(F("QUANTITY")->IsNull());
            EXPECT_TRUE(F("QUANTITY_STRING")->IsNull());
            const QStringList w = Alerts(mtWarning);
            ASSERT_EQ(w.size(), 1);
            EXPECT_TRUE(w[0].endsWith(QStringLiteral("|Номера карточек не уникальны!\r Карточки:   ") + QString::number(first)))
                << w[0].toStdString();
        }
        Doc().TaThis.Cancel();
    }
}

// VAT is taken out of the row sums by rate: 110 at 10 percent contains 10, 2 × 60 = 120 at 20
// percent contains 20, and the rate -100 contributes none. The sum without VAT is 263.33 - 30 =
// 233.33, and the quantity is 1 + 2 + 1 = 4.
TEST_F(incoming_Rows, TotalsLabelsByRate)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 1, 110, 10);
    Row(inv, G2, 2, 60, 20);
    Row(inv, G1, 1, 33.33, -100);
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Doc().MSGResult.toStdString() << Alerts(mtError).join("\n").toStdString();
    ASSERT_EQ(Doc().TaThis.RecordCount(), 3);
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    const InInvoiceTotals &t = Doc().Totals;
    // 110 + 120 + 33.33; VAT 10 + 20 + 0.
    EXPECT_EQ(t.LabSumma, QStringLiteral("263,33 ₽"));
    EXPECT_EQ(t.LabSummaNDS, QStringLiteral("30,00 ₽"));
    EXPECT_EQ(t.LabSummaTov, QStringLiteral("233,33 ₽"));
    EXPECT_EQ(t.LabSummaKol, QStringLiteral("4"));
    EXPECT_EQ(t.LabSentTypeInvoice, QStringLiteral("-"));
    EXPECT_FALSE(t.PanelDivInvoiceVisible);
}

// The totals go on from the rows summed before while rows are appended; every other change
// (an edit of a summed row, a deletion) is summed afresh.
TEST_F(incoming_Rows, TotalsFollowEveryChangeAfterRowsAppendedOneByOne)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 1, 110, 10);
    Row(inv, G2, 2, 60, 20);
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Doc().MSGResult.toStdString();
    MemDataSet &t = Doc().TaThis;
    // Hides the fixture's F inside this test and reads from the same data set t that the steps
    // change.
    auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
    auto append = [&](qint64 goods, int quantity, double price) {
        t.Append();
        F("ID_GOODS")->SetAsLargeInt(goods);
        F("QUANTITY")->SetAsInteger(quantity);
        F("PRICE")->SetAsFloat(price);
        t.Post();
    };
    // The quantity and sum are totals over the whole document after the change, not the effect of
    // the change itself.
    struct Step
    {
        const char *name;
        std::function<void()> change;
        const char *quantity, *sum;
    };
    // The steps build on each other and cannot be reordered. The sum starts at 110 + 2 × 60 = 230
    // and grows by 20, 1 and 6 with the appended rows. Raising the first row from 1 to 3 adds 2 ×
    // 110, giving 477; another 2 gives 479; deleting that first row takes 3 × 110 away, leaving
    // 149.
    const Step steps[] = {
        {"opened", [] {}, "3", "230,00 ₽"},
        {"a row appended", [&] { append(G1, 4, 5); }, "7", "250,00 ₽"},
        {"another one", [&] { append(G2, 1, 1); }, "8", "251,00 ₽"},
        {"a row being appended", [&] {
             // The row is left unposted on purpose: its 2 × 3 = 6 must already count. The next
             // step posts it, and the totals must stay the same, which shows that the row is not
             // added twice.
             t.Append();
             F("ID_GOODS")->SetAsLargeInt(G1);
             F("QUANTITY")->SetAsInteger(2);
             F("PRICE")->SetAsFloat(3);
         }, "10", "257,00 ₽"},
        {"and posted", [&] { t.Post(); }, "10", "257,00 ₽"},
        {"a summed row edited", [&] {
             // The first row was summed long ago, so adding just the newest rows would miss this
             // edit and leave the sum at 257.
             t.First();
             t.Edit();
             F("QUANTITY")->SetAsInteger(3);
             t.Post();
         }, "12", "477,00 ₽"},
        {"a row appended after it", [&] { append(G2, 1, 2); }, "13", "479,00 ₽"},
        {"a summed row deleted", [&] {
             t.First();
             t.Delete();
         }, "10", "149,00 ₽"},
        {"a row appended after that", [&] { append(G1, 1, 1); }, "11", "150,00 ₽"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        Doc().ShowSummary();
        EXPECT_EQ(Doc().Totals.LabSummaKol, QString::fromUtf8(s.quantity));
        EXPECT_EQ(Doc().Totals.LabSumma, QString::fromUtf8(s.sum));
    }
}

// With the setting on, a sum shows at least two decimals and further ones when they are not zero:
// 12.5 gives 12,50 and 12.345 keeps its third digit.
TEST_F(incoming_Rows, FourDecimalTotalsShowOnlyTheDigitsTheyNeed)
{
    Setting("SummaNaklad4Decimals", QStringLiteral("1"));
    struct C
    {
        double price;
        const char *want;
    } cases[] = {{12.5, "12,50 ₽"}, {12.345, "12,345 ₽"}};
    for (const C &c : cases) {
        SCOPED_TRACE(c.want);
        const qint64 inv = Invoice();
        Row(inv, G1, 1, c.price, 10);
        doc.reset();
        Doc().OpenInvoice(inv, 0);
        EXPECT_EQ(Doc().Totals.LabSumma, QString::fromUtf8(c.want));
    }
}

// The label lists the acceptance types found among the marks, with a null type named as well as
// type 0. Both marks belong to one row, so the document's label, the row's MARKS_COUNT and the
// CDSMarks data set must all come to 2.
TEST_F(incoming_Rows, MarksByAcceptanceType)
{
    const qint64 inv = Invoice();
    const qint64 r = Row(inv, G1, 2, 10, 10);
    Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin, sent_type) values (:r, 'A', 0)", {r});
    Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin, sent_type) values (:r, 'B', null)", {r});
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Doc().MSGResult.toStdString() << Alerts(mtError).join("\n").toStdString();
    EXPECT_EQ(Doc().Totals.LabSentTypeInvoice, QStringLiteral("Прямой,Не указан"));
    EXPECT_EQ(Doc().Totals.LabCntMarks, QStringLiteral("2"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);
    EXPECT_EQ(Doc().CDSMarks.RecordCount(), 2);
}

// Marked rows in the totals: a row with marks (while the marks make the goods marked) and goods
// in one of the marking filters; a filter that needs the marking flag does not count.
TEST_F(incoming_Rows, MarkedRowsByTheirMarksAndTheMarkingFilters)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 1, 10, 10);
    const qint64 r = Row(inv, G2, 2, 10, 10);
    Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'A')", {r});
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Doc().MSGResult.toStdString();
    TMyDBIniFile *ini = FDM->Ini();
    // Expected are the number of marked rows and the sum of their quantities. G1 has quantity 1
    // and no marks, G2 has quantity 2 and one mark. With marks counting and a tobacco filter on
    // G1, one row qualifies by the filter and the other by its mark: 2 rows, 1 + 2 = 3 units.
    struct Case
    {
        const char *what;
        bool byMarks;
        const char *tobacco, *bad;
        bool badNeedsFlag;
        const char *rows, *quantity;
    } cases[] = {
        {"marks only", true, "", "", false, "1", "2"},
        {"marks do not mark", false, "", "", false, "0", "0"},
        {"tobacco G1", true, "G1*", "", false, "2", "3"},
        {"tobacco G1 and G2, marks do not mark", false, "G1*,G2*", "", false, "2", "3"},
        {"supplements G1", false, "", "G1*", false, "1", "1"},
        {"supplements G1 needing the flag", false, "", "G1*", true, "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The settings change while the document stays open, so ShowSummary has to take their
        // current values each time it is called.
        ini->SetMDLPIsMarkingIfHasMarks(c.byMarks);
        ini->SetFilterNNTobacco(QString::fromLatin1(c.tobacco));
        ini->SetFilterNNBad(QString::fromLatin1(c.bad));
        ini->SetFilterNNBadNeedIsMarking(c.badNeedsFlag);
        Doc().ShowSummary();
        EXPECT_EQ(Doc().Totals.LabCNTMarkingRows, QString::fromLatin1(c.rows));
        EXPECT_EQ(Doc().Totals.LabCntMarking, QString::fromLatin1(c.quantity));
    }
}

// The rows have quantities 1 to 5, so the remaining total tells which ones went. Marks sit on the
// second and fifth rows, both of which are deleted, while the third is deleted without having any.
TEST_F(incoming_Rows, DeletingSelectedRowsTakesTheirMarksAndNothingElse)
{
    const qint64 inv = Invoice();
    std::vector<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids.push_back(Row(inv, G1, i, 10, 10));
    Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'M2')", {ids[1]});
    Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'M5')", {ids[4]});
    // SelectedRows holds IDPRIMARY values, not database IDs, so each ID is translated by locating
    // its row. This moves the current row as a side effect.
    auto primaryOf = [&](qint64 id) {
        EXPECT_TRUE(Doc().TaThis.Locate(QStringLiteral("ID"), Variant(id)));
        return F("IDPRIMARY")->AsLargeInt();
    };
    // Without the right nothing is asked or removed.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT:BODY"); };
    Doc().OpenInvoice(inv, 0);
    Doc().SelectedRows = {primaryOf(ids[0])};
    Doc().DelRecord();
    EXPECT_EQ(Doc().TaThis.RecordCount(), 5);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());

    Doc().CheckPolicy = nullptr;
    Doc().SelectedRows = {primaryOf(ids[1]), primaryOf(ids[2]), primaryOf(ids[4])};
    // The current row is put on one that is not selected, which shows that a selection takes
    // precedence over the current row.
    Doc().TaThis.Locate(QStringLiteral("ID"), Variant(ids[0]));
    // The answer is queued before DelRecord asks its question; 1 is the consent.
    FPort->PushAnswer(1);
    Doc().DelRecord();
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Удалить записи?"));
    QList<qint64> left, gone;
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        left << F("ID")->AsLargeInt();
    for (Doc().TaThisDEL.First(); !Doc().TaThisDEL.Eof(); Doc().TaThisDEL.Next())
        gone << Doc().TaThisDEL.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(left, (QList<qint64>{ids[0], ids[3]}));
    EXPECT_EQ(gone, (QList<qint64>{ids[1], ids[2], ids[4]}));
    EXPECT_EQ(Doc().CDSMarks.RecordCount(), 0);
    EXPECT_EQ(Doc().CDSMarksDel.RecordCount(), 2);
    EXPECT_TRUE(Doc().DocIsChanged());
    // Quantities 2, 3 and 5 are gone and 1 + 4 = 5 remain, with the totals already refreshed by
    // DelRecord itself.
    EXPECT_EQ(Doc().Totals.LabSummaKol, QStringLiteral("5"));
}

// The price of one part is cut to whole kopecks toward zero and multiplied back: 123.45 / 10 gives
// 12.34 and so 123.40, 100 / 3 gives 33.33 and so 99.99, and -10.01 / 4 gives -2.50 and so -10.00.
// Divisors 0 and 1 return the price untouched, including its third and fourth decimals.
TEST(incoming_PriceDivision, EveryPartCostsWholeKopecks)
{
    struct C
    {
        int n;
        const char *value, *want;
    } cases[] = {{10, "123.45", "123.40"}, {3, "100", "99.99"}, {1, "12.3456", "12.3456"}, {0, "7.77", "7.77"},
                 {4, "-10.01", "-10.00"}, {10, "0", "0.00"}};
    for (const C &c : cases) {
        const Currency v = Currency::fromDouble(QString::fromLatin1(c.value).toDouble());
        EXPECT_EQ(RoundPriceForDivision(c.n, v), Currency::fromDouble(QString::fromLatin1(c.want).toDouble()))
            << c.n << " " << c.value;
    }
}

TEST_F(incoming_Rows, SalePricesOfDividedGoodsCostWholeKopecksAPart)
{
    Setting("EqualRSCens", QStringLiteral("1"));
    Setting("EqualRSCensPercent", QStringLiteral("25"));
    Setting("checkdivnround", QStringLiteral("1"));
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().TaThis.Append();
    F("ID_GOODS")->SetAsLargeInt(G2);
    // The divisor must be in the row before the price is entered, because the sale price is worked
    // out on that assignment. The check below makes sure that it is 10.
    Doc().SetRecord();
    ASSERT_EQ(F("GOODS_DNMR")->AsInteger(), 10);
    F("PRICE")->SetAsString(QStringLiteral("98,77"));
    // 98.77 × 1.25 = 123.46; a tenth costs 12.34.
    EXPECT_DOUBLE_EQ(F("PRICE_OUT")->AsFloat(), 123.40);
}

// The register price is used in whole roubles, and the storage's own row goes before the one
// without a storage: G1 takes 51.5 and gives 52, where 48.6 would have given 49. G2 has no row for
// S1, so it falls back to 19.4 and gives 19.
TEST_F(incoming_Rows, SalePriceFromTheGoodsRegisterWithoutAMarkupRule)
{
    Exec("insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 48.6)", {G1});
    Exec("insert into goods_registries (id_goods, id_storage, price_current) values (:g, :s, 51.5)", {G1, S1});
    Exec("insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 19.4)", {G2});
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    struct C
    {
        qint64 goods;
        double want;
    } cases[] = {{G1, 52}, {G2, 19}};
    for (const C &c : cases) {
        SCOPED_TRACE(c.goods);
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(c.goods);
        // Entering the purchase price is what brings in the sale price; the 30 itself does not
        // show in the result.
        F("PRICE")->SetAsString(QStringLiteral("30"));
        EXPECT_DOUBLE_EQ(F("PRICE_OUT")->AsFloat(), c.want);
        Doc().TaThis.Cancel();
    }
}

TEST_F(incoming_Rows, TypedDatesAndFlagsAndRowCommands)
{
    const qint64 inv = Invoice();
    const qint64 r1 = Row(inv, G1, 2, 10, 10);
    Row(inv, G2, 3, 20, 20);
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    // The setters below work on the current row, so the row with quantity 2 has to be found first.
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID"), QString::number(r1)));
    Doc().SetDateText(QStringLiteral("SHELF_LIFE"), QStringLiteral("01.06.2026"));
    EXPECT_EQ(F("SHELF_LIFE")->AsDateTime(), dt::EncodeDate(2026, 6, 1));
    // Text that is not a date clears the earlier value to 0 instead of raising an exception or
    // keeping June 1.
    Doc().SetDateText(QStringLiteral("SHELF_LIFE"), QStringLiteral("не дата"));
    EXPECT_EQ(F("SHELF_LIFE")->AsDateTime(), 0);
    struct Flag
    {
        const char *text;
        int want;
    } flags[] = {{"1", 1}, {"да", 1}, {"0", 0}, {"  ", 0}};
    for (const Flag &f : flags) {
        Doc().SetFlagText(QStringLiteral("INDIVIDUAL_ORDER"), QString::fromUtf8(f.text));
        EXPECT_EQ(F("INDIVIDUAL_ORDER")->AsInteger(), f.want) << f.text;
    }
    // The row sum follows the new price at once, before the post: 2 × 15 = 30.
    Doc().SetPriceOut(Currency::fromInt(15));
    EXPECT_DOUBLE_EQ(F("SUMMARY_OUT")->AsFloat(), 30);
    Doc().TaThis.Post();
    EXPECT_TRUE(Doc().DocIsChanged());
    // An unknown field name, like an ID that is not there, is answered with false and not with an
    // exception.
    EXPECT_FALSE(Doc().FindRecord(QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("1")));
    EXPECT_FALSE(Doc().DeleteRecord(QStringLiteral("ID"), QStringLiteral("999999")));
    // Deletes by field value without a queued answer, unlike DelRecord below, and moves the row to
    // TaThisDEL.
    EXPECT_TRUE(Doc().DeleteRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 1);
    EXPECT_EQ(Doc().TaThisDEL.RecordCount(), 1);
    // Deleting without a selection takes the current row after the question.
    FPort->PushAnswer(1);
    Doc().DelRecord();
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).last().Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);
    // Loading counted the row's 2 in; deleting it takes them out again.
    EXPECT_EQ(Doc().GetQuantityDeltaByGoods(G1).Numerator, 0);
    EXPECT_EQ(Doc().GetQuantityDeltaByGoods(G2).Numerator, 0);
    // With the document closed, deletion must answer false without needing any open rows.
    Doc().CloseInvoice(true);
    EXPECT_FALSE(Doc().DeleteRecord(QStringLiteral("ID"), QString::number(r1))) << "no rows open";
}
