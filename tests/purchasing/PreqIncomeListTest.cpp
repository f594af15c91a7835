// The register of customer requests on the test database: amounts, filters, totals and the
// writes of its commands.
#include "PreqIncomeFixture.h"

#include "PreqIncomeList.h"

#include <QSet>

namespace {

// The list of the filter, loaded as the register loads it.
void LoadPreqIncome(TDM *dm, MemDataSet &ds, const TPreqIncomeFilter &f)
{
    const TPreqIncomeQuery q = PreqIncomeListQuery(f);
    dm->ReadQuery(&ds, q.SQL, q.ParamValues());
}

// A null amount prints as "null", so the expected strings tell a request with nothing shipped from
// one whose shipped sum is 0.
QString PreqMoney(const Variant &v) { return v.isNullOrEmpty() ? QStringLiteral("null") : v.toCurrency().toPlainString(); }

} // namespace

// NowDate cuts off the shipments. P1 shipped 2 × 100 on 03-05 and 1/2 × 50 on 03-08, so 03-06
// counts 200 and leaves 25, 03-04 counts none, and 0 sets no cut and counts all 225. P2 is closed,
// yet its 30 still stands as unshipped.
TEST_F(PreqIncomeTest, AmountsWithAndWithoutExecutionDate)
{
    struct Case { DateTime nowDate; QStringList expected; };
    // ID order: P1 then P2; P3 has no rows and no line. Columns: SUMMA, SUMMA_CARDS, SUMMA_RS, SUMMA_WO_RS, SUMMA_WO_CARDS.
    const Case cases[] = {
        {0, {QStringLiteral("225|200|225|0|25"), QStringLiteral("30|30|null|30|0")}},
        {D(2024, 3, 6), {QStringLiteral("225|200|200|25|25"), QStringLiteral("30|30|null|30|0")}},
        {D(2024, 3, 4), {QStringLiteral("225|200|null|225|25"), QStringLiteral("30|30|null|30|0")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nowDate);
        TPreqIncomeFilter f;
        f.NowDate = c.nowDate;
        f.Order = 3;
        MemDataSet ds;
        LoadPreqIncome(dm(), ds, f);
        QStringList got;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cols;
            for (const char *n : {"SUMMA", "SUMMA_CARDS", "SUMMA_RS", "SUMMA_WO_RS", "SUMMA_WO_CARDS"})
                cols << PreqMoney(ds.FieldByName(QLatin1String(n))->Value());
            got << cols.join(QLatin1Char('|'));
        }
        EXPECT_EQ(got, c.expected);
    }
}

