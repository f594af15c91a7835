// The summary turnover by suppliers on the reports seed: the statement's rows per lot supplier
// against plain SQL over the documents, its column count, its filters and the totals rows the
// job builds over the result.
#include "OborotSummaryStoragesThread.h"
#include "TurnoverBySuppliersBlock.h"

#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"

#include <QPointer>
#include <map>

namespace {

// Counts whole days from 1899-12-30, the zero day of the date numbers the parameters take, so
// there is no time part. 2024-03-01 gives 45352.
DateTime supDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Turns a field into the text the tests compare. A null gives an empty QString, which equals "" in
// comparisons, so "" in the expected tables means no value while "0" means a computed zero. Float
// and BCD fields go through Currency, so an amount reads "1250" whatever its column type; other
// fields, such as NAME, keep their own text.
QString supMoney(Field *f)
{
    if (f->IsNull())
        return QString();
    return f->IsFloatField() || f->IsBCDField() ? f->AsCurrency().toPlainString() : f->AsString();
}

struct SupOutcome
{
    QString error;
    int columns = 0;
    // Keyed by name, so result rows sharing a NAME fold into one entry and the size counts
    // distinct suppliers, not records.
    std::map<QString, std::map<QString, QString>> rows;   // supplier name -> column -> value
    MemDataSet totals;
};

} // namespace

class turnover_suppliers_Block : public ReportsTest
{
protected:
    // Runs the block on a worker thread and copies what it produced into r. It returns void
    // because the ASSERT macros need that; a failed one leaves only this method, and the test goes
    // on with whatever r holds by then.
    void run(SupOutcome &r, const std::function<void(TTurnoverBySuppliersParams &)> &setup = {})
    {
        connect(seededPath());
        TTurnoverBySuppliersParams p;
        p.MinDate = supDay(2024, 3, 1);
        p.MaxDate = supDay(2024, 3, 31);
        // The setup comes after the March defaults, so a test can replace the period as well as
        // add filters.
        if (setup)
            setup(p);
        MemDataSet result;
        auto *t = new TOborotSummaryStoragesDBThread(true, enUIB);
        BuildTurnoverBySuppliersBlock(*t, p);
        // The thread gets addresses, not copies: p and result are locals here and r.totals belongs
        // to the caller. All three have to live until the wait below is over.
        t->NDSArr = &p.NDSArr;
        t->CDS_SUMMARY = &r.totals;
        t->SetReturnData(&result);
        // The message is copied out while the thread object still exists; after the wait, t must
        // not be touched.
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        // Nothing here deletes t. QPointer turns null when the object is destroyed, so the wait
        // ends only once the thread has finished and its object is gone.
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_TRUE(result.Active());
        r.columns = result.FieldCount();
        for (result.First(); !result.Eof(); result.Next()) {
            auto &row = r.rows[result.FieldByName(QStringLiteral("NAME"))->AsString()];
            for (int i = 0; i < result.FieldCount(); ++i)
                row[result.Fields(i)->FieldName()] = supMoney(result.Fields(i));
        }
    }
    static QString org(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }
    // Plain SQL over the documents, per supplier of the lot, in supplier prices.
    std::map<QString, QString> oracle(const QString &sql, const fb::VarArr &args)
    {
        // Uses its own attachment to the seeded database, so these sums don't pass through the
        // thread or the statement under test.
        auto db = testdb::Attach(seededPath());
        std::map<QString, QString> r;
        fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
            const Variant rows = fb::QueryValues2D(tr, sql, args);
            // The array is indexed column first, then row: at(0, i) is the supplier name and at(1,
            // i) the sum. Going through Currency gives the same text form as supMoney, so the two
            // sides compare as strings.
            for (int i = 0; !rows.isNull() && i < rows.count(2); ++i)
                r[rows.at(0, i).toString()] = Currency::fromDouble(rows.at(1, i).toDouble()).toPlainString();
        });
        db->Detach();
        return r;
    }
};

