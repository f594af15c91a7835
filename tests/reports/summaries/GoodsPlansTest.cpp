// Per-goods plans on the reports seed: the header's checks, its move to the first of the month,
// its save and reload and the logs row an update writes; the ABC analysis over a hand-computed
// table; the copy of statement rows into a plan under one unit of work.
#include "FbOneCall.h"
#include "GoodsPlanHeader.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "SalesABCAnalysis.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <QDate>
#include <QProcess>

namespace {

// Counts days from 30 December 1899, which is day 0, so planDay(2024, 3, 17) is 45368 and a plain
// 0 in a case table stands for a date nobody filled in.
DateTime planDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// A sales statement result as the window shows it: the query's fields and the analysis fields.
std::unique_ptr<MemDataSet> statementRows()
{
    auto ds = std::make_unique<MemDataSet>();
    // The definitions have to be complete before CreateDataSet, since addRow and the analysis look
    // the fields up by these names.
    auto &defs = ds->GetFieldDefs();
    defs.Add(QStringLiteral("IDPRIMARY"), ftLargeint);
    defs.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    defs.Add(QStringLiteral("CODE_GOODS"), ftString, 20);
    defs.Add(QStringLiteral("QUANTITY_DBL"), ftFloat);
    defs.Add(QStringLiteral("PRICE"), ftBCD);
    defs.Add(QStringLiteral("SUMMARY"), ftBCD);
    defs.Add(QStringLiteral("SUMMARY_MARGIN"), ftBCD);
    // addRow leaves these floats and ABCNEW unset, so a null in one of them after a run means that
    // the analysis did not write it for that row.
    for (const char *f : {"PartAmount", "PartSumm", "PartMargin", "CoeffAmount", "CoeffSumm", "CoeffMargin", "FullCoeff",
                          "IncreasingCoeff"})
        defs.Add(QString::fromLatin1(f), ftFloat);
    defs.Add(QStringLiteral("ABCNEW"), ftString, 10);
    ds->CreateDataSet();
    return ds;
}

// key goes into IDPRIMARY, which settles the order of equal rows in the analysis and picks the
// chosen rows in the copy, so it has to be unique within one data set. The analysis tests pass 0
// for goods and price, because their expected figures come from quantity, sum and margin alone.
void addRow(MemDataSet &ds, qint64 key, qint64 goods, const QString &code, double q, double price, double sum, double margin)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
    ds.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
    ds.FieldByName(QStringLiteral("CODE_GOODS"))->SetAsString(code);
    ds.FieldByName(QStringLiteral("QUANTITY_DBL"))->SetAsFloat(q);
    ds.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(price));
    ds.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Currency::fromDouble(sum));
    ds.FieldByName(QStringLiteral("SUMMARY_MARGIN"))->SetAsCurrency(Currency::fromDouble(margin));
    ds.Post();
}

} // namespace

// The helpers reach the database through FDM, so a test calls connect before it uses them. db()
// hands out a borrowed pointer: after FDM is reset, neither it nor value and rowsOf, which call
// it, can be used.
class summaries_GoodsPlans : public ReportsTest
{
protected:
    fb::Database *db() { return FDM->GetDB(); }
    Variant value(const QString &sql, const fb::VarArr &v = {}) { return fb::QueryValueDB(db(), sql, v, true); }
    QStringList warnings() { return Alerts(mtWarning); }
    // The result is collected in a variable outside the lambda, so the rows outlive the
    // transaction and the statement set that read them.
    std::vector<fb::VarArr> rowsOf(const QString &sql, const fb::VarArr &v = {})
    {
        std::vector<fb::VarArr> r;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            fb::StatementSet set;
            r = set.Rows(tr, sql, v);
        });
        return r;
    }
};