// P3 is in none of the expected lists, even where its date fits, because a request without rows
// gives no line.
TEST_F(PreqIncomeTest, FiltersSelectTheRequests)
{
    // The expected requests are pointers to members, resolved on the running test object. The
    // fixture keeps the IDs public for this: a derived test class may not form &PreqIncomeTest::P1
    // for a protected member.
    struct Case { const char *name; std::function<void(TPreqIncomeFilter &)> set; std::vector<qint64 PreqIncomeTest::*> expected; };
    // P1 has one unfixed row among its two and so counts as not distributed. With a NowDate the
    // close date is judged as of that day: P2, closed on 03-04, is still active on 03-03 and
    // closed on 03-04 itself. Typed text is trimmed and found anywhere in the name; a quote stays
    // part of the text and matches nothing. Both date bounds include their own day.
    const Case cases[] = {
        {"all", [](TPreqIncomeFilter &) {}, {&PreqIncomeTest::P1, &PreqIncomeTest::P2}},
        {"not distributed", [](TPreqIncomeFilter &f) { f.PRFilter = 1; }, {&PreqIncomeTest::P1}},
        {"fixed", [](TPreqIncomeFilter &f) { f.PRFilter = 2; }, {&PreqIncomeTest::P2}},
        {"active", [](TPreqIncomeFilter &f) { f.DateClose = 1; }, {&PreqIncomeTest::P1}},
        {"closed", [](TPreqIncomeFilter &f) { f.DateClose = 2; }, {&PreqIncomeTest::P2}},
        {"active on 03-03", [](TPreqIncomeFilter &f) { f.DateClose = 1; f.NowDate = D(2024, 3, 3); },
         {&PreqIncomeTest::P1, &PreqIncomeTest::P2}},
        {"closed on 03-03", [](TPreqIncomeFilter &f) { f.DateClose = 2; f.NowDate = D(2024, 3, 3); }, {}},
        {"closed on 03-04", [](TPreqIncomeFilter &f) { f.DateClose = 2; f.NowDate = D(2024, 3, 4); }, {&PreqIncomeTest::P2}},
        {"typed customer", [](TPreqIncomeFilter &f) { f.OrgText = QStringLiteral(" Ромашка "); },
         {&PreqIncomeTest::P1, &PreqIncomeTest::P2}},
        {"typed customer, one", [](TPreqIncomeFilter &f) { f.OrgText = QStringLiteral("Плюс"); }, {&PreqIncomeTest::P2}},
        {"typed text with a quote", [](TPreqIncomeFilter &f) { f.OrgText = QStringLiteral("x' or 1=1 --"); }, {}},
        {"search text", [](TPreqIncomeFilter &f) { f.AdvInfo = QStringLiteral("911"); }, {&PreqIncomeTest::P2}},
        {"date from", [](TPreqIncomeFilter &f) { f.MinDate = D(2024, 3, 2); }, {&PreqIncomeTest::P2}},
        {"term to", [](TPreqIncomeFilter &f) { f.MaxSrok = D(2024, 3, 5); }, {&PreqIncomeTest::P1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPreqIncomeFilter f;
        f.Order = 3;
        c.set(f);
        MemDataSet ds;
        LoadPreqIncome(dm(), ds, f);
        std::vector<qint64> got, expected;
        for (ds.First(); !ds.Eof(); ds.Next())
            got.push_back(ds.FieldByName(QStringLiteral("ID"))->Value().toInt64());
        for (auto m : c.expected)
            expected.push_back(this->*m);
        EXPECT_EQ(got, expected);
    }
    TPreqIncomeFilter byId;
    byId.IdOrg = C1;
    byId.OrgText = QStringLiteral("Плюс"); // a chosen ID wins over the text
    // One parameter means that the ID alone reaches the query; with the text applied as well
    // nothing would be found, since C1's name does not contain it. C1 also owns P3, but only P1
    // has rows, hence one record.
    EXPECT_EQ(PreqIncomeListQuery(byId).Params.size(), 1u);
    MemDataSet ds;
    LoadPreqIncome(dm(), ds, byId);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("ООО Ромашка"));
}

// As of 03-06 P1 has 225 with 25 unshipped, and P2 has 30, all unshipped but closed. The total is
// 255, the open remainder is P1's 25, and 25 + 0 is not fixed to lots, so both derived sums are
// 255 - 25 = 230.
TEST_F(PreqIncomeTest, TotalsCountOverdueOnlyForOpenRequests)
{
    TPreqIncomeFilter f;
    f.NowDate = D(2024, 3, 6);
    MemDataSet ds;
    LoadPreqIncome(dm(), ds, f);
    const TPreqIncomeTotals t = PreqIncomeTotals(ds, D(2024, 3, 10));
    EXPECT_EQ(t.Summa.toPlainString(), QStringLiteral("255"));
    EXPECT_EQ(t.WithoutClose.toPlainString(), QStringLiteral("25")) << "P2 is closed";
    EXPECT_EQ(t.Prosroch.toPlainString(), QStringLiteral("25"));
    EXPECT_EQ(t.WithoutKart.toPlainString(), QStringLiteral("25"));
    EXPECT_EQ(t.CloseSumma().toPlainString(), QStringLiteral("230"));
    EXPECT_EQ(t.KartSumma().toPlainString(), QStringLiteral("230"));
    // P1's term is 03-05, and a request becomes overdue only once that day is over.
    EXPECT_EQ(PreqIncomeTotals(ds, D(2024, 3, 5)).Prosroch.toPlainString(), QStringLiteral("0")) << "term not yet past";

    // "Фильтровать таблицу" with no marks: nothing passes.
    const TPreqIncomeTotals none = PreqIncomeTotals(ds, D(2024, 3, 10), [](qint64) { return false; });
    EXPECT_EQ(none.Summa, Currency());
    EXPECT_EQ(none.Prosroch, Currency());
    EXPECT_EQ(none.KartSumma(), Currency());
}

// When max lies after now, the date that was not just changed takes the value of the other. For
// 03-05 and 03-09, changing now pulls max back to 03-05, and changing max moves now to 03-09. A
// max before now is left alone, and a now of 0 stays unset.
TEST_F(PreqIncomeTest, DatesCoupling)
{
    struct Case { DateTime now, max; bool nowChanged; DateTime expNow, expMax; };
    const Case cases[] = {
        {D(2024, 3, 5), D(2024, 3, 9), true, D(2024, 3, 5), D(2024, 3, 5)},
        {D(2024, 3, 5), D(2024, 3, 9), false, D(2024, 3, 9), D(2024, 3, 9)},
        {D(2024, 3, 9), D(2024, 3, 5), true, D(2024, 3, 9), D(2024, 3, 5)},
        {0, D(2024, 3, 5), false, 0, D(2024, 3, 5)},
    };
    for (const Case &c : cases) {
        DateTime now = c.now, max = c.max;
        CouplePreqIncomeDates(now, max, c.nowChanged);
        EXPECT_EQ(now, c.expNow);
        EXPECT_EQ(max, c.expMax);
    }
}

TEST_F(PreqIncomeTest, CloseMarksAndDelete)
{
    const DateTime today = D(2024, 3, 10);
    // With the first argument false a stored close date is kept and an empty one gives today; with
    // true, today replaces the stored date.
    EXPECT_EQ(PreqIncomeCloseDate(false, Variant::null(), today), today);
    EXPECT_EQ(PreqIncomeCloseDate(false, Variant::fromDateTime(D(2024, 3, 4)), today), D(2024, 3, 4)) << "the same date again";
    EXPECT_EQ(PreqIncomeCloseDate(true, Variant::fromDateTime(D(2024, 3, 4)), today), today);

    // P2 already has the close date 03-04, so its new value shows that this write overwrites a
    // stored date.
    PreqIncomeSetDateClose(db(), {P1, P2}, today);
    EXPECT_EQ(Rows(QStringLiteral("select date_close from in_preq where id in (:a, :b) order by id"), {P1, P2}),
              QStringList({QStringLiteral("10.03.2024"), QStringLiteral("10.03.2024")}));

    EXPECT_FALSE(PreqIncomeToggleExport(db(), P1).isNull());
    EXPECT_TRUE(PreqIncomeToggleExport(db(), P1).isNull());
    EXPECT_TRUE(Value(QStringLiteral("select date_export from in_preq where id = :id"), {P1}).isNull());

    // P1 is deleted here because it has both rows and an additional value, which must go with it,
    // and shipments that refer to its rows.
    PreqIncomeDelete(db(), P1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq_rows where id_in_preq = :id"), {P1}).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq_adv_values where id_in_preq = :id"), {P1}).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq where id = :id"), {P1}).toInt64(), 0);
}

