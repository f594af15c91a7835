// Sales by price bands and by document-sum bands: the band function evaluated by the server, the
// kept range table, the start checks, and on the reports seed every band and total against an
// independent sum over the document rows.
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "RealizDiapazonBlock.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Gives a date as days counted from 1899-12-30, the same zero day ReportFieldText adds its days
// to. 2024-03-01 becomes 45352.
DateTime rdDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Each pair is an upper bound and a step. From a start of 0 this gives bands of 10 up to 100,
// bands of 100 up to 500, and one undivided band from 500 to 1000, because a step of 0 leaves the
// range whole.
const std::vector<TDiapazonRange> RdStepped = {{100, 10}, {500, 100}, {1000, 0}};

} // namespace

class summaries_RealizDiapazon : public ReportsTest
{
protected:
    // What one execution leaves behind. The thread object is gone by the time run returns, so the
    // error text and the three totals are copied here while it still exists.
    struct Run
    {
        std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
        QString error, sql;
        double Summary = 0, SummarySup = 0, Margin = 0;
    };
    // Returns void because the ASSERT macros leave the function with a plain return. A failed
    // assert ends run but not the calling test, which goes on to its own checks.
    void run(Run &r, const TRealizDiapazonParams &p)
    {
        connect(seededPath());
        auto *t = new TDBThread(true, enUIB);
        BuildRealizDiapazonSQL(p, *t);
        r.sql = t->SQLText;
        // The thread gets a bare pointer and the Run keeps ownership, so r has to stay alive until
        // the wait below has ended.
        t->SetReturnData(r.result.get());
        // This is the place to read the output parameters: once the wait is over t points to a
        // deleted object. The handler touches r by reference and t by value.
        t->OnTerminate = [&r, t](TDBThread *) {
            r.error = t->ExceptionMessage();
            r.Summary = t->GetParam(QStringLiteral("SUMMARY")).toDouble();
            r.SummarySup = t->GetParam(QStringLiteral("SUMMARY_SUP")).toDouble();
            r.Margin = t->GetParam(QStringLiteral("SUMMARY_MARGIN")).toDouble();
        };
        // Taken before start, while t is certainly alive. The pointer clears itself when the
        // object is destroyed, and that is the signal the wait looks for.
        QPointer<TDBThread> ptr(t);
        t->start();
        // WaitFor processes Qt events while it polls, so work queued to this thread can run. It
        // gives up after 60 seconds.
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
    }
    static TRealizDiapazonParams march(TDiapazonKind kind, std::vector<TDiapazonRange> ranges)
    {
        TRealizDiapazonParams p;
        p.Kind = kind;
        p.Ranges = std::move(ranges);
        p.MinDate = rdDay(2024, 3, 1);
        p.MaxDate = rdDay(2024, 3, 31);
        return p;
    }
    // The band (low, high] the server's function gives for a price.
    QString band(const std::vector<TDiapazonRange> &ranges, double start, const QString &price)
    {
        // Wraps the generated branches in a complete function. GET_MAX selects the lower bound
        // with 0 and the upper with 1, and the closing else makes a price outside the bands return
        // 0 for both.
        const QString fn = QStringLiteral("declare function get_max_price(PRICE TMONEY,GET_MAX smallint) returns TMONEY\nas\nbegin\n")
                           + RealizDiapazonBranches(TDiapazonKind::Price, ranges, start, nullptr).join(QLatin1Char('\n'))
                           + QStringLiteral("\n  else return 0;\nend\n");
        auto db = testdb::Attach(seededPath());
        QString out;
        fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
            // The arg call belongs to the last literal alone, so the function text is not searched
            // for placeholders. The price goes in as a numeric literal, twice, and suspend hands
            // back the single row.
            const fb::VarArr v = fb::QueryValues(tr,
                                             QStringLiteral("execute block returns (LO TMONEY, HI TMONEY) as\n") + fn
                                                 + QStringLiteral("begin lo = get_max_price(%1,0); hi = get_max_price(%1,1); suspend; end").arg(price),
                                             {});
            // Converting to double drops the trailing zeros of the money type, so a bound of 40.00
            // prints as 40 and can be compared with short expected texts.
            out = QStringLiteral("(%1, %2]").arg(v[0].toDouble()).arg(v[1].toDouble());
        });
        db->Detach();
        return out;
    }
};

