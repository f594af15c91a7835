// The summary sales statements (by buyers, suppliers of the lots, days and storages) on the
// reports seed over March 2024: every row and total against an independent sum over the
// document rows, counting by payment, rates outside the enumeration, the storages' groups,
// price bands, forecast and a zero quantity.
#include "DBThread.h"
#include "FbOneCall.h"
#include "FbScriptRunner.h"
#include "MemDataSet.h"
#include "InSummaryGoodsOrgsQuery.h"
#include "OutSummaryGoodsOrgsQuery.h"
#include "OutSummaryGoodsStoragesBlock.h"
#include "Schema.h"
#include "ReportsFixture.h"
#include "TaxSummary.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QPointer>

namespace {

// Takes the list by value, so the caller's list keeps its order. Sorting goes by character code,
// which puts "{Частные лица}" before the names that start with a Cyrillic letter; pairs() sorts in
// the same way.
QStringList ssSorted(QStringList l)
{
    l.sort();
    return l;
}

// Days counted from 30 December 1899, so 1 March 2024 is 45352.
DateTime ssDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// The output of one run. It can be moved but not copied, because of the two unique_ptr members;
// moving it leaves the dataset and the totals at the same address, so raw pointers to them stay
// valid.
struct SsRun
{
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    std::unique_ptr<TSummary> summary;
    // Read from a parameter of the thread when it ends; the test by storages compares it with the
    // sum of the rows' forecasts.
    Variant forecast;
    QString error, sql;

    // "key=value" of two fields per row, sorted (InOrder: in the result's order).
    QStringList pairs(const QString &key, const QString &value, bool InOrder = false) const
    {
        // Walks the dataset to its end, although the method is const. A test that reads single
        // fields afterwards first has to call First() or Locate().
        QStringList out;
        for (result->First(); !result->Eof(); result->Next()) {
            Field *k = result->FieldByName(key), *v = result->FieldByName(value);
            // A date key is turned back from its day count into day and month, so the sale of 10
            // March reads "10.03".
            const QString ks = k->IsDateTimeField() ? QDate(1899, 12, 30).addDays(qint64(k->AsDateTime())).toString(QStringLiteral("dd.MM"))
                                                    : k->AsString();
            // A null value leaves nothing after the equals sign, which keeps it apart from a zero.
            // QString::number writes six significant digits by default: 15750 comes out whole, but
            // 1234567 would become 1.23457e+06.
            out << ks + QLatin1Char('=') + (v->IsNull() ? QString() : QString::number(qRound64(v->AsFloat() * 100) / 100.0));
        }
        if (!InOrder)
            out.sort();
        return out;
    }
};

} // namespace