TEST_F(turnover_suppliers_Block, SectionsPerSupplierOverMarch)
{
    SupOutcome r;
    run(r);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.columns, 224);
    // The order matters: position i here names the section for position i of each list in
    // expected.
    const char *sections[] = {"BAL1", "IN", "IN_TR", "IN_RET", "IN_ALL", "OUT", "OUT_TR", "OUT_RET", "OUT_ALL", "BAL2"};
    // Each line has to balance. SUP1: 1250 + 250 received - 700 issued = 800, where 250 is 200 +
    // 50 and 700 is 500 + 200. SUP2: 0 + 470 - 0 = 470. A section without documents is "", but its
    // _ALL total is "0".
    const std::map<QString, std::vector<QString>> expected = {
        {org("SUP1"), {"1250", "", "200", "50", "250", "500", "200", "", "700", "800"}},
        {org("SUP2"), {"0", "470", "", "", "470", "", "", "", "0", "470"}},
    };
    for (const auto &[supplier, sums] : expected) {
        SCOPED_TRACE(supplier.toStdString());
        auto &row = r.rows[supplier];
        for (size_t i = 0; i < sums.size(); ++i) {
            SCOPED_TRACE(sections[i]);
            EXPECT_EQ(row[QLatin1String(sections[i]) + QStringLiteral("_SUMMARY_SUP")], sums[i]);
        }
        EXPECT_EQ(row[QStringLiteral("OUT_ADV_SUMMARY_SUP")], QString());
    }
    // Balances: received minus issued up to the date, times the lot's price, per lot supplier.
    const QString balance = QStringLiteral(
        "select o.name as NAME, sum((cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1) - coalesce((select "
        "sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1)) from out_invoices_rows x join out_invoices h "
        "on h.id = x.id_out_invoices where x.id_in_invoices_rows = r.id and h.date_doc <= cast(? as date)),0)) * c.price) as S "
        "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices join cards c on c.id = r.id_cards "
        "join orgs o on o.id = c.id_orgs where i.date_doc <= cast(? as date) group by o.name");
    // Movement: document rows of the period times the lot's price.
    const QString receipts = QStringLiteral(
        "select o.name as NAME, sum(cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1) * c.price) as S "
        "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices join cards c on c.id = r.id_cards "
        "join orgs o on o.id = c.id_orgs where i.date_doc between '2024-03-01' and '2024-03-31' group by o.name");
    // An issue row leads back through id_in_invoices_rows to the receipt row it was taken from,
    // and from there to the card. Price and supplier are therefore those of the lot, not of the
    // party the goods went to.
    const QString issues = QStringLiteral(
        "select o.name as NAME, sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1) * c.price) as S "
        "from out_invoices_rows x join out_invoices h on h.id = x.id_out_invoices join in_invoices_rows r on r.id = "
        "x.id_in_invoices_rows join cards c on c.id = r.id_cards join orgs o on o.id = c.id_orgs "
        "where h.date_doc between '2024-03-01' and '2024-03-31' group by o.name");
    // The balance query binds its date twice, first for the issues in the subselect, then for the
    // receipts. The opening balance takes 2024-02-29, the day before the period, because both
    // conditions include the date itself.
    const struct
    {
        const char *column;
        std::map<QString, QString> sums;
    } checks[] = {{"BAL1_SUMMARY_SUP", oracle(balance, {Variant(QStringLiteral("2024-02-29")), Variant(QStringLiteral("2024-02-29"))})},
                  {"BAL2_SUMMARY_SUP", oracle(balance, {Variant(QStringLiteral("2024-03-31")), Variant(QStringLiteral("2024-03-31"))})},
                  {"IN_ALL_SUMMARY_SUP", oracle(receipts, {})},
                  {"OUT_ALL_SUMMARY_SUP", oracle(issues, {})}};
    for (const auto &c : checks) {
        SCOPED_TRACE(c.column);
        // Without this check an empty query result would skip the loop below and the comparison
        // would pass having compared nothing.
        EXPECT_FALSE(c.sums.empty());
        // Only suppliers the query returns are compared here; the expected table above also covers
        // those without movement.
        for (const auto &[supplier, sum] : c.sums)
            EXPECT_EQ(r.rows[supplier][QLatin1String(c.column)], sum) << supplier.toStdString();
    }
}

TEST_F(turnover_suppliers_Block, TotalsRowsAndColumnsPerRate)
{
    for (const std::vector<int> &rates : {std::vector<int>{}, std::vector<int>{0, 10, 20}}) {
        SCOPED_TRACE(rates.size());
        SupOutcome r;
        run(r, [&](TTurnoverBySuppliersParams &p) { p.NDSArr = rates; });
        // Each rate adds 6 * 9 + 5 * 12 = 114 columns, so the three rates give 224 + 342 = 566 and
        // the empty list stays at 224.
        EXPECT_EQ(r.columns, 224 + int(rates.size()) * (6 * 9 + 5 * 12));
        MemDataSet &t = r.totals;
        // The number of totals rows doesn't depend on how many rates are asked for.
        ASSERT_EQ(t.RecordCount(), 11);
        std::map<QString, QString> byName;
        for (t.First(); !t.Eof(); t.Next())
            byName[t.FieldByName(QStringLiteral("NAME"))->AsString()] = supMoney(t.FieldByName(QStringLiteral("SUMMARY_SUP")));
        // The totals add up both suppliers: 1250 + 0 opening, 250 + 470 = 720 received, 700 + 0
        // issued. The closing 1270 is 1250 + 720 - 700 and also 800 + 470.
        EXPECT_EQ(byName[QStringLiteral("Остаток входящий")], QStringLiteral("1250"));
        EXPECT_EQ(byName[QStringLiteral("Приходы итого")], QStringLiteral("720"));
        EXPECT_EQ(byName[QStringLiteral("Расходы итого")], QStringLiteral("700"));
        EXPECT_EQ(byName[QStringLiteral("Остаток исходящий")], QStringLiteral("1270"));
    }
}

