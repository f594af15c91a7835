// The check of maximum sale prices over lots of a storage of its own: which lots the row test
// keeps, with limits worked out by hand from the pricing rules, and the completion's mark-ups.
#include "CheckBadFirstCenaQuery.h"
#include "DBThread.h"
#include "FibHelpers.h"
#include "ReportsFixture.h"
#include "MaxPriceSeed.h"

#include <QPointer>

class summaries_CheckBadFirstCena : public ReportsTest
{
protected:
    qint64 Storage = 0;
    QMap<QString, qint64> Rows;

    void seedLots(const QString &path)
    {
        const MaxPriceSeed seed = SeedMaxPriceLots(path);
        Storage = seed.Storage;
        Rows = seed.Rows;
    }
    std::unique_ptr<MemDataSet> run(const TCheckBadFirstCenaParams &p, QString *progress = nullptr)
    {
        auto result = std::make_unique<MemDataSet>();
        auto *t = new TDBThread(true, enUIB);
        PrepareCheckBadFirstCenaThread(p, *t, FDM->GetDB());
        QString error;
        t->SetReturnData(result.get());
        t->OnTerminate = [&error, progress, t](TDBThread *) {
            error = t->ExceptionMessage();
            if (progress)
                *progress = t->OnSetProgressTextAdvancedFunc(t, nullptr);
        };
        QPointer<TDBThread> ptr(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
    QStringList names(MemDataSet *ds)
    {
        return ReportRowTexts(ds, {QStringLiteral("NAME_GOODS")});
    }
};

TEST_F(summaries_CheckBadFirstCena, RowsAboveTheirMaximumPriceAreListedWithTheirLimits)
{
    const QString path = seededPath(true);
    seedLots(path);
    connect(path);
    MaxPriceTaxScope tax;   // after the connection, which reads the settings of the database
    TCheckBadFirstCenaParams p;
    p.StorageID = Storage;
    p.Sort = 2;   // by code: the order of the lots above
    QString progress;
    auto ds = run(p, &progress);
    EXPECT_EQ(ReportRowTexts(ds.get(), {"NAME_GOODS", "MAXPRICE_OUT", "MAXPRICE_OUT_REG", "MAXPERCENT"}),
              (QStringList{QStringLiteral("обычный выше|120|0|20"), QStringLiteral("жнвлс выше|125|0|15"),
                           QStringLiteral("наркотик выше|160|0|50")}));
    EXPECT_EQ(progress, QStringLiteral("Чтение данных, пройдено: 6, найдено: 3"));

    // With the register switch the register maximum lists the lot without a limit of its own.
    p.WithRegistry = true;
    auto withReg = run(p);
    EXPECT_EQ(names(withReg.get()), (QStringList{QStringLiteral("обычный выше"), QStringLiteral("жнвлс выше"),
                                                 QStringLiteral("наркотик выше"), QStringLiteral("реестр выше")}));
    ASSERT_TRUE(withReg->Locate(QStringLiteral("NAME_GOODS"), Variant(QStringLiteral("реестр выше"))));
    EXPECT_EQ(ReportFieldText(withReg->FieldByName(QStringLiteral("MAXPRICE_OUT_REG"))), QStringLiteral("110"));
    // 120 over the register price 100
    EXPECT_EQ(ReportFieldText(withReg->FieldByName(QStringLiteral("PERCENT_REGISTRY"))), QStringLiteral("20"));
    ASSERT_TRUE(withReg->Locate(QStringLiteral("NAME_GOODS"), Variant(QStringLiteral("обычный выше"))));
    EXPECT_EQ(ReportFieldText(withReg->FieldByName(QStringLiteral("PERCENT_REGISTRY"))), QStringLiteral("100"));
    // 90 over the producer price with VAT, 110: -18.18 %
    EXPECT_EQ(ReportFieldText(withReg->FieldByName(QStringLiteral("PERCENT_SUP"))), QStringLiteral("-18.18"));
    EXPECT_EQ(withReg->FieldByName(QStringLiteral("ID"))->AsLargeInt(), Rows.value(QStringLiteral("обычный выше")));

    // Sold-out lots count only without the non-zero balance switch.
    p.WithRegistry = false;
    p.NotNullBalance = false;
    EXPECT_TRUE(names(run(p).get()).contains(QStringLiteral("продан")));
    // The vital filter, and a typed storage name that is only ever a value.
    p.LiveNeed = 1;
    EXPECT_EQ(names(run(p).get()), (QStringList{QStringLiteral("жнвлс выше"), QStringLiteral("наркотик выше")}));
    p.LiveNeed = 0;
    p.StorageID = 0;
    p.StorageText = QStringLiteral("x' or 1=1 --");
    EXPECT_TRUE(names(run(p).get()).isEmpty());
    p.StorageText = QStringLiteral("проверки цен");
    EXPECT_EQ(names(run(p).get()).size(), 4);
}
