// The cross reports over storages, counterparties, supplier prices and goods groups on the reports
// seed: each pivot and totals row against a plain SQL sum over the document rows written here (or
// received minus issued up to the point for balances), plus the hand figures of the seed.
#include "CrossGroupBalancesBlock.h"
#include "CrossReportQueries.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "WorkScope.h"

#include <QMap>
#include <QPointer>

namespace {

DateTime ymd(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Runs a built thread into Cds and waits for its end; the thread's error, if any.
QString runThread(TDBThread *t, MemDataSet *cds)
{
    // The error string stays empty on success, so callers compare the result with QString(). The
    // callback writes into this local through a reference, so it is hooked up before the start and
    // the function waits here for the thread's end.
    QString error;
    t->SetReturnData(cds);
    t->OnTerminate = [&error](TDBThread *th) { error = th->ExceptionMessage(); };
    // QPointer turns null once the thread object is destroyed, so the loop below waits for the
    // object to go, not just for its work to finish. Callers take whatever they need from the
    // thread before calling this.
    QPointer<TDBThread> guard(t);
    t->start();
    QElapsedTimer timer;
    timer.start();
    // Events are processed by hand because the test has no running event loop to deliver the
    // thread's queued calls and deferred deletion. Two minutes is the upper limit of the wait.
    while (!guard.isNull() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return error;
}

// Non-zero cells "<row key>|<field>" of the listed fields.
QMap<QString, QString> pivotCells(MemDataSet *ds, const QString &keyField, const QStringList &fields)
{
    // Keys have the same form as those of the fixture's oracle(), for example "Орг
    // S1|SUMMARY10032024" with the value "525", so the two maps compare directly. A repeated row
    // key would overwrite earlier cells, so the key field has to be unique per row.
    QMap<QString, QString> r;
    for (ds->First(); !ds->Eof(); ds->Next())
        for (const QString &f : fields) {
            Field *x = ds->FieldByName(f);
            // Null and zero cells are left out because a grouped query returns no row for a pair
            // without documents, while the pivot still has a cell there.
            if (!x->IsNull() && qAbs(x->AsFloat()) > 0.00001)
                r.insert(ds->FieldByName(keyField)->AsString() + QLatin1Char('|') + f.toUpper(), ReportFieldText(x));
        }
    return r;
}

QStringList fieldsOf(const std::vector<TCrossColumn> &cols)
{
    QStringList r;
    for (const TCrossColumn &c : cols)
        r << c.FieldName();
    return r;
}

TCrossTreeFilter idList(const TInt64DynArray &list, const QString &tag)
{
    // The list and tag are captured by value, so the filter outlives the call that made it. The
    // same tag names the list in arr and in the generated condition; if the two differed, the SQL
    // would refer to a list that was never supplied.
    return [list, tag](const QString &field, TIDArray &arr) {
        arr.Add(0, tag, list);
        return GenIDsInSQL(field, list, tag);
    };
}

QString totalText(MemDataSet *s, const QString &field)
{
    s->First();
    return ReportFieldText(s->FieldByName(field));
}

} // namespace

// Base fixture of both test groups here: it connects to the seeded database and offers an oracle
// over plain SQL, whose result has the same shape as pivotCells(), plus a way to write more rows
// before reconnecting.
class cross_storages : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        connect(seededPath());
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    QString storage(const char *n) const { return QStringLiteral("Орг ") + QString::fromLatin1(n); }
    // "<storage name>|SUMMARY<key>" → sum of an oracle returning (storage name, key, sum).
    QMap<QString, QString> oracle(const QString &sql)
    {
        // The columns are read by position: storage name, column key, sum. The key must be spelled
        // like the report's field suffix, such as a reason id or 2024_3, or else equal figures
        // would land under different map keys. The zero threshold is the one used in pivotCells().
        MemDataSet ds;
        fib::FIBReadQueryDB(&ds, sql, {}, FDM->GetDB());
        QMap<QString, QString> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            if (!ds.Fields(2)->IsNull() && qAbs(ds.Fields(2)->AsFloat()) > 0.00001)
                r.insert(ds.Fields(0)->AsString() + QStringLiteral("|SUMMARY") + ds.Fields(1)->AsString(), ReportFieldText(ds.Fields(2)));
        return r;
    }
    void exec(const QString &path, const QStringList &sql)
    {
        // Writes go through an attachment of their own. All statements share one transaction and
        // run in list order, so a later insert can find an earlier row by its code or name. The
        // commit comes before the detach, and tests connect to the path only afterwards, so the
        // reports see the rows.
        auto db = testdb::Attach(path);
        fb::WorkScope scope(db.get(), true);
        for (const QString &s : sql)
            fb::QueryValue(scope.transaction(), s, {});
        scope.Commit();
        db->Detach();
    }
    std::vector<TCrossReason> reasons(std::initializer_list<const char *> names)
    {
        // The id ends up as the suffix of the pivot column, which is why the expected keys are
        // built as SUMMARY followed by id(...).
        std::vector<TCrossReason> r;
        for (const char *n : names)
            r.push_back({id(n), QString::fromLatin1(n)});
        return r;
    }
};

// One query object goes through four runs, each changing a single aspect: purchase cost, sale
// cost, a goods filter, then detail by date. Each run gets a new thread and new datasets, so no
// columns or rows carry over from the previous layout.
TEST_F(cross_storages, StoragesAndReasonsPivotAgainstItsOracle)
{
    TCrossStoragesReasonsQuery q;
    q.Dir = TCrossDirection::Out;
    q.Filter.MinDate = ymd(2024, 3, 1);
    q.Filter.MaxDate = ymd(2024, 3, 31);
    q.Reasons = reasons({"R_SALE", "R_TR", "R_CASH"});
    MemDataSet cds, sum;
    auto *t = new TCrossStoragesDocReasonsDBThread;
    // The builder puts the SQL on the thread, prepares the totals dataset and returns the pivot
    // columns. The totals are read only after the run.
    auto cols = BuildCrossStoragesReasonsSQL(q, *t, &sum);
    // Copied before the run because the thread object is expected to be gone when runThread()
    // returns, and the text is still wanted for the failure message.
    const QString sql = t->SQLText;
    ASSERT_EQ(runThread(t, &cds), QString()) << sql.toStdString();
    // Purchase cost: S1 sale 400 and transfer 200, S2 cash 100.
    QMap<QString, QString> expected{{storage("S1") + QStringLiteral("|SUMMARY%1").arg(id("R_SALE")), QStringLiteral("400")},
                                    {storage("S1") + QStringLiteral("|SUMMARY%1").arg(id("R_TR")), QStringLiteral("200")},
                                    {storage("S2") + QStringLiteral("|SUMMARY%1").arg(id("R_CASH")), QStringLiteral("100")}};
    EXPECT_EQ(pivotCells(&cds, QStringLiteral("NAME_STORAGE"), fieldsOf(cols)), expected);
    // The hand figures above pin the seed, and the oracle confirms them from the rows: the
    // purchase price comes from the card of the issued lot, and a missing quantity_dnmr counts as
    // 1.
    EXPECT_EQ(pivotCells(&cds, QStringLiteral("NAME_STORAGE"), fieldsOf(cols)),
              oracle(QStringLiteral("select st.name, i.id_doc_reasons, "
                                    "sum(c.price * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices i join orgs st on st.id = i.id_storage "
                                    "join out_invoices_rows r on r.id_out_invoices = i.id "
                                    "left join in_invoices_rows s on s.id = r.id_in_invoices_rows left join cards c on c.id = s.id_cards "
                                    "where i.date_doc between '2024-03-01' and '2024-03-31' group by 1,2")));
    // 400 + 200 + 100 over both storages.
    EXPECT_EQ(totalText(&sum, QStringLiteral("SUMMARYALL")), QStringLiteral("700"));
    // One separator in the joined text means exactly two rows, so a storage is not repeated for
    // each of its reasons.
    EXPECT_EQ(ReportRowTexts(&cds, {QStringLiteral("NAME_STORAGE"), QStringLiteral("SUMMARYALL")}).join(QLatin1Char(';')).count(QLatin1Char(';')), 1);
    // The largest total first.
    CrossSortResult(&cds, true, QString());
    cds.First();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), storage("S1"));
    // S1 has 400 + 200 = 600 against 100 for S2, so a descending sort puts it first.
    EXPECT_EQ(ReportFieldText(cds.FieldByName(QStringLiteral("SUMMARYALL"))), QStringLiteral("600"));

    // Sale cost without a goods filter: the header sums, no rows.
    q.Prices = 1;
    MemDataSet cds1, sum1;
    t = new TCrossStoragesDocReasonsDBThread;
    cols = BuildCrossStoragesReasonsSQL(q, *t, &sum1);
    // Joining the rows here would count a header's summary_price once per row of the document, so
    // the text must not mention them while nothing filters by goods.
    EXPECT_FALSE(t->SQLText.contains(QStringLiteral("out_invoices_rows")));
    ASSERT_EQ(runThread(t, &cds1), QString());
    EXPECT_EQ(pivotCells(&cds1, QStringLiteral("NAME_STORAGE"), fieldsOf(cols)),
              oracle(QStringLiteral("select st.name, i.id_doc_reasons, sum(i.summary_price) "
                                    "from out_invoices i join orgs st on st.id = i.id_storage where i.date_doc between '2024-03-01' and '2024-03-31' group by 1,2")));
    // The header sums behind this are 525 and 260 at S1 and 140 at S2, the same figures that the
    // dated run below lists separately.
    EXPECT_EQ(totalText(&sum1, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));

    // A goods group checked joins the rows, goods and lots.
    q.Filter.GoodsGroups = idList({id("G10")}, QStringLiteral("ListGoodsGroups"));
    // A header sum can't be split by goods, so with this filter the cost has to come from the
    // rows, as the lot's price_out times the issued quantity. The oracle below does the same for
    // G10 alone.
    MemDataSet cds2, sum2;
    t = new TCrossStoragesDocReasonsDBThread;
    cols = BuildCrossStoragesReasonsSQL(q, *t, &sum2);
    for (const QString &l : CrossRowsJoin(TCrossDirection::Out))
        EXPECT_TRUE(t->SQLText.contains(l)) << l.toStdString();
    ASSERT_EQ(runThread(t, &cds2), QString());
    EXPECT_EQ(pivotCells(&cds2, QStringLiteral("NAME_STORAGE"), fieldsOf(cols)),
              oracle(QStringLiteral("select st.name, i.id_doc_reasons, "
                                    "sum(s.price_out * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices i join orgs st on st.id = i.id_storage "
                                    "join out_invoices_rows r on r.id_out_invoices = i.id "
                                    "left join in_invoices_rows s on s.id = r.id_in_invoices_rows "
                                    "where i.date_doc between '2024-03-01' and '2024-03-31' and r.id_goods = %1 group by 1,2")
                         .arg(id("G10"))));

    // Storage and date: the date after the storage, grouped by the first and third columns.
    q.Filter.GoodsGroups = nullptr;
    // With the goods filter cleared the cost comes from the headers again, so the total has to
    // return to 925.
    q.Detail = 1;
    MemDataSet cds3, sum3;
    t = new TCrossStoragesDocReasonsDBThread;
    cols = BuildCrossStoragesReasonsSQL(q, *t, &sum3);
    EXPECT_TRUE(t->SQLText.contains(QStringLiteral("as NAME_STORAGE\r\n,i.date_doc\r\n")));
    EXPECT_TRUE(t->SQLText.endsWith(QStringLiteral("group by 1\r\n,3")));
    ASSERT_EQ(runThread(t, &cds3), QString());
    // The statement ends with its group by and promises no row order, while the comparison below
    // depends on order, hence the explicit sort.
    CrossSortResult(&cds3, false, QStringLiteral("NAME_STORAGE;DATE_DOC"));
    // S1 now takes two rows, 525 and 260, where the undated run had one row of 785.
    EXPECT_EQ(ReportRowTexts(&cds3, {QStringLiteral("NAME_STORAGE"), QStringLiteral("DATE_DOC"), QStringLiteral("SUMMARYALL")}),
              (QStringList{storage("S1") + QStringLiteral("|2024-03-10|525"), storage("S1") + QStringLiteral("|2024-03-12|260"),
                           storage("S2") + QStringLiteral("|2024-03-20|140")}));
    // Splitting by date must neither lose nor repeat a document: 525 + 260 + 140 = 925.
    EXPECT_EQ(totalText(&sum3, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
}

// Checks how a date range becomes columns and that each document falls into the right one. The
// cases cover days, months cut at both ends, and a range whose end precedes its start.
TEST_F(cross_storages, StoragesAndDatesPeriodColumns)
{
    // Detail 0 makes a column per day with both ends included, so March gives 31. Detail 1 makes
    // one per calendar month touched, so 15 January to 10 March gives 3. The reversed range gives
    // none and must not fail.
    const struct
    {
        int detail;
        DateTime s, e;
        int columns;
        QString first, last;
    } cases[] = {
        {0, ymd(2024, 3, 1), ymd(2024, 3, 31), 31, "01.03.2024", "31.03.2024"},
        {1, ymd(2024, 1, 15), ymd(2024, 3, 10), 3, "2024 Январь", "2024 Март"},
        {0, ymd(2024, 3, 10), ymd(2024, 3, 1), 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        TCrossStoragesDatesQuery q;
        q.Dir = TCrossDirection::Out;
        q.Prices = 1;
        q.Detail = c.detail;
        q.Filter.MinDate = c.s;
        q.Filter.MaxDate = c.e;
        MemDataSet cds, sum;
        auto *t = new TCrossDBThread;
        const auto cols = BuildCrossStoragesDatesSQL(q, *t, &sum);
        // A fatal check, because the captions and cells below are meaningless if the number of
        // columns is wrong.
        ASSERT_EQ(int(cols.size()), c.columns);
        // front() and back() are undefined on an empty vector, so the reversed range skips the
        // captions.
        if (c.columns) {
            EXPECT_EQ(cols.front().Caption, c.first);
            EXPECT_EQ(cols.back().Caption, c.last);
        }
        // The extra field is SUMMARYALL, which is there even when the range yields no period
        // column.
        EXPECT_EQ(sum.FieldCount(), c.columns + 1);
        // The reversed range is run as well: it must finish without an error and return no rows.
        ASSERT_EQ(runThread(t, &cds), QString());
        if (c.columns == 0) {
            EXPECT_EQ(cds.RecordCount(), 0);
            continue;
        }
        const QMap<QString, QString> got = pivotCells(&cds, QStringLiteral("NAME_STORAGE"), fieldsOf(cols));
        // Day columns are keyed by day, month and year without separators, so 10.03.2024 becomes
        // SUMMARY10032024. Month columns use year and month without a leading zero, such as
        // 2024_3, which is what the extract() expression in the oracle yields.
        if (c.detail == 0) {
            EXPECT_EQ(got, (QMap<QString, QString>{{storage("S1") + QStringLiteral("|SUMMARY10032024"), QStringLiteral("525")},
                                                   {storage("S1") + QStringLiteral("|SUMMARY12032024"), QStringLiteral("260")},
                                                   {storage("S2") + QStringLiteral("|SUMMARY20032024"), QStringLiteral("140")}}));
            EXPECT_EQ(totalText(&sum, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
        } else {
            // The months stay limited by the real dates: with the end at 10 March, the March
            // column holds the sale of the 10th but not those of the 12th and 20th.
            EXPECT_EQ(got, oracle(QStringLiteral("select st.name, "
                                                 "extract(year from i.date_doc) || '_' || extract(month from i.date_doc), sum(i.summary_price) "
                                                 "from out_invoices i join orgs st on st.id = i.id_storage where i.date_doc between '2024-01-15' and '2024-03-10' group by 1,2")));
        }
        // Each row's total is the sum of its cells, the totals row the sum of the rows.
        for (cds.First(); !cds.Eof(); cds.Next()) {
            double s = 0;
            for (const TCrossColumn &col : cols)
                s += cds.FieldByName(col.FieldName())->AsFloat();
            EXPECT_DOUBLE_EQ(cds.FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat(), s);
        }
        // Checked against the fetched rows rather than a constant, so it holds for both the day
        // and the month case.
        EXPECT_DOUBLE_EQ(sum.FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat(), ReportColumnTotal(&cds, QStringLiteral("SUMMARYALL")));
    }
}

// A balance is a state at a moment and not a turnover, so each column stands for the last day of a
// period and counts all movement up to it, including what happened before the range starts.
TEST_F(cross_storages, BalancesAtDatePointsAreReceivedMinusIssued)
{
    // For each lot received by the point %2, the oracle takes the received quantity less what was
    // issued from that lot by the same day, at the purchase price of its card. The cast to double
    // keeps fractions that an integer division in Firebird would cut. The coalesce to 0 matters
    // for lots without issues: a null there would drop the whole lot from the sum. %1 is only the
    // column key.
    const QString balanceOracle = QStringLiteral(
        "select st.name, '%1', sum((cast(r.quantity as double precision) / coalesce(r.quantity_dnmr,1) "
        "- coalesce((select sum(cast(o.quantity as double precision) / coalesce(o.quantity_dnmr,1)) from out_invoices_rows o "
        "join out_invoices oh on oh.id = o.id_out_invoices where o.id_in_invoices_rows = r.id and oh.date_doc <= '%2'),0)) "
        "* (select p.price from cards c join in_invoices_rows p on p.id = c.id_in_invoices_rows where c.id = r.id_cards)) "
        "from in_invoices i join orgs st on st.id = i.id_storage join in_invoices_rows r on r.id_in_invoices = i.id where i.date_doc <= '%2' group by 1");
    // Detail 1 takes month ends and detail 2 quarter ends, even when they lie past the range: an
    // end of 10 March still gives 31.03, and 5 May gives 30.06. February ends on the 29th in 2024.
    // January has no hand figure because zero cells are dropped, and 31.03 must show the same 1170
    // and 100 in both cases.
    const struct
    {
        int detail;
        DateTime s, e;
        QStringList keys, captions, isoDates;
        QMap<QString, QString> hand;
    } cases[] = {
        {1, ymd(2024, 1, 15), ymd(2024, 3, 10), {"31012024", "29022024", "31032024"}, {"2024 Январь", "2024 Февраль", "2024 Март"},
         {"2024-01-31", "2024-02-29", "2024-03-31"},
         {{"Орг S1|SUMMARY29022024", "1250"}, {"Орг S1|SUMMARY31032024", "1170"}, {"Орг S2|SUMMARY31032024", "100"}}},
        {2, ymd(2024, 2, 20), ymd(2024, 5, 5), {"31032024", "30062024"}, {"2024 1", "2024 2"}, {"2024-03-31", "2024-06-30"},
         {{"Орг S1|SUMMARY31032024", "1170"}, {"Орг S1|SUMMARY30062024", "1280"}, {"Орг S2|SUMMARY31032024", "100"},
          {"Орг S2|SUMMARY30062024", "100"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        TCrossBalancesPointsQuery q;
        q.Detail = c.detail;
        q.Filter.MinDate = c.s;
        q.Filter.MaxDate = c.e;
        MemDataSet cds, sum;
        auto *t = new TCrossDBThread;
        const auto cols = BuildCrossBalancesPointsSQL(q, *t, &sum);
        QStringList keys, captions;
        for (const TCrossColumn &col : cols) {
            keys << col.Key;
            captions << col.Caption;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(captions, c.captions);
        // The statement compares no document dates itself; it makes one get_balances call per
        // point, and the next check counts them.
        EXPECT_FALSE(t->SQLText.contains(QStringLiteral("date_doc")));
        EXPECT_EQ(t->SQLText.count(QStringLiteral("get_balances(ir.id,")), keys.size());
        ASSERT_EQ(runThread(t, &cds), QString()) << t->SQLText.toStdString();
        const QMap<QString, QString> got = pivotCells(&cds, QStringLiteral("NAME_STORAGE"), fieldsOf(cols));
        EXPECT_EQ(got, c.hand);
        // One oracle query per point, merged into a single map. The point's key is part of every
        // map key, so no result overwrites another.
        QMap<QString, QString> expected;
        for (int i = 0; i < keys.size(); ++i)
            expected.insert(oracle(balanceOracle.arg(keys[i], c.isoDates[i])));
        EXPECT_EQ(got, expected);
        // Storages with receipts but no balance at any point are listed too; the totals sum the rows.
        EXPECT_EQ(cds.RecordCount(), 2);
        for (const TCrossColumn &col : cols)
            EXPECT_DOUBLE_EQ(sum.FieldByName(col.FieldName())->AsFloat(), ReportColumnTotal(&cds, col.FieldName()));
    }

    // An end before the start: no point, the report's error and the cause.
    TCrossBalancesPointsQuery q;
    q.Detail = 1;
    q.Filter.MinDate = ymd(2024, 3, 10);
    q.Filter.MaxDate = ymd(2024, 1, 10);
    MemDataSet sum;
    // This thread can live on the stack because it is never started: the builder has to throw
    // first.
    TCrossDBThread t;
    try {
        BuildCrossBalancesPointsSQL(q, t, &sum);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Слишком много полей, уменьшите диапазон\nNo fields defined.  Cannot create dataset"));
    }
}

// The extra documents all lie in 2025, away from the seed's March 2024 figures, so averages and
// growth can be worked out by hand from five known sums.
TEST_F(cross_storages, CounterpartiesAveragesGrowthAndTheTotalsOwnFigures)
{
    const QString path = seededPath(true);
    // BUY9 buys 50, 200, 100, 150 from January to April 2025; BUY8 only 100 in April; BUY9's
    // default agent is SUP1.
    QStringList sql{QStringLiteral("insert into orgs (code, name, is_out_orgs, id_manager) values ('BUY9', 'Орг BUY9', 1, %1)").arg(id("SUP1")),
                    QStringLiteral("insert into orgs (code, name, is_out_orgs) values ('BUY8', 'Орг BUY8', 1)")};
    // By month the two buyers together make 50, 200, 100 and 250. The totals row is worked out
    // from these sums.
    const struct
    {
        const char *buyer, *day;
        int sum;
    } docs[] = {{"BUY9", "2025-01-10", 50}, {"BUY9", "2025-02-10", 200}, {"BUY9", "2025-03-01", 100}, {"BUY9", "2025-04-01", 150},
                {"BUY8", "2025-04-02", 100}};
    int n = 100;
    // The buyers' ids are generated by the inserts just before, so the documents find them by code
    // within the same transaction. The day fills both the document and the shipping date.
    for (const auto &d : docs)
        sql << QStringLiteral("insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, summary_price, "
                              "doc_status) values (%1, '%2', '10:00', '%2', %3, (select id from orgs where code = '%4'), %5, 1)")
                   .arg(++n)
                   .arg(QString::fromLatin1(d.day))
                   .arg(id("S1"))
                   .arg(QString::fromLatin1(d.buyer))
                   .arg(d.sum);
    exec(path, sql);
    connect(path);

    TCrossOrgsDatesQuery q;
    q.Dir = TCrossDirection::Out;
    q.Prices = 1;
    q.Detail = 1;
    q.Filter.MinDate = ymd(2025, 1, 1);
    q.Filter.MaxDate = ymd(2025, 4, 30);
    MemDataSet cds, sum;
    auto *t = new TCrossDBThread;
    auto cols = BuildCrossOrgsDatesSQL(q, *t, &sum);
    ASSERT_EQ(cols.size(), 4u);
    // The average divides by the number of periods, and the percentages compare the last period
    // with that average and with the prior period, so the thread needs the count and both column
    // names before it starts.
    EXPECT_EQ(t->GetParam(QStringLiteral("CNTSUMMARYFIELDS")).toInt(), 4);
    EXPECT_EQ(t->GetParam(QStringLiteral("SUMMARYLASTNAME")).toString(), QStringLiteral("SUMMARY2025_4"));
    EXPECT_EQ(t->GetParam(QStringLiteral("SUMMARYPRIORNAME")).toString(), QStringLiteral("SUMMARY2025_3"));
    ASSERT_EQ(runThread(t, &cds), QString()) << t->SQLText.toStdString();
    cds.SetIndexFieldNames(QStringLiteral("NAME_ORG"));
    const QStringList f{QStringLiteral("NAME_ORG"), QStringLiteral("SUMMARYALL"), QStringLiteral("SUMMARYAVG"), QStringLiteral("PERCENT_AVG"),
                        QStringLiteral("PERCENT_PRIOR")};
    // BUY9: 500 / 4 = 125, April's 150 is 20% above that and 50% above March's 100. BUY8: 100 / 4
    // = 25, since empty months count too, and 100 is 300% above it; with nothing in March its
    // prior percentage stays empty. In the totals 600 / 4 = 150, and April's 250 is 66.6667% above
    // that and 150% above March's 100, whereas adding up the rows would give 320 and 50.
    EXPECT_EQ(ReportRowTexts(&cds, f), (QStringList{QStringLiteral("Орг BUY8|100|25|300|"), QStringLiteral("Орг BUY9|500|125|20|50")}));
    // The totals: the sums add up; the average and percentages are the totals' own.
    EXPECT_EQ(ReportRowTexts(&sum, {QStringLiteral("SUMMARYALL"), QStringLiteral("SUMMARYAVG"), QStringLiteral("PERCENT_AVG"),
                                    QStringLiteral("PERCENT_PRIOR"), QStringLiteral("SUMMARY2025_4")}),
              QStringList{QStringLiteral("600|150|66.6667|150|250")});

    // One period: no prior percentage.
    q.Filter.MinDate = ymd(2025, 4, 1);
    MemDataSet cds1, sum1;
    t = new TCrossDBThread;
    cols = BuildCrossOrgsDatesSQL(q, *t, &sum1);
    // With April alone there is no earlier column to name, so the prior percentage is empty in the
    // rows and in the totals. The average equals the single period, which makes its percentage 0.
    EXPECT_EQ(t->GetParam(QStringLiteral("SUMMARYPRIORNAME")).toString(), QString());
    ASSERT_EQ(runThread(t, &cds1), QString());
    cds1.SetIndexFieldNames(QStringLiteral("NAME_ORG"));
    EXPECT_EQ(ReportRowTexts(&cds1, f), (QStringList{QStringLiteral("Орг BUY8|100|100|0|"), QStringLiteral("Орг BUY9|150|150|0|")}));
    EXPECT_EQ(ReportRowTexts(&sum1, {QStringLiteral("PERCENT_PRIOR")}), QStringList{QString()});

    // The agent detail by the buyer's default agent; the party detail's names.
    q.Filter.MinDate = ymd(2025, 1, 1);
    // The agent here is the one stored on the buyer as id_manager, not one taken from the
    // document.
    q.DetailAgent = true;
    q.AgentType = 1;
    q.DetailParty = true;
    MemDataSet cds2, sum2;
    t = new TCrossDBThread;
    BuildCrossOrgsDatesSQL(q, *t, &sum2);
    ASSERT_EQ(runThread(t, &cds2), QString()) << t->SQLText.toStdString();
    cds2.SetIndexFieldNames(QStringLiteral("NAME_ORG"));
    // BUY8 has no agent, and none of the inserted documents names a consignee. Those names come
    // back empty, but the rows and their sums must stay, which an inner join would break.
    EXPECT_EQ(ReportRowTexts(&cds2, {QStringLiteral("NAME_ORG"), QStringLiteral("NAME_AGENT"), QStringLiteral("NAME_CONSIGNEE"),
                                     QStringLiteral("NAME_CONSIGNEE_CITY"), QStringLiteral("SUMMARYALL")}),
              (QStringList{QStringLiteral("Орг BUY8||||100"), QStringLiteral("Орг BUY9|Орг SUP1|||500")}));

    // A cash sale without a buyer forms its own row; the totals equal the documents' sums.
    TCrossOrgsDatesQuery m;
    m.Prices = 1;
    m.Detail = 1;
    m.Filter.MinDate = ymd(2024, 3, 1);
    m.Filter.MaxDate = ymd(2024, 3, 31);
    MemDataSet cds3, sum3;
    t = new TCrossDBThread;
    BuildCrossOrgsDatesSQL(m, *t, &sum3);
    ASSERT_EQ(runThread(t, &cds3), QString());
    cds3.SetIndexFieldNames(QStringLiteral("NAME_ORG"));
    // 140 + 525 + 260 = 925, so the sale without a buyer is kept under its placeholder name
    // instead of vanishing in the join to the counterparties.
    EXPECT_EQ(ReportRowTexts(&cds3, {QStringLiteral("NAME_ORG"), QStringLiteral("SUMMARYALL")}),
              (QStringList{QStringLiteral(" [Не указано] |140"), QStringLiteral("Орг BUY1|525"), QStringLiteral("Орг S2|260")}));
    // This sum reads the documents alone, without joining counterparties, so a document lost or
    // doubled by the report's joins would show up as a difference.
    const auto all = fib::FIBQueryValuesDB(
        QStringLiteral("select sum(summary_price) from out_invoices where date_doc between '2024-03-01' and '2024-03-31'"), {}, FDM->GetDB());
    EXPECT_DOUBLE_EQ(sum3.FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat(), all.front().toDouble());
}

// The prices are chosen so that each plausible way of combining them gives a different number, and
// only the period maximum with the unweighted average matches.
TEST_F(cross_storages, SupplierPricesTakeThePeriodMaximumAndThePlainAverage)
{
    const QString path = seededPath(true);
    QStringList sql{QStringLiteral("insert into goods (code, name, nds) values ('GP', 'Товар цен', 10)")};
    const struct
    {
        int number;
        const char *day;
        int price;
    } rows[] = {{201, "2025-01-10", 10}, {202, "2025-01-20", 12}, {203, "2025-02-05", 11}};
    for (const auto &r : rows) {
        sql << QStringLiteral("insert into in_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, doc_status) "
                              "values (%1, '%2', '09:00', '%2', %3, %4, 1)")
                   .arg(r.number)
                   .arg(QString::fromLatin1(r.day))
                   .arg(id("S1"))
                   .arg(id("SUP1"));
        // Receipt 201 has quantity 5 and the others 1, so an average weighted by quantity would be
        // 73 / 7, about 10.43, and not 11. The purchase price is 2 below the sale price, which
        // keeps the two price kinds apart.
        sql << QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out) values "
                              "((select id from in_invoices where number_doc = %1), (select id from goods where code = 'GP'), %2, 1, %3, %4)")
                   .arg(r.number)
                   .arg(r.number == 201 ? 5 : 1)
                   .arg(r.price - 2)
                   .arg(r.price);
    }
    exec(path, sql);
    connect(path);

    TCrossPricesDatesQuery q;
    q.Prices = 1;
    q.Detail = 1;
    q.Filter.MinDate = ymd(2025, 1, 1);
    q.Filter.MaxDate = ymd(2025, 2, 28);
    MemDataSet cds;
    auto *t = new TDBThread(true, enUIB);
    const auto cols = BuildCrossPricesDatesSQL(q, *t);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].FieldName(), QStringLiteral("PRICE_2025_1"));
    EXPECT_FALSE(t->SQLText.contains(QStringLiteral("join goods")));
    ASSERT_EQ(runThread(t, &cds), QString()) << t->SQLText.toStdString();
    // January shows the larger of 10 and 12. The average is taken over the receipts, (10 + 12 +
    // 11) / 3 = 11; averaging the two monthly maxima would give 11.5.
    EXPECT_EQ(ReportRowTexts(&cds, {QStringLiteral("NAME_GOODS"), QStringLiteral("CODE_GOODS"), QStringLiteral("PRICE_2025_1"),
                                    QStringLiteral("PRICE_2025_2"), QStringLiteral("PRICE_AVG")}),
              QStringList{QStringLiteral("Товар цен|GP|12|11|11")});

    // Storage and supplier detail: their columns and names; the purchase price joins the lots.
    q.DetailStorages = q.DetailOrgs = true;
    q.Prices = 0;
    q.Order = 1;
    MemDataSet cds1;
    t = new TDBThread(true, enUIB);
    BuildCrossPricesDatesSQL(q, *t);
    // The purchase price is reached through the card of the receipt row, so this join has to be in
    // the text once Prices is 0.
    EXPECT_TRUE(t->SQLText.contains(QStringLiteral("left join cards on cards.id = ir.id_cards")));
    EXPECT_TRUE(t->SQLText.endsWith(QStringLiteral("order by NAME_GOODS\r\n,NAME_ORG,NAME_STORAGE")));
    ASSERT_EQ(runThread(t, &cds1), QString()) << t->SQLText.toStdString();
    // With both details on, the result must carry a name column for each. Only their presence is
    // checked here, not their contents.
    EXPECT_NE(cds1.FindField(QStringLiteral("NAME_STORAGE")), nullptr);
    EXPECT_NE(cds1.FindField(QStringLiteral("NAME_ORG")), nullptr);
}

// Adds a goods group category with two groups, GA holding G10 and GB holding nothing, so that a
// group without any movement can be tested too.
class cross_group_balances : public cross_storages
{
protected:
    // Id of the TEST category, read after connecting because the insert generates it; query() puts
    // it into each query.
    qint64 FCat = 0;
    void SetUp() override
    {
        // Calls the grandparent's SetUp and skips cross_storages::SetUp, so that the only
        // connection is made after the groups are written.
        ReportsTest::SetUp();
        const QString path = seededPath(true);
        // The order matters: the groups look up the category by name, and the goods reference
        // looks up the group.
        exec(path, {QStringLiteral("insert into goods_groups_cat (name) values ('TEST')"),
                    QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('GA', (select id from goods_groups_cat where name = 'TEST'))"),
                    QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('GB', (select id from goods_groups_cat where name = 'TEST'))"),
                    QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (%1, (select id from goods_groups where name = 'GA'))")
                        .arg(id("G10"))});
        connect(path);
        FCat = fib::FIBQueryValuesDB(QStringLiteral("select id from goods_groups_cat where name = 'TEST'"), {}, FDM->GetDB()).front().toInt64();
    }
    TCrossGroupBalancesQuery query(DateTime from, DateTime to)
    {
        // Sets only what each query needs; the column flags and filters keep their defaults until
        // a test changes them.
        TCrossGroupBalancesQuery q;
        q.From = from;
        q.To = to;
        q.GroupCat = FCat;
        return q;
    }
    QString run(const TCrossGroupBalancesQuery &q, MemDataSet *cds, MemDataSet *sum)
    {
        // Build and run in one step. The returned text is the thread's error, empty on success,
        // and is the same text that CrossGroupBalancesErrorText() is given later.
        auto *t = new TCrossDBThread;
        BuildCrossGroupBalancesBlock(q, *t, sum);
        return runThread(t, cds);
    }
};

TEST_F(cross_group_balances, DaysOfReceiptsIssuesAndBalancesOfAGroup)
{
    TCrossGroupBalancesQuery q = query(ymd(2024, 3, 10), ymd(2024, 3, 12));
    q.Quantity = true;
    MemDataSet cds, sum;
    ASSERT_EQ(run(q, &cds, &sum), QString());
    cds.SetIndexFieldNames(QStringLiteral("NAME"));
    // GB is listed although it has no goods, because no row filter is on yet.
    ASSERT_EQ(cds.RecordCount(), 2);
    cds.First();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("GA"));
    const QStringList f{QStringLiteral("OUT_SUMMARY_QUANTITY_10032024"), QStringLiteral("OUT_SUMMARY_OUT_10032024"),
                        QStringLiteral("IN_SUMMARY_QUANTITY_12032024"), QStringLiteral("IN_SUMMARY_OUT_12032024"),
                        QStringLiteral("OUT_SUMMARY_QUANTITY_12032024"), QStringLiteral("OUT_SUMMARY_OUT_12032024"),
                        QStringLiteral("IN_SUMMARY_QUANTITY_11032024")};
    // On 10.03, 3 units go out for 375, which is 125 each. On 12.03 the same 2 units for 260
    // appear as both received and issued. The last field is empty because nothing was received on
    // the 11th.
    EXPECT_EQ(ReportRowTexts(&cds, f).first(), QStringLiteral("3|375|2|260|2|260|"));
    // The balance at sale prices on a day: the oracle over the group's lots.
    const auto bal = fib::FIBQueryValuesDB(
        QStringLiteral("select sum((cast(r.quantity as double precision) - coalesce((select sum(o.quantity) from out_invoices_rows o "
                       "join out_invoices oh on oh.id = o.id_out_invoices where o.id_in_invoices_rows = r.id and oh.date_doc <= '2024-03-11'),0)) "
                       "* r.price_out) from in_invoices i join in_invoices_rows r on r.id_in_invoices = i.id "
                       "where i.date_doc <= '2024-03-11' and r.id_goods = %1")
            .arg(id("G10")),
        {}, FDM->GetDB());
    cds.First();
    // Nothing was received on the 11th, yet the day still has a balance, carried over from earlier
    // receipts less the issues up to that day.
    EXPECT_DOUBLE_EQ(cds.FieldByName(QStringLiteral("BAL_SUMMARY_OUT_11032024"))->AsFloat(), bal.front().toDouble());
    // Totals: every SUMMARY and QUANTITY column, no percent.
    for (const TCrossGroupColumn &c : CrossGroupBalancesColumns(q))
        EXPECT_DOUBLE_EQ(sum.FieldByName(c.FieldName)->AsFloat(), ReportColumnTotal(&cds, c.FieldName)) << c.FieldName.toStdString();

    // The empty-row filter drops GB, which has neither balance nor movement.
    q.FilterNot0 = true;
    // The filter may change the set of rows, so this run gets its own datasets.
    MemDataSet cds1, sum1;
    ASSERT_EQ(run(q, &cds1, &sum1), QString());
    EXPECT_EQ(ReportRowTexts(&cds1, {QStringLiteral("NAME")}), QStringList{QStringLiteral("GA")});
}

// A margin is sale minus purchase, so asking for the margin alone still needs both sums in the
// data, though the user is not to see them.
TEST_F(cross_group_balances, OnlyTheMarginDeclaresSaleAndPurchaseAndTotalsThem)
{
    TCrossGroupBalancesQuery q = query(ymd(2024, 3, 10), ymd(2024, 3, 10));
    q.Sale = false;
    q.Margin = true;
    QStringList shown, hidden;
    for (const TCrossGroupColumn &c : CrossGroupBalancesColumns(q))
        (c.Shown ? shown : hidden) << c.FieldName;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("BAL_SUMMARY_MARGIN_10032024"), QStringLiteral("IN_SUMMARY_MARGIN_10032024"),
                                  QStringLiteral("OUT_SUMMARY_MARGIN_10032024")}));
    // Balance, receipts and issues each bring a hidden sale and a hidden purchase column: 3 × 2 =
    // 6 for the single day.
    EXPECT_EQ(hidden.size(), 6);
    MemDataSet cds, sum;
    ASSERT_EQ(run(q, &cds, &sum), QString());
    // The hidden columns are totalled as well as the shown ones, so the margin in the totals row
    // can be checked against its parts.
    for (const QString &f : hidden + shown)
        EXPECT_DOUBLE_EQ(sum.FieldByName(f)->AsFloat(), ReportColumnTotal(&cds, f)) << f.toStdString();
    // Issues of 10.03 for G10: 3 × 125 sold, 3 × 100 bought.
    cds.SetIndexFieldNames(QStringLiteral("NAME"));
    cds.First();
    // 375 - 300 = 75.
    EXPECT_EQ(ReportFieldText(cds.FieldByName(QStringLiteral("OUT_SUMMARY_MARGIN_10032024"))), QStringLiteral("75"));

    // Purchase only: every select list starts with the purchase sum.
    q.Margin = false;
    q.Purchase = true;
    // Only the generated text matters here, so the thread is never started and the build gets no
    // totals dataset.
    TCrossDBThread t;
    BuildCrossGroupBalancesBlock(q, t, nullptr);
    // With the sale sum switched off, the purchase sum comes directly after "select" with no
    // leading comma, and the matching "into" must list just one variable, or the block would not
    // compile on the server.
    EXPECT_TRUE(t.SQLText.contains(QStringLiteral("    select\r\nsum(cast(bal.balance as tdbl)/coalesce(bal.balance_dnmr,1)*cards.price)\r\n")));
    EXPECT_TRUE(t.SQLText.contains(QStringLiteral("    into :SUMMARY_SUP;")));
}

