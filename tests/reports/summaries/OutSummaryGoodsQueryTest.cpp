// The sales statement job on the reports seed over March 2024: rows without detail and split
// by every switch, the filters, amounts by payment, VAT rounding and margin modes, the goods
// set's safety and the sorts; sums checked against independent queries over the seed.
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsQuery.h"
#include "ReportsFixture.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "WorkScope.h"

#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

// Counts days from 30 December 1899, the zero day of this date format, so 2024-03-01 becomes
// 45352. The result has no time part.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }
// Gives a time of day as a fraction of a day: 13:00 is 780 / 1440.0, about 0.5417. The divisor has
// to be floating point, since integer division would turn each time before midnight into 0.
DateTime at(int h, int m) { return (h * 60 + m) / 1440.0; }

// Builds the in-memory goods list that a run takes through GoodsSet, one row per code and name
// pair. ID_GOODS is left unset, so an item can only be found by its texts. The caller keeps
// ownership and must hold the set until the run is over, because the parameters get a bare
// pointer.
std::unique_ptr<MemDataSet> goodsSet(const QList<QPair<QString, QString>> &codeNames)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    ds->GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 60);
    ds->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 200);
    ds->CreateDataSet();
    for (const auto &r : codeNames) {
        ds->Append();
        // An empty text leaves the field untouched instead of storing an empty string, so a row
        // can carry a code alone or a name alone.
        if (!r.first.isEmpty())
            ds->FieldByName(QStringLiteral("CODE"))->SetAsString(r.first);
        if (!r.second.isEmpty())
            ds->FieldByName(QStringLiteral("NAME"))->SetAsString(r.second);
        ds->Post();
    }
    return ds;
}

// What one run of the job leaves behind: the rows, and the figures copied from the thread before
// it goes away. The unique_ptr makes the struct movable but not copyable.
struct StatementRun
{
    // Allocated at once because the thread needs the address of the set before it starts; moving
    // the struct does not change that address.
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    QString error;
    // Compared through raw(), which counts ten-thousandths: 925 is 9250000.
    Currency summaryOut, summarySup;
    TRational quantity;
    int cnt = 0;
    QString sql;

    // One text per row with the fields joined by "|", in the order of the set; an empty field
    // leaves nothing between the bars, as in "A1||1|140".
    QStringList rows(const QStringList &fields) const { return ReportRowTexts(result.get(), fields); }
    double total(const QString &field) const { return ReportColumnTotal(result.get(), field); }
};

} // namespace

class summaries_SalesStatement : public ReportsTest
{
protected:
    // The tax settings outlive a test, and the VAT test changes them. Putting the defaults back
    // here keeps its rounding and margin modes out of the tests that follow, even when an ASSERT
    // has left the body early.
    void TearDown() override
    {
        setTaxSettings(TaxSettings());
        ReportsTest::TearDown();
    }
    // Runs the whole job once: connects, fills the parameters, builds the SQL, starts the thread
    // and waits until its object is gone. The setup is called after the defaults (March 2024,
    // order 0), so it can override them. An empty path means the shared seed; a test that has
    // written to its own database must pass that path.
    StatementRun run(const std::function<void(TOutSummaryGoodsParams &)> &setup, const QString &path = QString())
    {
        connect(path.isEmpty() ? seededPath() : path);
        StatementRun r;
        TOutSummaryGoodsParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        p.Order = 0;
        setup(p);
        // Nothing here deletes the thread. The wait below relies on the object disappearing by
        // itself after it has finished.
        auto *t = new TDBOutSummaryGoodsThread(true, enUIB);
        // The thread fills a set that r owns, so r has to stay alive until the wait is over.
        t->SetReturnData(r.result.get());
        BuildOutSummaryGoodsSQL(p, *t);
        // Copied before the start, since t can't be read after the wait; the failure message and
        // the sort test need the text.
        r.sql = t->SQLText;
        // The last point where the thread's totals can be read, so they are copied into r here.
        // The captured t is used instead of the argument because Summary() and CntIDGoods() are
        // called on the derived type. The captures by reference hold because run() is still
        // waiting.
        t->OnTerminate = [&](TDBThread *) {
            r.error = t->ExceptionMessage();
            r.summaryOut = t->Summary()->GetSummaryOut(-1, -1);
            r.summarySup = t->Summary()->GetSummarySup(-1, -1);
            r.quantity = t->Summary()->GetQuantity();
            r.cnt = t->CntIDGoods();
        };
        // QPointer turns null when the object it watches is destroyed, which makes it the signal
        // of the end. It has to be taken before start(), as t may be gone at any moment after
        // that.
        QPointer<TDBThread> guard(t);
        t->start();
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        // This makes an error-free job part of each test that calls run(), including those that
        // expect no rows.
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        return r;
    }
    // Id of a seed row by its short name, such as "S1" for a storage or "o3a" for a sale row.
    qint64 id(const char *name) const { return seed()[QString::fromLatin1(name)]; }
    // Organisation name as the seed writes it, for building expected rows: "BUY1" gives "Орг
    // BUY1".
    static QString org(const char *code) { return QStringLiteral("Орг ") + QString::fromLatin1(code); }
};

