// The search window's statement, the rejected-series window's list and counters, and the
// record editor's rules, over a small register.
#include "BadSeriesFixture.h"

#include "BadSeriesListQuery.h"
#include "SearchInBadSeriesQuery.h"
#include "p2RefElementBadSeriesUnit.h"

namespace {

// The same four series under two letters are built before every test, and the cases compare just
// the series IDs a statement returns. A series yields a row per registration, or one row when it
// has none, so the full list is S1, S2, S3, S3, S4. Adding a series or a registration here shifts
// the expected IDs and counters of both query tests.
class registers_BadSeriesQueries : public registers_BadSeries
{
protected:
    qint64 L1 = 0, L2 = 0, Repeal = 0, Aspirin = 0, AspirinB = 0, Iod = 0, Prod = 0;
    qint64 S1 = 0, S2 = 0, S3 = 0, S4 = 0;
    void SetUp() override
    {
        registers_BadSeries::SetUp();
        L1 = Letter(QStringLiteral("2024-01-10"), QStringLiteral("01И-100"));
        L2 = Letter(QStringLiteral("2024-03-10"), QStringLiteral("02И-200"));
        Repeal = Letter(QStringLiteral("2024-05-01"), QStringLiteral("Отмена-1"));
        Prod = Producer(QStringLiteral("Фарм"));
        // Both goods carry synonym group 7. S1 is registered to AspirinB alone, so finding it by
        // Aspirin proves that the group is followed.
        Aspirin = Goods(QStringLiteral("Аспирин Кардио"), Variant(qint64(7)));
        AspirinB = Goods(QStringLiteral("Аспирин-С"), Variant(qint64(7)));
        Iod = Goods(QStringLiteral("Йод"));
        // AB12 is the beginning of AB123, which lets the cases tell a whole match (S1) from a
        // contained one (S1 and S3).
        S1 = Series(L1, QStringLiteral("Аспирин"), QStringLiteral("AB12"));
        S2 = Series(L1, QStringLiteral("Бинт"), QStringLiteral("X_1"));
        S3 = Series(L2, QStringLiteral("Зеленка"), QStringLiteral("AB123"));
        S4 = Series(L2, QStringLiteral("Вата"), QStringLiteral("Q7"));
        // S3 gets two registrations and so two rows, while S2 and S4 get none and cover the
        // unregistered side. S1's is the one registration with a producer.
        Reg(S1, AspirinB, V(Prod));
        Reg(S3, Iod);
        Reg(S3, Aspirin);
        // S2 alone is repealed, for the repeal letter case, and takes the form needed by the case
        // that types name and form together.
        Exec(QStringLiteral("update bad_series set id_bad_s_letters_repeal = :r, form = 'таб' where id = :id"), {V(Repeal), V(S2)});
    }
    // The series IDs of the rows, sorted.
    static QList<qint64> SortedIds(MemDataSet &ds)
    {
        QList<qint64> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("ID"))->Value().toInt64();
        // Sorting frees the comparison from the statement's own order. Duplicates stay, since a
        // lost or doubled S3 row must show.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<qint64> Search(const TSearchInBadSeriesCriteria &c)
    {
        MemDataSet ds;
        RunSearchInBadSeries(dm(), c, &ds);
        return SortedIds(ds);
    }
    QList<qint64> List(const TBadSeriesListFilter &f)
    {
        const TBadSeriesListStatement st = BuildBadSeriesListSQL(f);
        MemDataSet ds;
        dm()->ReadQuery(&ds, st.SQL, st.Params);
        return SortedIds(ds);
    }
    // One row of a table of cases: criteria of type T and the IDs they list.
    template <class T>
    struct Case
    {
        const char *What;
        T Criteria;
        QList<qint64> Ids;
    };
    template <class T, class Fill>
    static T Make(Fill fill)
    {
        T c;
        fill(c);
        return c;
    }
    template <class T, class Run>
    static void ExpectCases(const std::vector<Case<T>> &cases, Run run)
    {
        for (const Case<T> &c : cases) {
            SCOPED_TRACE(c.What);
            QList<qint64> expected = c.Ids;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(run(c.Criteria), expected);
        }
    }
};

} // namespace

