// The reports seed checked by plain SQL over its documents: the hand-worked figures hold.
#include "FibHelpers.h"
#include "ReportsFixture.h"

#include <QDate>

namespace {
// Sums over the seed in lot prices: receipts and issues between two dates by reason kind.
const char *const InSum =
    "select coalesce(sum(cast(r.quantity as double precision) / coalesce(r.quantity_dnmr, 1) * c.price), 0) "
    "from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices join cards c on c.id = r.id_cards "
    "left join doc_reasons dr on dr.id = h.id_doc_reasons "
    "where h.date_doc between ? and ? and (cast(? as integer) is null or coalesce(dr.invoice_type, 0) = ?) "
    "and (cast(? as bigint) is null or h.id_storage = ?)";
// Takes the same six parameters in the same order as InSum, so one helper can run either. Issues
// are valued at the price of the lot they came from and not at the sale price, which is what
// allows subtracting them from receipts. A document without a reason counts as kind 0.
const char *const OutSum =
    "select coalesce(sum(cast(o.quantity as double precision) / coalesce(o.quantity_dnmr, 1) * c.price), 0) "
    "from out_invoices_rows o join out_invoices h on h.id = o.id_out_invoices "
    "join in_invoices_rows r on r.id = o.id_in_invoices_rows join cards c on c.id = r.id_cards "
    "left join doc_reasons dr on dr.id = h.id_doc_reasons "
    "where h.date_doc between ? and ? and (cast(? as integer) is null or coalesce(dr.invoice_type, 0) = ?) "
    "and (cast(? as bigint) is null or h.id_storage = ?)";
} // namespace

class summaries_Seed : public ReportsTest
{
protected:
    // Kind and storage are each bound twice, once for the null test and once for the comparison. A
    // Null switches its filter off, so the defaults sum over all kinds and storages.
    double sum(const char *sql, const char *from, const char *to, const Variant &kind = Variant::null(),
               const Variant &storage = Variant::null())
    {
        return fib::FIBQueryValueDB(QString::fromLatin1(sql),
                                    {Variant(QString::fromLatin1(from)), Variant(QString::fromLatin1(to)), kind, kind,
                                     storage, storage},
                                    FDb.get())
            .toDouble();
    }
    // The base class goes first. The attachment is to the shared seeded file and not to a private
    // copy, so tests of this class must only read.
    void SetUp() override
    {
        ReportsTest::SetUp();
        FDb = testdb::Attach(seededPath());
    }
    // The reverse of SetUp: this class's attachment is closed before the base takes down its own
    // objects.
    void TearDown() override
    {
        FDb->Detach();
        ReportsTest::TearDown();
    }
    std::unique_ptr<fb::Database> FDb;
};