// The base figures for the other tests. A1 is sold as 3 × 125 + 2 × 130 + 1 × 140 = 775 and was
// bought for 6 × 100 = 600, so its average price is 775 / 6 = 129.1667 and its margin 175 / 600 =
// 29.1667 %. B1 is 2 × 75 = 150 against 100, which is 50 %.
TEST_F(summaries_SalesStatement, OneRowPerGoodsWithoutDetail)
{
    const StatementRun r = run([](TOutSummaryGoodsParams &) {});
    EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY", "SUMMARY_SUP", "PRICE", "PERCENT"}),
              QStringList({"A1|6|775|600|129.1667|29.1667", "B1|2|150|100|75|50"}));
    // The count of different goods is repeated on both rows and must agree with the thread's own
    // counter.
    EXPECT_EQ(r.rows({"CNT_ID_GOODS"}), QStringList({"2", "2"}));
    EXPECT_EQ(r.cnt, 2);
    EXPECT_EQ(r.summaryOut.raw(), 9250000);
    EXPECT_EQ(r.summarySup.raw(), 7000000);
    // The total is 6 + 2; a whole number this small is exact in a double, so plain equality works.
    EXPECT_EQ(RationalToDouble(r.quantity), 8.0);
    // The extra fields of the analyses are there and empty.
    for (const char *f : {"PartAmount", "FullCoeff", "IncreasingCoeff", "ABCNEW"}) {
        SCOPED_TRACE(f);
        // ASSERT leaves the test at a missing field, before its values are read.
        ASSERT_NE(r.result->FindField(QString::fromLatin1(f)), nullptr);
        EXPECT_EQ(r.rows({f}), QStringList({"", ""}));
    }

    // The oracle: the sale rows of the period summed per goods item.
    auto db = testdb::Attach(seededPath());
    // The query sums the sale rows by document date alone, with no other condition, so it agrees
    // with the statement only while the seed has no March sale that the job would leave out.
    MemDataSet oracle;
    fib::FIBReadQueryDB(&oracle,
                        QStringLiteral("select g.code, sum(oir.summary_price) from out_invoices oi join out_invoices_rows oir on "
                                       "oir.id_out_invoices = oi.id join goods g on g.id = oir.id_goods where oi.date_doc between "
                                       "'2024-03-01' and '2024-03-31' group by 1 order by 1"),
                        {}, db.get());
    QStringList expected;
    // Sums go through ReportFieldText so that both sides are compared as texts. The order counts
    // too: the query sorts by code, and the statement must return A1 before B1.
    for (oracle.First(); !oracle.Eof(); oracle.Next())
        expected << oracle.Fields(0)->AsString() + QLatin1Char('|') + ReportFieldText(oracle.Fields(1));
    EXPECT_EQ(r.rows({"CODE_GOODS", "SUMMARY"}), expected);
    db->Detach();
}

