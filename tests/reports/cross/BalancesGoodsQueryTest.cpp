// The goods balances job on the reports seed: current balances and at a date, the splits, the
// filters (one table) and the goods set's safety; sums checked against independent queries.
#include "BalancesGoodsQuery.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "ReportsFixture.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

// A date as the count of days from 1899-12-30, the form MaxDate takes: 1900-01-01 is 2 and
// 2024-03-31 is 45382.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// A field as the text the expected rows use. Null becomes an empty string, so a missing average
// can be told from a zero, which prints as "0".
QString text(Field *f)
{
    if (f->IsNull())
        return QString();
    // Rounding to four places hides binary noise, then trailing zeros go: 1.5000 gives 1.5 and
    // 51.66667 gives 51.6667. The fixed four decimals guarantee a point, so 10.0000 becomes 10 and
    // the zero of the whole part is kept.
    if (f->IsFloatField() || f->IsBCDField())
        return QString::number(qRound64(f->AsFloat() * 10000) / 10000.0, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return f->AsString();
}

// What is left of one run after its thread has deleted itself. The data set sits behind a pointer
// because the thread is given its address, which must stay the same when the struct itself is
// returned.
struct BalancesRun
{
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    QString error, sql;
    // Totals as the thread itself summed them, kept apart from total(), which adds up the rows, so
    // that the two can be compared.
    Currency out, sup, in;
    TRational quantity;

    // The named fields of each row joined by bars, in the result's order, which the tests
    // therefore check too. A result that was never opened gives an empty list.
    QStringList rows(const QStringList &fields) const
    {
        QStringList r;
        if (!result->Active())
            return r;
        for (result->First(); !result->Eof(); result->Next()) {
            QStringList v;
            for (const QString &f : fields)
                v << text(result->FieldByName(f));
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }
    // Sums one column over all rows and rounds to four places, so that splits adding the same
    // amounts in another order still compare equal. It moves the cursor and expects an open
    // result.
    double total(const QString &field) const
    {
        double s = 0;
        for (result->First(); !result->Eof(); result->Next())
            s += result->FieldByName(field)->AsFloat();
        return qRound64(s * 10000) / 10000.0;
    }
};

// A tree callback over fixed IDs, registered in the thread's ID array like a checked tree.
TBalancesTreeFilter ids(const TInt64DynArray &list, const QString &tag)
{
    // The list and tag are captured by value, so the callback may outlive the call that made it.
    // The same tag goes to the array and to the SQL condition, which ties the condition to its
    // registered list.
    return [list, tag](const QString &field, TIDArray &arr) {
        arr.Add(0, tag, list);
        return GenIDsInSQL(field, list, tag);
    };
}

// A goods set of one row. An empty argument leaves its field null, and ID_GOODS is left null in
// every case, so a filter built on the set has only the code or the name to go by.
std::unique_ptr<MemDataSet> goodsSet(const QString &code, const QString &name)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    ds->GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 60);
    ds->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 200);
    ds->CreateDataSet();
    ds->Append();
    if (!code.isEmpty())
        ds->FieldByName(QStringLiteral("CODE"))->SetAsString(code);
    if (!name.isEmpty())
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(name);
    ds->Post();
    return ds;
}

// The columns most tests compare: goods code, quantity and purchase sum.
const QStringList kMain = {"CODE_GOODS", "BALANCE_DBL", "SUMMARY_SUP"};

} // namespace

