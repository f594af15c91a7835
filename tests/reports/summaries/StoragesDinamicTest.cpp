// The dynamics of balances and revenue by storages: the period table from the calculation date,
// and on the reports seed every storage figure against an independent sum over the document
// rows, the forecast and the totals row.
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "SummaryStoragesBalancesDinamicQuery.h"

#include <QPointer>
#include <map>

namespace {

// Per storage name: the balance value in sale prices at the date, received minus issued up to it.
const char *const SdBalanceOracle =
    "select o.name, sum((cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1) - coalesce((select "
    "sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1)) from out_invoices_rows x join out_invoices h "
    "on h.id = x.id_out_invoices where x.id_in_invoices_rows = r.id and h.date_doc <= cast(? as date)),0)) * r.price_out) "
    "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices join orgs o on o.id = i.id_storage "
    "where i.date_doc <= cast(? as date) group by 1";
// Per storage name: revenue, documents and the last document's day in a period.
const char *const SdRevenueOracle =
    "select o.name, sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1) * x.price), count(distinct h.id), "
    "extract(day from max(h.date_doc)) from out_invoices_rows x join out_invoices h on h.id = x.id_out_invoices "
    "join orgs o on o.id = h.id_storage where h.date_doc between cast(? as date) and cast(? as date) group by 1";

// Turns a short code into the name the seed gives the storage, such as "Орг S1". Names are the
// keys both the report's rows and the independent sums are stored under.
QString sdOrg(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }

// Docs and Day stay 0 for the balance statement, which returns just a name and a value.
struct SdOracleRow
{
    double Value = 0;
    int Docs = 0, Day = 0;
};

} // namespace

class summaries_StoragesDinamic : public ReportsTest
{
protected:
    // name -> column -> value (Null as -1) of one run.
    std::map<QString, std::map<QString, double>> run(const std::function<void(TStoragesDinamicParams &)> &setup, QStringList *names = nullptr)
    {
        // The data module is made anew for each run, so two runs in one test do not share a
        // connection.
        connect(seededPath());
        TStoragesDinamicParams p;
        // Set before setup is called, so a test can override them: by default the report is for
        // the end of March with Balances off.
        p.MaxDate = QDate(2024, 3, 31);
        p.Balances = 0;
        if (setup)
            setup(p);
        auto result = std::make_unique<MemDataSet>();
        auto *t = new TDBThread(true, enUIB);
        BuildSummaryStoragesBalancesDinamicSQL(p, *t);
        QString error;
        t->SetReturnData(result.get());
        // Runs while the thread object still exists; afterwards t must not be touched. The error
        // goes to a local variable, which the wait below keeps in scope.
        t->OnTerminate = [&error, t](TDBThread *) { error = t->ExceptionMessage(); };
        QPointer<TDBThread> ptr(t);
        t->start();
        // EXPECT and not ASSERT, because this function returns a value.
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        std::map<QString, std::map<QString, double>> rows;
        for (result->First(); !result->Eof(); result->Next()) {
            // Trimmed here and in oracle alike, since the names are compared as map keys.
            const QString name = result->FieldByName(QStringLiteral("NAME"))->AsString().trimmed();
            // The map sorts its keys, so the order in which the report returned its rows survives
            // in this list alone.
            if (names)
                *names << name;
            for (int i = 0; i < result->FieldCount(); ++i) {
                Field *f = result->Fields(i);
                // A Null of any type is stored as -1, which lets a test tell an empty figure from
                // a zero. Filled text columns are left out. Column names are upper-cased so that
                // the lookups can rely on one spelling.
                if (f->IsNumericField() || f->IsNull())
                    rows[name][f->FieldName().toUpper()] = f->IsNull() ? -1.0 : qRound64(f->AsFloat() * 10000) / 10000.0;
            }
        }
        return rows;
    }
    // Binds the two dates in order: the revenue statement takes them as start and end, the balance
    // statement needs one date in both places, so its callers pass it twice.
    std::map<QString, SdOracleRow> oracle(const char *sql, const QDate &a, const QDate &b)
    {
        auto db = testdb::Attach(seededPath());
        std::map<QString, SdOracleRow> r;
        fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
            const Variant rows =
                fb::QueryValues2D(tr, QString::fromLatin1(sql), {Variant(a.toString(Qt::ISODate)), Variant(b.toString(Qt::ISODate))});
            // The array is indexed by column first and row second, so dimension 2 counts the rows.
            // The null test covers a statement that returned none.
            for (int i = 0; !rows.isNull() && i < rows.count(2); ++i) {
                SdOracleRow &o = r[rows.at(0, i).toString().trimmed()];
                o.Value = qRound64(rows.at(1, i).toDouble() * 10000) / 10000.0;
                // The number of columns tells the two statements apart.
                if (rows.count(1) > 2) {
                    o.Docs = int(rows.at(2, i).toInt64());
                    o.Day = int(rows.at(3, i).toInt64());
                }
            }
        });
        db->Detach();
        return r;
    }
};