// run() produces a statement through a report thread, and sum() gets the expected figure by a
// plain query on a separate connection. Tests that change rows first take a database copy of their
// own and pass its path to run().
class summaries_SummaryStatements : public ReportsTest
{
protected:
    SsRun run(const std::function<void(TOutSummaryParams &)> &setup, const QString &path = QString())
    {
        connect(path.isEmpty() ? seededPath() : path);
        SsRun r;
        r.summary = std::make_unique<TSummary>();
        TOutSummaryParams p;
        // The rates are written out here and not read from the enumeration, so a rate outside the
        // list can be made by changing rows alone.
        p.NDSArr = {0, 10, 20};
        p.MinDate = ssDay(2024, 3, 1);
        p.MaxDate = ssDay(2024, 3, 31);
        // Called without a check for an empty function, which would throw. A test with nothing to
        // change passes an empty lambda.
        setup(p);
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(r.result.get());
        // Read after setup, which chooses the kind. It decides the builder, the booking of records
        // and the sort order, and the three have to match.
        const bool storages = p.Kind == TOutSummaryKind::Storages;
        if (storages)
            BuildOutSummaryGoodsStoragesBlock(p, *t);
        else
            BuildOutSummaryGoodsOrgsSQL(p, *t);
        r.sql = t->SQLText;
        // The callbacks get the pointer to the totals and their own copy of the rates, so they do
        // not refer to the parameters local to this method.
        TSummary *sum = r.summary.get();
        const std::vector<int> rates = p.NDSArr;
        // Called for the records as they are fetched, and adds each one to the totals, so the
        // totals are complete when the thread ends. The storages' version also needs the thread
        // itself.
        t->OnGetRecord = [sum, rates, storages](TDBThread *th, DataSet *ds, bool &) {
            if (storages)
                BookOutSummaryStoragesRecord(*th, *sum, *ds, rates);
            else
                BookOutSummaryRecord(*sum, *ds, rates);
        };
        // The error and the forecast belong to the thread and have to be copied before it is
        // destroyed. Capturing r by reference works because run() does not return before its wait
        // is over.
        t->OnTerminate = [&r](TDBThread *th) {
            r.error = th->ExceptionMessage();
            r.forecast = th->GetParam(QStringLiteral("SUMMARY_FORECAST_OF_MONTH"));
        };
        // Becomes null when the thread object is destroyed, which is what the wait below looks
        // for.
        QPointer<TDBThread> guard(t);
        t->start();
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value. After a failure the method therefore goes on, and the sort below checks
        // that the result is open.
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        // The statement by days is left as it came, because its test checks the order given by the
        // query. Storages are sorted by group and price band within the name.
        if (r.result->Active() && p.Kind != TOutSummaryKind::Days)
            SortOutSummary(*r.result, 1, storages ? QStringLiteral("name;name_goods_groups;goods_groups_max_price") : QStringLiteral("name"));
        return r;
    }
    // An independent sum over the seed's sold rows.
    double sum(const QString &sql, const fb::VarArr &values = {})
    {
        // Opens the database named by FDbPath, not the one run() was given, so the two have to be
        // kept the same. The sum is rounded to kopecks to allow comparison for equality.
        fb::Database db;
        db.DatabaseName = FDbPath;
        db.Attach();
        const double v = fb::QueryValueDB(&db, sql, values).toDouble();
        db.Detach();
        return qRound64(v * 100) / 100.0;
    }
    QString name(const char *row) const { return QStringLiteral("Орг ") + QString::fromLatin1(row); }
    // The database that sum() reads. SetUp() points it at the shared seed before each test; a test
    // that uses sum() together with a copy of its own has to set it to the copy's path.
    QString FDbPath;
    void SetUp() override
    {
        ReportsTest::SetUp();
        FDbPath = seededPath();
    }
};

TEST_F(summaries_SummaryStatements, ByBuyersRowsAndTotalsMatchTheDocumentRows)
{
    // The rows are checked first and then the totals, each against a query on the invoices. The
    // written constants beside them catch a change in the seed that would move both sides
    // together.
    SsRun r = run([](TOutSummaryParams &) {});
    // Ends in its where clause, so the narrower sums below can be made by adding a further
    // condition.
    const QString sold = QStringLiteral("select sum(ir.price*ir.quantity/coalesce(ir.quantity_dnmr,1)) from out_invoices_rows ir "
                                        "join out_invoices i on i.id = ir.id_out_invoices where i.date_doc between '2024-03-01' and "
                                        "'2024-03-31'");
    const double byBuyer = sum(sold + QStringLiteral(" and i.id_orgs = ?"), {Variant(seed()[QStringLiteral("BUY1")])});
    const double byS2 = sum(sold + QStringLiteral(" and i.id_orgs = ?"), {Variant(seed()[QStringLiteral("S2")])});
    // Sales with no buyer on the invoice; the statement gathers them in one row under the name
    // "{Частные лица}".
    const double privates = sum(sold + QStringLiteral(" and i.id_orgs is null"));
    EXPECT_EQ(byBuyer, 525);
    EXPECT_EQ(r.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY")),
              ssSorted({name("BUY1") + QStringLiteral("=%1").arg(byBuyer), name("S2") + QStringLiteral("=%1").arg(byS2),
                        QStringLiteral("{Частные лица}=%1").arg(privates)}));
    // sup values the quantities sold at the price on the lot's card, that is, at what the goods
    // cost.
    const double total = sum(sold), sup = sum(QStringLiteral("select sum(c.price*ir.quantity/coalesce(ir.quantity_dnmr,1)) from "
                                                             "out_invoices_rows ir join out_invoices i on i.id = ir.id_out_invoices "
                                                             "join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows join cards c "
                                                             "on c.id = iir.id_cards where i.date_doc between '2024-03-01' and '2024-03-31'"));
    // The same quantities at the lots' own sale prices. The surcharge is what was charged above
    // that: 925 - 920 = 5.
    const double own = sum(QStringLiteral("select sum(iir.price_out*ir.quantity/coalesce(ir.quantity_dnmr,1)) from out_invoices_rows ir "
                                          "join out_invoices i on i.id = ir.id_out_invoices join in_invoices_rows iir on iir.id = "
                                          "ir.id_in_invoices_rows where i.date_doc between '2024-03-01' and '2024-03-31'"));
    EXPECT_EQ(total, 925);
    EXPECT_EQ(sup, 700);
    EXPECT_EQ(r.summary->GetSummaryOut().toDouble(), total);
    EXPECT_EQ(r.summary->GetSummarySup().toDouble(), sup);
    // The margin over the whole period, 925 sold less 700 paid for the lots.
    EXPECT_EQ((r.summary->GetSummaryOut() - r.summary->GetSummarySup()).toDouble(), 225);
    EXPECT_EQ(r.summary->GetSummarySurcharge().toDouble(), total - own);
    EXPECT_EQ(total - own, 5);
    // Margin and surcharge per row: BUY1 sold 525 of lots bought at 400, own prices 530.
    r.result->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("BUY1")]));
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_MARGIN"))->AsFloat(), 125);
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_SURCHARGE"))->AsFloat(), -5);
    // The amounts by rate split the buyer's row without a remainder: 375 at 10 and 150 at 20 make
    // 525.
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_GOODS_NDS10"))->AsFloat(), 375);
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_GOODS_NDS20"))->AsFloat(), 150);
    // The seed has no discount for this buyer, and the field stays null instead of showing 0. The
    // next test adds a discount and expects 3.
    EXPECT_TRUE(r.result->FieldByName(QStringLiteral("DISCOUNT_PERCENT"))->IsNull());
}