// Each test describes a run by changing default parameters in a callback. run executes it on the
// shared seed or on a copy made by variant, and sale supplies a statement for such a copy.
class cross_balances_goods : public ReportsTest
{
protected:
    BalancesRun run(const std::function<void(BalancesGoodsParams &)> &setup, const QString &path = QString())
    {
        // Every run connects afresh, so one test can go from the shared seed to a changed copy and
        // back just by passing a path.
        connect(path.isEmpty() ? seededPath() : path);
        BalancesRun r;
        BalancesGoodsParams p;
        // The callback sees default parameters, so a test names only what it changes. It has to
        // come before the statement is built from them.
        setup(p);
        auto *t = new TDBBalancesGoodsThread(true, enUIB);
        t->SetReturnData(r.result.get());
        BuildBalancesGoodsSQL(p, *t);
        // Kept for the failure message and for tests that inspect the statement; the thread cannot
        // be asked after it has finished.
        r.sql = t->SQLText;
        // Everything needed from the thread is copied out here, since its summary goes with it.
        // The handler uses t and not its argument because FSummary is reached through the derived
        // type.
        t->OnTerminate = [&](TDBThread *) {
            r.error = t->ExceptionMessage();
            r.out = t->FSummary()->GetSummaryOut(-1, -1);
            r.sup = t->FSummary()->GetSummarySup(-1, -1);
            r.in = t->FSummary()->GetSummaryIn(-1, -1);
            r.quantity = t->FSummary()->GetQuantity();
        };
        QPointer<TDBThread> guard(t);
        t->start();
        // Waits for the deletion of the thread object, which the guard shows by turning null. The
        // copies made in OnTerminate are complete by then, and t is no longer valid.
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        return r;
    }
    qint64 id(const char *name) const { return seed()[QString::fromLatin1(name)]; }
    // Runs statements on a private copy of the seed, then brings the registers up to date.
    QString variant(const QStringList &statements)
    {
        // A copy of its own, as the statements are committed and would otherwise change the
        // balances other tests expect.
        const QString path = seededPath(true);
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        for (const QString &s : statements)
            fb::QueryValue(scope.transaction(), s, {});
        // The inserted documents reach the balance registers through this procedure. It runs after
        // the statements and in the same transaction, and count(*) makes it run to its end by
        // fetching all its rows.
        fb::QueryValue(scope.transaction(), QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {});
        scope.Commit();
        db->Detach();
        return path;
    }
    // A sale of q from the incoming row named row, dated 2024-04-05.
    QString sale(const char *row, int q) const
    {
        // One block inserts the invoice header, keeps its new ID in h and adds a row copied from
        // the incoming one. Goods and VAT thus match the lot, and the row's link to it is what
        // lowers that lot's balance. The denominator is 1, so q counts whole units.
        return QStringLiteral("execute block as declare h bigint; begin "
                              "insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_doc_reasons, doc_status) "
                              "values (99, '2024-04-05', '10:00', '2024-04-05', %1, %2, 1) returning id into h; "
                              "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
                              "select :h, id, id_goods, %3, 1, 70, nds from in_invoices_rows where id = %4; end")
            .arg(id("S1")).arg(id("R_SALE")).arg(q).arg(seed()[QString::fromLatin1(row)]);
    }
};

TEST_F(cross_balances_goods, CurrentBalancesPerGoodsAgreeWithTheRegister)
{
    const BalancesRun r = run([](BalancesGoodsParams &) {});
    // Goods come in order of name, not of code, which is why C1 stands before A1.
    EXPECT_EQ(r.rows({"CODE_GOODS", "BALANCE_DBL", "SUMMARY_SUP", "SUMMARY_IN", "SUMMARY_OUT"}),
              QStringList({"C1|1.5|30|30|39", "A1|10|1040|1040|1340", "B1|6|310|335|420"}));
    // The count column belongs to split results; with one row per goods item it is absent.
    EXPECT_EQ(r.result->FindField(QStringLiteral("CNT_ID_GOODS")), nullptr);
    // Prices are averages weighted by quantity: for B1 420 / 6 = 70 on sale and 310 / 6 = 51.6667
    // on purchase.
    EXPECT_EQ(r.rows({"CODE_GOODS", "PRICE_OUT", "PRICE_SUP"}), QStringList({"C1|26|20", "A1|134|104", "B1|70|51.6667"}));
    // The thread's totals are the sums of the rows.
    EXPECT_EQ(r.out.raw(), qRound64(r.total(QStringLiteral("SUMMARY_OUT")) * 10000));
    EXPECT_EQ(r.sup.raw(), qRound64(r.total(QStringLiteral("SUMMARY_SUP")) * 10000));
    EXPECT_EQ(r.in.raw(), qRound64(r.total(QStringLiteral("SUMMARY_IN")) * 10000));
    // 1.5 + 10 + 6 over the three goods.
    EXPECT_EQ(RationalToDouble(r.quantity), 17.5);

    // The oracle: the register joined to the lots, per goods item.
    auto db = testdb::Attach(seededPath());
    MemDataSet oracle;
    // The cast keeps fractions such as 1.5 that a division of whole numbers would cut off. The
    // price is read from the row the card points to, not from the lot's present row, so a lot that
    // has moved keeps its first price.
    fib::FIBReadQueryDB(&oracle,
                        QStringLiteral("select g.code, sum(cast(b.balance as double precision)/b.balance_dnmr) as q, "
                                       "sum(b.balance*(select r.price from in_invoices_rows r where r.id = c.id_in_invoices_rows)/b.balance_dnmr) as s "
                                       "from in_invoices_rows_reg b join in_invoices_rows iir on iir.id = b.id_in_invoices_rows "
                                       "join cards c on c.id = iir.id_cards join goods g on g.id = iir.id_goods "
                                       "where b.balance <> 0 group by g.code, g.name order by g.name"),
                        {}, db.get());
    QStringList expected;
    for (oracle.First(); !oracle.Eof(); oracle.Next())
        expected << oracle.Fields(0)->AsString() + QLatin1Char('|') + text(oracle.Fields(1)) + QLatin1Char('|') + text(oracle.Fields(2));
    EXPECT_EQ(r.rows(kMain), expected);
    db->Detach();
}