TEST(summaries_StoragesDinamicPeriods, DerivedFromTheCalculationDate)
{
    // A fixed "today", so the case with an empty date gives the same result whenever the test
    // runs.
    const QDate today(2024, 6, 10);
    const struct
    {
        QDate T;
        QDate dt, start, prior, priorStart, priorEnd, pyStart, pyEnd;
        int days;
    } cases[] = {
        {QDate(2024, 3, 31), QDate(2024, 3, 31), QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 2, 29),
         QDate(2023, 3, 1), QDate(2023, 3, 31), 31},
        {QDate(2024, 1, 15), QDate(2024, 1, 15), QDate(2024, 1, 1), QDate(2023, 12, 15), QDate(2023, 12, 1), QDate(2023, 12, 31),
         QDate(2023, 1, 1), QDate(2023, 1, 31), 31},
        {QDate(2024, 2, 29), QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 1, 29), QDate(2024, 1, 1), QDate(2024, 1, 31),
         QDate(2023, 2, 1), QDate(2023, 2, 28), 29},
        // An empty date is today.
        {QDate(), today, QDate(2024, 6, 1), QDate(2024, 5, 10), QDate(2024, 5, 1), QDate(2024, 5, 31), QDate(2023, 6, 1),
         QDate(2023, 6, 30), 30},
    };
    // The prior date is the same day one month earlier, cut to that month's length: 31 March gives
    // 29 February, 15 January gives 15 December. The prior-year period is the full month, so
    // February 2024 with its 29 days is set against 1 to 28 February 2023.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.T.toString(Qt::ISODate).toStdString());
        const TDinamicPeriods p = TDinamicPeriods::From(c.T, today);
        EXPECT_EQ(p.DT, c.dt);
        EXPECT_EQ(p.DT_START, c.start);
        EXPECT_EQ(p.DT_PRIOR, c.prior);
        EXPECT_EQ(p.DT_PRIOR_START, c.priorStart);
        EXPECT_EQ(p.DT_PRIOR_END, c.priorEnd);
        EXPECT_EQ(p.DT_PY_START, c.pyStart);
        EXPECT_EQ(p.DT_PY_END, c.pyEnd);
        EXPECT_EQ(p.MONTH_DAYS, c.days);
    }
}