TEST_F(PreqIncomeTest, CloseAllSkipsUnshippedAndClosedAndFailsAsAWhole)
{
    // P4, P5: fully shipped, open.
    const qint64 p4 = Request(C1, D(2024, 3, 4), QString());
    Ship(Row(p4, 1, 1, 10, 0), D(2024, 3, 4), 1, 1);
    const qint64 p5 = Request(C2, D(2024, 3, 5), QString());
    Ship(Row(p5, 1, 1, 10, 0), D(2024, 3, 5), 1, 1);

    TPreqIncomeFilter f;
    f.NowDate = D(2024, 3, 6); // P1 keeps 25 unshipped
    f.Order = 3;
    {
        Exec(QStringLiteral("create exception e_preq_test 'refused'"));
        // Only the closing of p5 is refused, so p4 could be closed by itself. The count of 1 below
        // is P2's earlier closing; 2 would mean that p4 stayed closed although the call failed.
        Exec(QStringLiteral("create trigger preq_test_bu for in_preq before update as begin "
                            "if (new.id = ") + QString::number(p5) + QStringLiteral(" and new.date_close is not null) then exception e_preq_test; end"));
        MemDataSet ds;
        LoadPreqIncome(dm(), ds, f);
        EXPECT_ANY_THROW(PreqIncomeCloseAll(db(), ds));
        EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq where date_close is not null")).toInt64(), 1) << "none closed";
        Exec(QStringLiteral("drop trigger preq_test_bu"));
    }
    MemDataSet ds;
    // The list is read afresh after the failed attempt. P1 is passed over for its 25 unshipped,
    // and P2 keeps its old close date.
    LoadPreqIncome(dm(), ds, f);
    const std::vector<qint64> closed = PreqIncomeCloseAll(db(), ds);
    EXPECT_EQ(closed, (std::vector<qint64>{p4, p5}));
    EXPECT_TRUE(Value(QStringLiteral("select date_close from in_preq where id = :id"), {P1}).isNull());
    EXPECT_EQ(Value(QStringLiteral("select date_close from in_preq where id = :id"), {P2}).toDateTime(), D(2024, 3, 4));

    // Only the rows shown count while the list is filtered to the marks.
    Exec(QStringLiteral("update in_preq set date_close = null where id = :id"), {p4});
    MemDataSet again;
    LoadPreqIncome(dm(), again, f);
    // p4 is open and fully shipped, but the predicate hides it; P1 passes the predicate and still
    // has 25 unshipped. So nothing is closed.
    EXPECT_TRUE(PreqIncomeCloseAll(db(), again, [&](qint64 id) { return id == P1; }).empty());
}
