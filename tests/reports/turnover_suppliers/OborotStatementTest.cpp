// The turnover sheet statement and its job on the reports seed: the column layout per rate list,
// the figures per goods item against plain SQL over the documents, the kinds, the lot detail,
// the Null-key mend and the filters; the totals over the result.
#include "OborotDBThread.h"
#include "OborotStatement.h"

#include "CashDocSave.h"
#include "DBThread.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "UibHelpers.h"

#include <QPointer>

namespace {

// Builds the turnover sheet for given parameters, runs it in its database thread and compares the
// in-memory result with fixed figures and with sums taken by separate SQL from the document rows.
// The tests go through run, which returns once the thread object is gone, then place the result on
// a row with find and read it with cell. balancesAddUp checks the balance equation on whatever a
// run returned. Tests that add or change documents work on a private copy of the seed, because the
// plain seed is shared.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// A null gives an empty string, which equals the "" used in the expected values, so "no figure"
// and "0" stay distinct. Numbers go through Currency, so 1.5 compares as "1.5" whatever the
// field's numeric type is.
QString text(Field *f)
{
    if (f->IsNull())
        return QString();
    return f->IsFloatField() || f->IsBCDField() ? f->AsCurrency().toPlainString() : f->AsString();
}

} // namespace

class turnover_suppliers_Statement : public ReportsTest
{
protected:
    struct Run
    {
        QString error;
        bool stopped = false;
    };
    // Runs the sheet over March (unless setup changes it) on path into result and totals.
    Run run(const std::function<void(OborotParams &)> &setup, MemDataSet &result, MemDataSet *totals = nullptr,
            const QString &path = QString(), const std::vector<int> *threadRates = nullptr)
    {
        // An empty path means the shared seed. A test that changed data passes the path of its
        // copy.
        connect(path.isEmpty() ? seededPath() : path);
        OborotParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        if (setup)
            setup(p);
        // The thread gets a pointer to the rates, not the list itself, so they live in a static
        // that outlasts this call. It is refilled on each run, which works because runs never
        // overlap.
        static std::vector<int> rates;
        // Normally the thread's rates are those the statement is built for. threadRates lets a
        // test make the two differ.
        rates = threadRates ? *threadRates : p.NDSArr;
        Run r;
        auto *t = new TOborotDBThread(true, enUIB);
        t->NDSArr = &rates;
        t->CDS_SUMMARY = totals;
        BuildOborotStatement(*t, p);
        t->SetReturnData(&result);
        // The error text is taken while the thread object still exists. The lambda writes into the
        // local r, so run must not return before the thread has finished.
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        QPointer<TDBThread> ptr(t);
        t->start();
        // The object deletes itself at its end and the QPointer then turns null. Waiting for that
        // also means that result, totals and anything setup captured by reference are no longer in
        // use when run returns.
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        return r;
    }
    // The row of a goods item (and storage/lot when given); nullptr-safe text of a column.
    static bool find(MemDataSet &ds, qint64 goods, qint64 storage = 0, qint64 lot = 0)
    {
        // Stops on the first match and leaves the dataset there, which is what cell reads
        // afterwards. A storage or lot of 0 means "any", and the short-circuit then never asks for
        // its column, so a result without lot detail can be searched too. After false the dataset
        // stands at its end and cell must not be used.
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(QStringLiteral("ID"))->AsLargeInt() == goods &&
                (storage == 0 || ds.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt() == storage) &&
                (lot == 0 || ds.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt() == lot))
                return true;
        return false;
    }
    static QString cell(MemDataSet &ds, const QString &column) { return text(ds.FieldByName(column)); }
    // Every row and price kind: BAL1 + IN_ALL - OUT_ALL = BAL2.
    static void balancesAddUp(MemDataSet &ds)
    {
        // For G10 in March the quantities give 10 + 6 - 6 = 10 and the purchase sums 1000 + 640 -
        // 600 = 1040. An empty result passes without a single comparison, so callers check rows or
        // figures separately.
        for (ds.First(); !ds.Eof(); ds.Next())
            for (const char *k : {"_QUANTITY_DBL", "_SUMMARY_SUP", "_SUMMARY_IN", "_SUMMARY_OUT"}) {
                // Joins the two name parts, so "BAL1" and "_SUMMARY_SUP" read BAL1_SUMMARY_SUP of
                // the current row.
                auto v = [&](const char *p) { return ds.FieldByName(QLatin1String(p) + QLatin1String(k))->AsFloat(); };
                // Issues leave the stock at the lot's sale price (_OUT1); _OUT is the price charged.
                const double out = QLatin1String(k) == QLatin1String("_SUMMARY_OUT")
                                       ? ds.FieldByName(QStringLiteral("OUT_ALL_SUMMARY_OUT1"))->AsFloat()
                                       : v("OUT_ALL");
                EXPECT_NEAR(v("BAL1") + v("IN_ALL") - out, v("BAL2"), 1e-6)
                    << k << " goods " << ds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            }
    }
    // Plain SQL over the documents: the goods' receipts minus issues up to date (inclusive), in
    // the lot's purchase price, for lots received by then.
    double oracleBalance(qint64 goods, const QString &date)
    {
        // Uses an attachment of its own to the seed, so the figure does not pass through the
        // statement under test.
        auto db = testdb::Attach(seededPath());
        // Quantities are fractions, and a null denominator counts as 1. An issue has no lot of its
        // own: it reaches the lot through the receipt row it was taken from, and is valued at the
        // same price as that receipt. Each sum falls back to 0, so goods without documents give 0
        // and not null. G20, for example, comes to 250 on 29 February and 200 on 31 March.
        const QString sql = QStringLiteral(
            "select coalesce((select sum(cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1)*c.price) "
            "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices join cards c on c.id = r.id_cards "
            "where r.id_goods = %1 and i.date_doc <= '%2'),0) - coalesce((select "
            "sum(cast(o.quantity as double precision)/coalesce(o.quantity_dnmr,1)*c.price) from out_invoices_rows o "
            "join out_invoices i on i.id = o.id_out_invoices join in_invoices_rows r on r.id = o.id_in_invoices_rows "
            "join cards c on c.id = r.id_cards where o.id_goods = %1 and i.date_doc <= '%2'),0) from rdb$database")
                                .arg(goods)
                                .arg(date);
        const double v = fb::QueryValueDB(db.get(), sql, {}).toDouble();
        db->Detach();
        return v;
    }
    qint64 id(const char *name) const { return seed()[QString::fromLatin1(name)]; }
};

