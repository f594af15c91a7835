// The goods report statement on the reports seed: the rows of every group, the per-storage
// variants, the finance filter and empty dates, against the figures worked out for the seed.
#include "GoodsReportBlock.h"

#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Day number counted from 30 December 1899, the zero of the scale: 1 March 2024 gives 45352.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Null becomes a null QString, which compares equal to the "" in the expected tables, while a real
// zero reads "0"; the two stay distinct. Float and BCD fields go through Currency first, so a
// whole amount reads "1250" whatever the field's own type.
QString text(Field *f)
{
    if (f->IsNull())
        return QString();
    return f->IsFloatField() || f->IsBCDField() ? f->AsCurrency().toPlainString() : f->AsString();
}

// One result row cut down to what the tests compare. The sums are texts, so that a Null can be
// told from a zero.
struct Row
{
    int id;
    QString name, storage, sup, out;
};

} // namespace

// Fixture that runs the report as a background job. run() fills the parameters, lets
// BuildGoodsReportBlock prepare the thread, waits until the thread object is gone and then copies
// the rows out as texts.
class turnover_storages_GoodsReport : public ReportsTest
{
protected:
    // Runs the report over March (unless setup changes it); rows as ID, NAME, NAME_STORAGE and
    // the two sums.
    std::vector<Row> run(const std::function<void(TGoodsReportParams &)> &setup, MemDataSet *keep = nullptr)
    {
        // Connects anew on each call, so one test may run the report many times with different
        // options.
        connect(seededPath());
        TGoodsReportParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        p.NDSArr = {0, 10, 20};
        // Called after the defaults are set, so a case changes only the parameters it is about. An
        // empty function leaves March and the three rates as they are.
        if (setup)
            setup(p);
        MemDataSet local;
        // A caller that needs more columns than Row holds passes its own dataset and reads it
        // after the call. Otherwise the result lives only until run() returns.
        MemDataSet &result = keep ? *keep : local;
        QString error;
        auto *t = new TDBThread(true, enFibPlus);
        BuildGoodsReportBlock(*t, p);
        t->SetReturnData(&result);
        // The message is copied while the thread still exists, because after the wait there is no
        // object left to ask. The lambda and the return data refer to locals, so run() must not
        // return before the thread has finished.
        t->OnTerminate = [&](TDBThread *) { error = t->ExceptionMessage(); };
        // Nothing here deletes the thread; the pointer turns null when the object is destroyed,
        // and that ends the wait. It has to be made before start(), while t is certain to be
        // valid.
        QPointer<TDBThread> ptr(t);
        t->start();
        // EXPECT and not ASSERT, since the fatal checks of GoogleTest cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        std::vector<Row> rows;
        // With no open result the list stays empty, and the callers' checks on rows fail instead
        // of fields being read from a closed dataset.
        if (!result.Active())
            return rows;
        for (result.First(); !result.Eof(); result.Next())
            rows.push_back({result.FieldByName(QStringLiteral("ID"))->AsInteger(), text(result.FieldByName(QStringLiteral("NAME"))),
                            text(result.FieldByName(QStringLiteral("NAME_STORAGE"))), text(result.FieldByName(QStringLiteral("SUMMARY_SUP"))),
                            text(result.FieldByName(QStringLiteral("SUMMARY_OUT")))});
        return rows;
    }
    static QString org(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }
    static std::vector<QString> sups(const std::vector<Row> &rows)
    {
        std::vector<QString> r;
        for (const Row &x : rows)
            r.push_back(x.sup);
        return r;
    }
};

