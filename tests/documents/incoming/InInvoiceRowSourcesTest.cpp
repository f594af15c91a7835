// Rows entering an incoming invoice by goods ID and by goods code: the rights, unknown and
// disabled goods, and what a new goods row takes from its goods.
#include "InInvoiceFixture.h"

#include <gtest/gtest.h>

namespace {

class incoming_RowSources : public InInvoiceTest
{
protected:
    void NewDocument(qint64 reason)
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(reason);
    }
    QString Raised(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(incoming_RowSources, GoodsByIdAndByCode)
{
    Exec("insert into goods_registries (id_goods, id_storage, price_in_current) values (:g, null, 12.345)", {G2});
    NewDocument(R01);
    Doc().SetIDGoods(G2);
    ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    EXPECT_EQ(Doc().GetIDGoods(), G2);
    EXPECT_EQ(Doc().GetCODEGoods(), QStringLiteral("G2"));
    EXPECT_EQ(F("NDS")->AsInteger(), 20);
    EXPECT_EQ(F("NDS_OUT")->AsInteger(), 20);
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 12.35) << "the storage-less purchase price, to kopecks";
    EXPECT_TRUE(Doc().AutoShowSumma()) << "restored";

    Doc().SetCODEGoods(QStringLiteral("G1"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
    EXPECT_EQ(Doc().GetIDGoods(), G1);
    Doc().SetCODEGoods(QStringLiteral("X1"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Код X1 не найден в справочнике товаров"));
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(987654); }), QStringLiteral("Не найден товар в справочнике с кодом ID = 987654"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
}

TEST_F(incoming_RowSources, DisabledGoodsOnlyComeBackAsReturnsAndTheBodyRightIsNeeded)
{
    Exec("update goods set isdisabled = 1 where id = :g", {G1});
    NewDocument(R01);
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }),
              QStringLiteral("Товар является отключенным, нельзя выбирать в приход отключенный товар!"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);
    Doc().IgnoreCheckNotUsedNN = true;
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }), QString());
    EXPECT_EQ(Doc().TaThis.RecordCount(), 1);

    doc.reset();
    NewDocument(R02);
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }), QString()) << "a return takes it";
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT:BODY"); };
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G2); }), QStringLiteral("Нельзя редактировать состав документа данному пользователю"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 1);
}

} // namespace