TEST_F(summaries_SummaryStatements, ByPaymentCountsPaidQuantitiesInThePaymentPeriod)
{
    // A separate copy, because the payments and the discount written here would change the results
    // of tests on the shared seed.
    const QString path = seededPath(true);
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        ReportsSeed s = seed();
        FillReportsPayments(&db, s);
        // A discount for the buyer under a table ID of its own (the lookup is by organisation).
        fb::WorkScope scope(&db, true);
        // The generator is moved on by 1000 to keep the row's ID well away from the organisation's
        // ID. A lookup that compared the wrong column would then find nothing, not the right row
        // by chance.
        fb::QueryValue(scope.transaction(), QStringLiteral("insert into orgs_cash_discounts (id, id_orgs, discount_percent) values (gen_id(gen_orgs_cash_discounts_id, 1000), ?, 3)"),
                       {Variant(seed()[QStringLiteral("BUY1")])});
        // The report uses another connection and sees the discount only after the commit.
        scope.Commit();
        db.Detach();
    }
    FDbPath = path;
    // A maxPay of 0 means no limit on the payment dates. BUY1 has paid 450 of its 525, of which
    // 325 by 31 March. The third case sets payment dates but counts by shipment, so they must have
    // no effect and the full 925 comes back.
    const struct
    {
        const char *name;
        bool oplat;
        DateTime maxPay;
        QStringList rows;
    } cases[] = {
        {"by payment", true, 0, {name("BUY1") + QStringLiteral("=450")}},
        {"by payment up to 31.03", true, ssDay(2024, 3, 31), {name("BUY1") + QStringLiteral("=325")}},
        {"by shipment, payment dates ignored", false, ssDay(2024, 3, 1),
         {name("BUY1") + QStringLiteral("=525"), name("S2") + QStringLiteral("=260"), QStringLiteral("{Частные лица}=140")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SsRun r = run([&](TOutSummaryParams &p) {
            p.Oplat = c.oplat;
            p.MaxOplatDate = c.maxPay;
            // The lower limit is set together with the upper one, so a case has either a whole
            // payment period or none.
            p.MinOplatDate = c.maxPay == 0 ? 0 : ssDay(2024, 3, 1);
        }, path);
        EXPECT_EQ(r.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY")), ssSorted(c.rows));
        // The discount does not depend on how the sales are counted, so all three cases expect it.
        r.result->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("BUY1")]));
        EXPECT_EQ(r.result->FieldByName(QStringLiteral("DISCOUNT_PERCENT"))->AsFloat(), 3);
    }
}