// Switches on one detail at a time and checks that the split rows still add up to the undetailed
// totals. A join that doubled or dropped sale rows would show up in these sums.
TEST_F(summaries_SalesStatement, DetailSwitchesSplitRowsAndKeepTotals)
{
    using D = TOutSummaryGoodsDetail;
    struct Case
    {
        const char *name;
        // Pointer to the flag inside the detail struct, which lets one loop body switch on a
        // different flag for each case.
        bool D::*sw;
        QStringList fields;
        QStringList rows;   // empty: only the totals are checked
    };
    // In the buyers case the row with an empty name is the sale of 140 that has no buyer, and the
    // 260 went to S2, itself a storage; 140 + 375 + 260 again gives 775.
    const Case cases[] = {
        {"sale prices", &D::Cena, {"CODE_GOODS", "PRICE", "QUANTITY_DBL"}, {"A1|125|3", "A1|130|2", "A1|140|1", "B1|75|2"}},
        {"purchase prices", &D::CenaIn, {}, {}},
        {"lots", &D::Kart, {"CODE_GOODS", "SERIA", "BARCODE", "DATE_DOC_SUP", "QUANTITY_DBL"},
         {"A1|A100||2024-02-20|6", "B1|B200||2024-02-20|2"}},
        {"buyers", &D::Agent, {"CODE_GOODS", "NAME_ORGS", "QUANTITY_DBL", "SUMMARY"},
         {"A1||1|140", "A1|" + org("BUY1") + "|3|375", "A1|" + org("S2") + "|2|260", "B1|" + org("BUY1") + "|2|150"}},
        {"storages", &D::Sklad, {"CODE_GOODS", "NAME_STORAGE", "QUANTITY_DBL", "SUMMARY"},
         {"A1|" + org("S1") + "|5|635", "A1|" + org("S2") + "|1|140", "B1|" + org("S1") + "|2|150"}},
        {"suppliers", &D::Post, {"CODE_GOODS", "NAME_SUPPLIER"}, {"A1|" + org("SUP1"), "B1|" + org("SUP1")}},
        {"reasons", &D::Osnov, {"CODE_GOODS", "NAME_DOC_REASONS", "SUMMARY"},
         {"A1|Основание R_CASH|140", "A1|Основание R_SALE|375", "A1|Основание R_TR|260", "B1|Основание R_SALE|150"}},
        {"header discount", &D::PlusMinus, {}, {}},
        {"incoming reasons", &D::PostOsnov, {"CODE_GOODS", "BARCODE", "GTIN", "NAME_DOC_REASONS_SUP"},
         {"A1|4600000000011|04600000000011|Основание R_IN", "B1|||Основание R_IN"}},
        {"VAT rates", &D::NDS, {"CODE_GOODS", "NDS", "NDS_OUT"}, {"A1|10|10", "B1|20|20"}},
        {"producers", &D::Producer, {"CODE_GOODS", "NAME_PRODUCERS"}, {"A1|Производитель PR1", "B1|Производитель PR2"}},
        {"barcodes", &D::Barcodes, {"CODE_GOODS", "BARCODE"}, {"A1|4600000000011", "B1|"}},
        {"full", &D::EachNakl, {}, {}},
        {"consignees", &D::Agent2, {}, {}},
        {"users", &D::Users, {"CODE_GOODS", "NAME_DB_USERS", "SUMMARY"},
         {"A1|Пользователь U1|635", "A1|Пользователь U2|140", "B1|Пользователь U1|150"}},
        {"registry prices", &D::PriceReg, {"CODE_GOODS"}, {"A1", "B1"}},
        {"contracts", &D::Dogovor, {}, {}},
        {"request notes", &D::InfoPreq, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StatementRun r = run([&](TOutSummaryGoodsParams &p) {
            // The dot binds tighter than .*, so this reads as (p.Detail).*(c.sw).
            p.Detail.*c.sw = true;
            p.Order = 6; // storage, then goods name
        });
        // 775 + 150 for sales, 6 + 2 for quantity and 600 + 100 for purchases, whatever the number
        // of rows.
        EXPECT_EQ(r.total(QStringLiteral("SUMMARY")), 925);
        EXPECT_EQ(r.total(QStringLiteral("QUANTITY_DBL")), 8);
        EXPECT_EQ(r.total(QStringLiteral("SUMMARY_SUP")), 700);
        EXPECT_EQ(r.summaryOut.raw(), 9250000);
        if (!c.rows.isEmpty()) {
            QStringList got = r.rows(c.fields);
            // Both lists are sorted because only the content matters here; the order of rows has
            // its own test below.
            got.sort();
            QStringList want = c.rows;
            want.sort();
            EXPECT_EQ(got, want);
        }
        // Split by sale price, the price is the row's own; otherwise it is an average.
        EXPECT_EQ(r.result->FindField(QStringLiteral("PRICE")) != nullptr, true);
    }
}

// Applies one filter per run on top of the March defaults. Rows are compared in the order they
// come, so A1 has to stand before B1.
TEST_F(summaries_SalesStatement, Filters)
{
    struct Case
    {
        const char *name;
        std::function<void(TOutSummaryGoodsParams &)> setup;
        QStringList rows;   // CODE_GOODS|QUANTITY_DBL|SUMMARY
    };
    const QStringList all = {"A1|6|775", "B1|2|150"};
    const qint64 buy1 = id("BUY1"), s2 = id("S2"), sup2 = id("SUP2");
    // A case's lambda is kept in std::function, which needs a copyable callable, so it can't own a
    // unique_ptr and shares this holder instead. The holder also keeps the set alive after the
    // setup returns, while the job still uses the bare pointer. The second goods case replaces the
    // first set only when the first run is over.
    auto goods = std::make_shared<std::unique_ptr<MemDataSet>>();
    // The time cases place the sales: 375 and 150 come before 13:00 on the 10th, 260 between 11:00
    // and 13:00 on the 12th, and 140 later. So a start at 13:00 on the 10th leaves 260 + 140 =
    // 400. " buy1 " shows that blanks and letter case don't matter, "!" before a code excludes it,
    // and the quote in "X'1" must not break the SQL.
    const Case cases[] = {
        {"not shipped", [](auto &p) { p.Shipping = 2; }, {}},
        {"shipped", [](auto &p) { p.Shipping = 1; }, all},
        {"start 12th 13:00",
         [](auto &p) {
             p.MinDate = day(2024, 3, 12);
             p.MinTimeOn = true;
             p.MinTime = at(13, 0);
         },
         {"A1|1|140"}},
        {"start 10th 13:00",
         [](auto &p) {
             p.MinDate = day(2024, 3, 10);
             p.MinTimeOn = true;
             p.MinTime = at(13, 0);
         },
         {"A1|3|400"}},
        {"end 12th 11:00",
         [](auto &p) {
             p.MaxDate = day(2024, 3, 12);
             p.MaxTimeOn = true;
             p.MaxTime = at(11, 0);
         },
         {"A1|3|375", "B1|2|150"}},
        {"storage S2 chosen", [s2](auto &p) { p.StorageID = s2; }, {"A1|1|140"}},
        {"buyer chosen", [buy1](auto &p) { p.OrgID = buy1; }, {"A1|3|375", "B1|2|150"}},
        {"buyer typed", [](auto &p) { p.OrgText = QStringLiteral(" buy1 "); }, {"A1|3|375", "B1|2|150"}},
        {"supplier SUP2 chosen", [sup2](auto &p) { p.SupplierID = sup2; }, {}},
        {"supplier typed", [](auto &p) { p.SupplierText = QStringLiteral("SUP1"); }, all},
        {"goods set A1", [goods](auto &p) { *goods = goodsSet({{"A1", ""}}); p.GoodsSet = goods->get(); }, {"A1|6|775"}},
        {"goods set !A1", [goods](auto &p) { *goods = goodsSet({{"!A1", ""}}); p.GoodsSet = goods->get(); }, {"B1|2|150"}},
        {"actual VAT 20", [](auto &p) { p.NDS = QStringLiteral("20"); }, {"B1|2|150"}},
        {"sale VAT in receipt 10", [](auto &p) { p.NDSOut = QStringLiteral("10"); }, {"A1|6|775"}},
        {"margin > 0", [](auto &p) { p.FilterNacenka = 1; }, all},
        {"margin < 0", [](auto &p) { p.FilterNacenka = 2; }, {}},
        {"without surcharge or discount", [](auto &p) { p.FilterDiscountPercent = 4; }, all},
        {"with surcharge", [](auto &p) { p.FilterDiscountPercent = 2; }, {}},
        {"exact percent", [](auto &p) { p.NacenPerc = 5; }, {}},
        {"vital drugs", [](auto &p) { p.FilterLiveNeed = 1; }, {}},
        {"all but vital drugs", [](auto &p) { p.FilterLiveNeed = 2; }, all},
        {"request note empty", [](auto &p) { p.InfoPreq = 2; }, all},
        {"request note not empty", [](auto &p) { p.InfoPreq = 1; }, {}},
        {"incoming request note empty", [](auto &p) { p.InfoPreqIn = 2; }, all},
        {"lot period", [](auto &p) { p.MinDatePrih = day(2024, 3, 1); }, {}},
        {"producer typed", [](auto &p) { p.ProducerText = QStringLiteral("PR2"); }, {"B1|2|150"}},
        {"cash register", [](auto &p) { p.CashSerialNum = QStringLiteral("X'1"); }, {}},
        {"manager everywhere set", [](auto &p) { p.ManagerAll = true; }, {}},
        {"finance typed", [](auto &p) { p.FinanceText = QStringLiteral("FIN1"); }, all},
        // The seed's lots carry no marking note at all: neither list item matches them.
        {"marked", [](auto &p) { p.IsMarking = 1; }, {}},
        {"not marked", [](auto &p) { p.IsMarking = 2; }, {}},
        {"individual orders", [](auto &p) { p.IndividualOrder = 1; }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StatementRun r = run(c.setup);
        EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY"}), c.rows);
    }
}

// Writes a contract, so it works on the database from seededPath(true) and hands the same path to
// run().
TEST_F(summaries_SalesStatement, ContractConditionAndText)
{
    const QString path = seededPath(true);
    qint64 contract = 0;
    {
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        contract = fb::QueryValue(scope.transaction(),
                                  QStringLiteral("insert into out_orgs_contracts (number_doc, date_doc, id_orgs, comments) "
                                                 "values (7, '2024-03-01', :o, 'годовой') returning id"),
                                  {Variant(id("BUY1"))})
                       .toInt64();
        // The job reads through its own connection and sees the contract only once it is
        // committed.
        scope.Commit();
        // The expected text has the date as 01.03.2024, so the format is set here and not left to
        // the machine's locale.
        SetProcessFormatSettings(RussianFormatSettings());
        EXPECT_EQ(OutContractText(db.get(), contract), QStringLiteral("Дата: 01.03.2024, Номер: 7 (годовой)"));
        // An id with no contract behind it gives an empty text, not an error.
        EXPECT_EQ(OutContractText(db.get(), contract + 1000), QString());
        db->Detach();
    }
    // The new contract belongs to BUY1, who has sales in March, but no sale row refers to it. Both
    // ids must therefore give nothing: the filter goes by the contract, not by its buyer.
    for (const qint64 c : {contract, contract + 1000}) {
        SCOPED_TRACE(c);
        const StatementRun r = run([c](auto &p) { p.ID_Contracts = c; }, path);
        EXPECT_TRUE(r.rows({"CODE_GOODS"}).isEmpty());
    }
}

// Pays for the sale row o3a (A1, 3 × 125) in two parts and checks that the statement then counts
// what was paid instead of what was shipped.
TEST_F(summaries_SalesStatement, AmountsFromPayments)
{
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        auto *tr = scope.transaction();
        const struct
        {
            const char *date;
            int q;
            double sum;
        } pays[] = {{"2024-03-11", 2, 250}, {"2024-03-12", 1, 125}};
        for (const auto &p : pays) {
            const qint64 pay = fb::QueryValue(tr,
                                              QStringLiteral("insert into in_payments (number_doc, date_doc, id_orgs, summary) "
                                                             "values ('P', :d, :o, :s) returning id"),
                                              {Variant(QString::fromLatin1(p.date)), Variant(id("BUY1")),
                                               Variant(Currency::fromDouble(p.sum))})
                                   .toInt64();
            // Ties a part of the payment to the sale row with its own quantity and sum: 2 for 250,
            // then 1 for 125.
            fb::QueryValue(tr,
                           QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_invoices_rows, quantity, "
                                          "quantity_dnmr, price, summary) values (:p, :r, :q, 1, 125, :s) returning id"),
                           {Variant(pay), Variant(id("o3a")), Variant(p.q), Variant(Currency::fromDouble(p.sum))});
        }
        scope.Commit();
        db->Detach();
    }
    // Sales without payments drop out, leaving 250 + 125 = 375 for 3 units bought at 100 each. The
    // two date columns hold the first and the last payment.
    const StatementRun r = run([](auto &p) { p.Oplat = true; }, path);
    EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY", "SUMMARY_SUP", "MIN_DATE_PAY", "MAX_DATE_PAY"}),
              QStringList({"A1|3|375|300|2024-03-11|2024-03-12"}));
    // The lower bound applies to the payment date, so only the payment of the 12th remains, with
    // its 1 unit.
    const StatementRun from12 = run(
        [](auto &p) {
            p.Oplat = true;
            p.MinOplatDate = day(2024, 3, 12);
        },
        path);
    EXPECT_EQ(from12.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY"}), QStringList({"A1|1|125"}));
    // Without the payment mode the date columns are still there but empty, even though payments
    // exist.
    const StatementRun shipped = run([](auto &) {}, path);
    EXPECT_EQ(shipped.rows({"MIN_DATE_PAY"}), QStringList({"", ""}));
}

