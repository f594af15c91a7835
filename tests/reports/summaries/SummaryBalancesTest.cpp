// The summary balances and the balances beside the movement by goods groups and by storages on
// the reports seed: every figure against an independent sum over the document rows (balances as
// received minus issued up to the date, times the lot's price; movement from the document
// rows), the rates outside the enumeration, the filters, the periods and the totals.
#include "BalancesGroupQuery.h"
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "SummaryBalancesQuery.h"
#include "TaxSummary.h"

#include <QPointer>
#include <map>

namespace {

// The date is a count of days from 30 December 1899, so 31 March 2024 is 45382. The tests below
// use 0 to mean that no date is given.
DateTime sbDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// The lots' balance value per key (an SQL expression over i = the incoming invoice, c = the
// card) at a date, in supplier prices: received minus issued up to the date.
const char *const SbBalanceOracle =
    "select K, sum(S) from (select %1 as K, (cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1) - coalesce((select "
    "sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1)) from out_invoices_rows x join out_invoices h "
    "on h.id = x.id_out_invoices where x.id_in_invoices_rows = r.id and h.date_doc <= cast(? as date)),0)) * c.price as S "
    "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices join cards c on c.id = r.id_cards "
    "%2 where i.date_doc <= cast(? as date)) group by 1";

} // namespace