TEST_F(summaries_GoodsPlans, HeaderChecksMovesToTheMonthAndSavesPerTwin)
{
    // The tests that insert or update rows ask for the seed with true; the ones that only read
    // take the default.
    connect(seededPath(true));
    const qint64 sup = seed()[QStringLiteral("SUP1")];
    // Each failing case spoils exactly one field of the valid first case, so the warning it gets
    // can come from that check alone. An empty warning marks the case that must save.
    const struct
    {
        DateTime start;
        int months;
        qint64 org;
        QString warning;
    } cases[] = {{planDay(2024, 3, 17), 3, sup, QString()},
                 {0, 3, sup, QStringLiteral("Необходимо указать начальную дату")},
                 {planDay(2024, 3, 17), 0, sup, QStringLiteral("Необходимо указать положительное количество месяцев в периоде")},
                 {planDay(2024, 3, 17), 3, 0, QStringLiteral("Необходимо указать контрагента")}};
    // Both kinds go through the same cases, because each has its own header table and the checks
    // must not differ between them.
    for (TGoodsPlanKind kind : {TGoodsPlanKind::Out, TGoodsPlanKind::In}) {
        for (const auto &c : cases) {
            SCOPED_TRACE((GoodsPlanHeadersTable(kind) + QLatin1Char(' ') + c.warning).toStdString());
            // Drops the alerts of the previous case; otherwise warnings() would return those too
            // and the one-element comparison would fail.
            FPort->Clear();
            const qint64 before = value(QStringLiteral("select count(*) from ") + GoodsPlanHeadersTable(kind)).toInt64();
            GoodsPlanHeader h(db(), kind);
            // Today is fixed in April while the start date lies in March, so a stored 1 March can
            // only come from DateStart and not from the current month.
            h.Today = [] { return planDay(2024, 4, 15); };
            h.DateStart = c.start;
            h.MonthsCount = c.months;
            h.OrgID = c.org;
            const bool saved = h.Save();
            EXPECT_EQ(saved, c.warning.isEmpty());
            // A refused save must leave no trace: the header keeps ID 0 and the table its row
            // count. The continue skips the row checks, which need a stored ID.
            if (!saved) {
                EXPECT_EQ(warnings(), QStringList{QStringLiteral("Внимание|") + c.warning});
                EXPECT_EQ(h.ID(), 0);
                EXPECT_EQ(value(QStringLiteral("select count(*) from ") + GoodsPlanHeadersTable(kind)).toInt64(), before);
                continue;
            }
            ASSERT_NE(h.ID(), 0);
            const auto rows = rowsOf(QStringLiteral("select date_start, months_count, id_orgs from ") + GoodsPlanHeadersTable(kind)
                                        + QStringLiteral(" where id = :id"),
                                    {Variant(h.ID())});
            // An ASSERT and not an EXPECT, because rows[0] below must not be read from an empty
            // result.
            ASSERT_EQ(rows.size(), 1u);
            const fb::VarArr &row = rows[0];
            EXPECT_EQ(row[0].toDateTime(), planDay(2024, 3, 1));
            EXPECT_EQ(row[1].toInt(), 3);
            EXPECT_EQ(row[2].toInt64(), sup);
            // The object has to agree with the row after saving: 17 March becomes 1 March in the
            // field as well as in the table.
            EXPECT_EQ(h.DateStart, planDay(2024, 3, 1));
        }
    }
}

