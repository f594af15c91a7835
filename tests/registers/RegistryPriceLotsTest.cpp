// The lot query of the sale rows shows the register's price of a lot through GET_REGISTRY_PRICE.
#include "RegistryPricesFixture.h"
#include "StockService.h"

#include "../goods/LotsSeed.h"

// Checks that the lot query's PRICE_RP column follows the register price setting, for one lot
// whose barcode is in the register.
TEST_F(registers_RegistryPrices, LotQueryShowsTheRegisterPrice)
{
    LotsSeed s(db());
    const qint64 storage = s.Org(QStringLiteral("Склад"), true);
    const qint64 goods = s.Goods(QStringLiteral("Аспирин"));
    const qint64 invoice = s.Invoice(storage, dt::EncodeDate(2024, 5, 1));
    const LotsSeed::Lot lot = s.NewLot(invoice, goods, 3, 1, 50.0, QStringLiteral("S1"), QStringLiteral("4601234567890"), 40.0);
    Row(QStringLiteral("4601234567890"), QStringLiteral("2024-01-01"), QStringLiteral("37.5"));
    SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(0));
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    // Algorithm 2 finds the register row by the lot's barcode and gives 37.5. With 0 the lookup is
    // off and the price is 0, though the same row is still there. The setting has to be stored
    // before the query runs, so each round sets it first.
    for (const int alg : {2, 0}) {
        SCOPED_TRACE(alg);
        SetDbVar(QStringLiteral("registrypricesalgorithm"), V(alg));
        MemDataSet ds;
        GetCardsQuery(&ds, QString::number(goods), ctID_GOODS, nullptr, 0, false, 0, 0);
        ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), Variant(lot.Row)));
        EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("PRICE_RP"))->AsFloat(), alg ? 37.5 : 0.0);
    }
}
