// Revenue and rewards on the reports seed: category C1 with GA = {G10} at 10 % and GB = {G20} at
// 5 %, a general rate of 1 %, G10 also in a category-2 group at 20 %; the detail and subtotal
// rows against independent sums, the empty list, the general row alone, a code group, the
// contract bonus during and after its term, and the rates list's storage.
#include "DBThread.h"
#include "FbOneCall.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "OutSummariesAndUsersBlock.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Ids of the goods groups that SetUp inserts, 0 until then. G10 belongs to both GA and GC, so a
// sale joined to groups by membership alone would be counted twice.
struct RevenueGroups
{
    qint64 GA = 0, GB = 0, GC = 0, Code = 0;
};

} // namespace

// Each test gets a seeded file with the groups added and a connection to it. A test fills a
// TRevenueRates list and turns it into a query; run then executes the built block on a worker
// thread and hands back the rows.
class cross_OutSummariesAndUsers : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        FPath = seededPath(true);
        // The groups are written through a separate attachment, which is closed before connect
        // opens the file for the report.
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            auto value = [&](const QString &sql, const fb::VarArr &v = {}) { return fb::QueryValue(tr, sql, v).toInt64(); };
            const qint64 c1 = value(QStringLiteral("insert into goods_groups_cat (name) values ('C1') returning id"));
            const qint64 c2 = value(QStringLiteral("insert into goods_groups_cat (name) values ('C2') returning id"));
            // Makes a group holding one article, linked through goods_groups_ref, and returns the
            // group's id for use with the rates.
            auto group = [&](const char *name, qint64 cat, const char *goods) {
                const qint64 g = value(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values (:n, :c) returning id"),
                                       {Variant(QString::fromLatin1(name)), Variant(cat)});
                fb::QueryValue(tr, QStringLiteral("insert into goods_groups_ref (id_goods_groups, id_goods) values (:g, :x)"),
                               {Variant(g), Variant(id(goods))});
                return g;
            };
            FGroups.GC = group("GC", c2, "G10");
            FGroups.GA = group("GA", c1, "G10");
            FGroups.GB = group("GB", c1, "G20");
            // No category and no linked goods here: the code is the only thing that ties goods to
            // this group.
            FGroups.Code = value(QStringLiteral("insert into goods_groups (name, code) values ('Коды B', 'B') returning id"));
        });
        db->Detach();
        connect(FPath);
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    // Edits the file between two runs. The report's connection is dropped first and opened again
    // afterwards; the file itself stays, so the ids held in FGroups remain good.
    void change(const std::function<void(fb::Transaction *)> &work)
    {
        FDM.reset();
        auto db = testdb::Attach(FPath);
        fb::RunOnDatabase(db.get(), true, work);
        db->Detach();
        connect(FPath);
    }
    std::unique_ptr<MemDataSet> run(const TOutSummariesAndUsersQuery &q)
    {
        // The thread fills this dataset, so the dataset has to outlive it; that is why run waits
        // for the thread object to disappear before returning.
        auto result = std::make_unique<MemDataSet>();
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(result.get());
        BuildOutSummariesAndUsersBlock(q, *t);
        // Copied before the start, because the thread object is gone by the time a failure message
        // needs the statement.
        const QString sql = t->SQLText;
        QString error;
        // The exception text is taken while the thread still exists; after the wait there is no
        // object left to ask.
        t->OnTerminate = [&](TDBThread *th) { error = th->ExceptionMessage(); };
        // A QPointer turns null when its object is destroyed, which is the signal waited for
        // below. Nothing in run deletes the thread itself.
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        return result;
    }
    // Takes the rates as they stand at the call; a test that sets a rate later assigns q.Rates
    // again.
    TOutSummariesAndUsersQuery query(TRevenueRates &rates)
    {
        TOutSummariesAndUsersQuery q;
        q.Rates = rates.Rates();
        return q;
    }
    QString FPath;
    RevenueGroups FGroups;
};