// balances() and groups() each build one report thread, start it, wait until it is gone and copy
// its output into a Run. oracle() works out the same balances straight from the invoices on a
// connection of its own, so the expected figures do not pass through the report's statement.
class summaries_Balances : public ReportsTest
{
protected:
    // The thread receives a raw pointer to result, and its OnTerminate writes into the Run by
    // reference, so the Run has to outlive the thread. The caller declares it and passes it in for
    // that reason.
    struct Run
    {
        std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
        QString error, sql;
        // Filled by balances(); totals is its counterpart for groups(). The one a helper does not
        // use stays at its default.
        TSummary summary;
        TBalancesGroupTotals totals;
        // key field -> column -> value rounded to kopecks
        std::map<QString, std::map<QString, double>> rows;
    };
    // Returns nothing because gtest's ASSERT macros need a void function. A failed ASSERT here
    // leaves only this helper, and the calling test goes on with an incomplete Run.
    void balances(Run &r, const std::function<void(TSummaryBalancesParams &)> &setup, const QString &path = QString())
    {
        connect(path.isEmpty() ? seededPath() : path);
        TSummaryBalancesParams p;
        // These defaults come before setup, which may replace any of them. The rates are read from
        // the enumeration at each call, so a change to the enumeration has to be made before
        // calling balances().
        p.NDSArr = SummaryBalancesRates(FDM->GetEnumArr(QStringLiteral("nds")));
        p.MaxDate = sbDay(2024, 3, 31);
        if (setup)
            setup(p);
        // Kind is read after setup has run, since setup may switch the report from one kind to the
        // other.
        auto *t = p.Kind == TSummaryBalancesKind::Storages ? new TSummaryStoragesBalancesThread(true, enUIB)
                                                           : new TSummaryOrgsBalancesThread(true, enUIB);
        // The thread gets the same rate list as the statement builder, including a list replaced
        // by setup. The totals by rate depend on the two agreeing.
        t->NDSArr = p.NDSArr;
        BuildSummaryBalancesSQL(p, *t);
        TSummary *s = t->Summary();
        // Copied before the start, because the thread object no longer exists once the wait below
        // is over.
        r.sql = t->SQLText;
        t->SetReturnData(r.result.get());
        // The last point at which the thread's error and totals can be read: both live in the
        // thread object, so they are copied into the Run here.
        t->OnTerminate = [&r, t, s](TDBThread *) {
            r.error = t->ExceptionMessage();
            s->AssignTo(r.summary);
        };
        // A QPointer turns null when its object is destroyed. Waiting for that, and not merely for
        // the end of the work, means nothing still writes to r when the rows are read.
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        for (r.result->First(); !r.result->Eof(); r.result->Next()) {
            // Rows are keyed by name, so two result rows of one name would fall into a single
            // entry. The size checks in the tests therefore count distinct names.
            auto &row = r.rows[r.result->FieldByName(QStringLiteral("NAME"))->AsString()];
            // Rounding to whole kopecks removes the noise of floating point sums: 469.9999999
            // becomes 47000 kopecks and then 470. The oracle rounds in the same way, which lets
            // the tests compare for equality.
            for (const char *c : {"SUMMARY_SUP", "SUMMARY_OUT", "SUMMARY_IN"})
                row[QLatin1String(c)] = qRound64(r.result->FieldByName(QLatin1String(c))->AsFloat() * 100) / 100.0;
        }
    }
    // The counterpart of balances() for the reports with movement. It runs on the copy that has
    // goods groups and by default asks for the movement from the first of the month, here 1 to 31
    // March.
    void groups(Run &r, const std::function<void(TBalancesGroupParams &)> &setup)
    {
        connect(groupsPath());
        TBalancesGroupParams p;
        p.Date = sbDay(2024, 3, 31);
        // Today is fixed so that a period with no end date does not depend on the clock.
        p.Today = sbDay(2024, 4, 10);
        p.Mode = bmFirstDay;
        if (setup)
            setup(p);
        // Both kinds fit one pointer because the storages thread derives from the groups thread,
        // so the totals are read in the same way for either.
        TBalancesGroupThread *t = p.Kind == TBalancesGroupKind::Groups ? new TBalancesGroupThread(true, enUIB)
                                                                       : new TBalancesStoragesThread(true, enUIB);
        BuildBalancesGroupSQL(p, *t);
        r.sql = t->SQLText;
        t->SetReturnData(r.result.get());
        t->OnTerminate = [&r, t](TDBThread *) {
            r.error = t->ExceptionMessage();
            r.totals = t->Totals;
        };
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        const bool byGroup = p.Kind == TBalancesGroupKind::Groups;
        for (r.result->First(); !r.result->Eof(); r.result->Next()) {
            QString key = r.result->FieldByName(byGroup ? QStringLiteral("NAME_GOODS_GROUPS") : QStringLiteral("NAME_STORAGE"))->AsString();
            // With storage detail a group has a row per storage, and the group name alone would
            // merge them. The key becomes, for example, "GA/Орг S1".
            if (byGroup && p.DetailStorages)
                key += QLatin1Char('/') + r.result->FieldByName(QStringLiteral("NAME_STORAGE"))->AsString();
            auto &row = r.rows[key];
            for (int i = 0; i < r.result->FieldCount(); ++i) {
                Field *f = r.result->Fields(i);
                // A null is stored as -1 to tell it from a true zero, and this applies to null
                // text fields as well. Other fields are kept if they are float or BCD. Four
                // decimals are kept here, not two, because the rows also hold percentages and
                // days.
                if (f->IsFloatField() || f->IsBCDField() || f->IsNull())
                    row[f->FieldName().toUpper()] = f->IsNull() ? -1.0 : qRound64(f->AsFloat() * 10000) / 10000.0;
            }
        }
    }
    // A copy of the seed with the category C1: GA = {G10}, GB = {G20, G0}.
    QString groupsPath()
    {
        // The copy is built at the first call and shared by later calls in the same process, so a
        // test must not change the data in it.
        static QString path;
        if (!path.isEmpty())
            return path;
        path = seededPath(true);
        auto db = testdb::Attach(path);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            tr->StartTransaction();
            const Variant cat = fb::QueryValue(tr, "insert into goods_groups_cat (name) values ('C1') returning id", {});
            for (const auto &[group, goods] : {std::pair{"GA", QStringList{"G10"}}, std::pair{"GB", QStringList{"G20", "G0"}}}) {
                const Variant g = fb::QueryValue(tr, "insert into goods_groups (name, code, id_goods_groups_cat) values (?, ?, ?) returning id",
                                                 {Variant(QString::fromLatin1(group)), Variant(QString::fromLatin1(group)), cat});
                // The list after the colon is evaluated before the loop variable comes into scope,
                // so the second goods is still the outer list of codes, not the single code being
                // declared.
                for (const QString &goods : goods)
                    fb::QueryValue(tr, "insert into goods_groups_ref (id_goods, id_goods_groups) values (?, ?) returning id",
                                   {Variant(seed()[goods]), g});
            }
            // The report reads through another connection, which sees these rows only once they
            // are committed.
            tr->Commit();
        });
        db->Detach();
        return path;
    }
    // Key -> sum of SbBalanceOracle at the date.
    std::map<QString, double> oracle(const QString &key, const QString &joins, const QString &date, const QString &path = QString())
    {
        // key replaces %1 and decides what the sums are grouped by; joins replaces %2. The date is
        // bound twice, first to cut off the issues and then the receipts. Quantities are
        // fractions, with a null denominator taken as 1, so 3 over 2 counts as 1.5 units.
        auto db = testdb::Attach(path.isEmpty() ? seededPath() : path);
        std::map<QString, double> r;
        fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
            // The result is indexed by column first and row second: column 0 is the key and column
            // 1 the sum. A null result leaves the map empty.
            const Variant rows = fb::QueryValues2D(tr, QString::fromLatin1(SbBalanceOracle).arg(key, joins), {Variant(date), Variant(date)});
            for (int i = 0; !rows.isNull() && i < rows.count(2); ++i)
                r[rows.at(0, i).toString()] = qRound64(rows.at(1, i).toDouble() * 100) / 100.0;
        });
        db->Detach();
        return r;
    }
    // The seed names its organisations by this prefix and their code, so code S1 is "Орг S1".
    static QString org(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }
};

