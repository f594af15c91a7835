// The price-list workplace's rules: the row statement under every registration filter, the
// counters, the button states, clearing and deleting a header, and the dosage-form position.
#include "PricesFixture.h"

#include "ElementPricesUnit.h"
#include "PricesList.h"

namespace {

// Our row count for a query.
qint64 rowsOf(TDM *dm, const TPricesRowsQuery &q)
{
    // Counts the rows actually fetched, so the full statement has to run, its sort order included.
    MemDataSet ds;
    dm->ReadQuery(&ds, TPricesList::RowsSQL(q));
    return ds.RecordCount();
}

} // namespace

using purchasing_Prices = PricesTest;

TEST_F(purchasing_Prices, PricesRowsAndCountersEqualPlainCountsForEveryFilter)
{
    // The registration conditions written out plainly, per filter index (empty: no condition).
    const QStringList plain = {
        QString(),
        QStringLiteral("id_goods is not null and (name_producer_original is null or id_producers is not null)"),
        QStringLiteral("id_goods is not null"),
        QStringLiteral("id_producers is not null"),
        QStringLiteral("id_goods is null or (name_producer_original is not null and id_producers is null)"),
        QStringLiteral("id_goods is null"),
        QStringLiteral("name_producer_original is not null and id_producers is null"),
        QString(),
    };
    // The position in plain is the filter index, so a filter added to the program needs its
    // condition here at the same place.
    ASSERT_EQ(plain.size(), int(PriceRowsRegistrationFilters().size()));

    // The two lists grow in step: ours takes a figure from the program, script the plain statement
    // that must give the same figure. They are compared by position, so an addition to one needs
    // its partner at the same place in the other.
    QStringList ours, script;
    for (bool all : {false, true}) {
        for (int f = 0; f < plain.size(); ++f) {
            TPricesRowsQuery q;
            q.AllLists = all;
            // The header is set even when all lists are asked for; AllLists must then override it,
            // as the plain condition becomes 1=1.
            q.HeaderID = Alpha;
            q.FilterRegistered = f;
            // Sort values 0 to 3 take turns over the filters; the order must not change the number
            // of rows.
            q.Sort = TPricesSort(f % 4);
            ours << QString::number(rowsOf(dm(), q));
            // The filter condition is added in brackets below, since "and" binds tighter than "or"
            // and rows of other lists would otherwise be counted.
            QString where = all ? QStringLiteral("1=1") : QStringLiteral("id_prices_headers = %1").arg(Alpha);
            if (!plain[f].isEmpty())
                where += QStringLiteral(" and (%1)").arg(plain[f]);
            script << QStringLiteral("select count(*) from prices_rows where %1;").arg(where);
        }
        // Header id 0 asks for the counters over all lists.
        const TPricesCounters c = TPricesCounters::Read(db(), all ? 0 : Alpha);
        // The order of these seven counters must match the order of the seven conditions below.
        for (qint64 v : {c.All, c.GoodsReg(), c.GoodsNoReg, c.ProducersReg, c.ProducersNoReg, c.AllReg(), c.AllNoReg})
            ours << QString::number(v);
        const QString scope = all ? QStringLiteral("1=1") : QStringLiteral("id_prices_headers = %1").arg(Alpha);
        for (const QString &cond : {QStringLiteral("1=1"), QStringLiteral("id_goods is not null"), QStringLiteral("id_goods is null"),
                                    QStringLiteral("id_producers is not null"),
                                    QStringLiteral("name_producer_original is not null and id_producers is null"),
                                    QStringLiteral("not (id_goods is null or (name_producer_original is not null and id_producers is null))"),
                                    QStringLiteral("id_goods is null or (name_producer_original is not null and id_producers is null)")})
            script << QStringLiteral("select count(*) from prices_rows where %1 and (%2);").arg(scope, cond);
    }
    // The list of one header, as the fixture made it: 120 rows, odd ones registered, 30 with an unknown producer.
    EXPECT_EQ(ours.mid(0, 8), (QStringList{"120", "60", "60", "0", "60", "60", "30", "120"}));
    // Fixed numbers catch a mistake shared by both ways of counting. Rows naming a producer have
    // numbers divisible by 4, so they are even and already lack goods: the last counter is 60, not
    // 60 + 30.
    EXPECT_EQ(ours.mid(8, 7), (QStringList{"120", "60", "60", "0", "30", "60", "60"}));

    // isql opens the same database from outside, so figures that need dm() or db() must be
    // collected before this point.
    CloseDM();
    const QString out = testdb::Isql(path(), QStringLiteral("set heading off;\n") + script.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QStringList counted;
    // isql pads its numbers and puts blank lines between results; what remains is one number per
    // statement.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            counted << line.trimmed();
    EXPECT_EQ(counted, ours);
}

TEST_F(purchasing_Prices, PricesCountersShowSharesAndBlankWithoutRows)
{
    const TPricesCounters c = TPricesCounters::Read(db(), Alpha);
    // Shares are taken of the list's total: 60 of 120 rows, then 30 of 120.
    EXPECT_EQ(c.Percent(c.GoodsReg()), QStringLiteral("=50%"));
    EXPECT_EQ(c.Percent(c.ProducersNoReg), QStringLiteral("=25%"));
    const TPricesCounters empty = TPricesCounters::Read(db(), Gamma);
    EXPECT_EQ(empty.All, 0);
    // With a total of 0 there is nothing to divide by, and the share is an empty text rather than
    // "=0%".
    EXPECT_EQ(empty.Percent(0), QString());
}

TEST_F(purchasing_Prices, PricesButtonsFollowTheState)
{
    struct Case
    {
        const char *what;
        TPricesButtonsInput in;
        // RefreshIsStop New Change/Delete/Clear NewRow/Import DelRow Reg RegGoods
        QString want;
    };
    auto in = [](bool inFunction, bool headersOpen, bool headersEmpty, bool rowsOpen, bool hasRow, int withProducers) {
        TPricesButtonsInput i;
        i.InFunction = inFunction;
        i.HeadersOpen = headersOpen;
        i.HeadersEmpty = headersEmpty;
        i.RowsOpen = rowsOpen;
        i.HasRow = hasRow;
        i.GoodsWithProducers = withProducers;
        return i;
    };
    // Reading the digits: "0111011" has DelRow off because there is no current row, while Reg
    // stays on. An empty header list blocks NewRow even with rows open, goods with producers turn
    // RegGoods off, and a running registration leaves just the refresh button, now acting as stop.
    const Case cases[] = {
        {"closed", in(false, false, true, false, false, 0), QStringLiteral("0100001")},
        {"headers, no rows open", in(false, true, false, false, false, 0), QStringLiteral("0110001")},
        {"empty header list", in(false, true, true, true, false, 0), QStringLiteral("0100011")},
        {"rows open, no row", in(false, true, false, true, false, 0), QStringLiteral("0111011")},
        {"a current row", in(false, true, false, true, true, 0), QStringLiteral("0111111")},
        {"goods with producers", in(false, true, false, true, true, 1), QStringLiteral("0111110")},
        {"registration by hand running", in(true, true, false, true, true, 0), QStringLiteral("1000000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TPricesButtons b = TPricesButtons::Check(c.in);
        // These equalities let one digit of want stand for a whole group of buttons. ChangeRow is
        // off in every case and so has no digit.
        EXPECT_EQ(b.Change, b.Delete);
        EXPECT_EQ(b.Change, b.Clear);
        EXPECT_EQ(b.NewRow, b.Import);
        EXPECT_EQ(b.RegGoods, b.RegProducers);
        EXPECT_FALSE(b.ChangeRow);
        QString got;
        for (bool v : {b.RefreshIsStop, b.New, b.Change, b.NewRow, b.DelRow, b.Reg, b.RegGoods})
            got += v ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(purchasing_Prices, PricesHeaderClearAndDeleteCopyRowsAndStayWholeOnFailure)
{
    // Counted before the clearing, because afterwards the rows exist only as copies in
    // prices_rows_del.
    const qint64 betaRows = Count(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h"), {Beta});
    EXPECT_EQ(ClearPriceHeader(db(), Beta), betaRows);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h"), {Beta}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows_del where id_prices_headers = :h"), {Beta}), betaRows);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_headers where id = :h"), {Beta}), 1);
    // Clearing a list that has no rows is not an error; it reports 0 rows.
    EXPECT_EQ(ClearPriceHeader(db(), Gamma), 0);

    // A header something else still points to: the delete fails and the rows stay.
    Exec(QStringLiteral("create table t_holds_header (id_h bigint references prices_headers (id))"));
    Exec(QStringLiteral("insert into t_holds_header values (:h)"), {Alpha});
    // The foreign key refuses the removal of the header. The two counts below show that the row
    // deletion and the copying are undone with it: 120 rows stay and no copy is left.
    EXPECT_FALSE(Refusal([&] { DeletePriceHeader(db(), Alpha); }).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h"), {Alpha}), 120);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows_del where id_prices_headers = :h"), {Alpha}), 0);

    // Removing the referring row is enough; the table and its constraint stay in place.
    Exec(QStringLiteral("delete from t_holds_header"));
    EXPECT_EQ(DeletePriceHeader(db(), Alpha), 120);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_headers where id = :h"), {Alpha}), 0);
    // The copies keep the id of their header although that header is gone.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows_del where id_prices_headers = :h"), {Alpha}), 120);
}

TEST_F(purchasing_Prices, PricesFormPosReadsSnapsAndWrites)
{
    // Every character 10 pixels wide.
    const formpos::WidthFn w = [](int n) { return n * 10; };
    const QString name = QStringLiteral("Аспирин таб 500мг");
    // "Аспирин" 1..7, blank 8, "таб" 9..11, blank 12, "500мг" 13..17.
    struct Case
    {
        // track is a pixel offset; read and snapped are character positions counted from 1, with 0
        // for the start of the name.
        int track;
        int read, snapped;
    };
    // At 10 pixels a character, offset 25 lies in the third character and 105 in the eleventh.
    // Offset 500 already reads as 13, the start of the last word, not as the last character.
    const Case cases[] = {
        {0, 0, 0},     // the first character
        {12, 0, 0},    // the second character reads as 0
        {25, 3, 0},    // inside the first word: snaps to its start
        {85, 9, 9},    // the first character of "таб"
        {105, 11, 9},  // inside "таб"
        {78, 8, 9},    // on the blank: the next word
        {500, 13, 13}, // past the end: the last word
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.track);
        EXPECT_EQ(formpos::FromTrack(name, c.track, w), c.read);
        EXPECT_EQ(formpos::Snap(name, c.track, w), c.snapped);
    }
    // Eight characters come before position 9, which makes 80 pixels, and the result lies 2 pixels
    // further, inside the ninth character. That is why reading 82 back gives 9 again.
    EXPECT_EQ(formpos::ToTrack(9, w), 82);
    EXPECT_EQ(formpos::FromTrack(name, formpos::ToTrack(9, w), w), 9);
    EXPECT_EQ(formpos::ToTrack(0, w), 0);
}