TEST_F(cross_balances_goods, BalancesAtADateFollowTheDocuments)
{
    const QStringList fields = {"CODE_GOODS", "BALANCE_DBL", "SUMMARY_SUP", "SUMMARY_IN", "SUMMARY_OUT", "SUMMARY_NDS_OUT"};
    const BalancesRun now = run([](BalancesGoodsParams &) {});
    // A date after all the documents of the seed must give the current balances, though they are
    // worked out from the documents and not read as they stand.
    const BalancesRun later = run([](BalancesGoodsParams &p) { p.MaxDate = day(2030, 1, 1); });
    EXPECT_EQ(later.rows(fields), now.rows(fields));

    const BalancesRun march = run([](BalancesGoodsParams &p) { p.MaxDate = day(2024, 3, 31); });
    // 30 + 1040 + 200. B1 stands at 4 units for 200 here against 6 for 310 now, so the 2 units
    // costing 110 came in later.
    EXPECT_EQ(march.total(QStringLiteral("SUMMARY_SUP")), 1270);
    EXPECT_EQ(march.rows(kMain), QStringList({"C1|1.5|30", "A1|10|1040", "B1|4|200"}));

    // The oracle over the documents: each incoming row of the date less its issues by then.
    auto db = testdb::Attach(seededPath());
    for (const char *d : {"2024-03-11", "2024-03-31"}) {
        SCOPED_TRACE(d);
        // Only the day is taken from the text; year and month are fixed, so a date added to the
        // list has to lie in March 2024.
        const int y = 2024, m = 3, dd = QString::fromLatin1(d).right(2).toInt();
        const BalancesRun r = run([&](BalancesGoodsParams &p) { p.MaxDate = day(y, m, dd); });
        MemDataSet oracle;
        // Issues are subtracted only up to the date, and coalesce keeps receipts that have none,
        // which would otherwise turn null and vanish. Rows used up by then are dropped by q <> 0.
        // The date is bound twice because the query names it twice.
        fib::FIBReadQueryDB(&oracle,
                            QStringLiteral("select code, sum(q) as q, sum(q * p) as s from (select g.code, g.name, "
                                           "(select r.price from in_invoices_rows r where r.id = c.id_in_invoices_rows) p, "
                                           "cast(iir.quantity as double precision)/iir.quantity_dnmr - coalesce((select "
                                           "sum(cast(o.quantity as double precision)/o.quantity_dnmr) from out_invoices_rows o join "
                                           "out_invoices oi on oi.id = o.id_out_invoices where o.id_in_invoices_rows = iir.id and "
                                           "oi.date_doc <= cast(:d as date)),0) q from in_invoices_rows iir join in_invoices ii on ii.id = "
                                           "iir.id_in_invoices join cards c on c.id = iir.id_cards join goods g on g.id = iir.id_goods "
                                           "where ii.date_doc <= cast(:d2 as date)) where q <> 0 group by code, name order by name"),
                            {Variant(QString::fromLatin1(d)), Variant(QString::fromLatin1(d))}, db.get());
        QStringList expected;
        for (oracle.First(); !oracle.Eof(); oracle.Next())
            expected << oracle.Fields(0)->AsString() + QLatin1Char('|') + text(oracle.Fields(1)) + QLatin1Char('|')
                            + text(oracle.Fields(2));
        EXPECT_EQ(r.rows(kMain), expected);
    }
    db->Detach();
}

