// The dates-and-reasons cross report and its pivot mechanism on the reports seed: reason
// columns, row totals and the totals row, the fill of missing intervals, the goods filter,
// both twins, the period columns and the six value cases, each compared with a plain GROUP BY.
#include "CrossDocReasonDatesDBThread.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "ReportsFixture.h"
#include "WorkScope.h"

#include <QMap>
#include <QPointer>
#include <QRegularExpression>

namespace {

DateTime day(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Makes values comparable as text: money and floats are rounded to two decimals and lose trailing
// zeros, so 525.00 becomes "525" and 0.5 stays "0.5". A missing field or NULL gives an empty
// string, which keeps "no value" apart from "0". Integer fields skip the trimming, or an ID of 10
// would turn into 1.
QString num(Field *f)
{
    if (!f || f->IsNull())
        return QString();
    if (f->IsNumericField() && !f->IsIntegerField() && !f->IsLargeintField())
        return QString::number(qRound64(f->AsFloat() * 100) / 100.0, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return f->AsString();
}

// Holds one finished report: the pivot rows, the totals row, the generated columns and the
// statement. The reading methods are const, yet they move the cursor of the data sets they point
// to, so do not call them inside a loop over the same set.
struct PivotRun
{
    std::unique_ptr<MemDataSet> cds = std::make_unique<MemDataSet>();
    std::unique_ptr<MemDataSet> sum = std::make_unique<MemDataSet>();
    std::vector<TCrossColumn> cols;
    QString error, sql;

    // "NAME|ID|SUMMARYALL|<generated…>" per row in the result's order.
    QStringList rows() const
    {
        QStringList r;
        for (cds->First(); !cds->Eof(); cds->Next()) {
            QStringList v{num(cds->FieldByName(QStringLiteral("NAME"))), num(cds->FieldByName(QStringLiteral("ID"))),
                          num(cds->FieldByName(QStringLiteral("SUMMARYALL")))};
            // Generated values follow the order of cols, so the expected strings in the tests
            // depend on the order in which the reasons were given.
            for (const TCrossColumn &c : cols)
                v << num(cds->FieldByName(c.FieldName()));
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }
    QStringList names() const
    {
        QStringList r;
        for (cds->First(); !cds->Eof(); cds->Next())
            r << cds->FieldByName(QStringLiteral("NAME"))->AsString();
        return r;
    }
    QString total(const QString &field) const
    {
        sum->First();
        return num(sum->FieldByName(field));
    }
    // Non-zero cells "name|reason" → sum.
    QMap<QString, QString> cells() const
    {
        QMap<QString, QString> r;
        for (cds->First(); !cds->Eof(); cds->Next())
            for (const TCrossColumn &c : cols) {
                Field *f = cds->FieldByName(c.FieldName());
                // A pivot has a cell for each pair of row and column, while a GROUP BY returns
                // only pairs that have documents. Dropping NULL and zero cells here, as the oracle
                // does too, makes the two maps comparable.
                if (!f->IsNull() && f->AsFloat() != 0)
                    r.insert(cds->FieldByName(QStringLiteral("NAME"))->AsString() + QLatin1Char('|') + c.Key, num(f));
            }
        return r;
    }
};

// Plays the part of a tree filter: when called with a field name it adds the ids to the caller's
// array under the tag and returns the SQL condition built from the same list and tag. The list and
// tag are captured by value, because the callback runs long after the arguments are gone.
TCrossTreeFilter ids(const TInt64DynArray &list, const QString &tag)
{
    return [list, tag](const QString &field, TIDArray &arr) {
        arr.Add(0, tag, list);
        return GenIDsInSQL(field, list, tag);
    };
}

// Builds a goods set of a single row for GetSQLFilter. An empty argument leaves its field unset
// instead of storing an empty text, so a test can filter by code alone or by name alone. ID_GOODS
// is left unset in both cases.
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

} // namespace

// Fixture that builds a query, runs it through the real report thread and checks the result
// against plain SQL on the same connection. A test normally takes query(), fills in the reasons
// and filters, calls run() and compares cells() with oracle().
class cross_dates_reasons : public ReportsTest
{
protected:
    qint64 id(const char *name) const { return seed()[QString::fromLatin1(name)]; }
    TCrossReason reason(const char *name) const { return {id(name), reasonName(id(name))}; }
    // Reads the name through the current FDM connection, so it follows whichever database was
    // connected last. An unknown id gives an empty name.
    QString reasonName(qint64 rid) const
    {
        const auto v = fib::FIBQueryValuesDB(QStringLiteral("select name from doc_reasons where id = ?"), {Variant(rid)}, FDM->GetDB());
        return v.empty() ? QString() : v.front().toString();
    }
    // Every reason as the tree lists it, then the node of documents without a reason.
    std::vector<TCrossReason> allReasons()
    {
        MemDataSet ds;
        fib::FIBReadQueryDB(&ds, QStringLiteral("select id, name from doc_reasons order by name"), {}, FDM->GetDB());
        std::vector<TCrossReason> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r.push_back({ds.Fields(0)->AsLargeInt(), ds.Fields(1)->AsString()});
        // Id 0 is the key that coalesce(id_doc_reasons, 0) gives to documents without a reason, so
        // this entry becomes the column SUMMARY0. It has to stay last, since a test looks for that
        // column at the end.
        r.push_back({0, QStringLiteral("  [Не указано]")});
        return r;
    }
    // Sets only the period, direction and detail. For the rows, detail 0 means hours, 1 days, 2
    // months, 3 quarters and 4 years. Reasons, filters and CheckAllValues are left for the test to
    // set.
    TCrossDatesReasonsQuery query(int detail, DateTime s, DateTime e, TCrossDirection dir = TCrossDirection::Out)
    {
        TCrossDatesReasonsQuery q;
        q.Dir = dir;
        q.Detail = detail;
        q.Filter.MinDate = s;
        q.Filter.MaxDate = e;
        q.Filter.HasStorageEdit = true;
        return q;
    }
    PivotRun run(const TCrossDatesReasonsQuery &q, const QString &path = QString())
    {
        // An explicit path forces a new connection even when one is open; without a path the
        // current connection is kept. Oracle queries made after run() therefore read the same
        // database as the report.
        if (!FDM || !path.isEmpty())
            connect(path.isEmpty() ? seededPath() : path);
        PivotRun r;
        // The cast gives both branches of the conditional one common pointer type.
        TCrossDocReasonDatesDBThread *t = q.Dir == TCrossDirection::In ? static_cast<TCrossDocReasonDatesDBThread *>(new TCrossInDocReasonDatesDBThread)
                                                                         : new TCrossOutDocReasonDatesDBThread;
        t->SetReturnData(r.cds.get());
        // Building fills the thread's SQL text, shapes the totals set and returns the columns, so
        // it has to come before start().
        r.cols = BuildCrossDatesReasonsSQL(q, *t, r.sum.get());
        r.sql = t->SQLText;
        // The message is copied while the thread object still exists; after the wait below, t may
        // no longer be used.
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        // The guarded pointer turns null when the thread object is destroyed, so this waits for
        // its complete end and not just for the query. Only then is it right to read the data
        // sets.
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
        return r;
    }
    // The oracle: "dd.mm.yy|reason" → sum of a plain GROUP BY (date, reason, sum).
    QMap<QString, QString> oracle(const QString &sql)
    {
        MemDataSet ds;
        fib::FIBReadQueryDB(&ds, sql, {}, FDM->GetDB());
        QMap<QString, QString> r;
        // Expects exactly date, key and sum in this column order, with one row per date and key,
        // because a repeated pair would overwrite the earlier sum. The interval name is made with
        // detail 1, so the oracle only fits reports by day.
        for (ds.First(); !ds.Eof(); ds.Next())
            if (!ds.Fields(2)->IsNull() && ds.Fields(2)->AsFloat() != 0)
                r.insert(CrossIntervalName(1, ds.Fields(0)->Value()) + QLatin1Char('|') + ds.Fields(1)->AsString(), num(ds.Fields(2)));
        return r;
    }
    void SetUp() override
    {
        ReportsTest::SetUp();
        // Connects before the test body, since reasonName(), allReasons() and oracle() use the
        // connection directly and may be called before run().
        connect(seededPath());
    }
};

TEST_F(cross_dates_reasons, TwoCheckedReasonsGiveTwoColumnsRowTotalsAndTheTotalsRow)
{
    TCrossDatesReasonsQuery q = query(1, day(2024, 3, 1), day(2024, 3, 31));
    q.Reasons = {reason("R_SALE"), reason("R_CASH")};
    // Reasons decides which columns exist, while DocReasons limits the documents that are read.
    // Both are set to the same two ids so that the row totals agree with the visible columns.
    q.Filter.DocReasons = ids({id("R_SALE"), id("R_CASH")}, QStringLiteral("ListDocReasons"));
    const PivotRun r = run(q);
    ASSERT_EQ(r.cols.size(), 2u);
    EXPECT_EQ(r.cols[0].FieldName(), QStringLiteral("SUMMARY%1").arg(id("R_SALE")));
    EXPECT_EQ(r.cols[1].FieldName(), QStringLiteral("SUMMARY%1").arg(id("R_CASH")));
    EXPECT_EQ(r.cols[0].Caption, reasonName(id("R_SALE")));
    EXPECT_EQ(r.sql.count(QStringLiteral("coalesce(dr.id,0)")), 2);
    // Sorted by date; ID by fetch order.
    const QStringList rows = r.rows();
    ASSERT_EQ(rows.size(), 2);
    // Rows are sorted by date, but IDs are given in the order of fetching, which the test does not
    // fix. Either number is accepted here, and the check after both rows only requires them to
    // differ.
    EXPECT_TRUE(rows[0] == QStringLiteral("10.03.24|1|525|525|0") || rows[0] == QStringLiteral("10.03.24|2|525|525|0")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1] == QStringLiteral("20.03.24|1|140|0|140") || rows[1] == QStringLiteral("20.03.24|2|140|0|140")) << rows[1].toStdString();
    EXPECT_NE(rows[0].section(QLatin1Char('|'), 1, 1), rows[1].section(QLatin1Char('|'), 1, 1));
    EXPECT_EQ(r.sum->RecordCount(), 1);
    // 525 from 10 March plus 140 from 20 March.
    EXPECT_EQ(r.total(QStringLiteral("SUMMARYALL")), QStringLiteral("665"));
    EXPECT_EQ(r.total(r.cols[0].FieldName()), QStringLiteral("525"));
    EXPECT_EQ(r.cells(), oracle(QStringLiteral("select date_doc, coalesce(id_doc_reasons,0), sum(summary_price) from out_invoices "
                                               "where date_doc between '2024-03-01' and '2024-03-31' and id_doc_reasons in (%1,%2) "
                                               "group by 1,2")
                                    .arg(id("R_SALE"))
                                    .arg(id("R_CASH"))));
}

TEST_F(cross_dates_reasons, EveryReasonIsAColumnAndDocumentsWithoutAReasonGoToColumnZero)
{
    TCrossDatesReasonsQuery q = query(1, day(2024, 3, 1), day(2024, 3, 31));
    q.Reasons = allReasons();
    PivotRun r = run(q);
    EXPECT_EQ(r.cols.size(), q.Reasons.size());
    EXPECT_EQ(r.cols.back().FieldName(), QStringLiteral("SUMMARY0"));
    EXPECT_EQ(r.cells().value(QStringLiteral("12.03.24|%1").arg(id("R_TR"))), QStringLiteral("260"));
    // The 665 of the two sale reasons plus the 260 of R_TR on 12 March.
    EXPECT_EQ(r.total(QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
    const QString oracleSql = QStringLiteral("select date_doc, coalesce(id_doc_reasons,0), sum(summary_price) from out_invoices "
                                             "where date_doc between '2024-03-01' and '2024-03-31' group by 1,2");
    EXPECT_EQ(r.cells(), oracle(oracleSql));

    // An issue without a reason.
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        fb::QueryValue(scope.transaction(),
                       QStringLiteral("insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, summary_price, "
                                      "doc_status) values (77, '2024-03-21', '11:00', '2024-03-21', %1, 33, 1)")
                           .arg(id("S1")),
                       {});
        // The insert has to be committed before the report opens its own connection, or the new
        // document would not be visible to it.
        scope.Commit();
        db->Detach();
    }
    r = run(q, path);
    EXPECT_EQ(r.cells().value(QStringLiteral("21.03.24|0")), QStringLiteral("33"));
    EXPECT_EQ(r.total(QStringLiteral("SUMMARY0")), QStringLiteral("33"));
    // The earlier 925 plus the 33 of the new document, which has no reason and so lands in
    // SUMMARY0.
    EXPECT_EQ(r.total(QStringLiteral("SUMMARYALL")), QStringLiteral("958"));
    EXPECT_EQ(r.cells(), oracle(oracleSql));
}

TEST_F(cross_dates_reasons, TheFillAddsEveryMissingIntervalWithoutTouchingTheTotals)
{
    // The fill covers the days and hours of the range itself, 2 days × 24 = 48 rows, but whole
    // years for months and quarters: 15 March to 20 May still gives 12 months. The last case runs
    // without the fill and shows the single fetched year.
    const struct
    {
        int detail;
        DateTime s, e;
        bool fill;
        int rows;
        QString first, last;
    } cases[] = {
        {1, day(2024, 3, 1), day(2024, 3, 31), true, 31, "01.03.24", "31.03.24"},
        {0, day(2024, 3, 10), day(2024, 3, 11), true, 48, "10.03.24 00", "11.03.24 23"},
        {2, day(2024, 3, 15), day(2024, 5, 20), true, 12, "2024 Январь", "2024 Декабрь"},
        {3, day(2024, 3, 1), day(2024, 3, 31), true, 4, "2024 01", "2024 04"},
        {4, day(2024, 3, 1), day(2024, 3, 31), false, 1, "2024", "2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        TCrossDatesReasonsQuery q = query(c.detail, c.s, c.e);
        q.CheckAllValues = c.fill;
        q.Reasons = allReasons();
        const PivotRun r = run(q);
        const QStringList names = r.names();
        ASSERT_EQ(names.size(), c.rows);
        EXPECT_EQ(names.first(), c.first);
        EXPECT_EQ(names.last(), c.last);
        QStringList sorted = names;
        // Hours and days sort as their text; months by number, checked through the keys.
        if (c.detail <= 1 || c.detail == 3) {
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(names, sorted);
        }
        // Added rows: no ID, no sums; fetched rows keep theirs; the totals are the fetched ones.
        int fetched = 0;
        for (r.cds->First(); !r.cds->Eof(); r.cds->Next()) {
            // A NULL ID marks a row added by the fill, since fetched rows are numbered. SUMMARYALL
            // must be NULL on exactly the same rows; a zero there would make an empty interval
            // look like a fetched one.
            const bool added = r.cds->FieldByName(QStringLiteral("ID"))->IsNull();
            EXPECT_EQ(added, r.cds->FieldByName(QStringLiteral("SUMMARYALL"))->IsNull());
            fetched += added ? 0 : 1;
        }
        EXPECT_GT(fetched, 0);
        double total = 0;
        // Added rows contribute nothing to this sum, so it must equal the totals row, which is
        // built from the fetched rows.
        for (r.cds->First(); !r.cds->Eof(); r.cds->Next())
            total += r.cds->FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat();
        EXPECT_EQ(num(r.sum->FieldByName(QStringLiteral("SUMMARYALL"))), QString::number(total));
        if (c.detail == 0)
            EXPECT_TRUE(r.rows().filter(QStringLiteral("10.03.24 10|")).value(0).contains(QStringLiteral("|525|")));
        if (c.detail == 2) {
            r.cds->First();
            EXPECT_EQ(r.cds->FieldByName(QStringLiteral("M_DATE_DOC"))->AsInteger(), 1);
            r.cds->Last();
            EXPECT_EQ(r.cds->FieldByName(QStringLiteral("M_DATE_DOC"))->AsInteger(), 12);
        }
    }
}

TEST_F(cross_dates_reasons, AGoodsFilterSumsTheRowsOfTheChosenGoods)
{
    TCrossDatesReasonsQuery q = query(1, day(2024, 3, 1), day(2024, 3, 31));
    q.Reasons = {reason("R_SALE"), reason("R_CASH"), reason("R_TR")};
    PivotRun r = run(q);
    EXPECT_EQ(r.cells().value(QStringLiteral("10.03.24|%1").arg(id("R_SALE"))), QStringLiteral("525"));
    // Without a goods filter the sums come from the document header, and the invoice rows are not
    // joined at all.
    EXPECT_FALSE(r.sql.contains(QStringLiteral("out_invoices_rows")));

    q.Filter.GoodsGroups = ids({id("G10")}, QStringLiteral("ListGoodsGroups"));
    r = run(q);
    // The document is worth 525 in total, but its rows with G10 only 375. A goods filter therefore
    // has to sum rows, because the header amount would include the other goods.
    EXPECT_EQ(r.cells().value(QStringLiteral("10.03.24|%1").arg(id("R_SALE"))), QStringLiteral("375"));
    EXPECT_TRUE(r.sql.contains(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices = i.id")));
    // Quantity is a fraction: numerator over quantity_dnmr, with a missing denominator taken as 1.
    // The cast makes the division a floating one.
    EXPECT_TRUE(r.sql.contains(QStringLiteral("ir.price * cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)")));
    EXPECT_EQ(r.cells(), oracle(QStringLiteral("select i.date_doc, coalesce(i.id_doc_reasons,0), sum(ir.price * ir.quantity / "
                                               "coalesce(ir.quantity_dnmr,1)) from out_invoices i join out_invoices_rows ir on "
                                               "ir.id_out_invoices = i.id where i.date_doc between '2024-03-01' and '2024-03-31' "
                                               "and ir.id_goods = %1 group by 1,2")
                                    .arg(id("G10"))));
    const QMap<QString, QString> byGroup = r.cells();

    // The group filter is cleared first, so the result below comes from the goods set alone. Code
    // A1 picks the same goods as G10, hence the same cells are expected.
    q.Filter.GoodsGroups = nullptr;
    auto set = goodsSet(QStringLiteral("A1"), QString());
    TNNSQLFilter f = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), set.get());
    // The condition refers to its parameters, so the two have to be copied together whenever the
    // filter is rebuilt.
    q.Filter.GoodsSetCondition = f.Condition;
    q.Filter.GoodsSetParams = f.Params;
    r = run(q);
    EXPECT_EQ(r.cells(), byGroup);

    set = goodsSet(QString(), QStringLiteral("O'BRIEN"));
    f = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), set.get());
    q.Filter.GoodsSetCondition = f.Condition;
    q.Filter.GoodsSetParams = f.Params;
    r = run(q);
    EXPECT_EQ(r.cds->RecordCount(), 0);
    // The name contains an apostrophe. The statement holds no quote at all, which shows that the
    // text travels as a parameter and not as a literal.
    EXPECT_FALSE(r.sql.contains(QLatin1Char('\'')));
}

TEST_F(cross_dates_reasons, TheReceiptsTwinSumsIncomingDocuments)
{
    // Only the direction differs from the issues report; run() picks the other thread class by it,
    // and the oracle reads in_invoices.
    TCrossDatesReasonsQuery q = query(1, day(2024, 3, 1), day(2024, 3, 31), TCrossDirection::In);
    q.Reasons = allReasons();
    const PivotRun r = run(q);
    EXPECT_TRUE(r.sql.contains(QStringLiteral("from in_invoices i")));
    EXPECT_EQ(r.cells().value(QStringLiteral("05.03.24|%1").arg(id("R_INN"))), QStringLiteral("470"));
    EXPECT_EQ(r.cells().value(QStringLiteral("12.03.24|%1").arg(id("R_TR"))), QStringLiteral("200"));
    EXPECT_EQ(r.cells(), oracle(QStringLiteral("select date_doc, coalesce(id_doc_reasons,0), sum(summary_price) from in_invoices "
                                               "where date_doc between '2024-03-01' and '2024-03-31' group by 1,2")));
}

TEST_F(cross_dates_reasons, TheStorageEditWinsOverTheTreeAndTypedTextIsAParameter)
{
    TCrossDatesReasonsQuery q = query(1, day(2024, 3, 1), day(2024, 3, 31));
    q.Reasons = allReasons();
    q.Filter.Storages = ids({id("S1"), id("S2")}, QStringLiteral("ListStorages"));
    // Both storage filters are set on purpose. The id from the edit replaces the tree condition
    // instead of being combined with it, so only the 140 of S2 remains.
    q.Filter.StorageID = id("S2");
    PivotRun r = run(q);
    EXPECT_TRUE(r.sql.contains(QStringLiteral("and i.id_storage = %1").arg(id("S2"))));
    EXPECT_FALSE(r.sql.contains(QStringLiteral("i.id_storage in")));
    EXPECT_EQ(r.total(QStringLiteral("SUMMARYALL")), QStringLiteral("140"));

    // With no id chosen the typed text is used, bound as :p_nm_st. It is matched as a plain value,
    // so the quote and the comment marks in it do not change the statement, and no row is found.
    q.Filter.StorageID = 0;
    q.Filter.StorageText = QStringLiteral("' or 1=1 --");
    r = run(q);
    EXPECT_TRUE(r.sql.contains(QStringLiteral(":p_nm_st")));
    EXPECT_EQ(r.cds->RecordCount(), 0);

    // Once id and text are both empty, the tree filter applies again. S1 gives 525 + 260 = 785,
    // which with the 140 of S2 makes the full 925.
    q.Filter.StorageText.clear();
    q.Filter.Storages = ids({id("S1")}, QStringLiteral("ListStorages"));
    r = run(q);
    EXPECT_EQ(r.total(QStringLiteral("SUMMARYALL")), QStringLiteral("785"));
}

// ---- the mechanism the later cross reports use

TEST_F(cross_dates_reasons, PeriodColumnsHaveKeysCaptionsAndTimeOrder)
{
    // Detail is counted differently for columns than for rows: here 0 is days, 1 months, 2
    // quarters and 3 years. A period that is only partly inside the range still gets its column,
    // so 15 January to 10 March gives three months. A range whose end lies before its start gives
    // no columns.
    const struct
    {
        int detail;
        DateTime s, e;
        QStringList keys, captions;
    } cases[] = {
        {1, day(2024, 1, 15), day(2024, 3, 10), {"2024_1", "2024_2", "2024_3"}, {"2024 Январь", "2024 Февраль", "2024 Март"}},
        {0, day(2024, 3, 5), day(2024, 3, 6), {"05032024", "06032024"}, {"05.03.2024", "06.03.2024"}},
        {2, day(2023, 12, 1), day(2024, 9, 30), {"2023_4", "2024_1", "2024_2", "2024_3"}, {"2023 4", "2024 1", "2024 2", "2024 3"}},
        {3, day(2023, 7, 1), day(2024, 6, 30), {"2023", "2024"}, {"2023", "2024"}},
        {1, day(2024, 3, 10), day(2024, 1, 15), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        QStringList keys, captions;
        for (const TCrossColumn &col : CrossPeriodColumns(c.detail, c.s, c.e, QStringLiteral("i.summary_price"))) {
            keys << col.Key;
            captions << col.Caption;
            EXPECT_FALSE(col.SQL.contains(QStringLiteral("filter")));
            EXPECT_FALSE(col.SQL.contains(QStringLiteral("%FIELDS%")));
            // The alias has to be SUMMARY plus the key, because the values are later looked up in
            // the result under that name.
            EXPECT_TRUE(col.SQL.endsWith(QStringLiteral(" as SUMMARY") + col.Key));
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(captions, c.captions);
    }
}

TEST_F(cross_dates_reasons, EachValueCaseRunInAPeriodStatementEqualsItsOracle)
{
    // Months January to March 2024: the documents of 1 to 10 March fall into the March column.
    const struct
    {
        TCrossDirection dir;
        int item;
        bool goods;
        const char *oracle;
    } cases[] = {
        {TCrossDirection::In, 0, false, "select sum(c.price * r.quantity / coalesce(r.quantity_dnmr,1)) from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id left join cards c on c.id = r.id_cards where %1"},
        {TCrossDirection::In, 1, false, "select sum(h.summary_price_out) from in_invoices h where %1"},
        {TCrossDirection::In, 2, false, "select sum(h.summary_price) from in_invoices h where %1"},
        {TCrossDirection::In, 1, true, "select sum(r.price_out * r.quantity / coalesce(r.quantity_dnmr,1)) from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where %1"},
        {TCrossDirection::In, 2, true, "select sum(r.price * r.quantity / coalesce(r.quantity_dnmr,1)) from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where %1"},
        {TCrossDirection::Out, 0, false, "select sum(c.price * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices h join out_invoices_rows r on r.id_out_invoices = h.id left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows left join cards c on c.id = ir.id_cards where %1"},
        {TCrossDirection::Out, 1, false, "select sum(h.summary_price) from out_invoices h where %1"},
        {TCrossDirection::Out, 2, false, "select sum(ir.price * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices h join out_invoices_rows r on r.id_out_invoices = h.id left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows where %1"},
        {TCrossDirection::Out, 1, true, "select sum(ir.price_out * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices h join out_invoices_rows r on r.id_out_invoices = h.id left join in_invoices_rows ir on ir.id = r.id_in_invoices_rows where %1"},
        {TCrossDirection::Out, 2, true, "select sum(r.price * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices h join out_invoices_rows r on r.id_out_invoices = h.id where %1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 item %2 goods %3").arg(c.dir == TCrossDirection::In ? "in" : "out").arg(c.item).arg(c.goods).toStdString());
        const QString value = CrossValueExpression(c.dir, c.item, c.goods);
        const auto cols = CrossPeriodColumns(1, day(2024, 1, 15), day(2024, 3, 10), value);
        ASSERT_EQ(cols.size(), 3u);
        // The parts are joined by line breaks alone, so each column's SQL brings its own leading
        // comma. The NULL SUMMARYALL gives the first of them something to follow.
        QStringList sql{QStringLiteral("select cast(null as TMONEY_NULL) as SUMMARYALL")};
        for (const TCrossColumn &col : cols)
            sql << col.SQL;
        sql << (c.dir == TCrossDirection::In ? QStringLiteral("from in_invoices i") : QStringLiteral("from out_invoices i"))
            << QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons");
        // The rows are joined only when the value needs them. A join repeats the header once per
        // row, so a sum of header amounts would be counted several times.
        if (CrossNeedsRows(c.dir, c.item, c.goods))
            sql << CrossRowsJoin(c.dir);
        sql << QStringLiteral("where i.date_doc between '2024-01-15' and '2024-03-10'");
        MemDataSet ds;
        fib::FIBReadQueryDB(&ds, sql.join(QLatin1Char('\n')), {}, FDM->GetDB());
        ds.First();
        MemDataSet o;
        // The March column covers the whole month, but the WHERE clause stops at 10 March, so the
        // oracle sums just 1 to 10 March.
        fib::FIBReadQueryDB(&o, QString::fromUtf8(c.oracle).arg(QStringLiteral("h.date_doc between '2024-03-01' and '2024-03-10'")), {},
                            FDM->GetDB());
        o.First();
        EXPECT_EQ(num(ds.FieldByName(QStringLiteral("SUMMARY2024_3"))), num(o.Fields(0)));
        // Keeps the comparison above from passing with two empty values.
        EXPECT_FALSE(num(o.Fields(0)).isEmpty());
        // No documents in January and February within the range.
        EXPECT_EQ(num(ds.FieldByName(QStringLiteral("SUMMARY2024_1"))), QString());
    }
}

TEST_F(cross_dates_reasons, AFailureWhileTheColumnsAreMadeSaysTooManyFields)
{
    try {
        CrossGuardFields([] {
            MemDataSet s;
            CreateCrossSummary(&s, CrossPeriodColumns(0, day(2024, 1, 1), day(2024, 1, 3), QStringLiteral("i.summary_price")));
            // Three day columns are created without trouble first, then the callback throws by
            // itself. The guard must put its own advice on the first line and keep the original
            // message on the second.
            throw Exception(QStringLiteral("нет места"));
        });
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Слишком много полей, уменьшите диапазон\nнет места"));
    }
    MemDataSet s;
    // Without an error the guard stays silent. The summary set has SUMMARYALL first and then one
    // field per reason in the given order, so 1 + 2 = 3 fields.
    EXPECT_NO_THROW(CrossGuardFields([&] { CreateCrossSummary(&s, CrossReasonColumns({{5, "a"}, {0, "b"}}, QStringLiteral("1"))); }));
    EXPECT_EQ(s.FieldCount(), 3);
    EXPECT_EQ(s.Fields(0)->FieldName(), QStringLiteral("SUMMARYALL"));
    EXPECT_EQ(s.Fields(2)->FieldName(), QStringLiteral("SUMMARY0"));
}

TEST_F(cross_dates_reasons, ThePeriodRowTotalAddsEverySummaryColumnAndStaysNullWithNothing)
{
    MemDataSet row;
    for (const char *f : {"SUMMARYALL", "SUMMARY2024_1", "SUMMARY2024_2", "NAME_SUMMARY_X"})
        row.GetFieldDefs().Add(QString::fromLatin1(f), ftCurrency);
    row.GetFieldDefs().Add(QStringLiteral("OTHER"), ftCurrency);
    row.CreateDataSet();
    row.Append();
    // With no summary value set, the total must stay NULL and not turn into 0.
    CrossRowTotalPeriods(&row);
    EXPECT_TRUE(row.FieldByName(QStringLiteral("SUMMARYALL"))->IsNull());
    row.FieldByName(QStringLiteral("SUMMARY2024_1"))->SetAsCurrency(Currency::fromInt(5));
    row.FieldByName(QStringLiteral("NAME_SUMMARY_X"))->SetAsCurrency(Currency::fromInt(2));
    row.FieldByName(QStringLiteral("OTHER"))->SetAsCurrency(Currency::fromInt(100));
    // Now 5 + 2 = 7. SUMMARY2024_2 is still NULL and does not make the total NULL. NAME_SUMMARY_X
    // counts because SUMMARY may stand anywhere in the field name, while the 100 in OTHER is left
    // out.
    CrossRowTotalPeriods(&row);
    EXPECT_EQ(row.FieldByName(QStringLiteral("SUMMARYALL"))->AsCurrency().raw(), Currency::fromInt(7).raw());
}

TEST_F(cross_dates_reasons, TheChartDescriptionCutsReasonNames)
{
    const TCrossChart c = CrossDatesReasonsChart(QStringLiteral("Окно"), {{7, QStringLiteral("Очень длинное наименование основания")}, {0, QStringLiteral("  [Не указано]")}});
    EXPECT_EQ(c.Title, QStringLiteral("Окно"));
    EXPECT_EQ(c.Elevation, 338);
    EXPECT_TRUE(c.Orthogonal);
    // The total is the first series, followed by one series per reason in the given order.
    ASSERT_EQ(c.Series.size(), 3u);
    EXPECT_EQ(c.Series[0].Title, QStringLiteral("ИТОГО"));
    EXPECT_EQ(c.Series[0].YField, QStringLiteral("SUMMARYALL"));
    // Cut to 25 characters, which drops the rest of the long name.
    EXPECT_EQ(c.Series[1].Title, QStringLiteral("Очень длинное наименовани"));
    EXPECT_EQ(c.Series[1].YField, QStringLiteral("SUMMARY7"));
    // The leading spaces that the tree caption carries are trimmed for the chart.
    EXPECT_EQ(c.Series[2].Title, QStringLiteral("[Не указано]"));
    EXPECT_EQ(c.Series[2].XField, QStringLiteral("ID"));
}