TEST_F(summaries_StoragesDinamic, StorageRowsAndTotalsMatchTheDocumentRows)
{
    QStringList names;
    // Not const, because the lookups below use operator[], which would insert a missing column as
    // 0.
    auto rows = run(nullptr, &names);
    const QDate T(2024, 3, 31);
    // Balances are taken at a single date, revenue over a period; the prior pair uses the end and
    // the whole of February.
    const auto balances = oracle(SdBalanceOracle, T, T);
    const auto balancesPrior = oracle(SdBalanceOracle, QDate(2024, 2, 29), QDate(2024, 2, 29));
    const auto revenue = oracle(SdRevenueOracle, QDate(2024, 3, 1), T);
    const auto revenuePrior = oracle(SdRevenueOracle, QDate(2024, 2, 1), QDate(2024, 2, 29));

    // The figures worked out by hand for the seed.
    EXPECT_DOUBLE_EQ(rows[sdOrg("S1")]["BALANCE_OUT"], 1529);
    EXPECT_DOUBLE_EQ(rows[sdOrg("S2")]["BALANCE_OUT"], 130);
    EXPECT_DOUBLE_EQ(rows[sdOrg("S1")]["SUMMARY_OUT"], 785);
    EXPECT_EQ(rows[sdOrg("S1")]["CNT_DOC"], 2);
    // The day of the storage's last March document. The forecast spreads revenue over these days
    // and extends it to the month: 785 / 12 * 31 = 2027.92.
    EXPECT_EQ(rows[sdOrg("S1")]["CURR_CNT_DAYS"], 12);
    EXPECT_NEAR(rows[sdOrg("S1")]["SUMMARY_OUT_FC"], 785.0 / 12 * 31, 1e-3);
    EXPECT_DOUBLE_EQ(rows[sdOrg("S2")]["SUMMARY_OUT"], 140);
    // The last document of S2 is on the 20th, so 140 / 20 * 31 = 217.
    EXPECT_NEAR(rows[sdOrg("S2")]["SUMMARY_OUT_FC"], 140.0 / 20 * 31, 1e-3);

    // Every storage against the independent sums; the totals row last and equal to the sums.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QStringLiteral("ИТОГО:"));
    std::map<QString, double> sums;
    // All rows but the last, which is the totals row just checked.
    for (const QString &s : names.mid(0, names.size() - 1)) {
        SCOPED_TRACE(s.toStdString());
        auto &r = rows[s];
        // at throws when the report shows a storage the independent sum does not know, and so
        // fails the test. The prior balance may be missing there and then counts as 0.
        EXPECT_NEAR(r["BALANCE_OUT"], balances.at(s).Value, 1e-3);
        EXPECT_NEAR(r["BALANCE_OUT_PRIOR"], balancesPrior.count(s) ? balancesPrior.at(s).Value : 0.0, 1e-3);
        if (revenue.count(s)) {
            EXPECT_NEAR(r["SUMMARY_OUT"], revenue.at(s).Value, 1e-3);
            EXPECT_EQ(r["CNT_DOC"], revenue.at(s).Docs);
            // Day comes from the oracle's own last document date, so the forecast is checked
            // without using the report's day count.
            EXPECT_NEAR(r["SUMMARY_OUT_FC"], revenue.at(s).Value / revenue.at(s).Day * 31, 1e-3);
        } else {
            // -1 is how run stores a Null, so a plain 0 in the report would fail here.
            EXPECT_EQ(r["SUMMARY_OUT"], -1) << "no revenue is Null";
            EXPECT_EQ(r["CNT_DOC"], -1) << "no document is Null";
        }
        // A period without documents of the storage stays empty even where another period has some.
        if (revenuePrior.count(s)) {
            EXPECT_NEAR(r["SUMMARY_OUT_PRIOR"], revenuePrior.at(s).Value, 1e-3);
        } else {
            EXPECT_EQ(r["SUMMARY_OUT_PRIOR"], -1);
            EXPECT_EQ(r["CNT_DOC_PRIOR"], -1);
            EXPECT_EQ(r["AVG_SUMMARY_OUT_PRIOR"], -1);
        }
        // Nulls are held as -1, and max turns them into 0 so that an empty figure does not lower
        // the expected total. The columns listed are sums; ratios and averages do not add up and
        // are left out.
        for (const char *c : {"BALANCE_OUT", "BALANCE_SUP", "SUMMARY_OUT", "SUMMARY_SUP", "CNT_DOC", "SUMMARY_OUT_FC", "BALANCE_OUT_PRIOR"})
            sums[QLatin1String(c)] += std::max(0.0, r[QLatin1String(c)]);
    }
    for (const auto &[c, v] : sums)
        EXPECT_NEAR(rows[QStringLiteral("ИТОГО:")][c], v, 1e-3) << c.toStdString();
    auto &tot = rows[QStringLiteral("ИТОГО:")];
    // Worked out from the two totals, because adding or averaging the storages' percentages would
    // give another number.
    EXPECT_NEAR(tot["BALANCE_PERCENT"], (tot["BALANCE_OUT"] / tot["BALANCE_SUP"] - 1) * 100, 1e-3) << "a ratio of the sums";
}

TEST_F(summaries_StoragesDinamic, OrderFiltersAndNonZeroRows)
{
    // By balance descending, the totals row still last.
    QStringList byBalance;
    run([](TStoragesDinamicParams &p) { p.Order = 1; }, &byBalance);
    // Two storages and the totals row are the least the checks below need.
    ASSERT_GE(byBalance.size(), 3);
    // S1 holds 1529 and S2 130, so S1 comes first when the larger balance leads.
    EXPECT_EQ(byBalance.mid(0, 2), (QStringList{sdOrg("S1"), sdOrg("S2")}));
    EXPECT_EQ(byBalance.last(), QStringLiteral("ИТОГО:"));

    // A typed storage name is a parameter: a quote in it is only text.
    QStringList typed;
    auto rows = run([](TStoragesDinamicParams &p) { p.StorageText = sdOrg("S2"); }, &typed);
    EXPECT_EQ(typed, (QStringList{sdOrg("S2"), QStringLiteral("ИТОГО:")}));
    // The total equals the balance of S2 alone, so the filter acts before the totals are formed.
    EXPECT_DOUBLE_EQ(rows[QStringLiteral("ИТОГО:")]["BALANCE_OUT"], 130);
    QStringList quoted;
    run([](TStoragesDinamicParams &p) { p.StorageText = QStringLiteral("S' or 1=1 --"); }, &quoted);
    // No storage has this name, so just the totals row is left. Had the quote ended the literal,
    // the condition after it would have let storages through or broken the statement.
    EXPECT_EQ(quoted, QStringList{QStringLiteral("ИТОГО:")});

    // Only non-zero: a date before every document leaves no storage but keeps the totals row.
    QStringList early;
    run(
        [](TStoragesDinamicParams &p) {
            // In January 2020 the seed has no stock or sales yet, and with Balances set to 1 the
            // storages without figures are dropped.
            p.MaxDate = QDate(2020, 1, 31);
            p.Balances = 1;
        },
        &early);
    EXPECT_EQ(early, QStringList{QStringLiteral("ИТОГО:")});
}
