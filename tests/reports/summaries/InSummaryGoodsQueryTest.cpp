// The receipts statement job on the reports seed over March 2024: rows without detail with the
// totals against independent sums of the document rows, the lot switch's splits, the count by
// payment, the storage filter's precedence, the contract text and every detail switch keeping
// the totals.
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "InSummaryGoodsQuery.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

// Day 0 is 30 December 1899, so inDay(2024, 3, 1) gives 45352.
DateTime inDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// What one run leaves behind once its thread is gone. The data set sits behind a pointer, so the
// address given to the thread stays valid when the struct is returned from run.
struct ReceiptsRun
{
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    QString error, sql;
    Currency summaryOut, summarySup, summaryIn;
    int cnt = 0;

    QStringList rows(const QStringList &fields) const { return ReportRowTexts(result.get(), fields); }
    double total(const QString &field) const { return ReportColumnTotal(result.get(), field); }
};

} // namespace

class summaries_ReceiptsStatement : public ReportsTest
{
protected:
    // Builds the statement, runs it on its thread and returns only after that thread object is
    // destroyed. setup is applied after the March defaults, so a case may override any of them.
    ReceiptsRun run(const std::function<void(TInSummaryGoodsParams &)> &setup, const QString &path = QString())
    {
        connect(path.isEmpty() ? seededPath() : path);
        ReceiptsRun r;
        TInSummaryGoodsParams p;
        p.MinDate = inDay(2024, 3, 1);
        p.MaxDate = inDay(2024, 3, 31);
        p.Order = 0;
        setup(p);
        // Nothing here deletes the thread; it goes away by itself after finishing, which is why
        // everything needed from it is copied out earlier.
        auto *t = new TDBInSummaryGoodsThread(true, enUIB);
        t->SetReturnData(r.result.get());
        BuildInSummaryGoodsSQL(p, *t);
        r.sql = t->SQLText;
        // The last point where the thread can be asked for its totals and error. The handler
        // writes into the local r by reference, so run must not return before it has been called.
        t->OnTerminate = [&](TDBThread *) {
            r.error = t->ExceptionMessage();
            r.summaryOut = t->Summary()->GetSummaryOut(-1, -1);
            r.summarySup = t->Summary()->GetSummarySup(-1, -1);
            r.summaryIn = t->Summary()->GetSummaryIn(-1, -1);
            r.cnt = t->CntIDGoods();
        };
        // Taken before start, since t may already be dangling afterwards. The guard turns null
        // when the thread object is destroyed, and that is what the wait looks for.
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        // A failed query is reported together with its SQL, so each test fails here first and not
        // only on missing rows.
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        return r;
    }
    qint64 id(const char *name) const { return seed()[QString::fromLatin1(name)]; }
    static QString org(const char *code) { return QStringLiteral("Орг ") + QString::fromLatin1(code); }
};

TEST_F(summaries_ReceiptsStatement, OneRowPerGoodsWithTotalsOfTheDocumentRows)
{
    const ReceiptsRun r = run([](TInSummaryGoodsParams &) {});
    // Without detail switches the columns that could differ within one goods item stay empty: both
    // VAT rates and the lot.
    EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY", "SUMMARY_SUP", "SUMMARY_OUT", "NDS", "NDS_SUP", "ID_CARDS"}),
              QStringList({"A1|6|640|640|820|||", "B1|1|75|50|70|||", "C1|1.5|30|30|39|||"}));
    // Prices are sums divided by quantity, so A1 gives 640 / 6 = 106.6667. The percentage is taken
    // on the supplier sum: B1 gives (70 - 50) / 50 = 40, although its receipt price is 75.
    EXPECT_EQ(r.rows({"PRICE", "PRICE_SUP", "PRICE_OUT", "PERCENT"}),
              QStringList({"106.6667|106.6667|136.6667|28.125", "75|50|70|40", "20|20|26|30"}));
    EXPECT_EQ(r.cnt, 3);
    // raw() counts ten-thousandths, so 7450000 is 745, the sum of 640, 75 and 30.
    EXPECT_EQ(r.summaryIn.raw(), 7450000);
    EXPECT_EQ(r.summarySup.raw(), 7200000);
    EXPECT_EQ(r.summaryOut.raw(), 9290000);

    // The oracle: the receipt rows of the period summed at their three prices.
    auto db = testdb::Attach(seededPath());
    // Quantities are stored as numerator and denominator, and a null denominator means 1. Without
    // the coalesce such a row would yield null and drop out of the sum.
    const Variant sums = fb::QueryValueDB(
        db.get(),
        QStringLiteral("select sum(r.summary_price), sum(r.quantity * c.price / coalesce(r.quantity_dnmr, 1)), "
                       "sum(r.quantity * r.price_out / coalesce(r.quantity_dnmr, 1)) from in_invoices h join in_invoices_rows r "
                       "on r.id_in_invoices = h.id join cards c on c.id = r.id_cards where h.date_doc between '2024-03-01' and "
                       "'2024-03-31'"),
        {});
    EXPECT_EQ(sums.at(0).toCurrency().raw(), r.summaryIn.raw());
    EXPECT_EQ(sums.at(1).toCurrency().raw(), r.summarySup.raw());
    EXPECT_EQ(sums.at(2).toCurrency().raw(), r.summaryOut.raw());
    db->Detach();
}