TEST_F(registers_BadSeriesQueries, SearchCriteria)
{
    using Crit = TSearchInBadSeriesCriteria;
    auto crit = [](auto fill) { return Make<Crit>(fill); };
    // Series text is compared regardless of case and blanks: "ab 12" finds S1. Aspirin gives S1
    // through AspirinB and S3 once, because S3's other registration, to Iod, does not fit the
    // goods. The range from 1 February to 1 April takes in L2 of 10 March and leaves out L1 of 10
    // January.
    const std::vector<Case<Crit>> cases = {
        {"exact series", crit([](auto &c) { c.Seria = QStringLiteral("ab 12"); c.SeriaEqual = true; }), {S1}},
        {"contained series", crit([](auto &c) { c.Seria = QStringLiteral("AB12"); }), {S1, S3, S3}},
        {"underscore stays a wildcard", crit([](auto &c) { c.Seria = QStringLiteral("X_1"); c.SeriaEqual = true; }), {S2}},
        {"synonym group", crit([this](auto &c) { c.IDGoods = Aspirin; }), {S1, S3}},
        {"goods without group", crit([this](auto &c) { c.IDGoods = Iod; }), {S3}},
        {"typed goods: own name", crit([](auto &c) { c.GoodsText = QStringLiteral("бинт"); }), {S2}},
        {"typed goods: registered name", crit([](auto &c) { c.GoodsText = QStringLiteral("йод"); }), {S3}},
        {"quote in text is a value", crit([](auto &c) { c.GoodsText = QStringLiteral("x' or 1=1 --"); }), {}},
        {"producer", crit([this](auto &c) { c.IDProducer = Prod; }), {S1}},
        {"letter", crit([this](auto &c) { c.IDLetter = L2; }), {S3, S3, S4}},
        {"repeal letter", crit([this](auto &c) { c.IDLetterRepeal = Repeal; }), {S2}},
        {"dates", crit([](auto &c) { c.DateFrom = dt::EncodeDate(2024, 2, 1); c.DateTo = dt::EncodeDate(2024, 4, 1); }), {S3, S3, S4}},
        {"reason", crit([](auto &c) { c.Reason = QStringLiteral("соотв"); }), {S1, S2, S3, S3, S4}},
        {"unregistered only without goods", crit([](auto &c) { c.Seria = QStringLiteral("Q7"); }), {S4}},
    };
    ExpectCases(cases, [this](const Crit &c) { return Search(c); });
}

TEST_F(registers_BadSeriesQueries, ListFiltersSortsAndCounters)
{
    using Flt = TBadSeriesListFilter;
    auto flt = [](auto fill) { return Make<Flt>(fill); };
    // RegStatus 1 keeps registered rows and 2 the others; the default filter {} keeps both.
    // Without SeriaLike "ab12" must equal the whole series and gives S1; with it AB123 fits as
    // well. The typed goods text covers name and form together: "бинт  таб" finds S2, whose two
    // parts sit in separate columns.
    const std::vector<Case<Flt>> cases = {
        {"all, one row per registration", {}, {S1, S2, S3, S3, S4}},
        {"registered", flt([](auto &f) { f.RegStatus = 1; }), {S1, S3, S3}},
        {"unregistered", flt([](auto &f) { f.RegStatus = 2; }), {S2, S4}},
        {"letter chosen", flt([this](auto &f) { f.IDLetter = L1; }), {S1, S2}},
        {"letter typed", flt([](auto &f) { f.LetterText = QStringLiteral("02и"); }), {S3, S3, S4}},
        {"goods text name  form", flt([](auto &f) { f.GoodsText = QStringLiteral("бинт  таб"); }), {S2}},
        {"series whole", flt([](auto &f) { f.Seria = QStringLiteral("ab12"); }), {S1}},
        {"series similar", flt([](auto &f) { f.Seria = QStringLiteral("ab12"); f.SeriaLike = true; }), {S1, S3, S3}},
        {"goods chosen", flt([this](auto &f) { f.IDGoods = Iod; }), {S3}},
        {"entry dates today", flt([](auto &f) { f.EntryFrom = dt::Date(); f.EntryTo = dt::Date(); }), {S1, S2, S3, S3, S4}},
        {"entry dates past", flt([](auto &f) { f.EntryTo = dt::EncodeDate(2000, 1, 1); }), {}},
    };
    ExpectCases(cases, [this](const Flt &f) { return List(f); });
    // Runs the statement with each sort choice to show that it executes and loses no rows; the
    // order itself is not checked.
    for (int sort = 0; sort < BadSeriesSortNames().size(); ++sort) {
        TBadSeriesListFilter f;
        f.Sort = sort;
        EXPECT_EQ(List(f).size(), 5) << sort;
    }
    // Counters count series, not registration rows: 4 here, against the 5 rows of the list.
    const TBadSeriesCounters c = ReadBadSeriesCounters(dm(), {});
    EXPECT_EQ(c.Total, 4);
    EXPECT_EQ(c.Unregistered, 4); // S3's registrations carry no producer, S2 and S4 have none
    EXPECT_EQ(c.NoGoods, 2);
    EXPECT_DOUBLE_EQ(c.Percent(), 100.0);
    // One of three is 33.33 percent and comes out with one decimal; empty counters must give 0
    // instead of dividing by zero.
    EXPECT_DOUBLE_EQ((TBadSeriesCounters{3, 1, 0, 0}).Percent(), 33.3);
    EXPECT_DOUBLE_EQ((TBadSeriesCounters{}).Percent(), 0.0);

    // Setting the mark writes a row under the series ID and clearing it deletes that row, which
    // the unfiltered count of 0 confirms.
    SetBadSeriesRepealChecked(dm(), S2, true);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_repeal_check where id = :id"), {V(S2)}).toInt(), 1);
    SetBadSeriesRepealChecked(dm(), S2, false);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_repeal_check")).toInt(), 0);
}