TEST_F(summaries_Seed, HandWorkedFiguresHold)
{
    const char *a = "2000-01-01", *feb = "2024-02-29", *p1 = "2024-03-01", *p2 = "2024-03-31";
    // What was received before March less what was issued before March, both in lot prices.
    const double opening = sum(InSum, a, feb) - sum(OutSum, a, feb);
    EXPECT_DOUBLE_EQ(opening, 1250);
    // The three kinds below split this sum completely: 470 + 200 + 50 = 720.
    EXPECT_DOUBLE_EQ(sum(InSum, p1, p2), 720);
    EXPECT_DOUBLE_EQ(sum(InSum, p1, p2, Variant(0)), 470);
    EXPECT_DOUBLE_EQ(sum(InSum, p1, p2, Variant(1)), 200);
    EXPECT_DOUBLE_EQ(sum(InSum, p1, p2, Variant(2)), 50);
    // Kinds 0 and 1 already make up the whole, 500 + 200 = 700, so issues of other kinds add
    // nothing in March.
    EXPECT_DOUBLE_EQ(sum(OutSum, p1, p2), 700);
    EXPECT_DOUBLE_EQ(sum(OutSum, p1, p2, Variant(0)), 500);
    EXPECT_DOUBLE_EQ(sum(OutSum, p1, p2, Variant(1)), 200);
    // 1250 + 720 - 700 = 1270.
    const double closing = opening + sum(InSum, p1, p2) - sum(OutSum, p1, p2);
    EXPECT_DOUBLE_EQ(closing, 1270);
    const Variant s1(seed()[QStringLiteral("S1")]), s2(seed()[QStringLiteral("S2")]);
    // Balances by storage over the whole time up to the end of March. 1170 for S1 and 100 for S2
    // add up to the closing 1270, so no other storage holds a net value.
    EXPECT_DOUBLE_EQ(sum(InSum, a, p2, Variant::null(), s1) - sum(OutSum, a, p2, Variant::null(), s1), 1170);
    EXPECT_DOUBLE_EQ(sum(InSum, a, p2, Variant::null(), s2) - sum(OutSum, a, p2, Variant::null(), s2), 100);

    // For statements without parameters that return one number.
    auto value = [&](const QString &sql) { return fib::FIBQueryValueDB(sql, {}, FDb.get()).toDouble(); };
    const QString inP = QStringLiteral("h.date_doc between '2024-03-01' and '2024-03-31'");
    // In sale prices, unlike the sums above. The price-band test expects the same 925 for March.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(o.summary_price) from out_invoices_rows o join out_invoices h "
                                          "on h.id = o.id_out_invoices where ") + inP),
                     925);
    // The sale sums exceed the value at the receipts' sale prices by 5, that is 925 against 920.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(o.summary_price - o.quantity * r.price_out) from out_invoices_rows o "
                                          "join out_invoices h on h.id = o.id_out_invoices "
                                          "join in_invoices_rows r on r.id = o.id_in_invoices_rows where ") + inP),
                     5);
    // Current balances from the register, including the April receipt.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(cast(g.balance as double precision) / g.balance_dnmr * c.price) "
                                          "from in_invoices_rows_reg g join in_invoices_rows r on r.id = g.id_in_invoices_rows "
                                          "join cards c on c.id = r.id_cards")),
                     1380);
    // Lots first received under FIN1, at the end of March.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(cast(b.balance as double precision) / b.balance_dnmr * c.price) "
                                          "from cards c join in_invoices_rows r on r.id = c.id_in_invoices_rows "
                                          "join in_invoices h on h.id = r.id_in_invoices "
                                          "cross join get_balances2(null, null, '2024-03-31', c.id) b "
                                          "where h.id_orgs_source_of_finance = ")
                           + QString::number(seed()[QStringLiteral("FIN1")])),
                     800);
}

TEST_F(summaries_Seed, LotsReadTheirPrimaryRowsPrice)
{
    // The names are keys of the seed, which returns the id given to the record when it was
    // inserted.
    const std::vector<std::pair<const char *, double>> lots = {{"L1", 100}, {"L2", 50}, {"L3", 110}, {"L4", 20}, {"L5", 55}};
    for (const auto &[lot, price] : lots) {
        SCOPED_TRACE(lot);
        EXPECT_DOUBLE_EQ(fib::FIBQueryValueDB(QStringLiteral("select price from cards where id = ?"),
                                              {Variant(seed()[QString::fromLatin1(lot)])}, FDb.get())
                             .toDouble(),
                         price);
    }
    // What the lot reads from its primary row and document, not written by the seed.
    const Variant l3(seed()[QStringLiteral("L3")]);
    // The values are read below by position, so the order of the columns here and the indexes must
    // change together.
    const Variant row = fib::FIBQueryValueDB(QStringLiteral("select nds, id_orgs, date_doc, id_storage from cards where id = ?"), {l3},
                                             FDb.get());
    EXPECT_EQ(row.at(0).toInt(), 10);
    EXPECT_EQ(row.at(1).toInt64(), seed()[QStringLiteral("SUP2")]);
    // The date arrives as a number of days from 1899-12-30 and is turned back into a calendar date
    // before the comparison.
    EXPECT_EQ(QDate(1899, 12, 30).addDays(qint64(row.at(2).toDouble())), QDate(2024, 3, 5));
    EXPECT_EQ(row.at(3).toInt64(), seed()[QStringLiteral("S1")]);
    // The VAT of a row is its sum's part in kopecks, the header sums its rows.
    EXPECT_DOUBLE_EQ(fib::FIBQueryValueDB(QStringLiteral("select summary_nds from in_invoices_rows where id = ?"),
                                          {Variant(seed()[QStringLiteral("r1")])}, FDb.get())
                         .toDouble(),
                     90.91);
    // The same 470 the test above finds for the kind 0 receipts of March.
    EXPECT_DOUBLE_EQ(fib::FIBQueryValueDB(QStringLiteral("select summary_price from in_invoices where id = ?"),
                                          {Variant(seed()[QStringLiteral("IN2")])}, FDb.get())
                         .toDouble(),
                     470);
}