// The same stock is split in two ways, by storage as 1170 + 100 and by supplier as 800 + 470. Both
// come to 1270, the figure the later tests use as the balance on 31 March.
TEST_F(summaries_Balances, SummaryBalancesAtADateAgainstTheDocuments)
{
    const auto byStorage = oracle(QStringLiteral("(select name from orgs where id = i.id_storage)"), QString(), QStringLiteral("2024-03-31"));
    // The supplier on the lot's card comes first and the invoice's organisation is used when the
    // card has none. A lot that came in from another storage is thus still counted for its card's
    // supplier.
    const auto bySupplier = oracle(QStringLiteral("(select name from orgs where id = coalesce(c.id_orgs, i.id_orgs))"), QString(),
                                   QStringLiteral("2024-03-31"));
    struct Case
    {
        TSummaryBalancesKind kind;
        std::map<QString, double> expect;
        // A reference to one of the two maps above, which outlive the cases. Each figure is
        // checked against a written constant and against this sum, so a seed change that moves
        // both computed values still shows.
        const std::map<QString, double> &independent;
    } cases[] = {{TSummaryBalancesKind::Storages, {{org("S1"), 1170}, {org("S2"), 100}}, byStorage},
                 {TSummaryBalancesKind::Orgs, {{org("SUP1"), 800}, {org("SUP2"), 470}}, bySupplier}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Run r;
        balances(r, [&](TSummaryBalancesParams &p) { p.Kind = c.kind; });
        // Has to come before the loop: operator[] on r.rows adds an entry for an unknown name,
        // which would hide a row the report did not return.
        ASSERT_EQ(r.rows.size(), c.expect.size());
        double sup = 0, out = 0, in = 0;
        for (const auto &[name, value] : c.expect) {
            EXPECT_DOUBLE_EQ(r.rows[name][QStringLiteral("SUMMARY_SUP")], value) << name.toStdString();
            // at() throws for a name the oracle does not have, where operator[] would quietly
            // compare with 0.
            EXPECT_DOUBLE_EQ(r.rows[name][QStringLiteral("SUMMARY_SUP")], c.independent.at(name)) << name.toStdString();
            sup += r.rows[name][QStringLiteral("SUMMARY_SUP")];
            out += r.rows[name][QStringLiteral("SUMMARY_OUT")];
            in += r.rows[name][QStringLiteral("SUMMARY_IN")];
        }
        // The totals the thread booked equal the grid's columns.
        EXPECT_DOUBLE_EQ(r.summary.GetSummarySup().toDouble(), sup);
        EXPECT_DOUBLE_EQ(r.summary.GetSummaryOut().toDouble(), out);
        EXPECT_DOUBLE_EQ(r.summary.GetSummaryIn().toDouble(), in);
        EXPECT_TRUE(r.sql.contains(QStringLiteral("get_balances(iir.id, :dt)")));
    }
}

