// The stock lots browser's statement over the browser seed: fragments and parameters of the
// filters, the results against the bare statement, the background query with its totals, and
// the rejected-series scan over the browser's rows.
#include "GoodsFixture.h"
#include "CardsSeed.h"

#include "BadSeriesScan.h"
#include "CardsBrowserQuery.h"
#include "DBCardsThread.h"
#include "FbStatement.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QSet>

namespace {

// The row IDs of the statement run bare on db (its ID sets written in the same transaction).
QList<qint64> bareRows(fb::Database *db, const TCardsBrowserStatement &st)
{
    QList<qint64> ids;
    fb::WorkScope scope(db, true);
    // This must come before the query runs: a statement built from a large tree reads its IDs from
    // TEMP_IDS instead of carrying them in its text, so without the save it would miss the wanted
    // rows.
    st.IDs.Save(scope.transaction());
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(st.SQL);
    for (const auto &p : st.Params)
        q.SetParam(p.first, p.second);
    for (q.Execute(); !q.Eof(); q.Next())
        ids << q.Value(QStringLiteral("ID")).toInt64();
    q.closeCursor();
    // Sorted because the tests compare sets of rows, not their order. Repeated IDs stay in the
    // list, so a join that doubled a row would change both the size and the comparison.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString paramOf(const TCardsBrowserStatement &st, const QString &name)
{
    for (const auto &p : st.Params)
        if (p.first == name)
            return p.second.toString();
    return QStringLiteral("<none>");
}

// Runs the browser's thread to its end into result.
TDBCardsThread *runThread(const TCardsBrowserStatement &st, MemDataSet &result, bool *ended)
{
    // The caller owns the returned thread object and puts it into a unique_ptr. The dataset, the
    // statement and the end handler are all in place before start(), because the thread may need
    // them at once.
    auto *t = new TDBCardsThread(true);
    t->SetReturnData(&result);
    t->SetStatement(st);
    *ended = false;
    // The handler keeps the caller's pointer, so the flag has to outlive the thread object; the
    // tests declare it before the unique_ptr, which is therefore destroyed first.
    t->OnTerminate = [ended](TDBThread *) { *ended = true; };
    t->start();
    // The predicate means "keep waiting", hence the negation. This function does not report a wait
    // that ended without the flag being set, so its callers assert ended themselves before reading
    // results.
    WaitProcessingEvents([ended] { return !*ended; });
    return t;
}

class goods_Cards : public goods
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the seeding takes its db() and dm(). The seed's dates
        // hang on Today(), so the tests state theirs relative to it too.
        goods::SetUp();
        seed = SeedCards(db(), dm(), Today());
    }
    // The filter is passed by a non-const reference because building can change it: a date of
    // rejected series switches FilterBadSeries on, and the next build from the same filter sees
    // that.
    TCardsBrowserStatement build(TCardsFilter &f) { return BuildCardsBrowserStatement(dm()->GetDB(), f); }
    CardsSeedData seed;
};

} // namespace

// The order of a row's keys: nulls first, then by value, as the database sorts ascending.
static int compareCardsOrderKeys(const Variant &a, const Variant &b)
{
    // Two nulls give 0 - 0 = 0, a null against a value gives 0 - 1 = -1, and a value against a
    // null gives 1. Empty text counts as null here.
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return int(!a.isNullOrEmpty()) - int(!b.isNullOrEmpty());
    // Numbers must be compared as numbers: as text, "10" would come before "9" and a correctly
    // sorted list would fail.
    if (a.isNumeric() && b.isNumeric())
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    return QString::compare(a.toString(), b.toString());
}