TEST_F(turnover_storages_GoodsReport, FourRowsWithoutOptions)
{
    MemDataSet result;
    const std::vector<Row> rows = run({}, &result);
    ASSERT_EQ(rows.size(), 4u);
    // The purchase sums balance: 1250 + 720 - 700 = 1270. The sale sums come to 1650 + 929 - 925 =
    // 1654, and the closing 1659 is 5 higher, the amount found in SUMMARY_MARGIN_ADV below.
    const Row expected[] = {{1, "Остаток на начало 01.03.2024", "", "1250", "1650"},
                            {2, "Приходы", "", "720", "929"},
                            {3, "Расходы", "", "700", "925"},
                            {4, "Остаток на конец 31.03.2024", "", "1270", "1659"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].sup, expected[i].sup);
        EXPECT_EQ(rows[i].out, expected[i].out);
    }
    EXPECT_EQ(result.FieldCount(), 41);
    result.First();
    // run() has left the cursor at the end, so it goes back to the first row and two further, to
    // "Расходы". Its margin is 925 - 700 = 225.
    result.MoveBy(2);
    EXPECT_EQ(text(result.FieldByName(QStringLiteral("SUMMARY_MARGIN_ADV"))), QStringLiteral("5"));
    EXPECT_EQ(text(result.FieldByName(QStringLiteral("SUMMARY_MARGIN"))), QStringLiteral("225"));
}