TEST_F(turnover_suppliers_Statement, ColumnsFollowTheRatesAndCategories)
{
    struct Case
    {
        std::vector<int> rates;
        std::vector<qint64> cats;
        size_t columns;
    };
    // Each VAT rate adds 114 columns to the 273 that are there without rates: 273 + 2 * 114 = 501
    // and 273 + 3 * 114 = 615. Each category adds one more, so two make 617.
    for (const Case &c : {Case{{}, {}, 273}, Case{{10, 20}, {}, 501}, Case{{0, 10, 20}, {}, 615}, Case{{0, 10, 20}, {7, 9}, 617}}) {
        SCOPED_TRACE(c.columns);
        const auto cols = OborotColumns(c.rates, c.cats);
        EXPECT_EQ(cols.size(), c.columns);
        QStringList names;
        for (const auto &col : cols)
            names << col.first;
        // removeDuplicates returns how many names it took out, so 0 means that no column name
        // occurs twice.
        EXPECT_EQ(names.removeDuplicates(), 0);
        EXPECT_EQ(names.contains(QStringLiteral("OUT_ADV_SUMMARY_G_WO_NDSX_OUT1")), true);
    }
    // The statement of [0, 10, 20] runs on the seed and gives every column and the totals' 62 fields.
    MemDataSet result, totals;
    const Run r = run([](OborotParams &p) { p.NDSArr = {0, 10, 20}; }, result, &totals);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(result.FieldCount(), 615);
    EXPECT_EQ(totals.FieldCount(), 62);
    EXPECT_EQ(totals.RecordCount(), 11);
}