// Every order of the list gives the rows sorted by the result's columns it names, the rows being
// sorted as keys before their columns are read.
TEST_F(goods_Cards, EveryOrderSortsTheRowsByItsColumns)
{
    // The position in this array is the order's number, so entry 0 belongs to Order = 0 and a new
    // order needs its entry at the same place. The size check below catches a missing entry but
    // not two swapped ones.
    const QStringList columns[] = {
        {"CODE_GOODS", "ID_GOODS", "DATE_DOC_II", "NUMBER_DOC_II", "ID"},
        {"NAME_GOODS", "DATE_DOC_II", "NUMBER_DOC_II"},
        {"DATE_DOC_II", "TIME_DOC_II", "ID"},
        {"DATE_DOC_II", "NUMBER_DOC_II", "ID"},
        {"DATE_DOC_CARDS", "TIME_DOC_II_SUP", "ID"},
        {"DATE_DOC_CARDS", "NUMBER_DOC_CARDS", "ID"},
        {"CODE_DOC_REASONS", "ID"},
        {"CODE_DOC_REASONS_FIRST", "ID"},
        {"ID"},
        {"ID_CARDS", "ID"},
        {"SHELF_LIFE_CERTIFICATE_CARDS", "ID"},
        {"BARCODE_CARDS", "ID"},
        {"NAME_PRODUCERS", "ID"},
        {"CODE_GOODS", "NAME_PRODUCERS", "ID"},
        {"ARTICLE_GOODS", "NAME_GOODS", "ID"},
        {"BOX_TYPE_GOODS", "NAME_GOODS", "ID"},
        {"SHELF_LIFE_CARDS", "ID"},
        {"NAME_STORAGE", "NAME_GOODS", "ID"},
        {"NAME_STORAGE_FIRST", "NAME_GOODS", "ID"},
        {"REGDT"},
    };
    // An assertion and not an expectation: with fewer entries than orders the loop would read past
    // the end of the array.
    ASSERT_EQ(int(std::size(columns)), CardsOrderItems().size());
    for (int order = 0; order < CardsOrderItems().size(); ++order) {
        SCOPED_TRACE(CardsOrderItems()[order].toStdString());
        TCardsFilter f;
        f.FiltOstat = 0;
        f.Order = order;
        const TCardsBrowserStatement st = build(f);
        // The ID sets are not saved here as bareRows does, because this filter checks no tree and
        // names no ID list.
        fb::WorkScope scope(db(), false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(st.SQL);
        std::vector<std::vector<Variant>> keys;
        for (q.Execute(); !q.Eof(); q.Next()) {
            std::vector<Variant> k;
            for (const QString &c : columns[order])
                k.push_back(q.Value(c));
            keys.push_back(k);
        }
        // Closed before the assertion below, which leaves the test at once when it fails.
        q.closeCursor();
        // Keeps the order check from passing on an empty or cut result. The seed has 40 lots and
        // lot 0 shows in three rows: 39 + 3 = 42.
        ASSERT_EQ(keys.size(), 42u);
        for (size_t i = 1; i < keys.size(); ++i) {
            // Compares neighbouring rows key by key and stops at the first difference, so a later
            // key counts only among equal earlier ones. For (A, 5) and (A, 7) the first key gives
            // 0 and the second -1, which passes; fully equal rows pass with 0.
            int c = 0;
            for (size_t j = 0; j < keys[i].size() && c == 0; ++j)
                c = compareCardsOrderKeys(keys[i - 1][j], keys[i][j]);
            EXPECT_LE(c, 0) << "row " << i;
        }
    }
}

TEST_F(goods_Cards, FiltersGiveTheirFragmentsAndRows)
{
    struct Case
    {
        const char *name;
        std::function<void(TCardsFilter &)> set;
        QStringList fragments;              // in the SQL text
        QList<QPair<QString, QString>> params;
        int rows;                           // -1: not checked
    };
    // The row counts fit together: 41 rows with a balance and one without make the 42, and a
    // storage holds 14 of them. The series "1%" is wrapped in percent signs as it stands, giving
    // "%1%%". Exclusion words are split at the comma, put in upper case and wrapped one by one;
    // the blank after the comma stays, giving "% БРАК%".
    const std::vector<Case> cases = {
        {"all rows", [](TCardsFilter &f) { f.FiltOstat = 0; },
         {QStringLiteral("left join in_invoices_rows_reg bal on iir.id=bal.id_in_invoices_rows"),
          QStringLiteral("left join cards_bs cbs")},
         {},
         42},
        {"non-zero balances on a date", [this](TCardsFilter &f) { f.FiltOstat = 1; f.MaxDate = Today() + 1; },
         {QStringLiteral("left join get_balances(iir.id,:max_date) bal on 1=1"), QStringLiteral("and bal.balance<>0")},
         {},
         41},
        {"non-zero balances, current", [](TCardsFilter &f) { f.FiltOstat = 1; },
         {QStringLiteral("in_invoices_rows_reg bal"), QStringLiteral("and bal.balance<>0")}, {}, 41},
        {"negative balances", [](TCardsFilter &f) { f.FiltOstat = 3; }, {QStringLiteral("and bal.balance<0")}, {}, 1},
        {"similar series", [](TCardsFilter &f) { f.FiltOstat = 0; f.Seria = QStringLiteral("1%"); f.SeriaLike = true; },
         {QStringLiteral("and cards.seria  like :seria")},
         {{QStringLiteral("seria"), QStringLiteral("%1%%")}},
         13},
        {"exact series", [](TCardsFilter &f) { f.FiltOstat = 0; f.Seria = QStringLiteral("S12"); },
         {QStringLiteral("and cards.seria  = :seria")}, {{QStringLiteral("seria"), QStringLiteral("S12")}}, 1},
        {"box \"Без ящиков\"",
         [](TCardsFilter &f) {
             f.FiltOstat = 0;
             f.NNBoxIndex = 1;
             f.NNBox = QStringLiteral("Без ящиков");
         },
         {QStringLiteral("and coalesce(ga.box,ga_all.box)   = :nnbox")},
         {{QStringLiteral("nnbox"), QStringLiteral("Без ящиков")}},
         0},
        {"vital goods", [](TCardsFilter &f) { f.FiltOstat = 0; f.IsLiveNeed = 1; },
         {QStringLiteral("and goods.isliveneed = 1")}, {}, 10},
        {"storage element", [this](TCardsFilter &f) { f.FiltOstat = 0; f.Storage.ID = seed.Storage[1]; },
         {QStringLiteral("and ii.id_storage = %1").arg(seed.Storage[1])}, {}, 14},
        {"storage by name", [](TCardsFilter &f) { f.FiltOstat = 0; f.Storage.Text = QStringLiteral("Склад 3"); },
         {QStringLiteral("name containing :name_storage")}, {{QStringLiteral("name_storage"), QStringLiteral("Склад 3")}}, 14},
        {"invoice and balance combine", [this](TCardsFilter &f) { f.FiltOstat = 2; f.IDInvoice = seed.Invoice[0]; },
         {QStringLiteral("and ii.id=%1").arg(seed.Invoice[0]), QStringLiteral("and bal.balance=0")}, {}, 1},
        {"internal number", [](TCardsFilter &f) { f.FiltOstat = 0; f.NomerNakl = QStringLiteral("101"); },
         {QStringLiteral("and cards.number_doc=:number_doc_invoice")}, {{QStringLiteral("number_doc_invoice"), QStringLiteral("101")}},
         13},
        {"processed lots", [](TCardsFilter &f) { f.FiltOstat = 0; f.IsChecked = 1; f.FilterBadSeries = false; f.MinDateBadSeria = 1; },
         {QStringLiteral("and cards_checked.id is not null"), QStringLiteral("and bsl.date_doc>=:mindatebadseria")}, {}, 0},
        {"exclusion words", [](TCardsFilter &f) { f.FiltOstat = 0; f.FilterBadSeries = true; f.BadSeriesParamExclude = QStringLiteral("отзыв, брак"); },
         {QStringLiteral(" join cards_bs cbs"), QStringLiteral("and upper(bs.param) not like :bs_not_param1")},
         {{QStringLiteral("bs_not_param0"), QStringLiteral("%ОТЗЫВ%")}, {QStringLiteral("bs_not_param1"), QStringLiteral("% БРАК%")}},
         1},
        {"order by code", [](TCardsFilter &f) { f.Order = 0; },
         {QStringLiteral("order by goods.code,iir.id_goods,ii.date_doc,ii.number_doc,iir.id")}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so that a setting made by one case, or by the builder, does
        // not reach the next.
        TCardsFilter f;
        c.set(f);
        const TCardsBrowserStatement st = build(f);
        for (const QString &frag : c.fragments)
            EXPECT_TRUE(st.SQL.contains(frag)) << frag.toStdString();
        for (const auto &p : c.params)
            EXPECT_EQ(paramOf(st, p.first), p.second);
        if (c.rows >= 0)
            EXPECT_EQ(bareRows(db(), st).size(), c.rows);
    }
}

TEST_F(goods_Cards, WrongInternalNumberRunsNothing)
{
    // With the default MinDataPrihType the number is an internal one and must be numeric, so
    // building itself raises the error and no statement comes out to be run.
    TCardsFilter f;
    f.NomerNakl = QStringLiteral("12a");
    EXPECT_EQ(messageOf([&] { build(f); }), CardsBadNumberText());
    // By the supplier's numbers the text is taken as it is.
    f.MinDataPrihType = 1;
    EXPECT_EQ(paramOf(build(f), QStringLiteral("number_doc_invoice")), QStringLiteral("12a"));
}

TEST_F(goods_Cards, RejectedSeriesDateSwitchesTheBoxOnAndFiltersByLetterDate)
{
    TCardsFilter f;
    f.FiltOstat = 0;
    f.MinDateBadSeria = Today() - 30;
    const TCardsBrowserStatement st = build(f);
    // The joins were decided before: left ones; the letter date still narrows to the findings.
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("left join cards_bs cbs")));
    // The build has changed the caller's filter, after it had already chosen the left join for its
    // own text. The check after the row count therefore looks for the line break before "join":
    // the words alone would also be found inside "left join".
    EXPECT_TRUE(f.FilterBadSeries);
    EXPECT_EQ(bareRows(db(), st).size(), 2); // lots 5 and 7 hold findings
    // The next query joins inner.
    EXPECT_TRUE(build(f).SQL.contains(QStringLiteral("\r\n join cards_bs cbs")));
}

