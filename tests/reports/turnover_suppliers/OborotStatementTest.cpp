// The turnover sheet statement and its job on the reports seed: the column layout per rate list,
// the figures per goods item against plain SQL over the documents, the kinds, the lot detail,
// the Null-key mend and the filters; the totals over the result.
#include "OborotDBThread.h"
#include "OborotStatement.h"

#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "UibHelpers.h"

#include <QPointer>

namespace {

DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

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
        connect(path.isEmpty() ? seededPath() : path);
        OborotParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        if (setup)
            setup(p);
        static std::vector<int> rates;
        rates = threadRates ? *threadRates : p.NDSArr;
        Run r;
        auto *t = new TOborotDBThread(true, enUIB);
        t->NDSArr = &rates;
        t->CDS_SUMMARY = totals;
        BuildOborotStatement(*t, p);
        t->SetReturnData(&result);
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        QPointer<TDBThread> ptr(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        return r;
    }
    // The row of a goods item (and storage/lot when given); nullptr-safe text of a column.
    static bool find(MemDataSet &ds, qint64 goods, qint64 storage = 0, qint64 lot = 0)
    {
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
        for (ds.First(); !ds.Eof(); ds.Next())
            for (const char *k : {"_QUANTITY_DBL", "_SUMMARY_SUP", "_SUMMARY_IN", "_SUMMARY_OUT"}) {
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
        auto db = testdb::Attach(seededPath());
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
    for (const Case &c : {Case{{}, {}, 273}, Case{{10, 20}, {}, 501}, Case{{0, 10, 20}, {}, 615}, Case{{0, 10, 20}, {7, 9}, 617}}) {
        SCOPED_TRACE(c.columns);
        const auto cols = OborotColumns(c.rates, c.cats);
        EXPECT_EQ(cols.size(), c.columns);
        QStringList names;
        for (const auto &col : cols)
            names << col.first;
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
        EXPECT_NEAR(result.FieldByName(QStringLiteral("BAL1_SUMMARY_SUP"))->AsFloat(), oracleBalance(id(g), QStringLiteral("2024-02-29")), 1e-6);
        closing += bal2;
    }
    EXPECT_NEAR(closing, 1270, 1e-6);
    // The totals: SUMMARY_SUP of the eleven rows.
    QStringList sums;
    for (totals.First(); !totals.Eof(); totals.Next())
        sums << totals.FieldByName(QStringLiteral("DATA_TYPE"))->AsString() + QLatin1Char('=') + text(totals.FieldByName(QStringLiteral("SUMMARY_SUP")));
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
        if (setName.startsWith(QLatin1String("goods set "))) {
            goodsSet.GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
            goodsSet.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 50);
            goodsSet.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 250);
            goodsSet.CreateDataSet();
            goodsSet.Append();
            // A code, or a name with a quote that must reach the block only as a parameter.
            if (setName.endsWith(QLatin1String("A1")))
                goodsSet.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("A1"));
            else
                goodsSet.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("O'BRIEN"));
            goodsSet.Post();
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
    const Run r = run([](OborotParams &p) { p.DetailKart = true; p.Order = 2; }, result);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const qint64 l1 = id("L1");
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
    ASSERT_TRUE(find(result, id("G10"), 0, id("L3")));
    EXPECT_EQ(result.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), day(2024, 3, 5));
    EXPECT_FALSE(result.FieldByName(QStringLiteral("NUMBER_DOC"))->IsNull());
    balancesAddUp(result);
    // Ordered by lot.
    qint64 previous = 0;
    for (result.First(); !result.Eof(); result.Next()) {
        const qint64 lot = result.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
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
        const qint64 doc = exec("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, doc_status) "
                                "values (77, '2024-03-07', '2024-03-07', ?, 1) returning id",
                                {Variant(id("S1"))})
                               .toInt64();
        const qint64 card = exec("insert into cards (id_goods) values (?) returning id", {Variant(id("G0"))}).toInt64();
        const qint64 row = exec("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                                "price_out, nds, nds_out) values (?, ?, ?, 2, 1, 20, 25, 0, 0) returning id",
                                {Variant(doc), Variant(id("G0")), Variant(card)})
                             .toInt64();
        exec("update cards set id_in_invoices_rows = ? where id = ?", {Variant(row), Variant(card)});
        exec("select count(*) from set_goods_balances(null, 0)", {});
        db->Detach();
    }
    MemDataSet result;
    const Run r = run([](OborotParams &p) { p.DetailPost = true; }, result, nullptr, copy);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    bool seen = false;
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
    const Run r = run([](OborotParams &p) { p.NDSArr = {10, 20}; }, result, &totals, QString(), &eighteen);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(totals.Active() && totals.RecordCount() > 0);
}