TEST_F(cross_balances_goods, SplitsKeepTheSums)
{
    // With Order 2 the rows come by storage and then by goods name, the order the expected list
    // relies on.
    const BalancesRun storage = run([](BalancesGoodsParams &p) {
        p.Detail.Storage = true;
        p.Order = 2;
    });
    const QString s1 = QStringLiteral("Орг S1"), s2 = QStringLiteral("Орг S2");
    // The split divides A1 and loses nothing: 9 + 1 = 10 units and 940 + 100 = 1040.
    EXPECT_EQ(storage.rows({"NAME_STORAGE", "CODE_GOODS", "BALANCE_DBL", "SUMMARY_SUP"}),
              QStringList({s1 + "|C1|1.5|30", s1 + "|A1|9|940", s1 + "|B1|6|310", s2 + "|A1|1|100"}));
    // Each row carries the number of different goods, not of rows: A1 lies in two storages but
    // counts once, so four rows show 3.
    EXPECT_EQ(storage.rows({"CNT_ID_GOODS"}), QStringList({"3", "3", "3", "3"}));

    const BalancesRun price = run([](BalancesGoodsParams &p) {
        p.Detail.PriceOut = true;
        p.GoodsSet = nullptr;
    });
    // Only the rows of A1 matter, and they are sorted because their order is not under test. 6 at
    // 130 and 4 at 140 make 1340, the sale sum of A1 without the split.
    QStringList g10;
    for (const QString &row : price.rows({"CODE_GOODS", "PRICE_OUT", "BALANCE_DBL"}))
        if (row.startsWith(QLatin1String("A1|")))
            g10 << row;
    g10.sort();
    EXPECT_EQ(g10, QStringList({"A1|130|6", "A1|140|4"}));

    using D = TBalancesGoodsDetail;
    // Pointers to the switches let one loop turn on each split alone; the totals must equal those
    // of the storage split whatever the rows are divided by.
    const struct
    {
        const char *name;
        bool D::*sw;
    } cases[] = {{"storage", &D::Storage}, {"VAT", &D::NDS}, {"sale price", &D::PriceOut}, {"purchase price", &D::PriceSup}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BalancesRun r = run([&](BalancesGoodsParams &p) { p.Detail.*c.sw = true; });
        for (const char *f : {"BALANCE_DBL", "SUMMARY_OUT", "SUMMARY_SUP", "SUMMARY_IN"})
            EXPECT_EQ(r.total(QString::fromLatin1(f)), storage.total(QString::fromLatin1(f))) << f;
    }
    // All four switches at once, the finest split. Sales still come to 39 + 1340 + 420 = 1799, and
    // the purchase total 1380 reads as 13800000 in ten-thousandths.
    const BalancesRun all = run([](BalancesGoodsParams &p) { p.Detail = {true, true, true, true}; });
    EXPECT_EQ(all.total(QStringLiteral("SUMMARY_OUT")), 1799);
    EXPECT_EQ(all.sup.raw(), 13800000);
}