TEST_F(goods_Cards, LargeTreeGoesThroughTempIds)
{
    TCardsFilter f;
    f.FiltOstat = 0;
    // 148 made-up IDs, 900000 to 900147, and the two real storages below make 150. The addition
    // binds tighter than the stream operator, so it is the sum that is appended.
    for (qint64 i = 0; i < 148; ++i)
        f.Storages.Checked << 900000 + i;
    f.Storages.Checked << seed.Storage[0] << seed.Storage[2];
    const TCardsBrowserStatement st = build(f);
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("TEMP_IDS"), Qt::CaseInsensitive));
    EXPECT_FALSE(st.SQL.contains(QStringLiteral("900001")));
    // Two storages of 14 rows each; the made-up IDs add nothing. The count also proves that the
    // IDs reached the temporary table, as the text no longer holds them.
    EXPECT_EQ(bareRows(db(), st).size(), 28);
}

TEST_F(goods_Cards, GoodsSetRowsAreBound)
{
    MemDataSet rows;
    rows.GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    rows.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 30);
    rows.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 200);
    rows.CreateDataSet();
    rows.Append();
    // Only the code is filled in, ID_GOODS and NAME stay null, so the row is matched by its code.
    // The percent sign makes it a pattern, which is why the condition expected below is a "like".
    rows.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("C00%"));
    rows.Post();
    TCardsFilter f;
    f.FiltOstat = 0;
    f.GoodsSetRows = &rows;
    const TCardsBrowserStatement st = build(f);
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("(goods.code like :nnset1)")));
    EXPECT_EQ(bareRows(db(), st).size(), 22); // goods C000..C009: lots 0..9 and 20..29, lot 0 in three rows
}