TEST_F(turnover_storages_GoodsReport, OptionsAndFilters)
{
    struct Case
    {
        const char *name;
        std::function<void(TGoodsReportParams &)> setup;
        std::vector<Row> rows;   // the rows checked, in order, among all rows
    };
    const qint64 fin = seed()[QStringLiteral("FIN1")];
    // An empty name accepts any caption, and the last sum is not compared. With storages the parts
    // add up to the total row, as in 520 + 200 = 720, and S2 has no opening row. Both finance
    // cases must give the same figures, 1250 + 250 - 700 = 800. Without dates the captions lose
    // their date and the balances are Null, while receipts grow from 720 to 2080.
    const Case cases[] = {
        {"transfers",
         [](TGoodsReportParams &p) { p.Transfers = true; },
         {{2, "Приходы-перебросы", "", "200", ""}, {3, "Расходы-перебросы", "", "200", ""}}},
        {"returns",
         [](TGoodsReportParams &p) { p.Returns = true; },
         {{2, "Приходы-возвраты", "", "50", ""}, {3, "Расходы-возвраты", "", "", ""}}},
        {"cash", [](TGoodsReportParams &p) { p.Cash = true; }, {{3, "Чеки торговых залов", "", "100", ""}}},
        {"cash by days", [](TGoodsReportParams &p) { p.CashByDays = true; }, {{3, "Чеки торговых залов 20.3.2024", "", "100", ""}}},
        {"storages",
         [](TGoodsReportParams &p) { p.DetailStorages = true; },
         {{1, "Остаток на начало 01.03.2024", "", "1250", ""},
          {1, "Остаток на начало 01.03.2024", org("S1"), "1250", ""},
          {2, "Приходы", "", "720", ""},
          {2, "Приходы", org("S1"), "520", ""},
          {2, "Приходы", org("S2"), "200", ""},
          {3, "Расходы", "", "700", ""},
          {3, "Расходы", org("S1"), "600", ""},
          {3, "Расходы", org("S2"), "100", ""},
          {4, "Остаток на конец 31.03.2024", "", "1270", ""},
          {4, "Остаток на конец 31.03.2024", org("S1"), "1170", ""},
          {4, "Остаток на конец 31.03.2024", org("S2"), "100", ""}}},
        {"finance chosen", [fin](TGoodsReportParams &p) { p.FinanceID = fin; }, {{1, "", "", "1250", ""}, {2, "", "", "250", ""}, {3, "", "", "700", ""}, {4, "", "", "800", ""}}},
        {"finance typed", [](TGoodsReportParams &p) { p.FinanceText = QStringLiteral("fin"); }, {{1, "", "", "1250", ""}, {2, "", "", "250", ""}, {3, "", "", "700", ""}, {4, "", "", "800", ""}}},
        {"dates empty",
         [](TGoodsReportParams &p) { p.MinDate = p.MaxDate = 0; },
         {{1, "Остаток на начало", "", "", ""}, {2, "Приходы", "", "2080", ""}, {3, "Расходы", "", "700", ""},
          {4, "Остаток на конец", "", "", ""}}},
        {"period without documents",
         [](TGoodsReportParams &p) {
             // No document falls in this month, yet the rows are still expected, with Null sums
             // and not zeros.
             p.MinDate = day(2030, 1, 1);
             p.MaxDate = day(2030, 1, 31);
             p.Transfers = true;
         },
         {{2, "Приходы", "", "", ""}, {2, "Приходы-перебросы", "", "", ""}, {3, "Расходы", "", "", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Row> rows = run(c.setup);
        // Finds each expected row after the previous one (by kind, caption when given, storage).
        size_t at = 0;
        // The position only moves forward, so expected rows must be listed in result order, and
        // rows between them are skipped. For "transfers" the search passes the plain "Приходы" row
        // and stops at "Приходы-перебросы".
        for (const Row &e : c.rows) {
            SCOPED_TRACE(e.name.toStdString() + " " + e.storage.toStdString());
            while (at < rows.size() &&
                   !(rows[at].id == e.id && (e.name.isEmpty() || rows[at].name == e.name) && rows[at].storage == e.storage))
                ++at;
            // Fatal on purpose: the next line would read past the end. It also ends the whole
            // test, so later cases do not run.
            ASSERT_LT(at, rows.size());
            EXPECT_EQ(rows[at].sup, e.sup);
            // Steps past the match, so that one result row cannot satisfy two expected rows.
            ++at;
        }
        // Only this case lists every row of its result; the others name a selection, so their
        // counts would differ.
        if (QLatin1String(c.name) == QLatin1String("storages"))
            EXPECT_EQ(rows.size(), c.rows.size());
    }
}

TEST_F(turnover_storages_GoodsReport, VatColumnsOfReceiptsAgainstPlainSql)
{
    MemDataSet result;
    run({}, &result);
    // Leaves the cursor on the receipts row, which all the column checks below read.
    ASSERT_TRUE(result.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Приходы"))));
    // Each row's amount is cast to money before it is summed, as the report does.
    const QString q = QStringLiteral("cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1)");
    // Rounding each row to four decimals before adding can differ from rounding the finished sum,
    // so the cast sits inside the sum.
    auto m = [](const QString &e) { return QStringLiteral("sum(cast(") + e + QStringLiteral(" as numeric(18,4)))"); };
    // Takes the tax out of a price that includes it: 110 at 10 percent gives 110*10/110 = 10. The
    // quantity is a fraction, so 3 with a denominator of 2 counts as 1.5, and a missing
    // denominator counts as 1.
    const QString vatSup = q + "*c.price*c.nds/(c.nds+100)";
    const QString vatOut = q + "*r.price_out*r.nds_out/(r.nds_out+100)";
    // The per-rate columns, purchase sums included, are split by the sale rate nds_out and not by
    // the card's own rate. The WONDS column subtracts the tax, taking a Null tax as 0 so that the
    // amount is not lost.
    const std::pair<const char *, QString> columns[] = {
        {"SUMMARY_NDS_SUP", m(vatSup)},
        {"SUMMARY_NDS_OUT", m(vatOut)},
        {"SUMMARY_NDS10_SUP", m(vatSup + "*iif(r.nds_out in (10),1,0)")},
        {"SUMMARY_NDS20_OUT", m(vatOut + "*iif(r.nds_out in (20),1,0)")},
        {"SUMMARY10_WONDS_OUT", m("(" + q + "*r.price_out-coalesce(" + vatOut + ",0))*iif(r.nds_out in (10),1,0)")},
        {"SUMMARY0_SUP", m(q + "*c.price*iif(r.nds_out in (0),1,0)")},
        {"SUMMARY20_OUT", m(q + "*r.price_out*iif(r.nds_out in (20),1,0)")},
    };
    auto db = testdb::Attach(seededPath());
    for (const auto &[column, expr] : columns) {
        SCOPED_TRACE(column);
        const Variant v = fb::QueryValueDB(
            db.get(),
            QStringLiteral("select ") + expr +
                QStringLiteral(" from in_invoices i join in_invoices_rows r on r.id_in_invoices = i.id "
                               "left join cards c on c.id = r.id_cards where i.date_doc between '2024-03-01' and '2024-03-31'"),
            {});
        // Put through the same conversion as text(), Null included, so both sides can be compared
        // as strings.
        const QString expected = v.isNull() ? QString() : Currency::fromDouble(v.toDouble()).toPlainString();
        EXPECT_EQ(text(result.FieldByName(QLatin1String(column))), expected);
    }
    db->Detach();
}