TEST_F(cross_balances_goods, FiltersChooseTheirLots)
{
    const QString S1 = QStringLiteral("Орг S1"), S2 = QStringLiteral("Орг S2");
    const QStringList split = {"NAME_STORAGE", "CODE_GOODS", "BALANCE_DBL"};
    // A filter, the columns to compare and the rows expected. The columns vary by case because
    // some filters can only be judged with the storage shown.
    struct Case
    {
        const char *name;
        std::function<void(BalancesGoodsParams &)> setup;
        QStringList fields, rows;
    };
    // The callbacks refer to the fixture and are called only inside this test. Blanks round an
    // internal number do not matter (" 2 "), and a typed supplier name matches in lower case.
    const QList<Case> cases = {
        {"invoice ID", [&](BalancesGoodsParams &p) { p.IDInInvoice = id("IN2"); }, kMain, {"C1|1.5|30", "A1|4|440"}},
        {"primary supplier",
         [&](BalancesGoodsParams &p) {
             // The first supplier stays with a lot when it moves: the unit of A1 now in S2 is
             // still found under SUP1.
             p.OrgFirst.ID = id("SUP1");
             p.Detail.Storage = true;
             p.Order = 2;
         },
         split, {S1 + "|A1|5", S1 + "|B1|6", S2 + "|A1|1"}},
        {"primary supplier typed", [&](BalancesGoodsParams &p) { p.OrgFirst.Text = QStringLiteral("sup2"); }, kMain, {"C1|1.5|30", "A1|4|440"}},
        {"secondary supplier",
         [&](BalancesGoodsParams &p) {
             // The last supplier is the sender of the latest move, so S1 finds the same unit of A1
             // in S2 that the case above found under SUP1.
             p.OrgLast.ID = id("S1");
             p.Detail.Storage = true;
         },
         split, {S2 + "|A1|1"}},
        {"primary reason tree", [&](BalancesGoodsParams &p) { p.DocReasonsFirst = ids({id("R_INN")}, QStringLiteral("R1")); }, kMain,
         {"C1|1.5|30", "A1|4|440"}},
        {"finance", [&](BalancesGoodsParams &p) { p.Finance.ID = id("FIN1"); }, kMain, {"A1|6|600", "B1|4|200"}},
        // the number of the lot's first receipt, not of the return that brought part of it back
        {"internal number of the first receipt", [&](BalancesGoodsParams &p) { p.Nomer = QStringLiteral(" 2 "); }, kMain,
         {"C1|1.5|30", "A1|4|440"}},
        {"internal number of a later receipt", [&](BalancesGoodsParams &p) { p.Nomer = QStringLiteral("5"); }, kMain, {}},
        {"goods code", [&](BalancesGoodsParams &p) { p.CodeGoods = QStringLiteral("A1"); }, kMain, {"A1|10|1040"}},
        {"goods code part", [&](BalancesGoodsParams &p) { p.CodeGoods = QStringLiteral("1"); }, kMain, {}},
        {"goods code part, like",
         [&](BalancesGoodsParams &p) {
             // The same part of a code as in the case before, which found nothing because codes
             // are compared whole. With the like switch it matches C1, A1 and B1.
             p.CodeGoods = QStringLiteral("1");
             p.CodeGoodsLike = true;
         },
         kMain, {"C1|1.5|30", "A1|10|1040", "B1|6|310"}},
        {"VAT not a number", [&](BalancesGoodsParams &p) { p.NDS = QStringLiteral("1О"); }, kMain, {"C1|1.5|30"}},
        {"sale VAT", [&](BalancesGoodsParams &p) { p.NDSOut = QStringLiteral("20"); }, kMain, {"B1|6|310"}},
        {"barcode part, like", [&](BalancesGoodsParams &p) { p.Barcode = QStringLiteral("0035"); p.BarcodeLike = true; }, kMain,
         {"A1|4|440"}},
        {"barcode part", [&](BalancesGoodsParams &p) { p.Barcode = QStringLiteral("0035"); }, kMain, {}},
        {"whole barcode", [&](BalancesGoodsParams &p) { p.Barcode = QStringLiteral("4600000000035"); }, kMain, {"A1|4|440"}},
        {"101 parent organisations",
         [&](BalancesGoodsParams &p) {
             // One real head and 100 made-up IDs from 900000000 up. A list this long must still
             // work and give what the head alone selects, here all the goods.
             TInt64DynArray l{id("H")};
             for (int i = 0; i < 100; ++i)
                 l << 900000000 + i;
             p.ParentOrgs = ids(l, QStringLiteral("ParentOrgs"));
         },
         kMain, {"C1|1.5|30", "A1|10|1040", "B1|6|310"}},
        {"parent organisation not a head", [&](BalancesGoodsParams &p) { p.ParentOrgs = ids({id("S1")}, QStringLiteral("P")); }, kMain, {}},
        {"storage typed with a quote", [&](BalancesGoodsParams &p) { p.Storage.Text = QStringLiteral("S2' or 1=1 --"); }, kMain, {}},
        {"goods set code", [&](BalancesGoodsParams &) {}, kMain, {"A1|10|1040"}},
    };
    // Built outside the loop so that it lives through every run that is given its address.
    auto set = goodsSet(QStringLiteral("A1"), QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BalancesRun r = run([&](BalancesGoodsParams &p) {
            c.setup(p);
            // The table's callback for this case is empty and the set is attached here by the
            // case's name. If the two names differed, the run would be unfiltered and return all
            // three goods.
            if (QLatin1String(c.name) == QLatin1String("goods set code"))
                p.GoodsSet = set.get();
        });
        EXPECT_EQ(r.rows(c.fields), c.rows);
    }
}