TEST_F(goods_Cards, ThreadCopiesRowsWithCalculatedFieldsAndTotals)
{
    TCardsFilter f;
    f.FiltOstat = 0;
    const TCardsBrowserStatement st = build(f);
    MemDataSet result;
    bool ended = false;
    std::unique_ptr<TDBCardsThread> t(runThread(st, result, &ended));
    // The dataset and the totals are read only after the thread has ended; before that it may
    // still be filling them.
    ASSERT_TRUE(ended);
    ASSERT_TRUE(t->ExceptionMessage().isEmpty()) << t->ExceptionMessage().toStdString();
    QList<qint64> ids;
    Currency out, sup, in;
    for (result.First(); !result.Eof(); result.Next()) {
        ids << result.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // The expected totals are added up again from the copied rows. Each product is rounded to
        // four decimals before it is added, and the order matters: two rows of 0.33333 give 0.3333
        // + 0.3333 = 0.6666, while rounding their sum would give 0.6667.
        TRational q = RationalFromFloat(result.FieldByName(QStringLiteral("BALANCE_DBL"))->AsFloat());
        const double qd = RationalToFloat(q);
        auto sum = [&](const char *price) {
            return Currency::fromDouble(zvRoundTo(qd * result.FieldByName(QString::fromLatin1(price))->AsCurrency().toDouble(), -4, rpDefault));
        };
        out = out + sum("PRICE_OUT");
        sup = sup + sum("PRICE_CARDS");
        in = in + sum("PRICE");
        EXPECT_FALSE(result.FieldByName(QStringLiteral("PERCENT"))->IsNull());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, bareRows(db(), st));
    EXPECT_EQ(t->FSummary->GetSummaryOut(), out);
    EXPECT_EQ(t->FSummary->GetSummarySup(), sup);
    EXPECT_EQ(t->FSummary->GetSummaryIn(), in);
    EXPECT_EQ(t->FSummary->GetRecordCount(), 42);
}

