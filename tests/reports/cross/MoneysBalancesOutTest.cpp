// Goods on consignment at buyers on the reports seed with its payments, R_SALE alone marked as a
// money-client reason: the remainders after payments and returns, the pay date, the overdue
// remainder against the server's date, the splits and a zero shipped quantity.
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "MoneysBalancesOutQuery.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

DateTime consignDay(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

} // namespace

class cross_MoneysBalancesOut : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        FPath = seededPath(true);
        FConsignSeed = seed();
        auto db = testdb::Attach(FPath);
        FillReportsPayments(db.get(), FConsignSeed);
        exec(db.get(), QStringLiteral("update doc_reasons set is_money_client = iif(id = :id, 1, 0)"), {Variant(FConsignSeed[QStringLiteral("R_SALE")])});
        db->Detach();
        connect(FPath);
    }
    static void exec(fb::Database *db, const QString &sql, const fb::VarArr &values = {})
    {
        fb::RunOnDatabase(db, true, [&](fb::Transaction *tr) { fb::QueryValue(tr, sql, values); });
    }
    // Runs sql on the file between two runs of the report.
    void change(const QString &sql, const fb::VarArr &values = {})
    {
        FDM.reset();
        auto db = testdb::Attach(FPath);
        exec(db.get(), sql, values);
        db->Detach();
        connect(FPath);
    }
    QStringList run(const TMoneysBalancesOutQuery &q, const QStringList &fields)
    {
        MemDataSet result;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&result);
        BuildMoneysBalancesOutSQL(q, *t);
        const QString sql = t->SQLText;
        QString error;
        t->OnTerminate = [&](TDBThread *th) { error = th->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        return ReportRowTexts(&result, fields);
    }
    QString FPath;
    ReportsSeed FConsignSeed;
};

TEST_F(cross_MoneysBalancesOut, RemaindersAfterPaymentsAndThePayDate)
{
    const QStringList f = {"CODE_GOODS", "QUANTITY_DBL", "PAY_QUANTITY_DBL", "BALANCE_QUANTITY_DBL", "BALANCE_SUMMARY",
                           "BALANCE_SUMMARY_SUP", "PRICE", "PRICE_SUP"};
    TMoneysBalancesOutQuery q;
    // G10 shipped 3 and paid 3 is gone; G20 shipped 2 at 75 (lot 50), paid 1.
    EXPECT_EQ(run(q, f), QStringList({"B1|2|1|1|75|50|75|50"}));
    // The independent figure: G20's shipped minus paid quantity, times its sale price.
    const Variant sold = fb::QueryValueDB(FDM->GetDB(),
                                          QStringLiteral("select sum(r.quantity * r.price) - (select sum(j.quantity * j.price) from "
                                                         "in_payment_joins j where j.id_out_invoices_rows = :o) from out_invoices_rows r "
                                                         "where r.id = :o"),
                                          {Variant(FConsignSeed[QStringLiteral("o3b")])});
    EXPECT_DOUBLE_EQ(sold.toDouble(), 75);
    // Payments after 31.03.2024 are ignored: G10 is back with one unit.
    q.MaxPayDate = consignDay(2024, 3, 31);
    EXPECT_EQ(run(q, f), QStringList({"A1|3|2|1|125|100|125|100", "B1|2|1|1|75|50|75|50"}));
    // The closed rows alone, then all rows ordered by code.
    q.MaxPayDate = 0;
    q.FiltOstat = 2;
    EXPECT_EQ(run(q, {"CODE_GOODS"}), QStringList({"A1"}));
    q.FiltOstat = 0;
    q.Order = 0;
    EXPECT_EQ(run(q, {"CODE_GOODS"}), QStringList({"A1", "B1"}));
}

TEST_F(cross_MoneysBalancesOut, OverdueAgainstTheServerDate)
{
    const struct
    {
        const char *name, *deadline;
        const char *expected;   // overdue quantity | overdue sum
    } cases[] = {
        {"yesterday", "dateadd(-1 day to current_date)", "1|75"},
        {"today", "current_date", "0|0"},
        {"none", "null", "1|75"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        change(QStringLiteral("update out_invoices set pay_deadline = %1 where id = :id").arg(QString::fromLatin1(c.deadline)),
               {Variant(FConsignSeed[QStringLiteral("OUT3")])});
        EXPECT_EQ(run({}, {"EXPIRED_BALANCE_QUANTITY_DBL", "EXPIRED_BALANCE_SUMMARY"}), QStringList{QString::fromLatin1(c.expected)});
    }
}

TEST_F(cross_MoneysBalancesOut, SplitsAndAZeroShippedQuantity)
{
    TMoneysBalancesOutQuery q;
    q.DetailKart = true;
    EXPECT_EQ(run(q, {"CODE_GOODS", "NAME_ORG", "NAME_STORAGE", "NAME_SUPPLIER", "SERIA"}),
              QStringList({"B1|Орг BUY1|Орг S1|Орг SUP1|B200"}));
    q = {};
    EXPECT_EQ(run(q, {"NAME_ORG", "ID_CARDS"}), QStringList({"|"}));
    q.OrgText = QStringLiteral("Нет такого' or 1=1 --");
    EXPECT_TRUE(run(q, {"CODE_GOODS"}).isEmpty());
    // A row set whose shipped quantity sums to 0 shows a Null average price, not a division error.
    change(QStringLiteral("update out_invoices_rows set quantity = 0 where id = :id"), {Variant(FConsignSeed[QStringLiteral("o3b")])});
    q = {};
    q.FiltOstat = 0;
    EXPECT_EQ(run(q, {"CODE_GOODS", "PRICE"}), QStringList({"A1|125", "B1|"}));
}