TEST_F(cross_balances_goods, TypedTextsAreBoundNeverSpliced)
{
    // The quotes in the name and in the barcode would break the statement if they were pasted into
    // it; run itself checks that no error came back.
    auto set = goodsSet(QString(), QStringLiteral("O'BRIEN"));
    const BalancesRun r = run([&](BalancesGoodsParams &p) {
        p.GoodsSet = set.get();
        p.Barcode = QStringLiteral("1'2");
    });
    EXPECT_EQ(r.rows(kMain), QStringList());
    // Letter case is ignored so that a name put into the text after a change of case is caught as
    // well.
    EXPECT_FALSE(r.sql.contains(QStringLiteral("BRIEN"), Qt::CaseInsensitive));
    EXPECT_FALSE(r.sql.contains(QStringLiteral("1'2")));

    // An internal number that is not a whole number builds nothing.
    TDBBalancesGoodsThread t(true, enUIB);
    BalancesGoodsParams p;
    p.Nomer = QStringLiteral("12a");
    try {
        BuildBalancesGoodsSQL(p, t);
        // Reached only if building raised nothing, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Номер внутренней накладной в фильтре указан некорректно (некорректное целое число)"));
    }
    // The number is checked before any text is set, so a refused filter leaves no half-built
    // statement behind.
    EXPECT_TRUE(t.SQLText.trimmed().isEmpty());
}