TEST_F(summaries_SummaryStatements, BySuppliersAndByDays)
{
    // The seed's March sales all come from lots of one supplier, so a single row carries the whole
    // 925.
    SsRun sup = run([](TOutSummaryParams &p) { p.Kind = TOutSummaryKind::Suppliers; });
    EXPECT_EQ(sup.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY")), QStringList{name("SUP1") + QStringLiteral("=925")});
    SsRun days = run([](TOutSummaryParams &p) { p.Kind = TOutSummaryKind::Days; });
    // The last argument keeps the order of the result. As run() does not sort this kind, the check
    // also shows that the statement itself returns the days in ascending order.
    EXPECT_EQ(days.pairs(QStringLiteral("DATE_DOC"), QStringLiteral("SUMMARY"), true),
              (QStringList{QStringLiteral("10.03=525"), QStringLiteral("12.03=260"), QStringLiteral("20.03=140")}));
    EXPECT_EQ(days.summary->GetSummaryOut().toDouble(), 925);
}

TEST_F(summaries_SummaryStatements, RateOutsideTheEnumerationLandsInTheXColumnsOnly)
{
    // Works on its own copy, since it rewrites the rates of existing rows.
    const QString path = seededPath(true);
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        fb::WorkScope scope(&db, true);
        // 18 is not among the rates run() passes. The lot and its sale are both changed, so the
        // purchase side and the sale side of the row fall outside the list together.
        fb::QueryValue(scope.transaction(), QStringLiteral("update in_invoices_rows set nds = 18, nds_out = 18 where id = ?"),
                       {Variant(seed()[QStringLiteral("r2")])});
        fb::QueryValue(scope.transaction(), QStringLiteral("update out_invoices_rows set nds = 18 where id = ?"),
                       {Variant(seed()[QStringLiteral("o3b")])});
        scope.Commit();
        db.Detach();
    }
    SsRun r = run([](TOutSummaryParams &) {}, path);
    r.result->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("BUY1")]));
    // In the unchanged seed this 150 stands in the column for 20. It has to move over completely:
    // counted in both columns it would be doubled, and in neither it would be lost.
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_GOODS_NDSX"))->AsFloat(), 150);
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_GOODS_NDS20"))->AsFloat(), 0);
    EXPECT_EQ(r.result->FieldByName(QStringLiteral("SUMMARY_GOODS_NDSX_SUP"))->AsFloat(), 100);
    EXPECT_EQ(r.summary->GetSummaryOut(TSummary::OtherRate).toDouble(), 150);
    EXPECT_EQ(r.summary->GetSummaryOut(20).toDouble(), 0);
    // The overall total includes the amounts at other rates, so it stays at 925.
    EXPECT_EQ(r.summary->GetSummaryOut().toDouble(), 925);
}