TEST_F(turnover_suppliers_Statement, GoodsFiguresAgainstTheDocuments)
{
    MemDataSet result, totals;
    const Run r = run({}, result, &totals);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    struct Cell
    {
        const char *goods, *column, *value;
    };
    // IN and OUT leave out the transfers, which have their own _TR columns. G10 therefore closes
    // at 10 + 4 + 2 - 4 - 2 = 10 units, and G20 at 5 + 1 - 2 = 4 with the return counted as a
    // receipt.
    const Cell cells[] = {
        {"G10", "BAL1_QUANTITY_DBL", "10"}, {"G10", "IN_QUANTITY_DBL", "4"},    {"G10", "IN_TR_QUANTITY_DBL", "2"},
        {"G10", "OUT_QUANTITY_DBL", "4"},   {"G10", "OUT_TR_QUANTITY_DBL", "2"}, {"G10", "BAL2_QUANTITY_DBL", "10"},
        {"G10", "BAL1_SUMMARY_SUP", "1000"}, {"G10", "IN_SUMMARY_SUP", "440"},  {"G10", "IN_TR_SUMMARY_SUP", "200"},
        {"G10", "OUT_SUMMARY_SUP", "400"},  {"G10", "OUT_TR_SUMMARY_SUP", "200"}, {"G10", "BAL2_SUMMARY_SUP", "1040"},
        {"G0", "BAL1_QUANTITY_DBL", "0"},   {"G0", "IN_QUANTITY_DBL", "1.5"},   {"G0", "BAL2_QUANTITY_DBL", "1.5"},
        {"G20", "BAL1_QUANTITY_DBL", "5"},  {"G20", "BAL1_SUMMARY_SUP", "250"}, {"G20", "IN_RET_QUANTITY_DBL", "1"},
        {"G20", "IN_RET_SUMMARY_SUP", "50"}, {"G20", "OUT_QUANTITY_DBL", "2"},  {"G20", "OUT_SUMMARY_SUP", "100"},
        {"G20", "BAL2_QUANTITY_DBL", "4"},  {"G20", "BAL2_SUMMARY_SUP", "200"},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(std::string(c.goods) + " " + c.column);
        // Places the result on the goods' row. Without it, cell would read whatever row the
        // previous step left.
        ASSERT_TRUE(find(result, id(c.goods)));
        EXPECT_EQ(cell(result, QLatin1String(c.column)), QLatin1String(c.value));
    }
    balancesAddUp(result);
    // The closing balances against plain SQL, and their sum against the goods report's closing row.
    double closing = 0;
    for (const char *g : {"G10", "G20", "G0"}) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(find(result, id(g)));
        const double bal2 = result.FieldByName(QStringLiteral("BAL2_SUMMARY_SUP"))->AsFloat();
        EXPECT_NEAR(bal2, oracleBalance(id(g), QStringLiteral("2024-03-31")), 1e-6);
        // The opening balance takes in everything before 1 March, and 2024 is a leap year, so the
        // day to ask for is 29 February.
        EXPECT_NEAR(result.FieldByName(QStringLiteral("BAL1_SUMMARY_SUP"))->AsFloat(), oracleBalance(id(g), QStringLiteral("2024-02-29")), 1e-6);
        closing += bal2;
    }
    // 1040 for G10, 200 for G20 and the remaining 30 for G0.
    EXPECT_NEAR(closing, 1270, 1e-6);
    // The totals: SUMMARY_SUP of the eleven rows.
    QStringList sums;
    for (totals.First(); !totals.Eof(); totals.Next())
        sums << totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString() + QLatin1Char('=') + text(totals.FieldByName(QStringLiteral("SUMMARY_SUP")));
    // The kinds add up to their _ALL rows: 470 + 200 + 50 = 720 received and 500 + 200 + 0 + 0 =
    // 700 issued, so 1250 + 720 - 700 = 1270. The transfers stand on both sides with 200 and leave
    // the overall balance alone.
    EXPECT_EQ(sums, (QStringList{"BAL1=1250", "BAL2=1270", "IN_ALL=720", "IN=470", "IN_TR=200", "IN_RET=50", "OUT_ALL=700",
                                 "OUT=500", "OUT_TR=200", "OUT_RET=0", "OUT_ADV=0"}));
}

TEST_F(turnover_suppliers_Statement, AdditionalIssuesAndFilters)
{
    const qint64 g10 = id("G10"), g0 = id("G0"), g20 = id("G20");
    struct Case
    {
        const char *name;
        std::function<void(OborotParams &)> setup;
        std::vector<std::pair<qint64, std::vector<std::pair<const char *, const char *>>>> expect;   // goods → column = value
        int rows;   // -1: not checked
    };
    // An expected "" is a null column, not a zero: with receipts limited to March, G10 has no
    // issues at all to show. For storage S2 the units run 0 + 2 - 1 = 1. The VAT text is a 1
    // followed by the letter О, so it cannot be read as ten. In the 2030 case G20 opens with 6,
    // not March's closing 4, because the seed also has documents after March.
    const Case cases[] = {
        {"no reason: OUT_ADV empty", {}, {{g10, {{"OUT_ADV_QUANTITY_DBL", ""}, {"OUT_ALL_QUANTITY_DBL", "6"}}}}, 3},
        {"not shipped only", [](OborotParams &p) { p.ShippingStatus = 2; }, {}, 0},
        {"shipped only", [](OborotParams &p) { p.ShippingStatus = 1; }, {{g10, {{"BAL2_QUANTITY_DBL", "10"}}}}, 3},
        {"supplier typed", [](OborotParams &p) { p.SupplierText = QStringLiteral("SUP2"); },
         {{g10, {{"IN_QUANTITY_DBL", "4"}, {"BAL2_QUANTITY_DBL", "4"}, {"BAL1_QUANTITY_DBL", "0"}}}, {g0, {{"IN_QUANTITY_DBL", "1.5"}}}}, 2},
        {"receipt period", [](OborotParams &p) { p.MinDateIn = day(2024, 3, 1); p.MaxDateIn = day(2024, 3, 31); },
         {{g10, {{"IN_QUANTITY_DBL", "4"}, {"IN_TR_QUANTITY_DBL", ""}, {"OUT_QUANTITY_DBL", ""}}}}, 2},
        {"actual VAT not a number", [](OborotParams &p) { p.NDSIn = QStringLiteral("1О"); }, {{g0, {{"IN_QUANTITY_DBL", "1.5"}}}}, 1},
        {"storage typed", [](OborotParams &p) { p.StorageText = QStringLiteral("S2"); },
         {{g10, {{"BAL1_QUANTITY_DBL", "0"}, {"IN_TR_QUANTITY_DBL", "2"}, {"OUT_QUANTITY_DBL", "1"}, {"BAL2_QUANTITY_DBL", "1"}}}}, 1},
        {"goods set A1", nullptr, {{g10, {{"BAL1_QUANTITY_DBL", "10"}}}}, 1},
        {"goods set O'BRIEN", nullptr, {}, 0},
        {"empty rows hidden over 2030", [](OborotParams &p) { p.MinDate = day(2030, 1, 1); p.MaxDate = day(2030, 1, 31); p.HideEmpty = true; },
         {{g20, {{"BAL1_QUANTITY_DBL", "6"}}}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemDataSet result, goodsSet;
        std::function<void(OborotParams &)> setup = c.setup;
        const QString setName = QString::fromUtf8(c.name);
        // The case name doubles as a switch: names starting with "goods set " replace the null
        // setup with one that passes a goods dataset.
        if (setName.startsWith(QLatin1String("goods set "))) {
            goodsSet.GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
            goodsSet.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 50);
            goodsSet.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 250);
            goodsSet.CreateDataSet();
            // The single row fills either CODE or NAME and leaves ID_GOODS null, so the goods have
            // to be matched by that text.
            goodsSet.Append();
            // A code, or a name with a quote that must reach the block only as a parameter.
            if (setName.endsWith(QLatin1String("A1")))
                goodsSet.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("A1"));
            else
                goodsSet.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("O'BRIEN"));
            goodsSet.Post();
            // The dataset is captured by reference and handed over as a pointer. It is declared in
            // this loop pass, so it outlives the run.
            setup = [&goodsSet](OborotParams &p) { p.GoodsSets = &goodsSet; };
        }
        const Run r = run(setup, result);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        if (c.rows >= 0)
            EXPECT_EQ(result.RecordCount(), c.rows);
        for (const auto &[goods, cols] : c.expect) {
            ASSERT_TRUE(find(result, goods)) << goods;
            for (const auto &[column, value] : cols)
                EXPECT_EQ(cell(result, QLatin1String(column)), QLatin1String(value)) << column;
        }
        balancesAddUp(result);
    }
}

