// The request list's rules: which requests the filter controls list on the real schema, the
// total under the grids whatever the sort, the sorts, the colour of a request in editing and
// the variables of the list's print form.
#include "PReqFixture.h"

#include "PReqList.h"
#include "WinColors.h"

namespace {

// Runs the filter's query through the same steps in each case: the request element's statement,
// the conditions added for the filter, then a read into memory.
class purchasing_PReqList : public PReqTest
{
protected:
    // The IDs the filter lists, ascending.
    QList<qint64> Listed(const TPReqListFilter &f)
    {
        MemDataSet ds;
        // The statement and its parameter values come from one query object, so the values match
        // the conditions that were added.
        const TPReqListQuery q = PReqListQuery(tp2RefElementPReq().SQLText(), f);
        FDM->ReadQuery(&ds, q.SQL, q.ParamValues());
        QList<qint64> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // The query's own order does not matter here. Requests get rising IDs as they are
        // inserted, so expected lists can be written in order of insertion.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace

TEST_F(purchasing_PReqList, FiltersListWhatTheControlsAsk)
{
    // Three successive days let each date bound cut off a known part. The last two requests share
    // the 10th and differ only in what the updates below set.
    const DateTime d8 = dt::EncodeDate(2024, 3, 8), d9 = dt::EncodeDate(2024, 3, 9), d10 = dt::EncodeDate(2024, 3, 10);
    const qint64 editing = Preq(A, HA, false, 0, d8);
    const qint64 ready = Preq(A, HA, true, 0, d9);
    const qint64 sent = Preq(B, HB, true, 0, d10);
    const qint64 nullUse = Preq(B, 0, false, 0, d10);
    // Preq takes a bool and cannot write Null, so it is set by hand. A Null request is listed
    // without a readiness condition but matches neither CanUse 1 nor CanUse 2.
    Exec(QStringLiteral("update out_preq set can_use = null where id = :id"), {nullUse});
    Exec(QStringLiteral("update out_preq set date_sent = '2024-03-10 10:00' where id = :id"), {sent});

    // The filter is filled by position: readiness, sent state, supplier, a text left empty,
    // from-date, to-date. Zero means no condition. For example, {2, 2} takes the two ready
    // requests and keeps the one with a sent date. Both date bounds are inclusive, so d9 to d9
    // still lists the request of the 9th.
    struct Case
    {
        const char *what;
        TPReqListFilter f;
        QList<qint64> ids;
        QStringList conditions;
    } cases[] = {
        {"all", {}, {editing, ready, sent, nullUse}, {}},
        {"in editing: 0, not Null", {1}, {editing}, {"CannotUse"}},
        {"ready", {2}, {ready, sent}, {"CanUse"}},
        {"not sent", {0, 1}, {editing, ready, nullUse}, {"NotSent"}},
        {"sent and ready", {2, 2}, {sent}, {"CanUse", "Sent"}},
        {"supplier", {0, 0, B}, {sent, nullUse}, {"Org"}},
        {"from-date alone", {0, 0, 0, {}, d9}, {ready, sent, nullUse}, {"DateFrom"}},
        {"to-date alone", {0, 0, 0, {}, 0, d9}, {editing, ready}, {"DateTo"}},
        {"one day", {0, 0, A, {}, d9, d9}, {ready}, {"Org", "DateFrom", "DateTo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Listed(c.f), c.ids);
        // This base statement is never run; only the names of the added conditions are compared. A
        // condition too many is thus noticed even when it would not change the listed IDs.
        EXPECT_EQ(PReqListQuery(QStringLiteral("select 1 from out_preq z"), c.f).Conditions, c.conditions);
    }
}

TEST_F(purchasing_PReqList, TotalAndSorts)
{
    // The sums are 2.5 for this request and 10 * 100 + 1 * 0.25 = 1000.25 for the next, 1002.75
    // together. The third has no lines and must add nothing.
    const qint64 small = Preq(B, HB, true, 0, dt::EncodeDate(2024, 3, 9));
    Line(small, 0, 1, 2.5);
    const qint64 big = Preq(A, HA, true, 0, dt::EncodeDate(2024, 3, 10));
    Line(big, 0, 10, 100);
    Line(big, 0, 1, 0.25);
    const qint64 empty = Preq(A, HA, false, 0, dt::EncodeDate(2024, 3, 8));

    MemDataSet ds;
    FDM->ReadQuery(&ds, PReqListQuery(tp2RefElementPReq().SQLText(), {}).SQL, {});
    // Unlike Listed, this keeps the dataset's current order, since the order is what is tested.
    auto order = [&ds] {
        QList<qint64> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    };
    // Sort 0 puts both requests of Альфа before the one of Бета, the earlier date first although
    // it was inserted last. Sort 1 follows the dates 8, 9, 10. Sort 2 goes from the largest sum
    // down, with the request without lines at the end.
    const struct
    {
        int sort;
        QList<qint64> ids;
    } sorts[] = {{0, {empty, big, small}}, {1, {empty, small, big}}, {2, {big, small, empty}}};
    for (const auto &s : sorts) {
        SCOPED_TRACE(s.sort);
        SortPReqHeaders(ds, s.sort);
        EXPECT_EQ(order(), s.ids);
        // The total has to visit all rows, so it starts from the second one: a cursor left on the
        // first row or at the end would fail the check below.
        ds.First();
        ds.Next();
        EXPECT_DOUBLE_EQ(PReqListTotal(ds), 1002.75);
        EXPECT_EQ(ds.RecNo(), 2) << "the total leaves the current row";
    }

    // Lines: by ID, or by name, producer and price.
    Line(big, 0, 1, 3, QStringLiteral("Вата"));
    // The dearer Бинт is entered first, so the order of entry cannot pass for the order by price.
    Line(big, 0, 1, 2, QStringLiteral("Бинт"));
    Line(big, 0, 1, 1, QStringLiteral("Бинт"));
    MemDataSet lines;
    FDM->ReadQuery(&lines, tp2RefElementPReq().SQLTextDetail(), {big});
    auto column = [&lines](const char *name) {
        QStringList out;
        for (lines.First(); !lines.Eof(); lines.Next())
            out << lines.FieldByName(QString::fromLatin1(name))->AsString();
        return out;
    };
    // Line sets no producer, so lines of equal name are ordered by price alone.
    SortPReqLines(lines, 1);
    EXPECT_EQ(column("NAME"), (QStringList{"Аспирин", "Аспирин", "Бинт", "Бинт", "Вата"}));
    EXPECT_EQ(column("PRICE"), (QStringList{"0,25", "100", "1", "2", "3"}));
    SortPReqLines(lines, 0);
    QStringList ids = column("ID");
    // IDs are compared as numbers, because as text "10" would come before "9".
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); }));
}

TEST_F(purchasing_PReqList, ColoursOfARequestInEditing)
{
    // A font of 0 and a background of clNone mean that no colour is chosen, and each is judged
    // separately. Null readiness is coloured like 0 here, although the filter for requests in
    // editing leaves Null out. A ready request gets neither colour.
    const struct
    {
        Variant canUse;
        quint32 font, background;
        bool fontSet, backgroundSet;
    } cases[] = {
        {Variant(0), 0x0000FFu, 0x00FF00u, true, true},
        {Variant::null(), 0x0000FFu, clNone, true, false},
        {Variant(0), 0u, 0x00FF00u, false, true},
        {Variant(1), 0x0000FFu, 0x00FF00u, false, false},
    };
    for (const auto &c : cases) {
        const TPReqRowColours r = PReqRowColours(c.canUse, c.font, c.background);
        EXPECT_EQ(r.HasFont, c.fontSet);
        EXPECT_EQ(r.HasBackground, c.backgroundSet);
        if (r.HasFont)
            EXPECT_EQ(r.Font, c.font);
    }
}

TEST_F(purchasing_PReqList, PrintVariablesAreQuotedStrings)
{
    TPReqListFilter f;
    f.CanUse = 1;
    f.Sent = 2;
    f.Org = A;
    // The apostrophe must come out doubled, or it would end the quoted value early.
    f.OrgName = QStringLiteral("О'Нил");
    f.DateFrom = dt::EncodeDate(2024, 3, 9);
    f.SortHeaders = 2;
    f.Sort = 1;
    const auto vars = PReqListPrintVariables(f);
    QStringList lines;
    for (const auto &[name, value] : vars)
        lines << name + QLatin1Char('=') + value;
    // The comparison covers the order of the variables and the case of their names too. The
    // to-date that was not set still yields a variable, with an empty string, and the untouched
    // storno filter yields '0'.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("VarSort='Товар,Производитель,Цена'"), QStringLiteral("VarSortHeaders='Суммы'"),
                                  QStringLiteral("VarFilterCanUse='1'"), QStringLiteral("VarFilterSent='2'"),
                                  QStringLiteral("VarFilterOrg='%1'").arg(A), QStringLiteral("VARFilterORGName='О''Нил'"),
                                  QStringLiteral("VarFilterDateFrom='09.03.2024'"), QStringLiteral("varFilterDateTo=''"),
                                  QStringLiteral("varFilterStorno='0'")}));
}