TEST_F(summaries_SummaryStatements, ByStoragesGroupsBandsForecastAndZeroQuantity)
{
    // The 925 of March by the storage that issued the goods: 785 from S1, made up of 525 and 260,
    // and 140 from S2.
    SsRun plain = run([](TOutSummaryParams &p) { p.Kind = TOutSummaryKind::Storages; });
    EXPECT_EQ(plain.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY")),
              (QStringList{name("S1") + QStringLiteral("=785"), name("S2") + QStringLiteral("=140")}));

    // One day: the forecast is 30 times the day's sum; the label is the rows' forecasts added up.
    SsRun day = run([](TOutSummaryParams &p) {
        p.Kind = TOutSummaryKind::Storages;
        // Equal limits make a period of one day, so the expected forecast is 525 * 30 = 15750.
        p.MinDate = p.MaxDate = ssDay(2024, 3, 10);
    });
    EXPECT_EQ(day.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY_FORECAST_OF_MONTH")),
              QStringList{name("S1") + QStringLiteral("=15750")});
    EXPECT_EQ(day.forecast.toCurrency().toDouble(), 15750);
    // pairs() above has left the dataset at its end.
    day.result->First();
    EXPECT_EQ(day.result->FieldByName(QStringLiteral("DAY_COUNT"))->AsInteger(), 1);
    EXPECT_EQ(day.result->FieldByName(QStringLiteral("PRICE_AVG"))->AsFloat(), 105);   // 525 / 5

    // G10 in group GA of a category; bands 100 and 200 for GA at S1: the sale at 125 falls in
    // 200, the transfer raised to 260 is above every band, the sale at S2 (bands only at S1,
    // none for every storage) gets none; G20 is in no group.
    const QString path = seededPath(true);
    // Declared outside the block because the run below needs it after the connection is closed.
    qint64 cat = 0;
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        fb::WorkScope scope(&db, true);
        fb::Transaction *tr = scope.transaction();
        cat = fb::QueryValue(tr, QStringLiteral("insert into goods_groups_cat (name) values ('Категория') returning id"), {}).toInt64();
        const qint64 ga = fb::QueryValue(tr, QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('GA', ?) returning id"),
                                         {Variant(cat)})
                              .toInt64();
        fb::QueryValue(tr, QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (?, ?)"),
                       {Variant(seed()[QStringLiteral("G10")]), Variant(ga)});
        // A band's price is its upper limit, and a sale belongs to the lowest band that holds its
        // price: 125 is above 100 and so goes to 200.
        for (int band : {100, 200})
            fb::QueryValue(tr, QStringLiteral("insert into goods_groups_attribs (id_goods_groups, id_storage, max_price) values (?, ?, ?)"),
                           {Variant(ga), Variant(seed()[QStringLiteral("S1")]), Variant(band)});
        // This puts the price above the highest band of 200, so the row is expected with its group
        // but with an empty band.
        fb::QueryValue(tr, QStringLiteral("update out_invoices_rows set price = 260 where id = ?"), {Variant(seed()[QStringLiteral("o4")])});
        // A sale of a quantity 0: its storage's average stays empty and the run completes.
        fb::QueryValue(tr, QStringLiteral("update out_invoices_rows set quantity = 0 where id = ?"), {Variant(seed()[QStringLiteral("o6")])});
        scope.Commit();
        db.Detach();
    }
    // The category chooses which groups the rows are split by, and PriceGroups adds the split by
    // band within a group.
    SsRun bands = run([cat](TOutSummaryParams &p) {
        p.Kind = TOutSummaryKind::Storages;
        p.CategoryID = cat;
        p.PriceGroups = true;
    }, path);
    QStringList got;
    for (bands.result->First(); !bands.result->Eof(); bands.result->Next()) {
        Field *band = bands.result->FieldByName(QStringLiteral("GOODS_GROUPS_MAX_PRICE"));
        Field *avg = bands.result->FieldByName(QStringLiteral("PRICE_AVG"));
        // One text per row: storage, group, band, sum and average price. An empty band gives an
        // empty part, and a null average gives a dash, so neither can be taken for a zero.
        got << bands.result->FieldByName(QStringLiteral("NAME"))->AsString() + QLatin1Char('|')
                   + bands.result->FieldByName(QStringLiteral("NAME_GOODS_GROUPS"))->AsString() + QLatin1Char('|')
                   + (band->IsNull() ? QString() : QString::number(band->AsFloat())) + QLatin1Char('|')
                   + QString::number(bands.result->FieldByName(QStringLiteral("SUMMARY"))->AsFloat()) + QLatin1Char('|')
                   + (avg->IsNull() ? QStringLiteral("-") : QString::number(avg->AsFloat()));
    }
    got.sort();
    // The averages can be followed back to units: 375 / 125 is 3, 150 / 75 is 2, and 520 / 260 is
    // 2. For S2 the quantity is 0, so there is nothing to divide by and the average stays null.
    EXPECT_EQ(got, ssSorted({name("S1") + QStringLiteral("|||150|75"), name("S1") + QStringLiteral("|GA|200|375|125"),
                             name("S1") + QStringLiteral("|GA||520|260"), name("S2") + QStringLiteral("|GA||0|-")}));
}