// The sale comes to 7 × 0.55 = 3.85 with VAT included, of which VAT is 3.85 × 20 / 120 = 0.641667.
// The second part checks the margin formula on the same database.
TEST_F(summaries_SalesStatement, VATRoundingAndMarginModes)
{
    // 7 units at a receipt row's sale price 0.55 sold with VAT 20 on 2024-03-25.
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        auto *tr = scope.transaction();
        const qint64 g = id("G20");
        const qint64 in = fb::QueryValue(tr, QStringLiteral("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, "
                                                            "id_orgs, doc_status) values (90, '2024-03-25', '2024-03-25', :s, :o, 1) returning id"),
                                         {Variant(id("S1")), Variant(id("SUP1"))})
                              .toInt64();
        const qint64 card = fb::QueryValue(tr, QStringLiteral("insert into cards (id_goods, seria) values (:g, 'V1') returning id"),
                                           {Variant(g)})
                                .toInt64();
        const qint64 row = fb::QueryValue(tr,
                                          QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, "
                                                         "quantity_dnmr, price, price_out, nds, nds_out) values (:h, :g, :c, 7, 1, "
                                                         "0.4, 0.55, 20, 20) returning id"),
                                          {Variant(in), Variant(g), Variant(card)})
                               .toInt64();
        const qint64 out = fb::QueryValue(tr, QStringLiteral("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, "
                                                             "id_orgs, doc_status) values (91, '2024-03-25', '2024-03-25', :s, :o, 1) returning id"),
                                          {Variant(id("S1")), Variant(id("BUY1"))})
                               .toInt64();
        // The stored VAT of 0.64 equals the result of mode 1 only, so the other two modes show
        // that the job works the amount out itself.
        fb::QueryValue(tr,
                       QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                      "quantity_dnmr, price, nds, summary_price, summary_nds) values (:h, :r, :g, 7, 1, 0.55, 20, "
                                      "3.85, 0.64) returning id"),
                       {Variant(out), Variant(row), Variant(g)});
        scope.Commit();
        db->Detach();
    }
    // Mode 0 keeps four decimals, 0.6417. Mode 1 rounds the row's VAT to 0.64. Mode 2 rounds the
    // VAT of one unit first, 0.55 × 20 / 120 = 0.0917 to 0.09, and then multiplies by 7, giving
    // 0.63.
    const struct
    {
        int round;
        const char *vat;
    } cases[] = {{0, "0.6417"}, {1, "0.64"}, {2, "0.63"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.round);
        TaxSettings s;
        s.RoundNDS = int16_t(c.round);
        setTaxSettings(s);
        const StatementRun r = run(
            [](auto &p) {
                // Starting on the 25th leaves out the seed's own March sales, so the added sale is
                // the only row.
                p.MinDate = day(2024, 3, 25);
                p.Detail.NDS = true;
            },
            path);
        EXPECT_EQ(r.rows({"CODE_GOODS", "QUANTITY_DBL", "SUMMARY_NDS_OUT"}), QStringList({QStringLiteral("B1|7|") + c.vat}));
    }
    // A new object, so the rounding mode left by the loop doesn't carry over into the margin
    // check.
    TaxSettings s;
    s.NacenType = 2;
    setTaxSettings(s);
    const StatementRun r = run([](auto &) {}, path);
    // With no rows the loop below would pass without checking anything.
    ASSERT_FALSE(r.rows({"CODE_GOODS"}).isEmpty());
    for (r.result->First(); !r.result->Eof(); r.result->Next()) {
        auto v = [&](const char *f) { return r.result->FieldByName(QString::fromLatin1(f))->AsFloat(); };
        // In this mode the margin is the sale sum less its VAT and less the purchase sum. The
        // values are doubles, hence the small tolerance.
        EXPECT_NEAR(v("SUMMARY_MARGIN"), (v("SUMMARY") - v("SUMMARY_NDS")) - v("SUMMARY_SUP"), 1e-9);
    }
}

