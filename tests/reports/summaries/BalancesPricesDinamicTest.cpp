// The price dynamics of the stock on the reports seed: every range's values at both dates against
// an independent sum over the document rows, the open range, the kept bounds.
#include "BalancesPricesDinamicQuery.h"
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Per range: the sale value of the positive balances at the date (received minus issued).
const char *const BpValueOracle =
    "select case when r.price_out <= 100 then 100 when r.price_out <= 500 then 500 else 1000000000 end, "
    "sum(q * r.price_out), sum(q * c.price) from (select r.id, cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1) - "
    "coalesce((select sum(cast(x.quantity as double precision)/coalesce(x.quantity_dnmr,1)) from out_invoices_rows x join "
    "out_invoices h on h.id = x.id_out_invoices where x.id_in_invoices_rows = r.id and h.date_doc <= cast(? as date)),0) as q "
    "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices where i.date_doc <= cast(? as date)) b "
    "join in_invoices_rows r on r.id = b.id left join cards c on c.id = r.id_cards where b.q > 0 group by 1 order by 1";

} // namespace

// Compares two independent ways to the same figures: run() executes the built query in its thread,
// oracle() sums the document rows with its own SQL.
class summaries_BalancesPrices : public ReportsTest
{
protected:
    // Defaults to March 2024 with bounds 100 and 500; setup can change them before the SQL is
    // built. The caller owns the returned dataset.
    std::unique_ptr<MemDataSet> run(const std::function<void(TBalancesPricesParams &)> &setup)
    {
        connect(seededPath());
        TBalancesPricesParams p;
        p.MinDate = QDate(2024, 3, 1);
        p.MaxDate = QDate(2024, 3, 31);
        p.Prices = {100, 500};
        // A test may pass nullptr, and calling an empty std::function would throw.
        if (setup)
            setup(p);
        auto result = std::make_unique<MemDataSet>();
        auto *t = new TDBThread(true, enUIB);
        BuildBalancesPricesDinamicSQL(p, *t);
        QString error;
        t->SetReturnData(result.get());
        // The message is read here because the thread object is gone once the wait below ends. The
        // handler writes to a local, which the wait keeps alive.
        t->OnTerminate = [&error, t](TDBThread *) { error = t->ExceptionMessage(); };
        // Taken before the start: afterwards the thread may finish and disappear at any moment,
        // and the pointer turns null when it does.
        QPointer<TDBThread> ptr(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
    // Writes bound, sale value and supply value in the format of ReportRowTexts, so both lists
    // compare directly.
    QStringList oracle(const char *date)
    {
        auto db = testdb::Attach(seededPath());
        QStringList out;
        fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
            // The date is passed twice, for the issues and for the receipts up to that day.
            const Variant rows = fb::QueryValues2D(tr, QString::fromLatin1(BpValueOracle), {Variant(QLatin1String(date)), Variant(QLatin1String(date))});
            // The array is indexed by column, then row; a null result means no rows and gives an
            // empty list.
            for (int i = 0; !rows.isNull() && i < rows.count(2); ++i)
                out << QStringLiteral("%1|%2|%3").arg(rows.at(0, i).toInt64()).arg(rows.at(1, i).toDouble()).arg(rows.at(2, i).toDouble());
        });
        db->Detach();
        return out;
    }
};

TEST_F(summaries_BalancesPrices, RangesAtBothDatesMatchTheDocumentRows)
{
    auto ds = run(nullptr);
    // No third row appears, as the seed has no stock priced above 500 at either date.
    EXPECT_EQ(ReportRowTexts(ds.get(), {"MAX_PRICE", "SUMMARY1", "SUMMARY2"}),
              (QStringList{QStringLiteral("100|350|319"), QStringLiteral("500|1300|1340")}));
    // Against the independent sums at each date.
    const QStringList start = oracle("2024-03-01"), end = oracle("2024-03-31");
    EXPECT_EQ(ReportRowTexts(ds.get(), {"MAX_PRICE", "SUMMARY1", "SUMMARY_SUP1"}), start);
    EXPECT_EQ(ReportRowTexts(ds.get(), {"MAX_PRICE", "SUMMARY2", "SUMMARY_SUP2"}), end);
    // The checks below read the current row, so the cursor goes back to the range up to 100.
    ds->First();
    // The change from the first date to the second: 319 / 350 - 1 is about -8.86 %.
    EXPECT_NEAR(ds->FieldByName(QStringLiteral("PERCENT_SUMMARY"))->AsFloat(), (319.0 / 350 - 1) * 100, 1e-6);
    EXPECT_NEAR(ds->FieldByName(QStringLiteral("SUMMARY_MARGIN2"))->AsFloat(),
                ds->FieldByName(QStringLiteral("SUMMARY2"))->AsFloat() - ds->FieldByName(QStringLiteral("SUMMARY_SUP2"))->AsFloat(), 1e-6);

    // Without bounds one open range holds all stock.
    auto open = run([](TBalancesPricesParams &p) { p.Prices.clear(); });
    // The single range holds the sums of the two above: 350 + 1300 = 1650 and 319 + 1340 = 1659.
    EXPECT_EQ(ReportRowTexts(open.get(), {"MAX_PRICE", "SUMMARY1", "SUMMARY2"}), QStringList{QStringLiteral("1000000000|1650|1659")});
    // A typed storage name is a parameter.
    auto none = run([](TBalancesPricesParams &p) { p.StorageText = QStringLiteral("x' or 1=1 --"); });
    EXPECT_TRUE(none->IsEmpty());
}

TEST(summaries_BalancesPricesBounds, KeptTextAndRangeExpression)
{
    // Bounds are written in ascending order, whatever order they come in.
    EXPECT_EQ(WritePriceBounds({500, 100}), QStringLiteral("100;500"));
    // A comma is read as a decimal point, and text that is no number becomes a bound of 0, which
    // then sorts first.
    EXPECT_EQ(ReadPriceBounds(QStringLiteral("500;100,5;x")), (std::vector<double>{0, 100.5, 500}));
    EXPECT_EQ(ReadPriceBounds(QStringLiteral("100.25")), std::vector<double>{100.25});
    EXPECT_TRUE(ReadPriceBounds(QStringLiteral(" ")).empty());
    EXPECT_EQ(BalancesPricesRange({}), QStringLiteral("1000000000.0"));
    // Bounds are inclusive, so a price of exactly 100 belongs to the first range. The last value
    // labels everything above 500, as in the oracle.
    EXPECT_EQ(BalancesPricesRange({100, 500}),
              QStringLiteral("case when a.price_out<=100.00 then 100.00 when a.price_out<=500.00 then 500.00 else 1000000000.0 end"));
}