TEST_F(summaries_ReceiptsStatement, LotSwitchSplitsEverythingButBarcodes)
{
    const ReceiptsRun r = run([](TInSummaryGoodsParams &p) { p.Detail.Kart = true; });
    QStringList rows = r.rows({"CODE_GOODS", "SERIA", "PRICE", "PRICE_SUP", "PRICE_OUT", "NDS_SUP", "NAME_PRODUCERS",
                               "NAME_DOC_REASONS_SUP", "NAME_SUPPLIER", "BARCODE", "QUANTITY_DBL"});
    // Sorted here so that the comparison does not depend on the order in which the statement
    // returns the lots.
    rows.sort();
    // A1 splits into 2 at 100 and 4 at 110, which again make 640. The barcode column stays empty,
    // because the lot switch does not turn that detail on.
    EXPECT_EQ(rows,
              QStringList({"A1|A100|100|100|130|10|Производитель PR1|Основание R_IN|" + org("SUP1") + "||2",
                           "A1|A101|110|110|140|10|Производитель PR1|Основание R_INN|" + org("SUP2") + "||4",
                           "B1|B200|75|50|70|20|Производитель PR2|Основание R_IN|" + org("SUP1") + "||1",
                           "C1||20|20|26|0||Основание R_INN|" + org("SUP2") + "||1.5"}));
    EXPECT_EQ(r.total(QStringLiteral("SUMMARY")), 745);
    EXPECT_EQ(r.total(QStringLiteral("SUMMARY_OUT")), 929);
}

TEST_F(summaries_ReceiptsStatement, EverySwitchKeepsTheTotals)
{
    using D = TInSummaryGoodsDetail;
    // Each case turns on one switch through a member pointer. The row count shows whether it
    // separates the two A1 lots: their prices of 100 and 110 give 4 rows, while their common VAT
    // rate of 10 leaves 3.
    const struct
    {
        const char *name;
        bool D::*sw;
        int rows;
    } cases[] = {{"full", &D::EachNakl, 4},   {"sale prices", &D::Cena, 4}, {"receipt prices", &D::CenaIn, 4},
                 {"counterparties", &D::Agent, 4}, {"storages", &D::Sklad, 4}, {"suppliers", &D::Post, 4},
                 {"reasons", &D::Osnov, 4},   {"primary reasons", &D::PostOsnov, 4}, {"VAT", &D::NDS, 3},
                 {"producers", &D::Producer, 3}, {"barcodes", &D::Barcodes, 4}, {"users", &D::Users, 3},
                 {"contracts", &D::Dogovor, 3}, {"request notes", &D::InfoPreq, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptsRun r = run([&](TInSummaryGoodsParams &p) {
            p.Detail.*c.sw = true;
            p.Order = 8;
        });
        EXPECT_EQ(r.result->RecordCount(), c.rows);
        // The same figures as without detail; a join that repeated a document row would raise
        // them.
        EXPECT_EQ(r.total(QStringLiteral("SUMMARY")), 745);
        EXPECT_EQ(r.total(QStringLiteral("SUMMARY_SUP")), 720);
        EXPECT_EQ(r.total(QStringLiteral("SUMMARY_OUT")), 929);
        EXPECT_EQ(r.total(QStringLiteral("QUANTITY_DBL")), 8.5);
    }
}

TEST_F(summaries_ReceiptsStatement, ByPaymentCountsOnlyThePaidUnits)
{
    // The path is kept so that the run opens the very file the payments are written to.
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        ReportsSeed s = seed();
        FillReportsPayments(db.get(), s);
        db->Detach();
    }
    const ReceiptsRun r = run([](TInSummaryGoodsParams &p) { p.Oplat = true; }, path);
    // Only 2 of the 6 units of A1 are paid, from the lot priced 110, hence 220. Goods without a
    // payment are left out altogether.
    EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY", "SUMMARY_SUP", "MIN_DATE_PAY", "MAX_DATE_PAY"}),
              QStringList({"A1|2|220|220|2024-03-20|2024-03-20"}));
    const ReceiptsRun late = run(
        [](TInSummaryGoodsParams &p) {
            p.Oplat = true;
            // One day after the only payment date in the result above, so nothing remains.
            p.MinOplatDate = inDay(2024, 3, 21);
        },
        path);
    EXPECT_EQ(late.result->RecordCount(), 0);
}