TEST_F(turnover_suppliers_Statement, LotDetailAndOrders)
{
    MemDataSet result;
    // Lot detail gives a row per goods item, storage and lot, so the ID alone no longer picks out
    // one row.
    const Run r = run([](OborotParams &p) { p.DetailKart = true; p.Order = 2; }, result);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const qint64 l1 = id("L1");
    // Lot L1 lies in two storages and has a row in each: 5 units are left at S1 and 1 at S2, which
    // received 2 by transfer and issued 1. Together with the 4 units received in March they make
    // G10's closing 10.
    ASSERT_TRUE(find(result, id("G10"), id("S1"), l1));
    EXPECT_EQ(cell(result, QStringLiteral("BAL1_QUANTITY_DBL")), QStringLiteral("10"));
    EXPECT_EQ(cell(result, QStringLiteral("BAL2_QUANTITY_DBL")), QStringLiteral("5"));
    EXPECT_EQ(cell(result, QStringLiteral("NAME_STORAGE")), QStringLiteral("Орг S1"));
    EXPECT_EQ(cell(result, QStringLiteral("NAME_SUPPLIER")), QStringLiteral("Орг SUP1"));
    EXPECT_EQ(cell(result, QStringLiteral("SERIA")), QStringLiteral("A100"));
    ASSERT_TRUE(find(result, id("G10"), id("S2"), l1));
    EXPECT_EQ(cell(result, QStringLiteral("IN_TR_QUANTITY_DBL")), QStringLiteral("2"));
    EXPECT_EQ(cell(result, QStringLiteral("BAL2_QUANTITY_DBL")), QStringLiteral("1"));
    EXPECT_FALSE(result.FieldByName(QStringLiteral("NAME_STORAGE"))->IsNull());
    // Storage 0 leaves the storage open, as only the lot matters for the receipt's date and
    // number.
    ASSERT_TRUE(find(result, id("G10"), 0, id("L3")));
    EXPECT_EQ(result.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), day(2024, 3, 5));
    EXPECT_FALSE(result.FieldByName(QStringLiteral("NUMBER_DOC"))->IsNull());
    balancesAddUp(result);
    // Ordered by lot.
    qint64 previous = 0;
    for (result.First(); !result.Eof(); result.Next()) {
        const qint64 lot = result.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
        // Equal neighbours are allowed, since a lot held in two storages has two rows.
        EXPECT_LE(previous, lot);
        previous = lot;
    }
}