TEST_F(summaries_Balances, RegisterBalancesAndRatesOutsideTheList)
{
    // No date: the register's current balances (April's receipt included).
    Run current;
    // A MaxDate of 0 stands for no date. The total is 110 above the 1270 of 31 March.
    balances(current, [](TSummaryBalancesParams &p) { p.MaxDate = 0; });
    EXPECT_DOUBLE_EQ(current.summary.GetSummarySup().toDouble(), 1380);
    // The enumeration emptied: every rate is outside the list and still in the totals.
    SetEnumArrValues(QStringLiteral("nds"), {});
    Run empty;
    balances(empty, {});
    // Put back before the checks so that later runs see the usual rates. A failed ASSERT inside
    // balances() returns only from that helper, so this line is still reached.
    SetEnumArrValues(QStringLiteral("nds"), {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")});
    EXPECT_DOUBLE_EQ(empty.summary.GetSummarySup().toDouble(), 1270);
    EXPECT_GT(empty.summary.GetSummaryNDSOUT().toDouble(), 0);
    // With an empty list the statement has no columns for a single rate, although the VAT total
    // above is still more than zero.
    EXPECT_FALSE(empty.sql.contains(QStringLiteral("SUMMARY_NDS10_OUT")));
    // A list missing a rate books it under the other rates.
    Run partial;
    balances(partial, [](TSummaryBalancesParams &p) { p.NDSArr = {0, 10}; });
    EXPECT_DOUBLE_EQ(partial.summary.GetSummarySup().toDouble(), 1270);
    EXPECT_DOUBLE_EQ(partial.summary.GetSummarySup(TSummary::OtherRate).toDouble(), 200);   // G20: L2 3 + 1 at 50
}

// Each case checks the figures and the text of the statement. The text matters where the figures
// cannot show a filter: an empty request note gives the same 1170 and 100 as no filter at all.
TEST_F(summaries_Balances, SummaryBalancesFilters)
{
    const qint64 fin = seed()[QStringLiteral("FIN1")];
    struct Case
    {
        const char *name;
        std::function<void(TSummaryBalancesParams &)> setup;
        // An empty map means that the report has to return no rows.
        std::map<QString, double> expect;   // storage -> SUMMARY_SUP; exactly these rows
        QStringList present, absent;        // texts of the statement
    };
    const Case cases[] = {
        {"every storage before any receipt", [](TSummaryBalancesParams &p) {
             // On 1 February nothing has been received. Balances = 0 lifts the non-zero condition,
             // so both storages are listed with 0; the next case keeps the default and gets no
             // rows.
             p.MaxDate = sbDay(2024, 2, 1);
             p.Balances = 0;
         }, {{org("S1"), 0}, {org("S2"), 0}}, {}, {"bal.balance<>0"}},
        {"non-zero only before any receipt", [](TSummaryBalancesParams &p) { p.MaxDate = sbDay(2024, 2, 1); }, {}, {"bal.balance<>0"}, {}},
        // FIN1 financed IN1 only: the lots L1 and L2 wherever they now are.
        {"finance chosen", [fin](TSummaryBalancesParams &p) {
             // With an ID set the statement filters by it and does not join the organisation's
             // name, even though the text is filled too. The next case gives the text alone and
             // searches by name; Firebird's containing ignores case, so fin1 finds FIN1.
             p.FinanceID = fin;
             p.FinanceText = QStringLiteral("Орг FIN1");
         }, {{org("S1"), 700}, {org("S2"), 100}}, {"ii_f.ID_ORGS_SOURCE_OF_FINANCE=", "left join in_invoices ii_f"}, {"o_f"}},
        {"finance typed", [](TSummaryBalancesParams &p) { p.FinanceText = QStringLiteral("fin1"); },
         {{org("S1"), 700}, {org("S2"), 100}}, {"o_f.name containing :name_source_of_finance"}, {}},
        {"no finance, no request filter", {}, {{org("S1"), 1170}, {org("S2"), 100}}, {}, {"iir_f", "ii_f"}},
        {"request note empty", [](TSummaryBalancesParams &p) { p.InfoPreqIn = 2; }, {{org("S1"), 1170}, {org("S2"), 100}},
         {"and ii_f.info_preq is  null", "left join in_invoices ii_f"}, {}},
        {"sale VAT 20", [](TSummaryBalancesParams &p) { p.NDSOut = QStringLiteral(" 20 "); }, {{org("S1"), 200}}, {":NDS_OUT"}, {}},
        {"supplier typed", [](TSummaryBalancesParams &p) { p.SupplierText = QStringLiteral("sup2"); }, {{org("S1"), 470}},
         {":name_supplier"}, {}},
        {"storage typed", [](TSummaryBalancesParams &p) { p.StorageText = QStringLiteral("s2"); }, {{org("S2"), 100}}, {":name_storage"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Run r;
        balances(r, c.setup);
        // Compared before the loop below, whose operator[] could add entries. For a case that
        // expects no rows this is the whole check of the figures.
        EXPECT_EQ(r.rows.size(), c.expect.size());
        for (const auto &[name, value] : c.expect)
            EXPECT_DOUBLE_EQ(r.rows[name][QStringLiteral("SUMMARY_SUP")], value) << name.toStdString();
        for (const QString &s : c.present)
            EXPECT_TRUE(r.sql.contains(s)) << s.toStdString();
        for (const QString &s : c.absent)
            EXPECT_FALSE(r.sql.contains(s)) << s.toStdString();
    }
}

TEST_F(summaries_Balances, RatesFromTheEnumeration)
{
    // Spaces around a rate are ignored and text that is no number becomes 0. The entry is kept,
    // not dropped, so four values in give four rates out.
    EXPECT_EQ(SummaryBalancesRates({QStringLiteral("0"), QStringLiteral(" 10"), QStringLiteral("x"), QStringLiteral("20")}),
              (std::vector<int>{0, 10, 0, 20}));
}

TEST_F(summaries_Balances, PeriodsAndCategoryWarnings)
{
    // The columns are the end date, the from date, the mode and the number of days, then the
    // expected start and length. Both ends count: 30 days up to 31 March start on 31 - 30 + 1 = 2
    // March.
    struct Case
    {
        const char *name;
        DateTime date, from;
        int mode, days;
        // A from date after the end is kept as the start, and the length is held at 1, where plain
        // counting from 5 April to 31 March would give -4. Without movement the start is the from
        // date and the length 1, whatever Days says.
        DateTime start;
        int n;
    } cases[] = {
        {"no movement", sbDay(2024, 3, 31), sbDay(2024, 3, 5), bmNone, 7, sbDay(2024, 3, 5), 1},
        {"last day only", sbDay(2024, 3, 31), 0, bmLastDays, 1, sbDay(2024, 3, 31), 1},
        {"last 30 days", sbDay(2024, 3, 31), 0, bmLastDays, 30, sbDay(2024, 3, 2), 30},
        {"from the first", sbDay(2024, 3, 31), 0, bmFirstDay, 1, sbDay(2024, 3, 1), 31},
        {"from the first, no date: today", 0, 0, bmFirstDay, 1, sbDay(2024, 4, 1), 10},
        {"from a date", sbDay(2024, 3, 31), sbDay(2024, 3, 22), bmFromDate, 1, sbDay(2024, 3, 22), 10},
        {"from a date after the end", sbDay(2024, 3, 31), sbDay(2024, 4, 5), bmFromDate, 1, sbDay(2024, 4, 5), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBalancesGroupParams p;
        p.Date = c.date;
        // Takes the place of the end date when Date is 0: from the first of the month to 10 April
        // makes 10 days.
        p.Today = sbDay(2024, 4, 10);
        p.FromDate = c.from;
        p.Mode = c.mode;
        p.Days = c.days;
        const TBalancesPeriod r = BalancesGroupPeriod(p);
        EXPECT_EQ(r.Start, c.start);
        EXPECT_EQ(r.Days, c.n);
    }
    // Exactly one category passes, and passing is an empty string. None and two each have a
    // message of their own.
    EXPECT_EQ(BalancesGroupCategoryWarning(0),
              QStringLiteral("Необходимо выбрать хотя бы одну категорию групп на закладке \"Товарные группы\""));
    EXPECT_EQ(BalancesGroupCategoryWarning(1), QString());
    EXPECT_EQ(BalancesGroupCategoryWarning(2), QStringLiteral("В данном отчете нельзя выбирать группы более чем из одной категории"));
}

TEST_F(summaries_Balances, ByGroupsWithTheMonthsMovement)
{
    Run r;
    // The empty setup keeps the defaults of groups(): the balance on 31 March with the movement of
    // the 31 days from 1 March.
    groups(r, {});
    ASSERT_EQ(r.rows.size(), 2u);
    auto &ga = r.rows[QStringLiteral("GA")];
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("BALANCE_SUMMARY_SUP")], 1040);
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("OUT_INV_QUANTITY")], 6);
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("OUT_INV_SUMMARY_OUT")], 775);
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("IN_INV_QUANTITY")], 6);
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("IN_INV_SUMMARY_OUT")], 820);
    // The days the stock will last: its value in sale prices, divided by the 775 issued in the
    // period, times the period's 31 days. The tolerance covers the rounding to four decimals.
    EXPECT_NEAR(ga[QStringLiteral("BALANCE_DAYS")], ga[QStringLiteral("BALANCE_SUMMARY_OUT")] / 775 * 31, 1e-3);
    // Against the documents: the balance of each group's goods in supplier prices.
    const auto independent = oracle(QStringLiteral("(select g.name from goods_groups g join goods_groups_ref x on x.id_goods_groups = g.id "
                                                   "where x.id_goods = r.id_goods)"),
                                    QString(), QStringLiteral("2024-03-31"), groupsPath());
    // The helper keeps four decimals and the oracle two, so the report's value is rounded again
    // before the two are compared.
    for (const char *g : {"GA", "GB"})
        EXPECT_DOUBLE_EQ(qRound64(r.rows[QLatin1String(g)][QStringLiteral("BALANCE_SUMMARY_SUP")] * 100) / 100.0,
                         independent.at(QLatin1String(g))) << g;
    // The nine totals of the thread.
    EXPECT_DOUBLE_EQ(r.totals.BalanceSummarySup.toDouble(), 1270);
    // GA issued 6 units for 775, which leaves 2 units for 150 to GB.
    EXPECT_DOUBLE_EQ(r.totals.OutQuantity, 8);
    EXPECT_DOUBLE_EQ(r.totals.OutSummaryOut.toDouble(), 925);
    EXPECT_DOUBLE_EQ(r.totals.InSummarySup.toDouble(), ga[QStringLiteral("IN_INV_SUMMARY_SUP")] +
                                                           r.rows[QStringLiteral("GB")][QStringLiteral("IN_INV_SUMMARY_SUP")]);
    EXPECT_DOUBLE_EQ(ga[QStringLiteral("BALANCE_PERCENT_FULL")] + r.rows[QStringLiteral("GB")][QStringLiteral("BALANCE_PERCENT_FULL")], 100);
}