TEST_F(cross_balances_goods, BalanceFilterKeepsSoldAndOversoldLots)
{
    // r7 (G20, 2 left) fully sold in one copy and oversold by one in another.
    const QString sold = variant({sale("r7", 2)});
    const QString oversold = variant({sale("r7", 3)});
    // The filter works on lots, not on goods totals: B1 shows 0 or -1 although its other lots hold
    // 4. Without a filter the oversold lot is netted, 4 - 1 = 3 units and 200 - 55 = 145.
    const struct
    {
        const char *name;
        QString path;
        int filter;
        QStringList rows;
    } cases[] = {
        {"sold, non-zero", sold, bfNonZero, {"C1|1.5|30", "A1|10|1040", "B1|4|200"}},
        {"sold, zero", sold, bfZero, {"B1|0|0"}},
        {"oversold, negative", oversold, bfNegative, {"B1|-1|-55"}},
        {"oversold, all", oversold, bfAll, {"C1|1.5|30", "A1|10|1040", "B1|3|145"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BalancesRun r = run([&](BalancesGoodsParams &p) { p.FilterBalance = c.filter; }, c.path);
        EXPECT_EQ(r.rows(kMain), c.rows);
    }
    // A goods item whose lots are all sold has no averages.
    const BalancesRun zero = run(
        [&](BalancesGoodsParams &p) {
            p.FilterBalance = bfZero;
            p.Detail.Storage = true;
        },
        sold);
    // With a quantity of 0 there is nothing to divide by, so the averages are null and print as
    // empty texts, not as 0.
    EXPECT_EQ(zero.rows({"CODE_GOODS", "PRICE_OUT", "PRICE_SUP", "PRICE"}), QStringList({"B1|||"}));
}

TEST_F(cross_balances_goods, AssortmentPlansAndBoxes)
{
    // The plan gets the fixed ID 7001 so that the cases can name it. G10 (code A1) is its only
    // goods item and also the only one with a box.
    const QString path = variant({QStringLiteral("insert into assort_groups (id, name) values (7001, 'План 1')"),
                                  QStringLiteral("insert into assort_groups_goods (id_assort_groups, id_goods) values (7001, %1)").arg(id("G10")),
                                  QStringLiteral("insert into goods_attributes (id_goods, box) values (%1, 'A-1')").arg(id("G10"))});
    // In the plan list 0 selects goods that are in no plan, and together with 7001 the two groups
    // are joined. BoxIndex 1 keeps goods without a box and 2 looks for the given one, whole unless
    // BoxLike is set, so "A" alone does not find A-1.
    const struct
    {
        const char *name;
        std::function<void(BalancesGoodsParams &)> setup;
        QStringList codes;
    } cases[] = {
        {"empty plan node", [](BalancesGoodsParams &p) { p.AssortPlans = [] { return TInt64DynArray{0}; }; }, {"C1", "B1"}},
        {"plan and empty node", [](BalancesGoodsParams &p) { p.AssortPlans = [] { return TInt64DynArray{0, 7001}; }; },
         {"C1", "A1", "B1"}},
        {"plan", [](BalancesGoodsParams &p) { p.AssortPlans = [] { return TInt64DynArray{7001}; }; }, {"A1"}},
        {"without boxes", [](BalancesGoodsParams &p) { p.BoxIndex = 1; }, {"C1", "B1"}},
        {"the box", [](BalancesGoodsParams &p) { p.BoxIndex = 2; p.Box = QStringLiteral("A-1"); }, {"A1"}},
        {"box like", [](BalancesGoodsParams &p) { p.BoxIndex = 2; p.Box = QStringLiteral("A"); p.BoxLike = true; }, {"A1"}},
        {"box not like", [](BalancesGoodsParams &p) { p.BoxIndex = 2; p.Box = QStringLiteral("A"); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BalancesRun r = run(c.setup, path);
        EXPECT_EQ(r.rows({"CODE_GOODS"}), c.codes);
    }
    const BalancesRun r = run([](BalancesGoodsParams &) {}, path);
    // Without filters all goods stay, and those with neither plan nor box have empty texts: the
    // look-ups must not drop rows.
    EXPECT_EQ(r.rows({"CODE_GOODS", "ASSORT_GROUPS_LIST", "BOX_GA_ALL"}), QStringList({"C1||", "A1|План 1|A-1", "B1||"}));
}

// Each two-way card or goods filter splits the balances: its two choices together give the
// balances without it.
TEST_F(cross_balances_goods, TwoWayFiltersSplitTheBalances)
{
    const BalancesRun all = run([](BalancesGoodsParams &) {});
    // Pointers to the parameters let one loop try each filter alone, with the others left at their
    // defaults.
    const struct
    {
        const char *name;
        int BalancesGoodsParams::*choice;
    } cases[] = {{"certificate", &BalancesGoodsParams::FiltSertif},
                 {"analysis", &BalancesGoodsParams::FiltAnalize},
                 {"registration number", &BalancesGoodsParams::FiltRegn},
                 {"packing", &BalancesGoodsParams::FilterDivNum},
                 {"marking", &BalancesGoodsParams::IsMarking},
                 {"individual order", &BalancesGoodsParams::IndividualOrder},
                 {"required assortment", &BalancesGoodsParams::IsRequired},
                 {"weighed", &BalancesGoodsParams::FilterFloatBarcode},
                 {"vital", &BalancesGoodsParams::FilterLiveNeed},
                 {"prescription", &BalancesGoodsParams::FilterIsRecepted},
                 {"request information", &BalancesGoodsParams::InfoPreq}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Choices 1 and 2 must not overlap or leave a gap. A filter that was ignored would show at
        // once: both runs would return everything, 35 units together against 17.5.
        const BalancesRun yes = run([&](BalancesGoodsParams &p) { p.*c.choice = 1; });
        const BalancesRun no = run([&](BalancesGoodsParams &p) { p.*c.choice = 2; });
        for (const char *f : {"BALANCE_DBL", "SUMMARY_SUP"})
            EXPECT_DOUBLE_EQ(yes.total(QString::fromLatin1(f)) + no.total(QString::fromLatin1(f)), all.total(QString::fromLatin1(f))) << f;
    }
    // Lots first received by transfer: the seed has none, so nothing is dropped.
    const BalancesRun notTransferred = run([](BalancesGoodsParams &p) { p.NotPerebros = true; });
    // Whole rows are compared here, not just sums, so a lot dropped or moved to another goods item
    // would show.
    EXPECT_EQ(notTransferred.rows(kMain), all.rows(kMain));
}