TEST_F(turnover_suppliers_Statement, NullSupplierKeyStillFindsItsReceipt)
{
    // A receipt in March of 2 x G0 whose document has no supplier.
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        auto exec = [&](const char *sql, const fb::VarArr &v) { return uib::UIBExecSQLDB(QString::fromUtf8(sql), v, db.get()); };
        // The column list leaves out id_orgs, so the supplier stays null.
        const qint64 doc = exec("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, doc_status) "
                                "values (77, '2024-03-07', '2024-03-07', ?, 1) returning id",
                                {Variant(id("S1"))})
                               .toInt64();
        // The lot and its receipt row point at each other. The lot is therefore inserted first
        // without the row, the row is inserted with the lot's id, and the update further down
        // closes the circle.
        const qint64 card = exec("insert into cards (id_goods) values (?) returning id", {Variant(id("G0"))}).toInt64();
        const qint64 row = exec("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                                "price_out, nds, nds_out) values (?, ?, ?, 2, 1, 20, 25, 0, 0) returning id",
                                {Variant(doc), Variant(id("G0")), Variant(card)})
                             .toInt64();
        exec("update cards set id_in_invoices_rows = ? where id = ?", {Variant(row), Variant(card)});
        // Counting the rows makes the server run the selectable procedure to its end. It comes
        // after the inserts and before the sheet is read.
        exec("select count(*) from set_goods_balances(null, 0)", {});
        db->Detach();
    }
    MemDataSet result;
    // DetailPost splits the goods by supplier, so the new receipt gets a row apart from the 1.5
    // units of G0 that came from a named supplier.
    const Run r = run([](OborotParams &p) { p.DetailPost = true; }, result, nullptr, copy);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    bool seen = false;
    // find cannot look for a null supplier, so the rows are walked here. seen makes the test fail
    // if no such row turns up, where the loop alone would pass.
    for (result.First(); !result.Eof(); result.Next())
        if (result.FieldByName(QStringLiteral("ID"))->AsLargeInt() == id("G0") && result.FieldByName(QStringLiteral("NAME_SUPPLIER"))->IsNull()) {
            seen = true;
            EXPECT_EQ(cell(result, QStringLiteral("IN_QUANTITY_DBL")), QStringLiteral("2"));
        }
    EXPECT_TRUE(seen);
    balancesAddUp(result);
}

TEST_F(turnover_suppliers_Statement, TotalsFailOnAColumnTheStatementLacks)
{
    MemDataSet result, totals;
    const std::vector<int> eighteen = {18};
    // The statement has columns for the rates 10 and 20, while the thread adds up the totals for
    // rate 18, whose columns the result does not have. The run must end with an error.
    const Run r = run([](OborotParams &p) { p.NDSArr = {10, 20}; }, result, &totals, QString(), &eighteen);
    EXPECT_FALSE(r.error.isEmpty());
    // A closed totals dataset is as good as an empty one. Active is asked first, so the records of
    // a closed one are never counted.
    EXPECT_FALSE(totals.Active() && totals.RecordCount() > 0);
}

