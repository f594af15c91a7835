// The gifts report on the reports seed with one receipt of 21.03.2024 at S1 selling G10 and
// giving 2 units of G0 at 1.00 under a promotion with compensation 5: the gift row's sums against
// the promotion, the full detail's names, the filters and the totals under the grid.
#include "DBThread.h"
#include "FbOneCall.h"
#include "GiftReceiptSeed.h"
#include "MemDataSet.h"
#include "OutSummaryGiftsQuery.h"
#include "ReportsFixture.h"

#include <QPointer>

// Adds the gift receipt to a seeded file, then runs the gifts query on it with whatever filters a
// test sets.
class cross_OutSummaryGifts : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        FPath = seededPath(true);
        auto db = testdb::Attach(FPath);
        // Written and detached before connect, so the report's own connection finds the receipt
        // already in the file.
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) { AddGiftReceipt(tr, seed()); });
        db->Detach();
        connect(FPath);
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    // Runs the built statement on a worker thread and returns the dataset once the thread object
    // is gone. A failed statement fails the test without stopping it, so the caller's comparisons
    // still run on what came back.
    std::unique_ptr<MemDataSet> run(const TOutSummaryGiftsQuery &q)
    {
        auto result = std::make_unique<MemDataSet>();
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(result.get());
        BuildOutSummaryGiftsSQL(q, *t);
        // Kept for the failure message, as the thread cannot be asked for it after the wait.
        const QString sql = t->SQLText;
        QString error;
        t->OnTerminate = [&](TDBThread *th) { error = th->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        return result;
    }
    QString FPath;
};

TEST_F(cross_OutSummaryGifts, GiftRowAgainstItsPromotion)
{
    TOutSummaryGiftsQuery q;
    q.MinDate = dt::EncodeDate(2024, 3, 1);
    q.MaxDate = dt::EncodeDate(2024, 3, 31);
    auto r = run(q);
    // Two units at 1 make 2, the lot price 20 makes 40 and the compensation 5 makes 10. The full
    // sum is 2 + 10 = 12, so the margins are 2 - 40 = -38 and 12 - 40 = -28. NAME_USER stays empty
    // because full detail is off.
    EXPECT_EQ(ReportRowTexts(r.get(), {"CODE_GIFT", "CODE_PARENT", "QUANTITY_DBL", "PRICE_OUT", "PRICE_SUP", "SUMMARY_OUT", "SUMMARY_SUP",
                                       "SUMMARY_COMPENSATION", "SUMMARY_FULL", "SUMMARY_MARGIN", "SUMMARY_FULL_MARGIN", "NAME_USER"}),
              QStringList({"C1|A1|2|1|20|2|40|10|12|-38|-28|"}));
    // The independent sums over the stored rows: sale price × quantity, lot price × quantity, promotion × quantity.
    const Variant check = fb::QueryValueDB(
        FDM->GetDB(),
        QStringLiteral("select sum(r.quantity * r.price), sum(r.quantity * ir.price), sum(r.quantity * g.summary_compensation) "
                       "from out_invoices_rows_gifts x join out_invoices_rows r on r.id = x.id_out_invoices_rows "
                       "join in_invoices_rows ir on ir.id = r.id_in_invoices_rows join goods_gifts g on g.id = x.id_goods_gifts"),
        {});
    const TOutSummaryGiftsTotals t = OutSummaryGiftsTotals(*r);
    EXPECT_EQ(t.Sale, check[0].toCurrency());
    EXPECT_EQ(t.Purchase, check[1].toCurrency());
    EXPECT_EQ(t.Compensation, check[2].toCurrency());
    // Both percents are margins relative to the purchase sum: -38 / 40 is -95 % and -28 / 40 is
    // -70 %.
    EXPECT_NEAR(t.Percent, -95, 1e-9);
    EXPECT_NEAR(t.FullPercent, -70, 1e-9);

    // The full detail names the seller, the reason, the lot's supplier and the storage.
    q.DetailFull = true;
    r = run(q);
    // The names are read from the database, so the expected row follows whatever the seed calls
    // them; db_vars only gives the two subselects a table to select from.
    const Variant names = fb::QueryValueDB(FDM->GetDB(),
                                           QStringLiteral("select (select name from db_users where id = :u), (select name from doc_reasons "
                                                          "where id = :r) from db_vars"),
                                           {Variant(id("U2")), Variant(id("R_CASH"))});
    EXPECT_EQ(ReportRowTexts(r.get(), {"NAME_USER", "NAME_DOC_REASON", "NAME_SUPPLIER", "NAME_STORAGE", "PRICE_OUT", "PRICE_SUP"}),
              QStringList{names[0].toString() + QLatin1Char('|') + names[1].toString() + QStringLiteral("|Орг SUP2|Орг S1|1|20")});
}