TEST_F(cross_OutSummariesAndUsers, RewardsByClassWithSubtotals)
{
    TRevenueRates rates(FDM->GetDB());
    rates.SetRate(FGroups.GC, 20);
    rates.SetRate(FGroups.GA, 10);
    // A negative percent loses its sign: the rows below show 5 for GB, and 150 at 5 % gives 7.5.
    rates.SetRate(FGroups.GB, -5);
    // Id 0 is the general row. Both sold articles have a group rate here, so the 1 % touches no
    // sum.
    rates.SetRate(0, 1);
    auto r = run(query(rates));
    // S1 pays 63.5 + 7.5 = 71, and 71 / 785 gives the average 9.04; S2 pays 14 on 140. Together 85
    // / 925 is 9.19, a ratio of sums and not the mean of the two storages' percents, which would
    // be 9.52. TAG4 is 1 on the subtotals and tells the rates apart on the detail rows.
    const QStringList f = {"TAG1", "TAG2", "TAG3", "TAG4", "NAME_STORAGE", "NAME_GOODS_GROUP", "PERCENT_PAYMENT", "SUMMARY", "SUMMARY_PAYMENT",
                           "AVG_PERCENT_PAYMENT"};
    // G10 keeps the category-1 rate; the transfer and the sale at S1 by U1 share one class row.
    EXPECT_EQ(ReportRowTexts(r.get(), f),
              QStringList({"1|1|1|1|<Все>|<ВСЕ>||925|85|9.19", "2|1|1|1|<Все>|<ВСЕ>||925|85|9.19",
                           "2|2|1|1|Орг S1|<ВСЕ>||785|71|9.04", "2|2|2|1|Орг S1|<ВСЕ>||785|71|9.04", "2|2|2|3|Орг S1|GA|10|635|63.5|10",
                           "2|2|2|4|Орг S1|GB|5|150|7.5|5", "2|2|1|1|Орг S2|<ВСЕ>||140|14|10", "2|2|2|1|Орг S2|<ВСЕ>||140|14|10",
                           "2|2|2|3|Орг S2|GA|10|140|14|10"}));
    // The revenue is the sold rows' own sum.
    const Variant revenue = fb::QueryValueDB(FDM->GetDB(), QStringLiteral("select sum(summary_price) from out_invoices_rows"), {});
    EXPECT_DOUBLE_EQ(revenue.toDouble(), 925);

    // Without subtotals only the detail rows stand.
    TOutSummariesAndUsersQuery q = query(rates);
    q.ShowTotal = q.ShowStorageGroups = q.ShowStorages = q.ShowUsers = false;
    // One row each for S1 with GA, S1 with GB and S2 with GA.
    EXPECT_EQ(run(q)->RecordCount(), 3);
}

TEST_F(cross_OutSummariesAndUsers, EmptyListGeneralRowAndCodeGroup)
{
    TRevenueRates rates(FDM->GetDB());
    TOutSummariesAndUsersQuery q = query(rates);
    q.ShowTotal = q.ShowStorageGroups = q.ShowStorages = q.ShowUsers = false;
    const QStringList f = {"TAG4", "NAME_GOODS_GROUP", "PERCENT_PAYMENT", "SUMMARY_PAYMENT"};
    // With no rates at all the sales still appear, one row for S1 and one for S2, at 0 percent.
    EXPECT_EQ(ReportRowTexts(run(q).get(), f), QStringList({"2|<Разные группы>|0|0", "2|<Разные группы>|0|0"}));
    rates.SetRate(0, 2);
    q.Rates = rates.Rates();
    // The general rate takes all goods without a rate of their own: 785 × 2 % = 15.7 at S1 and 140
    // × 2 % = 2.8 at S2. TAG4 of these rows moves from 2 to 3 as the list grows by one.
    EXPECT_EQ(ReportRowTexts(run(q).get(), f), QStringList({"3|<Разные группы>|2|15.7", "3|<Разные группы>|2|2.8"}));
    // A code group holds the goods whose code begins with its code (G20 is "B1").
    rates.SetRate(FGroups.Code, 7);
    q.Rates = rates.Rates();
    // G20's 150 leaves the general row for 7 %, giving 10.5; the remaining 635 at S1 earns 2 %, or
    // 12.7. S2 sold no G20 and keeps its 2.8.
    EXPECT_EQ(ReportRowTexts(run(q).get(), {"TAG4", "NAME_GOODS_GROUP", "SUMMARY_PAYMENT"}),
              QStringList({"3|Коды B|10.5", "4|<Разные группы>|12.7", "4|<Разные группы>|2.8"}));
}