TEST_F(summaries_ReceiptsStatement, FiltersAndTheirPrecedence)
{
    // In the first case the typed name matches no storage, so A1 can appear only if the chosen ID
    // wins. The quoted name must reach the query as data, or run reports an SQL error. The lot
    // supplier and the counterparty are separate filters: the B1 lot was supplied by SUP1, but its
    // receipt came from BUY1.
    const struct
    {
        const char *name;
        std::function<void(TInSummaryGoodsParams &)> setup;
        QStringList rows;
    } cases[] = {
        {"a chosen storage over a typed name", [this](TInSummaryGoodsParams &p) {
             p.StorageID = id("S2");
             p.StorageText = QStringLiteral("нет такого");
         }, {"A1|2"}},
        {"a typed storage name", [](TInSummaryGoodsParams &p) { p.StorageText = QStringLiteral("S2"); }, {"A1|2"}},
        {"a typed name with a quote", [](TInSummaryGoodsParams &p) { p.SupplierText = QStringLiteral("S'1"); }, {}},
        {"the lot supplier", [this](TInSummaryGoodsParams &p) { p.SupplierID = id("SUP2"); }, {"A1|4", "C1|1.5"}},
        {"the counterparty", [this](TInSummaryGoodsParams &p) { p.OrgID = id("BUY1"); }, {"B1|1"}},
        {"the VAT rate as text", [](TInSummaryGoodsParams &p) { p.NDS = QStringLiteral(" 20 "); }, {"B1|1"}},
        {"a margin below 0", [](TInSummaryGoodsParams &p) { p.FilterNacenka = 2; }, {}},
        // Both lots of IN1 (financed by FIN1) came back in March.
        {"finance by name", [](TInSummaryGoodsParams &p) { p.FinanceText = QStringLiteral("FIN1"); }, {"A1|2", "B1|1"}},
        {"not shipped only", [](TInSummaryGoodsParams &p) { p.Shipping = 2; }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.setup).rows({"CODE_GOODS", "QUANTITY_DBL"}), c.rows);
    }
}

TEST_F(summaries_ReceiptsStatement, ContractTextAndFilter)
{
    const QString path = seededPath(true);
    qint64 contract = 0;
    {
        auto db = testdb::Attach(path);
        // The contract and its link to IN2 are committed together, and this connection is detached
        // before the run opens the file.
        fb::WorkScope scope(db.get(), true);
        contract = fb::QueryValue(scope.transaction(),
                                  QStringLiteral("insert into in_orgs_contracts (number_doc, date_doc, comments, id_orgs) values "
                                                 "('7', '2024-03-01', 'годовой', :o) returning id"),
                                  {Variant(id("SUP2"))})
                       .toInt64();
        fb::QueryValue(scope.transaction(), QStringLiteral("update in_invoices set id_in_orgs_contracts = :c where id = :i"),
                       {Variant(contract), Variant(id("IN2"))});
        scope.Commit();
        // The date in the text follows the process-wide format settings, so they are set here to
        // get 01.03.2024 on any machine.
        SetProcessFormatSettings(RussianFormatSettings());
        EXPECT_EQ(InContractText(db.get(), contract), QStringLiteral("Дата: 01.03.2024, Номер: 7 (годовой)"));
        // An unknown contract gives an empty text, not an error.
        EXPECT_EQ(InContractText(db.get(), contract + 1000), QString());
        db->Detach();
    }
    const ReceiptsRun r = run([&](TInSummaryGoodsParams &p) { p.ID_Contracts = contract; }, path);
    // Only the rows of IN2 are left, the one receipt linked to the contract.
    EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL"}), QStringList({"A1|4", "C1|1.5"}));
}