TEST_F(cross_OutSummaryGifts, FiltersAndTheEmptyPurchaseTotal)
{
    // Each case starts from a default query and expects the one gift row or none. Cases without
    // dates can still find the receipt, so an unset period limits nothing.
    const struct
    {
        const char *name;
        // A std::function, because some of these lambdas capture the fixture to look up seed ids.
        std::function<void(TOutSummaryGiftsQuery &)> set;
        int rows;
    } cases[] = {
        {"another period", [](TOutSummaryGiftsQuery &q) { q.MinDate = dt::EncodeDate(2024, 4, 1); }, 0},
        {"the lot's supplier by name", [](TOutSummaryGiftsQuery &q) { q.SupplierText = QStringLiteral("SUP2"); }, 1},
        {"another supplier by name", [](TOutSummaryGiftsQuery &q) { q.SupplierText = QStringLiteral("SUP1' or ''='"); }, 0},
        {"a storage chosen wins over its tree",
         [this](TOutSummaryGiftsQuery &q) {
             q.StorageID = id("S1");
             // This condition matches no seeded storage, so the one row expected shows that the
             // tree is left out once StorageID is set.
             q.Storages = [](const QString &f, TIDArray &) { return f + QStringLiteral(" = 0"); };
         },
         1},
        {"a typed storage name", [](TOutSummaryGiftsQuery &q) { q.StorageText = QStringLiteral("S2"); }, 0},
        {"the users tree", [this](TOutSummaryGiftsQuery &q) {
             // The receipt was sold by U2, as the full detail shows, so a tree narrowed to U1
             // leaves nothing.
             q.Users = [this](const QString &f, TIDArray &) { return f + QStringLiteral(" = ") + QString::number(id("U1")); };
         }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new query for each case keeps its filters out of the next one.
        TOutSummaryGiftsQuery q;
        c.set(q);
        EXPECT_EQ(run(q)->RecordCount(), c.rows);
    }
    // No purchase sum: both percents show 100 and the row's percent is empty.
    MemDataSet empty;
    // The totals read just these summary columns, so a small dataset built by hand is enough and
    // no report has to run.
    empty.GetFieldDefs().Add(QStringLiteral("SUMMARY_OUT"), ftFloat);
    empty.GetFieldDefs().Add(QStringLiteral("SUMMARY_SUP"), ftFloat);
    empty.GetFieldDefs().Add(QStringLiteral("SUMMARY_COMPENSATION"), ftFloat);
    empty.CreateDataSet();
    empty.Append();
    // Only the sale is filled. Purchase and compensation stay unset, which leaves no purchase sum
    // to divide by.
    empty.FieldByName(QStringLiteral("SUMMARY_OUT"))->SetAsFloat(2);
    empty.Post();
    const TOutSummaryGiftsTotals t = OutSummaryGiftsTotals(empty);
    EXPECT_EQ(t.Percent, 100);
    EXPECT_EQ(t.FullPercent, 100);
}