TEST_F(summaries_Balances, ByGroupsModesDetailAndEmptyRows)
{
    // No movement: constant zeros and no derived tables.
    Run still;
    groups(still, [](TBalancesGroupParams &p) { p.Mode = bmNone; });
    EXPECT_DOUBLE_EQ(still.rows[QStringLiteral("GA")][QStringLiteral("OUT_INV_SUMMARY_OUT")], 0);
    EXPECT_DOUBLE_EQ(still.rows[QStringLiteral("GA")][QStringLiteral("BALANCE_DAYS")], -1);   // Null: no issues
    // This text closes a joined derived table, so its absence shows that the movement is not
    // queried at all.
    EXPECT_FALSE(still.sql.contains(QStringLiteral(") c on")));
    // Storage detail with the shares inside each storage.
    Run detail;
    groups(detail, [](TBalancesGroupParams &p) { p.DetailStorages = true; });
    // Sums the shares by storage, taking the part of the key after the slash. A null share, stored
    // as -1, counts as 0 so that it does not pull the sum below 100.
    std::map<QString, double> shares;
    for (const auto &[key, row] : detail.rows)
        shares[key.section(QLatin1Char('/'), 1)] += row.at(QStringLiteral("BALANCE_PERCENT_FULL")) < 0 ? 0 : row.at(QStringLiteral("BALANCE_PERCENT_FULL"));
    ASSERT_EQ(shares.size(), 2u);
    for (const auto &[storage, sum] : shares)
        EXPECT_NEAR(sum, 100, 1e-6) << storage.toStdString();
    EXPECT_TRUE(detail.sql.contains(QStringLiteral("partition by a1.id_storage")));
    // Before any receipt every sum is zero: the filter drops the rows.
    for (bool drop : {false, true}) {
        // Without movement and before the first receipt a group has nothing but zeros. Both groups
        // are listed while the filter is off, and none once it is on.
        Run early;
        groups(early, [drop](TBalancesGroupParams &p) {
            p.Date = sbDay(2024, 2, 1);
            p.Mode = bmNone;
            p.FilterNot0 = drop;
        });
        EXPECT_EQ(early.rows.size(), drop ? 0u : 2u);
    }
}