// A year of documents on the seed: receipts through the year, cash receipts saved through the
// cash desk's own save, among them issues dated before their lot's receipt, which are refused
// and leave nothing written, then receipts, a lot and a sale moved by SQL so that an issue would
// come before its receipt (the sale also while its status is 2), which the database refuses. Over periods inside the year every row and the totals balance
// (opening + receipts - issues = closing), and the opening and closing balances equal the
// receipts minus the issues up to the day, summed straight from the document rows, in units and
// in the lot's purchase price (its first receipt row's price).
TEST_F(turnover_suppliers_Statement, ASeededYearWithBackdatedIssuesBalancesAgainstTheDocumentRows)
{
    const QString copy = seededPath(true);
    connect(copy);
    const qint64 g10 = id("G10"), g20 = id("G20"), g0 = id("G0"), s1 = id("S1");
    // The map holds ids of receipt rows, not of cards: an issue names the receipt row it takes
    // from. goodsOf has the same keys and supplies the goods id for the sale rows.
    QHash<QString, qint64> lot{{QStringLiteral("r1"), id("r1")}, {QStringLiteral("r7"), id("r7")}};
    QHash<QString, qint64> goodsOf{{QStringLiteral("r1"), g10}, {QStringLiteral("r7"), g20}};
    {
        auto db = testdb::Attach(copy);
        auto exec = [&](const QString &sql, const fb::VarArr &v) { return uib::UIBExecSQLDB(sql, v, db.get()); };
        // Receipts of new lots at S1 from SUP1 (name, day, goods, units, purchase price).
        const struct
        {
            const char *name, *day;
            qint64 goods, q;
            double price;
        } receipts[] = {{"r8", "2024-06-10", g10, 6, 120}, {"r9", "2024-09-05", g20, 8, 60}, {"r10", "2024-11-20", g0, 4, 25}};
        int number = 80;
        for (const auto &r : receipts) {
            const qint64 doc = exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, "
                                                   "id_doc_reasons, doc_status) values (?, ?, ?, ?, ?, ?, 1) returning id"),
                                    {Variant(++number), Variant(QString::fromLatin1(r.day)), Variant(QString::fromLatin1(r.day)),
                                     Variant(s1), Variant(id("SUP1")), Variant(id("R_IN"))})
                                   .toInt64();
            // The same circle of lot and receipt row as in the supplier test: lot, row, then the
            // update of the lot. That last link matters here, because the oracle below takes the
            // lot's price from the row it names.
            const qint64 card = exec(QStringLiteral("insert into cards (id_goods) values (?) returning id"), {Variant(r.goods)}).toInt64();
            const qint64 row = exec(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, "
                                                   "quantity_dnmr, price, price_out, nds, nds_out) values (?, ?, ?, ?, 1, ?, ?, 0, 0) "
                                                   "returning id"),
                                    {Variant(doc), Variant(r.goods), Variant(card), Variant(r.q), Variant(Currency::fromDouble(r.price)),
                                     Variant(Currency::fromDouble(r.price * 1.3))})
                                 .toInt64();
            exec(QStringLiteral("update cards set id_in_invoices_rows = ? where id = ?"), {Variant(row), Variant(card)});
            lot.insert(QString::fromLatin1(r.name), row);
            goodsOf.insert(QString::fromLatin1(r.name), r.goods);
        }
        // One call after the three receipts is enough, and it runs before the first sale.
        exec(QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {});
        db->Detach();
    }
    // Boils issue documents and their rows down to a text of count and id sum for each, such as
    // "0:0/0:0" for empty tables. An added or removed row changes the count. Each call opens its
    // own attachment, so it sees what has been committed by then.
    auto snapshot = [&] {
        auto db = testdb::Attach(copy);
        const QString v = fb::QueryValueDB(db.get(), QStringLiteral("select (select count(*) || ':' || coalesce(sum(id), 0) from out_invoices) "
                                                                    "|| '/' || (select count(*) || ':' || coalesce(sum(id), 0) "
                                                                    "from out_invoices_rows) from rdb$database"),
                                           {})
                              .toString();
        db->Detach();
        return v.toStdString();
    };
    // Cash receipts at S1 (day, lot → units); a refused one names its late lot.
    struct Sale
    {
        const char *day;
        std::vector<std::pair<const char *, qint64>> rows;
        const char *lateLot, *lateGoods;   // nullptr: saves
    };
    // Each lot received in the year is tried on an earlier day first and then on or after its
    // receipt. The sale of 2024-06-01 mixes the valid r1 with the late r8 and must be refused as a
    // whole. The one of 2024-06-10 falls on the receipt day itself and must pass, so the rule is
    // "not before", not "after".
    const Sale sales[] = {
        {"2024-03-25", {{"r7", 1}}, "02.04.2024", "Товар 20"},
        {"2024-04-10", {{"r7", 1}}, nullptr, nullptr},
        {"2024-06-01", {{"r1", 1}, {"r8", 1}}, "10.06.2024", "Товар 10"},
        {"2024-06-10", {{"r8", 2}}, nullptr, nullptr},
        {"2024-07-01", {{"r1", 1}, {"r8", 1}}, nullptr, nullptr},
        {"2024-09-04", {{"r9", 3}}, "05.09.2024", "Товар 20"},
        {"2024-09-30", {{"r9", 3}}, nullptr, nullptr},
        {"2024-11-19", {{"r10", 1}}, "20.11.2024", "Товар 0"},
        {"2024-12-01", {{"r10", 1}}, nullptr, nullptr},
    };
    // The cash save attaches with the program's login.
    UserProgram()->Clear();
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(copy);
    for (const Sale &s : sales) {
        SCOPED_TRACE(s.day);
        const QDate d = QDate::fromString(QString::fromLatin1(s.day), Qt::ISODate);
        // The input has no date field filled in, so the save takes the document's day from the
        // program clock. Half a day is added to put it at noon.
        dt::SetNowForTests(dt::EncodeDate(d.year(), d.month(), d.day()) + 0.5);
        TCashDocInput in;
        in.Storage = s1;
        in.DocReason = id("R_CASH");
        for (const auto &[name, q] : s.rows) {
            TCashDocRow r;
            r.Id = lot[QString::fromLatin1(name)];
            r.IdGoods = goodsOf[QString::fromLatin1(name)];
            r.Quantity = q;
            r.Price = Currency::fromDouble(150);
            in.Rows << r;
        }
        // Taken before the save: a refused sale must leave the text unchanged and an accepted one
        // must change it.
        const std::string was = snapshot();
        QString error;
        try {
            SaveCashDoc(in);
        } catch (const Exception &e) {
            error = e.message();
        }
        if (s.lateLot) {
            // The message has to name the document's own day, the receipt day of the late lot and
            // its goods, so a refusal for another reason does not pass.
            EXPECT_EQ(error, QStringLiteral("Сохранение чека розницы: Дата документа %1 раньше даты прихода партии %2 (товар \"%3\"). "
                                            "Измените дату документа или выберите другую партию.")
                                 .arg(d.toString(QStringLiteral("dd.MM.yyyy")), QString::fromLatin1(s.lateLot), QString::fromUtf8(s.lateGoods)));
            EXPECT_EQ(snapshot(), was) << "something was written";
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_NE(snapshot(), was);
        }
    }
    // Puts the real clock back and drops the login, since both are program-wide.
    dt::SetNowForTests(0);
    UserProgram()->Clear();
    {
        // Receipts moved past the sales of their lots, a lot moved to a later receipt and a sale
        // moved before its lot's receipt, by plain SQL: each is refused by the database.
        auto db = testdb::Attach(copy);
        auto value = [&](const QString &sql, qint64 v) { return fb::QueryValueDB(db.get(), sql, {Variant(v)}).toInt64(); };
        auto receiptOf = [&](const char *name) {
            return value(QStringLiteral("select id_in_invoices from in_invoices_rows where id = ?"), lot[QString::fromLatin1(name)]);
        };
        // r8 was sold twice, so the lowest document id is taken, which keeps the answer to a
        // single value.
        auto saleOf = [&](const char *name) {
            return value(QStringLiteral("select min(id_out_invoices) from out_invoices_rows where id_in_invoices_rows = ?"),
                         lot[QString::fromLatin1(name)]);
        };
        // Each change puts an issue before its receipt. r8 would move to 15.07, past its sales of
        // 10.06 and 01.07; r9 past its sale of 30.09, once by date and once by hanging its row
        // under r10's document of 20.11; r7 to today, past 10.04.2024. The last one moves the sale
        // of r8 to the day before the receipt of 10.06.
        const struct
        {
            QString sql;
            qint64 id;
        } attempts[] = {
            {QStringLiteral("update in_invoices set date_doc = '2024-07-15' where id = ?"), receiptOf("r8")},
            {QStringLiteral("update in_invoices set date_doc = '2024-12-31' where id = ?"), receiptOf("r9")},
            {QStringLiteral("update in_invoices set date_doc = current_date where id = ?"), receiptOf("r7")},
            {QStringLiteral("update in_invoices_rows set id_in_invoices = ") + QString::number(receiptOf("r10"))
                 + QStringLiteral(" where id = ?"),
             lot[QStringLiteral("r9")]},
            {QStringLiteral("update out_invoices set date_doc = '2024-06-09' where id = ?"), saleOf("r8")},
        };
        for (const auto &a : attempts) {
            SCOPED_TRACE(a.sql.toStdString());
            // A lookup that finds nothing gives 0, and an update for id 0 would touch no row and
            // raise no error.
            ASSERT_NE(a.id, 0);
            QString error;
            try {
                uib::UIBExecSQLDB(a.sql, {Variant(a.id)}, db.get());
            } catch (const Exception &e) {
                error = e.message();
            }
            // The wording depends on which side was moved: a receipt now later than an issue, or
            // an issue now earlier than its receipt.
            EXPECT_TRUE(error.contains(QStringLiteral("позже даты расхода партии")) || error.contains(QStringLiteral("раньше даты прихода партии")))
                << error.toStdString();
        }
        // The same sale set to status 2 (being rewritten), then moved: in one transaction, and
        // with the status committed first; refused alike, and the status is set back.
        const qint64 sale = saleOf("r8");
        for (const bool statusCommittedFirst : {false, true}) {
            SCOPED_TRACE(statusCommittedFirst);
            std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, db.get(), true, false));
            tr->StartTransaction();
            uib::UIBExecSQLTr(QStringLiteral("update out_invoices set doc_status = 2 where id = ?"), {Variant(sale)}, tr.get());
            // In the second pass the status 2 is already committed when the date changes, so the
            // check must hold against the stored status as well as one set in the same
            // transaction.
            if (statusCommittedFirst) {
                tr->Commit();
                tr->StartTransaction();
            }
            QString error;
            try {
                uib::UIBExecSQLTr(QStringLiteral("update out_invoices set date_doc = '2024-06-09' where id = ?"), {Variant(sale)}, tr.get());
                // The commit is inside the try, so a refusal that comes only at commit time is
                // caught as well.
                tr->Commit();
            } catch (const Exception &e) {
                error = e.message();
                tr->Rollback();
            }
            EXPECT_TRUE(error.contains(QStringLiteral("Дата документа 09.06.2024 раньше даты прихода партии 10.06.2024"))) << error.toStdString();
            // After the first pass the rollback has already undone the status, but after the
            // second it is still the committed 2. Setting it to 1 covers both and leaves the sale
            // as it was for the balance checks.
            uib::UIBExecSQLDB(QStringLiteral("update out_invoices set doc_status = 1 where id = ?"), {Variant(sale)}, db.get());
        }
        db->Detach();
    }
    {
        auto db = testdb::Attach(copy);
        // Every issue stored was dated on or after its lot's receipt.
        EXPECT_EQ(fb::QueryValueDB(db.get(), QStringLiteral("select count(*) from out_invoices_rows o join out_invoices h on h.id = o.id_out_invoices "
                                                            "join in_invoices_rows r on r.id = o.id_in_invoices_rows "
                                                            "join in_invoices i on i.id = r.id_in_invoices where h.date_doc < i.date_doc"),
                                   {})
                      .toInt64(),
                  0);
        db->Detach();
    }

    // Receipts minus issues of the goods item (0: all) up to the day inclusive, in units or in the
    // lot's purchase price.
    auto oracleDb = testdb::Attach(copy);
    auto oracle = [&](qint64 goods, const QDate &day, bool inPrice) {
        const QString value = inPrice ? QStringLiteral("q * p.price") : QStringLiteral("q");
        // Receipts enter with a plus and issues with a minus, and the sum over both is the
        // balance. An issue takes its lot from the receipt row it names, and the price comes from
        // the row the card points to, so both sides of a lot are valued alike. The parameters go
        // by position, the day twice and then the goods twice. A goods id of 0 makes the first
        // condition true and lets all goods through, and the cast gives that bare parameter a
        // type.
        const QString sql =
            QStringLiteral("select coalesce(sum(%1), 0) from ("
                           " select cast(r.quantity as double precision) / coalesce(r.quantity_dnmr, 1) q, r.id_cards, r.id_goods"
                           " from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices where i.date_doc <= ?"
                           " union all"
                           " select -cast(o.quantity as double precision) / coalesce(o.quantity_dnmr, 1), r.id_cards, o.id_goods"
                           " from out_invoices_rows o join out_invoices h on h.id = o.id_out_invoices"
                           " join in_invoices_rows r on r.id = o.id_in_invoices_rows where h.date_doc <= ?) m"
                           " join cards c on c.id = m.id_cards join in_invoices_rows p on p.id = c.id_in_invoices_rows"
                           " where cast(? as bigint) = 0 or m.id_goods = ?")
                .arg(value);
        const QString d = day.toString(Qt::ISODate);
        return fb::QueryValueDB(oracleDb.get(), sql, {Variant(d), Variant(d), Variant(goods), Variant(goods)}).toDouble();
    };
    // The borders sit where an off-by-one day would show: the second period ends the day before r8
    // is received, the third is just the day on which r8 is received and first sold, and the last
    // starts on a sale day and ends the day before r10 arrives.
    const struct
    {
        QDate from, to;
    } periods[] = {{{2024, 1, 1}, {2024, 12, 31}}, {{2024, 3, 21}, {2024, 6, 9}}, {{2024, 6, 10}, {2024, 6, 10}},
                   {{2024, 7, 1}, {2024, 11, 19}}};
    for (const auto &pr : periods) {
        SCOPED_TRACE((pr.from.toString(Qt::ISODate) + QStringLiteral(" … ") + pr.to.toString(Qt::ISODate)).toStdString());
        MemDataSet result, totals;
        const Run r = run(
            [&](OborotParams &p) {
                p.MinDate = day(pr.from.year(), pr.from.month(), pr.from.day());
                p.MaxDate = day(pr.to.year(), pr.to.month(), pr.to.day());
            },
            result, &totals, copy);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        balancesAddUp(result);
        // The oracle includes its day, so the opening balance is asked for the day before the
        // period.
        const QDate before = pr.from.addDays(-1);
        int rows = 0;
        for (result.First(); !result.Eof(); result.Next(), ++rows) {
            const qint64 g = result.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            SCOPED_TRACE(g);
            auto f = [&](const char *column) { return result.FieldByName(QLatin1String(column))->AsFloat(); };
            EXPECT_NEAR(f("BAL1_QUANTITY_DBL"), oracle(g, before, false), 1e-6);
            EXPECT_NEAR(f("BAL2_QUANTITY_DBL"), oracle(g, pr.to, false), 1e-6);
            EXPECT_NEAR(f("BAL1_SUMMARY_SUP"), oracle(g, before, true), 1e-6);
            EXPECT_NEAR(f("BAL2_SUMMARY_SUP"), oracle(g, pr.to, true), 1e-6);
        }
        // Every goods item with stock at either end has its row.
        int stocked = 0;
        // Each comparison counts as 0 or 1, so stocked is the number of the three goods with a
        // balance at either end. The result may have more rows, since goods can come and go within
        // the period, hence "at least".
        for (qint64 g : {g10, g20, g0})
            stocked += oracle(g, before, false) != 0 || oracle(g, pr.to, false) != 0;
        EXPECT_GE(rows, stocked);
        // The totals: BAL1 + IN_ALL - OUT_ALL = BAL2, the balances those of all goods.
        QHash<QString, double> sum;
        for (totals.First(); !totals.Eof(); totals.Next())
            sum.insert(totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString(), totals.FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat());
        // QHash returns 0 for a key it does not have, so the two balances must be present before
        // they are compared.
        ASSERT_TRUE(sum.contains(QStringLiteral("BAL1")) && sum.contains(QStringLiteral("BAL2")));
        EXPECT_NEAR(sum[QStringLiteral("BAL1")] + sum[QStringLiteral("IN_ALL")] - sum[QStringLiteral("OUT_ALL")], sum[QStringLiteral("BAL2")], 1e-6);
        // Goods id 0 asks the oracle for the sum over all goods, in purchase price like
        // SUMMARY_SUP.
        EXPECT_NEAR(sum[QStringLiteral("BAL1")], oracle(0, before, true), 1e-6);
        EXPECT_NEAR(sum[QStringLiteral("BAL2")], oracle(0, pr.to, true), 1e-6);
    }
    oracleDb->Detach();
}
