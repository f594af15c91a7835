// The goods journals' statements over the journals' seed: fragments and parameters of the
// filters with the rows they give, the time texts refused before anything runs, and the
// background loads against the bare statements with their totals.
#include "GoodsFixture.h"
#include "JournalsSeed.h"

#include "FbStatement.h"
#include "GoodsJournalQuery.h"
#include "GoodsJournalThreads.h"
#include "TaxSummary.h"
#include "WorkScope.h"

namespace {

// The reference that a background load is compared with: the IDs in ascending order and one total
// for each requested column.
struct BareResult
{
    QList<qint64> ids;
    QMap<QString, Currency> sums;   // by column
};

// The statement run bare on db; the listed money columns summed as the totals sum them.
BareResult bareRun(fb::Database *db, const TGoodsJournalStatement &st, const QStringList &sumColumns = {})
{
    BareResult r;
    fb::WorkScope scope(db, true);
    // The statement's ID lists are saved before it is executed and on the same transaction, so
    // that the query runs with them in place.
    st.IDs.Save(scope.transaction());
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(st.SQL);
    for (const auto &p : st.Params)
        q.SetParam(p.first, p.second);
    // A column's total starts from a default Currency, as value() finds no entry on the first row.
    // With no rows the map stays empty, and a later value() gives that same default.
    for (q.Execute(); !q.Eof(); q.Next()) {
        r.ids << q.Value(QStringLiteral("ID")).toInt64();
        for (const QString &c : sumColumns)
            r.sums[c] = r.sums.value(c) + Currency::fromDouble(q.Value(c).toDouble());
    }
    q.closeCursor();
    // Sorting drops the statement's own order by goods name, so two results can be compared by
    // their IDs alone.
    std::sort(r.ids.begin(), r.ids.end());
    return r;
}

QString paramOf(const TGoodsJournalStatement &st, const QString &name)
{
    for (const auto &p : st.Params)
        if (p.first == name)
            return p.second.toString();
    return QStringLiteral("<none>");
}

// The all-checked flag is passed separately from the IDs because the filters treat it differently:
// checking every storage drops the condition, checking every reason does not.
TCardsTreeFilter treeOf(std::initializer_list<qint64> ids, bool all)
{
    TCardsTreeFilter t;
    for (qint64 id : ids)
        t.Checked << id;
    t.AllChecked = all;
    return t;
}

class goods_Journals : public goods
{
protected:
    // The base set-up comes first because the seed is written through db(). The seed is dated from
    // Today(), the same day on which period() ends.
    void SetUp() override
    {
        goods::SetUp();
        seed = SeedJournals(db(), Today());
    }
    // Both helpers only build a statement; nothing is run until bareRun or a thread takes it.
    TGoodsJournalStatement in(const TInJournalGoodsFilter &f) { return BuildInJournalGoodsStatement(db(), f); }
    TGoodsJournalStatement out(const TOutJournalGoodsFilter &f) { return BuildOutJournalGoodsStatement(db(), f); }
    template <class F>
    F period()
    {
        // Both ends are included, so Today() - 29 to Today() is 30 days. The other fields keep
        // their defaults, and this filter alone gives the 300 rows that the cases start from.
        F f;
        f.MinDate = Today() - 29;
        f.MaxDate = Today();
        return f;
    }
    JournalsSeedData seed;
};

} // namespace