TEST_F(summaries_Balances, ByStorages)
{
    Run r;
    groups(r, [](TBalancesGroupParams &p) { p.Kind = TBalancesGroupKind::Storages; });
    ASSERT_EQ(r.rows.size(), 2u);
    // The same 1170 and 100 as in the summary balances by storages, reached here by a different
    // statement.
    EXPECT_DOUBLE_EQ(r.rows[org("S1")][QStringLiteral("BALANCE_SUMMARY_SUP")], 1170);
    EXPECT_DOUBLE_EQ(r.rows[org("S2")][QStringLiteral("BALANCE_SUMMARY_SUP")], 100);
    // Issues of March from S2's lots: the cash sale of one unit at 140.
    EXPECT_DOUBLE_EQ(r.rows[org("S2")][QStringLiteral("OUT_INV_SUMMARY_OUT")], 140);
    // The total matches the run by groups, since both split the same March issues: S2 has 140 of
    // the 925, and the other 785 belong to S1.
    EXPECT_DOUBLE_EQ(r.totals.OutSummaryOut.toDouble(), 925);
    EXPECT_FALSE(r.sql.contains(QStringLiteral("order by")));
    EXPECT_TRUE(r.result->FindField(QStringLiteral("NAME_PARENT_ORG")) != nullptr);
}