TEST_F(turnover_suppliers_Block, Filters)
{
    struct Case
    {
        const char *name;
        std::function<void(TTurnoverBySuppliersParams &)> setup;
        // Lists only the columns a case is about; the others are not compared.
        std::map<QString, std::map<QString, QString>> expect;
        // Exact number of supplier names expected. A negative value would switch the count check
        // off.
        int rows;
    };
    // A case covers March unless its setup replaces the dates. Lambdas that look up seed ids
    // capture this, because seed() is reached through the fixture.
    const Case cases[] = {
        // The storage restricts the balances and every receipt and issue of the supplier.
        {"storage S2 chosen",
         [this](TTurnoverBySuppliersParams &p) { p.StorageID = seed()[QStringLiteral("S2")]; },
         {{org("SUP1"), {{"BAL1_SUMMARY_SUP", "0"}, {"IN_TR_SUMMARY_SUP", "200"}, {"IN_RET_SUMMARY_SUP", ""},
                         {"OUT_SUMMARY_SUP", "100"}, {"OUT_TR_SUMMARY_SUP", ""}, {"BAL2_SUMMARY_SUP", "100"}}}},
         1},
        {"storage typed",
         [](TTurnoverBySuppliersParams &p) { p.StorageText = QStringLiteral(" s2 "); },
         {{org("SUP1"), {{"IN_TR_SUMMARY_SUP", "200"}, {"OUT_SUMMARY_SUP", "100"}}}},
         1},
        {"supplier typed", [](TTurnoverBySuppliersParams &p) { p.SupplierText = QStringLiteral("sup2"); },
         {{org("SUP2"), {{"IN_SUMMARY_SUP", "470"}}}}, 1},
        {"finance chosen",
         [this](TTurnoverBySuppliersParams &p) {
             // The id and its text are set together here, unlike the storage cases, which set one
             // or the other. SUP2 drops out, leaving one row.
             p.FinanceID = seed()[QStringLiteral("FIN1")];
             p.FinanceText = QStringLiteral("Орг FIN1");
         },
         {{org("SUP1"), {{"BAL1_SUMMARY_SUP", "1250"}, {"OUT_SUMMARY_SUP", "500"}}}},
         1},
        {"VAT text not a number binds 0",
         [](TTurnoverBySuppliersParams &p) { p.NDSSup = QStringLiteral("x"); },
         {{org("SUP2"), {{"IN_SUMMARY_SUP", "30"}, {"BAL2_SUMMARY_SUP", "30"}}}},
         1},
        {"hide empty over January", [](TTurnoverBySuppliersParams &p) {
             // This case and the next use the same period without movement and differ only in
             // HideEmpty: no rows with it, both suppliers with zeros without it.
             p.MinDate = supDay(2024, 1, 1);
             p.MaxDate = supDay(2024, 1, 31);
             p.HideEmpty = true;
         }, {}, 0},
        {"shown empty over January", [](TTurnoverBySuppliersParams &p) {
             p.MinDate = supDay(2024, 1, 1);
             p.MaxDate = supDay(2024, 1, 31);
         }, {{org("SUP1"), {{"BAL2_SUMMARY_SUP", "0"}, {"IN_ALL_SUMMARY_SUP", "0"}}}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SupOutcome r;
        run(r, c.setup);
        if (c.rows >= 0) {
            EXPECT_EQ(int(r.rows.size()), c.rows);
        }
        for (const auto &[key, cols] : c.expect) {
            SCOPED_TRACE(key.toStdString());
            // Has to come before the lookups below: operator[] would insert an empty row for a
            // missing supplier. A failure ends the whole test, so later cases don't run.
            ASSERT_TRUE(r.rows.count(key));
            for (const auto &[col, value] : cols)
                EXPECT_EQ(r.rows[key][col], value) << col.toStdString();
        }
    }
}