TEST_F(summaries_GoodsPlans, ReloadClearsAMissingHeaderAndAnUpdateIsLogged)
{
    // The path is kept because isql opens the same database file at the end of the test.
    const QString path = seededPath(true);
    connect(path);
    GoodsPlanHeader h(db(), TGoodsPlanKind::Out);
    h.Today = [] { return planDay(2024, 4, 15); };
    h.DateStart = planDay(2024, 5, 9);
    h.MonthsCount = 2;
    h.OrgID = seed()[QStringLiteral("BUY1")];
    ASSERT_TRUE(h.Save());
    const qint64 id = h.ID();

    // Loading it again; then changing its months updates the same row.
    GoodsPlanHeader again(db(), TGoodsPlanKind::Out);
    // SetID reads the stored row into the fields, so the date comes back as 1 May although 9 May
    // was entered.
    again.SetID(id);
    EXPECT_EQ(again.DateStart, planDay(2024, 5, 1));
    EXPECT_EQ(again.MonthsCount, 2);
    EXPECT_EQ(again.OrgID, seed()[QStringLiteral("BUY1")]);
    again.MonthsCount = 4;
    ASSERT_TRUE(again.Save());
    // The ID staying the same shows that the second save updated the row instead of inserting
    // another.
    EXPECT_EQ(again.ID(), id);

    // An ID no longer stored leaves the cleared fields, and saving asks for the months first.
    GoodsPlanHeader gone(db(), TGoodsPlanKind::In);
    // With no row to load, the start date falls back to the first of the current month, so Today
    // is fixed to make 15 April give 1 April.
    gone.Today = [] { return planDay(2024, 4, 15); };
    gone.SetID(id + 1000);
    EXPECT_EQ(gone.DateStart, planDay(2024, 4, 1));
    EXPECT_EQ(gone.MonthsCount, 0);
    EXPECT_EQ(gone.OrgID, 0);
    FPort->Clear();
    EXPECT_FALSE(gone.Save());
    // Both the months and the counterparty are 0 here, yet one warning is expected: the checks
    // stop at the first failure, and the months come before the counterparty.
    EXPECT_EQ(warnings(), QStringList{QStringLiteral("Внимание|Необходимо указать положительное количество месяцев в периоде")});

    // The logs row of the update as another program reads the file.
    FDM.reset();
    QProcess isql;
    // Error output is merged in, so a message from isql lands in the compared text and shows up
    // when the check fails.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), path});
    isql.write(QStringLiteral("set list on; select old_id, new_id, months_count, date_start from goods_out_plan_headers_logs;\n")
                   .toUtf8());
    // The end of input is what makes isql finish; without it the wait below would run to its 60
    // seconds.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    // List mode prints one column per line, and simplified() folds that into single spaces. The
    // logs row carries the values from before the update, 2 months and not 4, with the same ID on
    // both sides. A second record would break the match, so the first insert must not be logged.
    EXPECT_EQ(QString::fromLocal8Bit(isql.readAll()).simplified(),
              QStringLiteral("OLD_ID %1 NEW_ID %1 MONTHS_COUNT 2 DATE_START 2024-05-01").arg(id));
}

TEST_F(summaries_GoodsPlans, ABCAnalysisRanksAHandComputedTable)
{
    connect(seededPath());
    // Shares 22/20/20/20/18 of every total, so FullCoeff equals the share; the three equal rows
    // take their running totals in IDPRIMARY order.
    const struct
    {
        const char *title;
        bool zeroMargin, zeroQuantity;
        QStringList classes;
        double full2, increasing3;
    } cases[] = {
        {"defaults", false, false, {"A1", "A2", "A3", "B", "C"}, 20, 62},
        // Without margins FullCoeff is 0.6 of the share: 13.2, 12, 12, 12, 10.8.
        {"margins all 0", true, false, {"A1", "A2", "A2", "A2", "A3"}, 12, 37.2},
        // Row 5 sells nothing: the quantity shares are of 82, FullCoeff 23.44878, 3 × 21.31707, 12.6.
        {"a row of quantity 0", false, true, {"A1", "A2", "A3", "B", "X"}, 0.3 * 2000.0 / 82 + 14, 0.3 * 2200.0 / 82 + 15.4
                                                                                                  + 2 * (0.3 * 2000.0 / 82 + 14)},
    };
    const double shares[] = {22, 20, 20, 20, 18};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        auto ds = statementRows();
        // The codes run down from C5 to C1 while the keys run up. If equal rows were ordered by
        // code, rows 2 and 4 would swap their classes and the comparison would fail.
        for (int i = 0; i < 5; ++i)
            addRow(*ds, i + 1, 0, QStringLiteral("C%1").arg(5 - i), c.zeroQuantity && i == 4 ? 0 : shares[i], 0,
                   shares[i] * 10, c.zeroMargin ? 0 : shares[i] * 2);
        SalesABCAnalysis abc(ds.get(), db());
        ASSERT_TRUE(abc.Run());
        QStringList classes;
        int i = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
            classes << ds->FieldByName(QStringLiteral("ABCNEW"))->AsString();
            // With a margin total of 0 there is no share to compute, so PartMargin stays null
            // rather than 0.
            EXPECT_EQ(ds->FieldByName(QStringLiteral("PartMargin"))->IsNull(), c.zeroMargin);
            EXPECT_NEAR(ds->FieldByName(QStringLiteral("PartSumm"))->AsFloat(), shares[i], 1e-9);
        }
        EXPECT_EQ(classes, c.classes);
        ASSERT_TRUE(ds->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(2))));
        EXPECT_NEAR(ds->FieldByName(QStringLiteral("FullCoeff"))->AsFloat(), c.full2, 1e-6);
        ASSERT_TRUE(ds->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(3))));
        EXPECT_NEAR(ds->FieldByName(QStringLiteral("IncreasingCoeff"))->AsFloat(), c.increasing3, 1e-6);
        // A second run on the same result gives the same figures.
        ASSERT_TRUE(abc.Run());
        ASSERT_TRUE(ds->Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(3))));
        EXPECT_NEAR(ds->FieldByName(QStringLiteral("IncreasingCoeff"))->AsFloat(), c.increasing3, 1e-6);
    }
}