// Each case changes a filter that has just the period set, then checks the SQL text, the bound
// parameters and the number of rows. Running the statement also proves that the fragments form
// valid SQL together.
TEST_F(goods_Journals, IncomingFiltersGiveTheirFragmentsAndRows)
{
    struct Case
    {
        const char *name;
        std::function<void(TInJournalGoodsFilter &)> set;
        // Fragments must occur in the SQL exactly, double spaces and line breaks included; absent
        // ones must not occur at all.
        QStringList fragments, absent;
        QList<QPair<QString, QString>> params;
        int rows;
    };
    // The row counts support each other: one supplier gives 100 rows and two give 200, and one of
    // the two storages gives 150 of the 300. For reasons, the checked ID 0 stands for documents
    // without a reason and becomes "is null".
    const std::vector<Case> cases = {
        {"period only", [](TInJournalGoodsFilter &) {}, {}, {}, {}, 300},
        {"typed organisation ignores the tree",
         [this](TInJournalGoodsFilter &f) {
             // The blanks around the typed name must be gone from the parameter. The tree is set
             // to another supplier at the same time, so 100 rows with no "id_orgs in" show that
             // the typed text wins.
             f.Org.Text = QStringLiteral(" Поставщик 2 ");
             f.Orgs = treeOf({seed.Supplier[0]}, false);
         },
         {QStringLiteral("and exists(select id from orgs where id = ii.id_orgs and name containing :name_org)")},
         {QStringLiteral("ii.id_orgs in")},
         {{QStringLiteral("name_org"), QStringLiteral("Поставщик 2")}},
         100},
        {"organisation tree", [this](TInJournalGoodsFilter &f) { f.Orgs = treeOf({seed.Supplier[0], seed.Supplier[1]}, false); },
         {QStringLiteral("and  ii.id_orgs in (")}, {}, {}, 200},
        {"all storages checked add nothing",
         [this](TInJournalGoodsFilter &f) { f.Storages = treeOf({seed.Storage[0], seed.Storage[1]}, true); }, {},
         {QStringLiteral("ii.id_storage in")}, {}, 300},
        {"all reasons checked still filter", [](TInJournalGoodsFilter &f) { f.DocReasons = treeOf({0}, true); },
         {QStringLiteral("and  ii.id_doc_reasons is null")}, {}, {}, 300},
        {"storage element", [this](TInJournalGoodsFilter &f) { f.Storage.ID = seed.Storage[1]; },
         {QStringLiteral(" and ii.id_storage = %1").arg(seed.Storage[1])}, {}, {}, 150},
        {"marked, marks counted",
         [](TInJournalGoodsFilter &f) {
             // Counting marks adds two rows to the 30 whose lot has the flag, which makes 32. The
             // case with the lot flag alone must not mention the marks table.
             f.FilterIsMarking = 1;
             f.MDLPIsMarkingIfHasMarks = true;
         },
         {QStringLiteral("and (\r\ncards.ismarking =1\r\nor exists(select id from import_invoices_marks where "
                         "id_import_invoices_rows = a.id_import_invoices_rows)\r\n)")},
         {}, {}, 32},
        {"marked, lot flag only", [](TInJournalGoodsFilter &f) { f.FilterIsMarking = 1; },
         {QStringLiteral("and (\r\ncards.ismarking =1\r\n)")}, {QStringLiteral("import_invoices_marks")}, {}, 30},
        {"not marked, marks counted",
         [](TInJournalGoodsFilter &f) {
             // The complement of the case above that counts marks: 300 - 32 = 268 rows.
             f.FilterIsMarking = 2;
             f.MDLPIsMarkingIfHasMarks = true;
         },
         {QStringLiteral("and not exists(select id from import_invoices_marks where id_import_invoices_rows = a.id_import_invoices_rows) ")}, {}, {},
         268},
        {"contract", [this](TInJournalGoodsFilter &f) { f.ID_Contracts = seed.InContract; },
         {QStringLiteral("and ii.id_in_orgs_contracts=%1").arg(seed.InContract)}, {}, {}, 100},
        {"not shipped", [](TInJournalGoodsFilter &f) { f.StatusCheck = 2; }, {QStringLiteral("and ii.date_shipping is NULL")}, {},
         {}, 100},
        {"vital goods", [](TInJournalGoodsFilter &f) { f.IsLiveneed = 1; }, {QStringLiteral("and goods.isliveneed = 1")}, {}, {},
         60},
        {"card", [this](TInJournalGoodsFilter &f) { f.Kart = seed.Card[7]; },
         {QStringLiteral("and cards.id = %1").arg(seed.Card[7])}, {}, {}, 1},
        {"one day with times",
         [this](TInJournalGoodsFilter &f) {
             // With both bounds on one day the times narrow that day: rows of the first date are
             // taken only from the minimum time on, which the fragment's "or" branch expresses.
             f.MinDate = f.MaxDate = Today();
             f.MinTimeChecked = f.MaxTimeChecked = true;
             f.MinTime = QStringLiteral("08:00");
             f.MaxTime = QStringLiteral("17:59");
         },
         {QStringLiteral("or ii.date_doc=:p_mindate  and ii.time_doc>=:p_mintime)")}, {}, {}, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so no setting carries over from the one before.
        TInJournalGoodsFilter f = period<TInJournalGoodsFilter>();
        c.set(f);
        const TGoodsJournalStatement st = in(f);
        for (const QString &frag : c.fragments)
            EXPECT_TRUE(st.SQL.contains(frag)) << frag.toStdString();
        for (const QString &frag : c.absent)
            EXPECT_FALSE(st.SQL.contains(frag)) << frag.toStdString();
        for (const auto &p : c.params)
            EXPECT_EQ(paramOf(st, p.first), p.second);
        // The fragment checks alone would pass for a condition that is present but selects the
        // wrong rows; the count catches that.
        EXPECT_EQ(bareRun(db(), st).ids.size(), c.rows);
    }
}

// The conditions end with the period and the order, which close the query of the rows' keys.
TEST_F(goods_Journals, DefaultStatementsEndWithThePeriodAndTheOrder)
{
    // The inner query of keys is closed under the alias k. Joining this to the expected tail
    // proves that nothing comes between the order and the closing bracket.
    const QString keysEnd = QStringLiteral("\r\n) k\r\n");
    const QString tail = QStringLiteral(" where 1=1\r\nand ii.date_doc>=:p_mindate\r\nand ii.date_doc<=:p_maxdate\r\n order by goods.name");
    EXPECT_TRUE(in(period<TInJournalGoodsFilter>()).SQL.contains(tail + keysEnd));
    // The outgoing order has a.id as a second key, so rows with the same goods name keep a fixed
    // order.
    const QString outTail =
        QStringLiteral(" where 1=1\r\nand oi.date_doc>=:p_mindate\r\nand oi.date_doc<=:p_maxdate\r\norder by goods.name,a.id");
    EXPECT_TRUE(out(period<TOutJournalGoodsFilter>()).SQL.contains(outTail + keysEnd));
    // No dates: no bounds at all.
    EXPECT_TRUE(in(TInJournalGoodsFilter()).SQL.contains(QStringLiteral(" where 1=1\r\n order by goods.name") + keysEnd));
}

// The same scheme as for incoming goods: a period filter, one change, then text, parameters and
// rows.
TEST_F(goods_Journals, OutgoingFiltersGiveTheirFragmentsAndRows)
{
    struct Case
    {
        const char *name;
        std::function<void(TOutJournalGoodsFilter &)> set;
        QStringList fragments, absent;
        QList<QPair<QString, QString>> params;
        int rows;   // -1: not run
    };
    // "order by a.id" is also the beginning of "order by a.id desc", so the forward chronology
    // case needs the absent fragment to tell the two apart.
    const std::vector<Case> cases = {
        {"VAT typed with spaces", [](TOutJournalGoodsFilter &f) { f.FiltNDS = QStringLiteral("  10 "); },
         {QStringLiteral("and a.nds = :NDS")}, {}, {{QStringLiteral("NDS"), QStringLiteral("10")}}, 150},
        {"blank VAT adds nothing",
         [](TOutJournalGoodsFilter &f) {
             // The absent text ":NDS" is also the start of ":NDS_OUT", so a single check covers
             // both blank fields, and all 300 rows remain.
             f.FiltNDS = QStringLiteral("   ");
             f.FiltNDSOut = QStringLiteral(" ");
         },
         {}, {QStringLiteral(":NDS")}, {{QStringLiteral("NDS"), QStringLiteral("<none>")}}, 300},
        {"sale VAT of the incoming row", [](TOutJournalGoodsFilter &f) { f.FiltNDSOut = QStringLiteral("20"); },
         {QStringLiteral("and iir.nds_out = :NDS_OUT")}, {}, {{QStringLiteral("NDS_OUT"), QStringLiteral("20")}}, 150},
        {"chronology", [](TOutJournalGoodsFilter &f) { f.Order = 7; }, {QStringLiteral("\r\norder by a.id")},
         {QStringLiteral("a.id desc")}, {}, -1},
        {"chronology backwards", [](TOutJournalGoodsFilter &f) { f.Order = 8; }, {QStringLiteral("\r\norder by a.id desc")}, {},
         {}, -1},
        {"customer element", [this](TOutJournalGoodsFilter &f) { f.Org.ID = seed.Customer[1]; },
         {QStringLiteral(" and oi.id_orgs = %1").arg(seed.Customer[1])}, {}, {}, 150},
        {"consignee typed", [](TOutJournalGoodsFilter &f) { f.Consignee.Text = QStringLiteral("Покупатель"); },
         {QStringLiteral("id = oi.id_orgs_consignee and name containing :name_consignee")}, {},
         {{QStringLiteral("name_consignee"), QStringLiteral("Покупатель")}}, 0},
        {"contract", [this](TOutJournalGoodsFilter &f) { f.ID_Contracts = seed.OutContract; },
         {QStringLiteral("and oi.id_out_orgs_contracts=%1").arg(seed.OutContract)}, {}, {}, 150},
        {"marked lots", [](TOutJournalGoodsFilter &f) { f.IsMarking = 1; }, {QStringLiteral("and cards.ismarking = 1")}, {}, {},
         30},
        {"storage tree, one of two", [this](TOutJournalGoodsFilter &f) { f.Storages = treeOf({seed.Storage[0]}, false); },
         {QStringLiteral("and  oi.id_storage in (")}, {}, {}, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOutJournalGoodsFilter f = period<TOutJournalGoodsFilter>();
        c.set(f);
        const TGoodsJournalStatement st = out(f);
        for (const QString &frag : c.fragments)
            EXPECT_TRUE(st.SQL.contains(frag)) << frag.toStdString();
        for (const QString &frag : c.absent)
            EXPECT_FALSE(st.SQL.contains(frag)) << frag.toStdString();
        for (const auto &p : c.params)
            EXPECT_EQ(paramOf(st, p.first), p.second);
        // The two order cases are not run: bareRun sorts the IDs, so its result could not show a
        // different order.
        if (c.rows >= 0)
            EXPECT_EQ(bareRun(db(), st).ids.size(), c.rows);
    }
}

// The refusal comes while the statement is being built, since the lambdas run nothing. Both
// journals must give the same message for the same bad field.
TEST_F(goods_Journals, InvalidTimeTextsAreRefusedInOrder)
{
    struct Case
    {
        // Takes the common base filter, so one lambda can spoil an incoming and an outgoing filter
        // alike.
        std::function<void(TGoodsJournalFilter &)> set;
        const char *message;
    };
    // The bad texts differ in kind: an unfilled "  :  ", numbers out of range in 25:70, letters,
    // and an empty string. A ticked field with no time is an error, not a missing bound.
    const Case cases[] = {
        {[](TGoodsJournalFilter &f) { f.MinTimeChecked = true; f.MinTime = QStringLiteral("  :  "); },
         "Указано уточняющее минимальное время в недопустимом формате"},
        {[](TGoodsJournalFilter &f) { f.MaxTimeChecked = true; f.MaxTime = QStringLiteral("25:70"); },
         "Указано уточняющее максимальное время в недопустимом формате"},
        {[](TGoodsJournalFilter &f) { f.MinTimeIntervalChecked = true; f.MinTimeInterval = QStringLiteral("ab"); },
         "Указано минимальное время в почасовом интервале в недопустимом формате"},
        {[](TGoodsJournalFilter &f) { f.MaxTimeIntervalChecked = true; f.MaxTimeInterval = QString(); },
         "Указано максимальное время в почасовом интервале в недопустимом формате"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        TInJournalGoodsFilter fi = period<TInJournalGoodsFilter>();
        c.set(fi);
        EXPECT_EQ(messageOf([&] { in(fi); }), QString::fromUtf8(c.message));
        TOutJournalGoodsFilter fo = period<TOutJournalGoodsFilter>();
        c.set(fo);
        EXPECT_EQ(messageOf([&] { out(fo); }), QString::fromUtf8(c.message));
    }
    // An unticked field is not read.
    TInJournalGoodsFilter f = period<TInJournalGoodsFilter>();
    // The text is just as invalid, but MinTimeChecked is still false, so the build must pass.
    f.MinTime = QStringLiteral("xx");
    EXPECT_EQ(messageOf([&] { in(f); }), QStringLiteral("<no exception>"));
}

// Runs one statement twice, bare and through the journal's thread, and requires the same IDs and
// totals from both.
TEST_F(goods_Journals, LoadsEqualTheBareStatementsWithTheirTotals)
{
    struct Case
    {
        bool sales;
        // The same column name plays different parts: SUMMARY_PRICE is the In total of the
        // incoming journal but the Out total of the sales journal.
        QStringList sumColumns;   // Out, Sup, In as the labels show them
    };
    const Case cases[] = {
        {false, {QStringLiteral("SUMMARY_PRICE_OUT"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_PRICE")}},
        {true, {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_IN")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sales ? "sales" : "incoming");
        const TGoodsJournalStatement st =
            c.sales ? out(period<TOutJournalGoodsFilter>()) : in(period<TInJournalGoodsFilter>());
        // The very same statement object is given to the thread below, so a difference can only
        // come from the loading or the summing.
        const BareResult bare = bareRun(db(), st, c.sumColumns);
        MemDataSet result;
        // The two thread classes have no common type for the conditional operator by themselves,
        // hence the cast to the base class.
        TGoodsJournalThread *t = c.sales ? static_cast<TGoodsJournalThread *>(new TOutJournalGoodsThread(true))
                                         : new TInJournalGoodsThread(true);
        // The thread gets the address of a local data set, so the data set has to outlive it; the
        // thread is deleted at the end of this pass.
        t->SetReturnData(&result);
        t->SetStatement(st);
        bool ended = false;
        // Set before start(), because a quick load could otherwise end without the callback and
        // leave the wait below without its signal.
        t->OnTerminate = [&ended](TDBThread *) { ended = true; };
        t->start();
        // The predicate says when to go on waiting, so it is true until the callback has set
        // ended.
        WaitProcessingEvents([&ended] { return !ended; });
        // Checked before the rows, so that a failed load reports its own message and not a mere
        // difference in IDs.
        ASSERT_TRUE(t->ExceptionMessage().isEmpty()) << t->ExceptionMessage().toStdString();
        EXPECT_EQ(RowIDs(result), bare.ids);
        EXPECT_EQ(t->FSummary->GetSummaryOut(), bare.sums.value(c.sumColumns[0]));
        EXPECT_EQ(t->FSummary->GetSummarySup(), bare.sums.value(c.sumColumns[1]));
        EXPECT_EQ(t->FSummary->GetSummaryIn(), bare.sums.value(c.sumColumns[2]));
        // Two empty results would also be equal; a positive total proves that there was something
        // to sum.
        EXPECT_GT(t->FSummary->GetSummaryOut(), Currency());
        // The calculated columns are filled (row 10: producer price 0.8 × the purchase price).
        ASSERT_TRUE(result.Locate(c.sales ? QStringLiteral("ID_IN_INVOICES_ROWS") : QStringLiteral("ID"),
                                  Variant(seed.InRow[10])));
        // The supplier's mark-up over the producer price with VAT: 1 / (0.8 × 1.1) - 1.
        EXPECT_NEAR(result.FieldByName(QStringLiteral("PERCENT_IN"))->AsFloat(), 13.64, 0.005);
        // The sale price (the incoming row's in the sales journal) is 1.25 × the purchase price.
        EXPECT_GT(result.FieldByName(QStringLiteral("PERCENT"))->AsFloat(), 10.0);
        // The flag only tells that the callback has run; wait() makes sure the thread itself has
        // finished before its object is deleted.
        t->wait();
        delete t;
    }
}