TEST_F(registers_BadSeriesQueries, EditorRulesAndStoredRecord)
{
    Tp2RefElementBadSeries e;
    TBadSeriesEditState s;
    s.IDGoods = Iod;
    s.GoodsText = QStringLiteral("Йод");
    s.Form = QStringLiteral("р-р");
    s.IDLetter = L1;
    s.Seria = QStringLiteral(" A1");
    s.IDProducer = Prod;
    s.ProducerText = QStringLiteral("Фарм");
    s.CountryText = QStringLiteral("Италия");
    BadSeriesStateToValues(s, e);
    e.Insert();
    // With a goods ID the name is stored but the form is dropped to null. A chosen producer is
    // stored by ID without its text, while the country, which has no ID here, keeps its text. The
    // leading blank of " A1" survives.
    EXPECT_EQ(Rows(QStringLiteral("select name, form, seria, id_goods, name_producers, id_producers, name_countries, "
                                  "code from bad_series where id = :id"),
                   {V(e.IDInt())}),
              QStringList{QStringLiteral("Йод|null| A1|%1|null|%2|Италия|null").arg(Iod).arg(Prod)});

    // Typed goods keeps both texts; the state read back shows the texts.
    s.IDGoods = 0;
    s.GoodsText = QStringLiteral("Вата");
    // The same record object is filled a second time, so the goods ID left from the first pass has
    // to be cleared, not merely skipped.
    BadSeriesStateToValues(s, e);
    EXPECT_EQ(e.AsString(QStringLiteral("FORM")), QStringLiteral("р-р"));
    EXPECT_TRUE(e.IsNull(QStringLiteral("ID_GOODS")));
    EXPECT_EQ(BadSeriesStateFromValues(e).CountryText, QStringLiteral("Италия"));

    // The first string decides what is spoiled: an empty one clears the goods text, which leaves
    // no goods since IDGoods is already 0; the other replaces the series with blanks, which count
    // as no series.
    const std::pair<QString, QString> refusals[] = {{QString(), QStringLiteral("Не указан товар")},
                                                    {QStringLiteral("   "), QStringLiteral("Не указана серия")}};
    for (const auto &[goods, msg] : refusals) {
        TBadSeriesEditState bad = s;
        if (goods.isEmpty())
            bad.GoodsText.clear();
        else
            bad.Seria = goods;
        try {
            BadSeriesStateToValues(bad, e);
            ADD_FAILURE() << msg.toStdString();
        } catch (const Exception &ex) {
            EXPECT_EQ(ex.message(), msg);
        }
    }

    // The action list is database-wide; column widths come from the table.
    WriteBadSeriesActions(dm()->Ini(), {QStringLiteral("Изъять"), QStringLiteral("Вернуть")});
    // Both separators must be understood: this text splits into three actions, at the semicolon
    // and at the comma.
    dm()->Ini()->WriteString(QStringLiteral("enums"), QStringLiteral("par_action"), QStringLiteral("Изъять;Вернуть,Уничтожить"));
    EXPECT_EQ(ReadBadSeriesActions(dm()->Ini()), (QStringList{"Изъять", "Вернуть", "Уничтожить"}));
    const QMap<QString, int> w = BadSeriesColumnWidths(dm());
    EXPECT_EQ(w.value(QStringLiteral("NAME")), 250);
    EXPECT_EQ(w.value(QStringLiteral("SERIA")), 100);
}