TEST_F(cross_OutSummariesAndUsers, ContractBonusOnlyDuringItsTerm)
{
    change([&](fb::Transaction *tr) {
        // The contract's specification below names G0 with this same barcode.
        fb::QueryValue(tr, QStringLiteral("update cards set barcode = 'B0' where id = :id"), {Variant(id("L4"))});
        // The sale is made at S1 by U1, the pair the query filters on.
        const qint64 doc = fb::QueryValue(tr,
                                          QStringLiteral("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, "
                                                         "id_doc_reasons, id_db_users, doc_status) values (31, '2024-03-21', '2024-03-21', "
                                                         ":s, :r, :u, 1) returning id"),
                                          {Variant(id("S1")), Variant(id("R_CASH")), Variant(id("U1"))})
                               .toInt64();
        fb::QueryValue(tr,
                       QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                                      "price, nds) values (:o, :r, :g, 1, 1, 100, 0)"),
                       {Variant(doc), Variant(id("r4")), Variant(id("G0"))});
        // The term is 01.03.2024 plus 30 days, which ends on 31.03.2024 and so includes the sale
        // of 21.03.
        const qint64 contract = fb::QueryValue(tr,
                                               QStringLiteral("insert into in_orgs_contracts (id_orgs, date_start, days_end, bonus_percent) "
                                                              "values (:o, '2024-03-01', 30, 3) returning id"),
                                               {Variant(id("SUP2"))})
                                    .toInt64();
        fb::QueryValue(tr, QStringLiteral("insert into in_orgs_spec (id_in_orgs_contracts, id_goods, barcode) values (:c, :g, 'B0')"),
                       {Variant(contract), Variant(id("G0"))});
    });
    TRevenueRates rates(FDM->GetDB());
    // No general row is set, so goods outside GA and the contract stand at 0 percent.
    rates.SetRate(FGroups.GA, 10);
    TOutSummariesAndUsersQuery q = query(rates);
    q.ShowTotal = q.ShowStorageGroups = q.ShowStorages = q.ShowUsers = false;
    q.Contracts = true;
    q.StorageID = id("S1");
    q.UserID = id("U1");
    const QStringList f = {"TAG4", "NAME_GOODS_GROUP", "PERCENT_PAYMENT", "SUMMARY", "SUMMARY_PAYMENT"};
    // The G0 sale earns 3 % of 100 = 3 in a row of its own, while G20's 150 has no rate.
    EXPECT_EQ(ReportRowTexts(run(q).get(), f),
              QStringList({"2|GA|10|635|63.5", "3|<Проценты по контрактам>|3|100|3", "4|<Разные группы>|0|150|0"}));
    // After the contract's term (31.03.2024) the same sale counts under the other goods.
    change([&](fb::Transaction *tr) { fb::QueryValue(tr, QStringLiteral("update out_invoices set date_doc = '2024-04-15' where number_doc = 31"), {}); });
    rates.Data().First();
    // The 100 joins the 150 to make 250 and the bonus row vanishes. Only date_doc was moved and
    // date_shipping still says 21.03, so the term is judged by the document date.
    EXPECT_EQ(ReportRowTexts(run(q).get(), f), QStringList({"2|GA|10|635|63.5", "4|<Разные группы>|0|250|0"}));
}

TEST_F(cross_OutSummariesAndUsers, RatesListKeepsOrderNamesAndStorage)
{
    // Lives outside the block below: the first list is destroyed there, so the second can get its
    // rates only from what Save wrote.
    MemIniFile ini;
    const QString section = QStringLiteral("TOutSummariesAndUsersForm");
    {
        TRevenueRates rates(FDM->GetDB());
        rates.SetRate(FGroups.GC, 20);
        rates.SetRate(0, 1);
        rates.SetRate(FGroups.Code, -7);
        rates.SetRate(FGroups.GA, 10);
        // A second rate for a group already listed replaces the first, so GA stays one row, now at
        // 12.
        rates.SetRate(FGroups.GA, 12);
        // The order is not that of the SetRate calls: the general row leads, the code group
        // follows, then GA and GC. The code group shows its code where GA and GC show a category.
        EXPECT_EQ(ReportRowTexts(&rates.Data(), {"NAME_GR", "PERCENT", "NAME_GOODS_GROUPS_CAT"}),
                  QStringList({"<ОБЩИЙ>|1|", "Коды B|7|<Кодовая: B>", "GA|12|C1", "GC|20|C2"}));
        ini.WriteString(section, QStringLiteral("PERCENTS4_GR"), QStringLiteral("999"));   // a stale key after the last row
        // Four rows take the indexes 0 to 3. Save has to clear index 4 besides writing its rows,
        // or a list that got shorter would leave old entries behind.
        rates.Save(ini, section);
        EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("PERCENTS4_GR")));
    }
    TRevenueRates again(FDM->GetDB());
    // Ids and percents come back in the same order, the general row again under id 0.
    again.Load(ini, section);
    EXPECT_EQ(ReportRowTexts(&again.Data(), {"ID_GOODS_GROUPS", "PERCENT"}),
              QStringList({"0|1", QStringLiteral("%1|7").arg(FGroups.Code), QStringLiteral("%1|12").arg(FGroups.GA),
                           QStringLiteral("%1|20").arg(FGroups.GC)}));
}