TEST_F(cross_group_balances, StartChecksStorageDetailAndTheContextsLimit)
{
    // Each failing row breaks one condition and leaves the others in order, so the message shows
    // which check fired. The last row passes although no end date is set, so the check does not
    // require one.
    const struct
    {
        DateTime from;
        qint64 cat;
        bool any;
        QString text;
    } checks[] = {{0, 1, true, "Не указана дата начала расчета"},
                  {ymd(2024, 3, 1), 0, true, "Не указана категория групп, для которой необходимо провести расчеты"},
                  {ymd(2024, 3, 1), 1, false, "Не включен ни один из параметров в списке \"Отобразить колонки\""},
                  {ymd(2024, 3, 1), 1, true, ""}};
    for (const auto &c : checks) {
        TCrossGroupBalancesQuery q;
        q.From = c.from;
        q.GroupCat = c.cat;
        q.Sale = c.any;
        EXPECT_EQ(CrossGroupBalancesCheck(q), c.text);
    }

    // Storage detail: every group at every storage, unfiltered.
    TCrossGroupBalancesQuery q = query(ymd(2024, 3, 10), ymd(2024, 3, 10));
    // FilterNot0 is set on purpose: with storage detail it must have no effect, so even GB, which
    // is empty everywhere, keeps a row for each storage.
    q.DetailStorages = true;
    q.FilterNot0 = true;
    MemDataSet cds, sum;
    ASSERT_EQ(run(q, &cds, &sum), QString());
    const auto storages = fib::FIBQueryValuesDB(QStringLiteral("select count(*) from orgs where is_storage = 1"), {}, FDM->GetDB());
    // Two groups times the number of storages, which is read from the database so that the check
    // doesn't depend on how many the seed has.
    EXPECT_EQ(cds.RecordCount(), 2 * storages.front().toInt());

    // Ninety days: the server refuses so many calls and the report says so.
    q = query(ymd(2024, 1, 1), ymd(2024, 3, 30));
    MemDataSet cds1, sum1;
    const QString error = run(q, &cds1, &sum1);
    EXPECT_EQ(CrossGroupBalancesErrorText(error), QStringLiteral("Вы запросили слишком большой диапазон дат, уменьшите его.")) << error.toStdString();
    // An error the function does not recognise gives an empty text, which tells the caller that
    // there is no friendlier message for it.
    EXPECT_EQ(CrossGroupBalancesErrorText(QStringLiteral("other")), QString());
}