TEST_F(summaries_SummaryStatements, ReceiptsBySuppliersAndByPayment)
{
    // The payments are written to a copy, and FDbPath is set to it below so that sum() reads the
    // same rows as the report.
    const QString path = seededPath(true);
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        ReportsSeed s = seed();
        FillReportsPayments(&db, s);
        db.Detach();
    }
    FDbPath = path;
    // Does for the receipts what run() does for the sales, with their own parameters, builder and
    // booking. It connects anew at each call, and it waits for the thread to be destroyed before r
    // is returned.
    auto receipts = [&](bool oplat) {
        connect(path);
        SsRun r;
        r.summary = std::make_unique<TSummary>();
        TInSummaryParams p;
        p.NDSArr = {0, 10, 20};
        p.MinDate = ssDay(2024, 3, 1);
        p.MaxDate = ssDay(2024, 3, 31);
        p.Oplat = oplat;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(r.result.get());
        BuildInSummaryGoodsOrgsSQL(p, *t);
        r.sql = t->SQLText;
        TSummary *sum = r.summary.get();
        // The rates given here have to be the same as in p.NDSArr, from which the statement was
        // built.
        t->OnGetRecord = [sum](TDBThread *, DataSet *ds, bool &) { BookInSummaryRecord(*sum, *ds, {0, 10, 20}); };
        t->OnTerminate = [&r](TDBThread *th) { r.error = th->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        SortInSummary(*r.result, 1);
        return r;
    };
    SsRun shipped = receipts(false);
    // A storage and a buyer stand beside the supplier in this list. Together the rows make 50 +
    // 200 + 470 = 720, which is checked below against the invoices.
    EXPECT_EQ(shipped.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY_SUP")),
              (QStringList{name("BUY1") + QStringLiteral("=50"), name("S1") + QStringLiteral("=200"), name("SUP2") + QStringLiteral("=470")}));
    EXPECT_EQ(shipped.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY_OUT")),
              (QStringList{name("BUY1") + QStringLiteral("=70"), name("S1") + QStringLiteral("=260"), name("SUP2") + QStringLiteral("=599")}));
    // The received quantities at the price on the card, with a null denominator taken as 1.
    const double lots = sum(QStringLiteral("select sum(c.price*ir.quantity/coalesce(ir.quantity_dnmr,1)) from in_invoices_rows ir "
                                           "join in_invoices i on i.id = ir.id_in_invoices join cards c on c.id = ir.id_cards "
                                           "where i.date_doc between '2024-03-01' and '2024-03-31'"));
    EXPECT_EQ(lots, 720);
    EXPECT_EQ(shipped.summary->GetSummarySup().toDouble(), lots);
    EXPECT_EQ(shipped.summary->GetSummaryOut().toDouble(), 929);

    // By payment SUP2 counts with 220 of its 470, and the other two rows disappear.
    SsRun paid = receipts(true);
    EXPECT_EQ(paid.pairs(QStringLiteral("NAME"), QStringLiteral("SUMMARY_SUP")), QStringList{name("SUP2") + QStringLiteral("=220")});
}

// The reasons a sales statement counts by default are the sales: on a database made for use, its
// reasons as that making writes them (no flag set here), the sale and the cash sale, not the
// transfer, the returns, the incoming reasons, the write-off nor the inventory's shortage and surplus.
TEST_F(summaries_SummaryStatements, TheDefaultReasonsAreTheSales)
{
    // An empty copy and not the seed: the reasons have to come from the scripts run below, not
    // from rows written for the tests.
    auto db = testdb::Attach(testdb::FreshCopy());
    fb::ScriptRunner runner(db.get());
    // The scripts run one after another in the order they are given, and the reasons can be read
    // once the last has finished.
    for (const schema::Script &s : schema::FirstUseScripts())
        runner.Run(s.Text, s.Name);
    QStringList names;
    for (qint64 id : SaleReasonIDs(db.get()))
        names << fb::QueryValueDB(db.get(), QStringLiteral("select name from doc_reasons where id = ?"), {Variant(id)}).toString();
    db->Detach();
    // Compared by name and sorted, so neither the IDs nor the order in which they are returned
    // matters. The exact list also fails if a further reason is counted as a sale.
    EXPECT_EQ(ssSorted(names), (QStringList{QStringLiteral("Реализация"), QStringLiteral("Розничная продажа")}));
}