// Texts of the goods set must reach the database as values. One item would end a quoted literal
// and add a statement, the other has a plain quote in a name; neither matches any goods, so the
// result is empty, run() sees no error and the goods count stays the same.
TEST_F(summaries_SalesStatement, GoodsSetTextsAreData)
{
    // Opens a new connection for each count, so the second one sees whatever the job has committed
    // in between.
    auto count = [&] {
        auto db = testdb::Attach(seededPath());
        qint64 n = 0;
        {
            fb::WorkScope scope(db.get(), true);
            n = fb::QueryValue(scope.transaction(), QStringLiteral("select count(*) from goods"), {}).toInt64();
        }
        db->Detach();
        return n;
    };
    const qint64 before = count();
    auto set = goodsSet({{QStringLiteral("x'); delete from goods; --"), QString()}, {QString(), QStringLiteral("O'Neil")}});
    const StatementRun r = run([&](auto &p) { p.GoodsSet = set.get(); });
    EXPECT_TRUE(r.rows({"CODE_GOODS"}).isEmpty());
    EXPECT_EQ(count(), before);
}

// Here the rows are compared unsorted, and the SQL must also end with the text that
// OutSummaryGoodsOrder gives for the same number.
TEST_F(summaries_SalesStatement, Sorts)
{
    // Without the storage split NAME_STORAGE is present but empty, hence "A1|". Order 6 puts both
    // goods of S1 before A1 of S2, while sorting by goods first would keep the two A1 rows
    // together.
    const struct
    {
        int order;
        bool storages;
        QStringList rows;
    } cases[] = {
        {3, false, {"A1|", "B1|"}},
        {0, false, {"A1|", "B1|"}},
        {2, false, {"A1|", "B1|"}},
        {6, true, {"A1|" + org("S1"), "B1|" + org("S1"), "A1|" + org("S2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        const StatementRun r = run([&](auto &p) {
            p.Order = c.order;
            p.Detail.Sklad = c.storages;
        });
        EXPECT_EQ(r.rows({"CODE_GOODS", "NAME_STORAGE"}), c.rows);
        EXPECT_TRUE(r.sql.endsWith(OutSummaryGoodsOrder(c.order)));
    }
}

// A1 gets its group with no reference row, through the group code "A" that its own code begins
// with. B1, which is G20, gets "Таблетки" through goods_groups_ref, and that name goes to the
// column of the category, not to the general one.
TEST_F(summaries_SalesStatement, GoodsGroupColumns)
{
    // A code group "A" (no category) and a category "Формы" holding G20 in its group "Таблетки".
    const QString path = seededPath(true);
    auto db = testdb::Attach(path);
    qint64 cat = 0;
    {
        fb::WorkScope scope(db.get(), true);
        auto *tr = scope.transaction();
        fb::QueryValue(tr, QStringLiteral("insert into goods_groups (code, name) values ('A', 'Группа А') returning id"), {});
        cat = fb::QueryValue(tr, QStringLiteral("insert into goods_groups_cat (name) values ('Формы') returning id"), {}).toInt64();
        const qint64 group = fb::QueryValue(tr,
                                            QStringLiteral("insert into goods_groups (code, name, id_goods_groups_cat) values "
                                                           "('T', 'Таблетки', :c) returning id"),
                                            {Variant(cat)})
                                 .toInt64();
        fb::QueryValue(tr, QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr) returning id"),
                       {Variant(id("G20")), Variant(group)});
        // Committed before the run, because the job reads the groups' links through another
        // connection.
        scope.Commit();
    }
    // The column name ends in the category's id, which is known only after the insert.
    const QString column = QStringLiteral("goods_groups_") + QString::number(cat);
    // GroupsDB is a bare pointer to this connection, so it stays attached until the run has
    // finished.
    const StatementRun r = run([&](auto &p) { p.GroupsDB = db.get(); }, path);
    ASSERT_NE(r.result->FindField(column), nullptr);
    EXPECT_EQ(r.rows({"CODE_GOODS", "GOODS_GROUPS_CODE", column}), QStringList({"A1|Группа А|", "B1||Таблетки"}));
    db->Detach();
}