TEST_F(summaries_GoodsPlans, ABCWithoutA2A3BoundsAndAStopInPassTwo)
{
    connect(seededPath(true));
    // The analysis is given the database and not this transaction, so the two bounds have to be
    // committed before it runs.
    fb::WorkScope scope(db(), true);
    for (const char *k : {"COEFFABC_A2", "COEFFABC_A3"})
        fb::QueryValue(scope.transaction(), QStringLiteral("insert into ini (fsection, ident, fvalue) values ('COMMON', :i, '0')"),
                       {Variant(QString::fromLatin1(k))});
    scope.Commit();
    auto ds = statementRows();
    const double shares[] = {22, 20, 20, 20, 18};
    for (int i = 0; i < 5; ++i)
        addRow(*ds, i + 1, 0, QStringLiteral("C%1").arg(i), shares[i], 0, shares[i] * 10, shares[i] * 2);
    {
        SalesABCAnalysis abc(ds.get(), db());
        ASSERT_TRUE(abc.Run());
        QStringList classes;
        for (ds->First(); !ds->Eof(); ds->Next())
            classes << ds->FieldByName(QStringLiteral("ABCNEW"))->AsString();
        // The totals are again 22, 42, 62, 82 and 100. With the A2 and A3 bounds at 0 the first
        // class is plain A, and the rows at 42 and 62, A2 and A3 by default, fall to B.
        EXPECT_EQ(classes, (QStringList{"A", "B", "B", "B", "C"}));
    }

    // A new data set is needed, because the finished run has already filled FullCoeff and ABCNEW
    // in the first one and nulls could no longer show where the stop took effect.
    auto fresh = statementRows();
    for (int i = 0; i < 5; ++i)
        addRow(*fresh, i + 1, 0, QStringLiteral("C%1").arg(i), shares[i], 0, shares[i] * 10, shares[i] * 2);
    TMyWait wait(QStringLiteral("Идет анализ данных"), nullptr, nullptr, true);
    SalesABCAnalysis abc(fresh.get(), db());
    // The hook raises the stop from inside the run, at a known record of the second pass, so the
    // test needs no timing.
    abc.OnRow = [&](int pass, int rec) {
        if (pass == 2 && rec == 3)
            wait.SetStopped(true);
    };
    FPort->Clear();
    EXPECT_FALSE(abc.Run(&wait));
    // Three severities are added up, so exactly one message may appear whichever of them it uses;
    // its text is checked separately below.
    EXPECT_EQ(Alerts(mtInformation).size() + Alerts(mtWarning).size() + Alerts(mtCustom).size(), 1);
    bool sawStopAlert = false;
    for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
        sawStopAlert |= u.Text == QStringLiteral("Остановлено пользователем");
    EXPECT_TRUE(sawStopAlert);
    int rec = 0;
    for (fresh->First(); !fresh->Eof(); fresh->Next(), ++rec) {
        SCOPED_TRACE(rec);
        // The first three rows keep the coefficient they got before the stop and the others stay
        // null. ABCNEW is null everywhere, because classes are given only after the second pass is
        // complete.
        EXPECT_EQ(fresh->FieldByName(QStringLiteral("FullCoeff"))->IsNull(), rec >= 3);
        EXPECT_TRUE(fresh->FieldByName(QStringLiteral("ABCNEW"))->IsNull());
    }
}