TEST_F(goods_Cards, ScanSearchesEachLotOnceAndCountsFindings)
{
    TCardsFilter f;
    f.FiltOstat = 0;
    MemDataSet rows;
    bool ended = false;
    std::unique_ptr<TDBCardsThread> t(runThread(build(f), rows, &ended));
    ASSERT_TRUE(ended);
    int searches = 0;
    // The hook is set for the whole program and holds a reference to a local counter, so it has to
    // be taken off before this test returns. It adds 1 for a prepared text that calls the search
    // and 0 for others.
    fb::SetPrepareHook([&searches](const QString &sql) { searches += sql.contains(QStringLiteral("find_in_bad_series")); });
    TBadSeriesScan scan(dm()->GetDB());
    const TBadSeriesScanResult r = scan.Run(rows);
    fb::SetPrepareHook({});
    EXPECT_EQ(searches, 1);   // prepared once
    EXPECT_EQ(r.Lots, 40);    // lot 0 shown in three rows is searched once
    EXPECT_EQ(r.Added, 1);    // lot 6
    EXPECT_EQ(r.Changed, 0);  // lot 5 kept its finding
    EXPECT_EQ(r.Deleted, 1);  // lot 7's series was repealed
    EXPECT_EQ(r.PerType.value(2) + r.PerType.value(1), 2);
    // The seed starts with findings for lots 5 and 7; lot 6 gains one and lot 7 loses its own: 2 +
    // 1 - 1 = 2.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_bs")).toInt(), 2);
    // The row of lot 6 shows its finding; the row of lot 7 no longer does.
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(seed.Lots[6].Row)));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID_BS"))->AsLargeInt(), seed.Series6);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("SERIA_BS"))->AsString(), QStringLiteral("S06"));
    // Writing the finding into the shown row must leave the row's own ID alone, although the
    // finding has an ID as well.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed.Lots[6].Row);
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(seed.Lots[7].Row)));
    EXPECT_TRUE(rows.FieldByName(QStringLiteral("ID_BS"))->IsNull());
    EXPECT_TRUE(r.Report([](int type) { return QStringLiteral("T%1").arg(type); }).endsWith(QStringLiteral("Добавлено: 1, Изменено: 0 Удалено: 1")));
    // Nothing new: the counts line, all 0.
    const TBadSeriesScanResult again = scan.Run(rows);
    // Run over the same rows and database, the second scan finds the first one's changes already
    // saved. Only the last line of the report is compared, so the naming function may return
    // nothing.
    EXPECT_EQ(again.Report([](int) { return QString(); }).section(QLatin1Char('\n'), -1),
              QStringLiteral("Добавлено: 0, Изменено: 0 Удалено: 0"));
}

TEST_F(goods_Cards, StoppedScanKeepsWhatWasSaved)
{
    TCardsFilter f;
    f.FiltOstat = 0;
    f.Order = 8; // chronology: lot 6 before lot 7
    MemDataSet rows;
    bool ended = false;
    std::unique_ptr<TDBCardsThread> t(runThread(build(f), rows, &ended));
    ASSERT_TRUE(ended);
    TBadSeriesScan scan(dm()->GetDB());
    int seen = 0;
    scan.Progress = [&seen](int row, const TBadSeriesScanResult &) { seen = row; };
    // Relies on the scan moving the dataset's own cursor: the stop is asked for while lot 6 is the
    // current row. Lot 6 is still saved, so the request does not cancel the lot in hand.
    scan.Stopped = [&rows, this] { return rows.FieldByName(QStringLiteral("ID"))->AsLargeInt() == seed.Lots[6].Row; };
    const TBadSeriesScanResult r = scan.Run(rows);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Added, 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_bs where id_cards = :c"), {seed.Lots[6].Card}).toInt(), 1);
    // The seeded finding of lot 7 is still there because the scan ended before reaching it; a full
    // scan would have deleted it, as the test above shows.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_bs where id_cards = :c"), {seed.Lots[7].Card}).toInt(), 1);
}