TEST_F(summaries_RealizDiapazon, BandFunctionMapsPricesToTheirBands)
{
    // A bound belongs to the band below it: 40 falls in (30, 40], not (40, 50]. 250 lies in the
    // range with step 100, hence (200, 300], and 1001 is above the last bound and gets the zeros
    // of the closing else.
    const struct
    {
        const char *price, *band;
    } cases[] = {{"37", "(30, 40]"},   {"40", "(30, 40]"},    {"0.01", "(0, 10]"}, {"100", "(90, 100]"},
                 {"250", "(200, 300]"}, {"600", "(500, 1000]"}, {"1000", "(500, 1000]"}, {"1001", "(0, 0]"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(band(RdStepped, 0, QLatin1String(c.price)), QLatin1String(c.band));
    }
    // A first range not above the start is skipped and the next one starts the function.
    EXPECT_EQ(band({{0, 0}, {100, 0}}, 0, QStringLiteral("50")), QStringLiteral("(0, 100]"));
    // Steps are counted from the start price and not from the skipped bound: 60 + 25 = 85 closes
    // the first band.
    EXPECT_EQ(band({{50, 10}, {100, 25}}, 60, QStringLiteral("61")), QStringLiteral("(60, 85]"));
    // The last argument is an optional output that receives the top bound as text with two
    // decimals; band above passes nullptr for it.
    QString upper;
    const QStringList b = RealizDiapazonBranches(TDiapazonKind::Price, {{0, 0}, {100, 0}}, 0, &upper);
    // With the first range skipped, the next one must still open the chain of conditions. A
    // leading else would have no if before it and the function would not compile.
    EXPECT_FALSE(b.first().trimmed().startsWith(QLatin1String("else")));
    EXPECT_EQ(upper, QStringLiteral("100.00"));
}

TEST(summaries_RealizDiapazonTable, KeptTextAndStartChecks)
{
    // The writer sorts by bound and leaves a step of 0 empty, so the unsorted input comes out in
    // the order of RdStepped.
    EXPECT_EQ(WriteDiapazonRanges({{1000, 0}, {100, 10}, {500, 100}}), QStringLiteral("100=10;500=100;1000="));
    EXPECT_EQ(ReadDiapazonRanges(QStringLiteral("100=10;500=100;1000=")), RdStepped);
    // The reader accepts a comma as the decimal sign, turns a bound that is not a number into 0,
    // and sorts: "x=" was second in the text but comes first in the result.
    EXPECT_EQ(ReadDiapazonRanges(QStringLiteral("100,5=0,25;x=")), (std::vector<TDiapazonRange>{{0, 0}, {100.5, 0.25}}));
    EXPECT_TRUE(ReadDiapazonRanges(QStringLiteral("  ")).empty());

    TRealizDiapazonParams p;
    EXPECT_EQ(CheckRealizDiapazon(p), QStringLiteral("Не заполнена таблица диапазонов на закладке \"Общие\""));
    p.Ranges = RdStepped;
    // Equality is refused as well: a start of 100 against a first bound of 100 gives the message,
    // while 99.99 below passes.
    p.StartPrice = 100;
    EXPECT_EQ(CheckRealizDiapazon(p),
              QStringLiteral("Начальная цена не больше первой максимальной цены в таблице диапазона\r\nНеобходимо исправить"));
    p.StartPrice = 99.99;
    EXPECT_TRUE(CheckRealizDiapazon(p).isEmpty());
}

TEST_F(summaries_RealizDiapazon, PriceBandsOnTheSeed)
{
    Run r;
    run(r, march(TDiapazonKind::Price, RdStepped));
    // Bands without sales give no row. The shares are 150 / 925 = 16.2162 % and 775 / 925 =
    // 83.7838 %, and both percent columns agree because this run does not set DivStorages.
    EXPECT_EQ(ReportRowTexts(r.result.get(), {"MIN_PRICE", "MAX_PRICE", "SUMMARY", "PERCENT_SUMMARY_OF_ALL", "PERCENT_SUMMARY_OF_STORAGE"}),
              (QStringList{QStringLiteral("70|80|150|16.2162|16.2162"), QStringLiteral("100|200|775|83.7838|83.7838")}));
    EXPECT_DOUBLE_EQ(r.Summary, 925);
    // The totals against the document rows of the period.
    auto db = testdb::Attach(seededPath());
    // Quantities are fractions with an optional denominator, so an empty one counts as 1. The left
    // joins keep a sale without a receipt row or card in the first sum; the second takes the
    // card's price as cost.
    const Variant sums = fb::QueryValueDB(db.get(),
                                          "select sum(x.price * x.quantity / coalesce(x.quantity_dnmr,1)), sum(c.price * x.quantity / "
                                          "coalesce(x.quantity_dnmr,1)) from out_invoices_rows x join out_invoices h on h.id = "
                                          "x.id_out_invoices left join in_invoices_rows r on r.id = x.id_in_invoices_rows left join "
                                          "cards c on c.id = r.id_cards where h.date_doc between '2024-03-01' and '2024-03-31'",
                                          {});
    db->Detach();
    EXPECT_NEAR(r.Summary, sums.at(0).toDouble(), 1e-4);
    EXPECT_NEAR(r.SummarySup, sums.at(1).toDouble(), 1e-4);
    EXPECT_NEAR(r.Margin, r.Summary - r.SummarySup, 1e-4);

    // A first bound of 0 is skipped and the run goes; a typed storage name is a bound parameter.
    Run zero;
    // The single band ends at 100, so the 775 sold at higher prices drops out and 150 of the 925
    // is left.
    run(zero, march(TDiapazonKind::Price, {{0, 0}, {100, 0}}));
    EXPECT_EQ(ReportRowTexts(zero.result.get(), {"MIN_PRICE", "MAX_PRICE", "SUMMARY"}), QStringList{QStringLiteral("0|100|150")});
    // The first text names an existing storage and finds its 140. The second has a quote and a
    // condition in it; as a bound value it matches no name and the total is 0, whereas spliced
    // into the statement it would change the result or break the syntax.
    for (const auto &[text, total] : {std::pair{"Орг S2", 140.0}, std::pair{"S' or 1=1 --", 0.0}}) {
        SCOPED_TRACE(text);
        Run named;
        TRealizDiapazonParams p = march(TDiapazonKind::Price, RdStepped);
        p.StorageText = QString::fromUtf8(text);
        p.DivStorages = true;
        run(named, p);
        EXPECT_DOUBLE_EQ(named.Summary, total);
    }
}

TEST_F(summaries_RealizDiapazon, DocumentSumBandsOnTheSeed)
{
    Run r;
    // Here whole documents are banded by their sums. 140 falls in (100, 200]; the second range
    // starts at 200 with step 500, so its first band is (200, 700], and its two documents average
    // 785 / 2 = 392.5.
    run(r, march(TDiapazonKind::Summary, {{200, 100}, {1000, 500}}));
    EXPECT_EQ(ReportRowTexts(r.result.get(), {"MIN_SUMMARY", "MAX_SUMMARY", "SUMMARY", "CNT_DOC", "AVG_SUMMARY"}),
              (QStringList{QStringLiteral("100|200|140|1|140"), QStringLiteral("200|700|785|2|392.5")}));
}