TEST_F(summaries_GoodsPlans, CopyPutsTheChosenRowsIntoThePlanOrNone)
{
    connect(seededPath(true));
    const qint64 g10 = seed()[QStringLiteral("G10")], g20 = seed()[QStringLiteral("G20")], g0 = seed()[QStringLiteral("G0")];
    // Returns the ID of a freshly saved header. The check is an EXPECT because an ASSERT cannot be
    // used in a lambda that returns a value.
    auto header = [&](TGoodsPlanKind kind) {
        GoodsPlanHeader h(db(), kind);
        h.DateStart = planDay(2024, 3, 1);
        h.MonthsCount = 1;
        h.OrgID = seed()[QStringLiteral("BUY1")];
        EXPECT_TRUE(h.Save());
        return h.ID();
    };
    // Goods g10 and g20 occur twice with different prices, which shows that the copy writes a plan
    // row per statement row and does not merge by goods. The third row's goods can be replaced to
    // make its insert fail.
    auto rows = [&](qint64 third) {
        auto ds = statementRows();
        addRow(*ds, 1, g10, QStringLiteral("A1"), 2.5, 125, 0, 0);
        addRow(*ds, 2, g20, QStringLiteral("B1"), 2, 75, 0, 0);
        addRow(*ds, 3, third, QStringLiteral("C1"), 1.5, 26, 0, 0);
        addRow(*ds, 4, g10, QStringLiteral("A1"), 1, 130, 0, 0);
        addRow(*ds, 5, g20, QStringLiteral("B1"), 3, 70, 0, 0);
        return ds;
    };
    const struct
    {
        TGoodsPlanKind kind;
        // Holds IDPRIMARY values, not goods IDs: {1, 5} takes the first g10 row and the second g20
        // row. An empty set takes every row.
        QSet<qint64> selected;
        QStringList expected;
    } cases[] = {
        {TGoodsPlanKind::Out, {1, 5}, {QStringLiteral("%1|25|10|125").arg(g10), QStringLiteral("%1|3||70").arg(g20)}},
        {TGoodsPlanKind::In, {},
         {QStringLiteral("%1|25|10|125").arg(g10), QStringLiteral("%1|2||75").arg(g20), QStringLiteral("%1|15|10|26").arg(g0),
          QStringLiteral("%1|1||130").arg(g10), QStringLiteral("%1|3||70").arg(g20)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(GoodsPlanRowsTable(c.kind).toStdString());
        const qint64 id = header(c.kind);
        auto ds = rows(g0);
        EXPECT_EQ(CopyRowsToGoodsPlan(db(), c.kind, id, ds.get(), c.selected), c.expected.size());
        QStringList stored;
        // A fractional quantity is stored as numerator and denominator, so 2.5 reads 25|10, while
        // a whole 2 has a null denominator and reads 2 followed by an empty part. Ordering by id
        // also checks that rows are inserted in statement order.
        for (const fb::VarArr &r : rowsOf(
                                                   QStringLiteral("select id_goods, quantity_all, quantity_all_dnmr, price from ")
                                                       + GoodsPlanRowsTable(c.kind) + QStringLiteral(" where ")
                                                       + GoodsPlanHeaderColumn(c.kind) + QStringLiteral(" = :h order by id"),
                                                   {Variant(id)}))
            stored << QStringLiteral("%1|%2|%3|%4").arg(r[0].toString(), r[1].toString(), r[2].toString(),
                                                        QString::number(r[3].toDouble()));
        EXPECT_EQ(stored, c.expected);
    }

    // The third insert fails: no row of the copy stays, the header does.
    const qint64 id = header(TGoodsPlanKind::Out);
    auto bad = rows(g0 + 100000);
    // The constraint name in the text ties the failure to the unknown goods ID. The empty
    // selection copies all rows, so two inserts have already succeeded by then.
    EXPECT_TRUE(ThrowsWithText([&] { CopyRowsToGoodsPlan(db(), TGoodsPlanKind::Out, id, bad.get(), {}); }, QStringLiteral("FK_GOODS_OUT_PLAN_ROWS_GOODS")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_out_plan_rows where id_goods_out_plan_headers = :h"), {Variant(id)}).toInt(), 0);
    // The header was saved by its own call before the copy began, so undoing the copy does not
    // reach it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_out_plan_headers where id = :h"), {Variant(id)}).toInt(), 1);
}
