// Row reshaping of the incoming invoice (multiplier/divider, goods divider) and the rows passed
// on to an outgoing document ("->Расход"), on an opened document of the test database.
#include "InInvoiceFixture.h"
#include "PerebrosRows.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

namespace {

class incoming_Reshape : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        Inv = Invoice(3);
        R1 = Row(Inv, G1, 2, 30.0, 10);
        Exec("update in_invoices_rows set price_out = 36.006 where id = :r", {R1});
        Doc().OpenInvoice(Inv, 0);
        ASSERT_TRUE(Doc().IsOpened());
        Doc().FindRecord(QStringLiteral("ID"), QString::number(R1));
    }
    qint64 Inv = 0, R1 = 0;
};

TEST_F(incoming_Reshape, MultiplierAndDivider)
{
    struct Case
    {
        bool Divide;
        int N;
        qint64 Goods;
        qint64 Num;
        int Dnmr;
        double Price;
        qint64 GoodsAfter;
    } cases[] = {{false, 3, 0, 6, 1, 10.0, 0}, {true, 6, 0, 1, 1, 60.0, 0}, {true, 1, 1, 1, 1, 60.0, 1},
                 {true, 2, 0, 1, 2, 120.0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.N);
        const qint64 goods = c.Goods ? G2 : 0;
        ASSERT_TRUE(Doc().DivideAmount(c.Divide, c.N, goods));
        EXPECT_TRUE(MakeRational(F("QUANTITY")->AsLargeInt(), std::max(1, F("QUANTITY_DNMR")->AsInteger()))
                    == MakeRational(c.Num, c.Dnmr));
        EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(c.Price));
        EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), c.GoodsAfter ? G2 : G1);
    }
    EXPECT_TRUE(Doc().DocIsChanged());
    const qint64 before = F("QUANTITY")->AsLargeInt();
    EXPECT_TRUE(ThrowsWithText([&] { Doc().DivideAmount(false, 0, 0); }, QStringLiteral("Множитель/делитель должен быть больше нуля")));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), before);
}

TEST_F(incoming_Reshape, GoodsDividerAppliesRulesAndCounts)
{
    EXPECT_EQ(Doc().GoodsDivide([](qint64, qint64, qint64) { return TGoodsDivide{}; }), 0);
    ASSERT_FALSE(Alerts(mtCustom).isEmpty());
    EXPECT_TRUE(Alerts(mtCustom).last().endsWith(QStringLiteral("Автоматический делитель товаров: заменено позиций: 0")));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    // The stored rule through the real lookup: G1 of this supplier becomes G2 × 10.
    Exec("insert into goods_divide (id_goods, id_goods_to, id_orgs, qnt_multiple) values (:a, :b, :o, 10)", {G1, G2, P1});
    EXPECT_EQ(Doc().GoodsDivide(), 1);
    Doc().FindRecord(QStringLiteral("ID"), QString::number(R1));
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G2);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 20);
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency::fromDouble(3.0));
    EXPECT_NE(F("ID_GOODS_DIVIDE")->AsLargeInt(), 0);
}

TEST_F(incoming_Reshape, RowsPassedOnTakeTheirFilterQuantityAndFreeMarks)
{
    // A marked row wanting 3 with marks A..E, of which only B and D are free.
    const qint64 m = Row(Inv, G2, 3, 5.0, 20);
    for (const char *code : {"A", "B", "C", "D", "E"})
        Exec("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, :c)", {m, QString::fromLatin1(code)});
    Exec("update in_invoices_rows set price_out = 7.777 where id = :r", {m});
    Doc().OpenInvoice(Inv, 0);
    auto ready = [](qint64, const QString &code, int kind) {
        EXPECT_EQ(kind, 1);   // an SGTIN without a barcode
        return code == QLatin1String("B") || code == QLatin1String("D");
    };
    const auto rows = PerebrosRows(Doc(), 2, ready);
    ASSERT_EQ(rows.size(), 2u);
    const TPerebrosRow &marked = rows[0].ID == m ? rows[0] : rows[1];
    const TPerebrosRow &plain = rows[0].ID == m ? rows[1] : rows[0];
    EXPECT_TRUE(marked.Marked);
    EXPECT_TRUE(marked.Quantity == MakeRational(3, 1));
    ASSERT_EQ(marked.Marks.size(), 2u);
    EXPECT_EQ(marked.Marks[1].SGTIN, QStringLiteral("D"));
    EXPECT_EQ(marked.Price, Currency::fromDouble(7.78));
    EXPECT_EQ(plain.Price, Currency::fromDouble(36.01));
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning)[0].endsWith(
        QStringLiteral("|Товар Товар 2 отгружен не в полном объеме, так как некоторые марки уже в расходе")))
        << Alerts(mtWarning)[0].toStdString();
    // With every mark free only the wanted three go, without a warning.
    FPort->Clear();
    const auto all = PerebrosRows(Doc(), 2, [](qint64, const QString &, int) { return true; });
    EXPECT_EQ((all[0].ID == m ? all[0] : all[1]).Marks.size(), 3u);
    EXPECT_TRUE(Alerts(mtWarning).isEmpty());
    // "Отписать в расход" with every quantity empty passes nothing.
    EXPECT_TRUE(PerebrosRows(Doc(), 1, ready).empty());
    // A quantity there passes that quantity and clears the column.
    Doc().FindRecord(QStringLiteral("ID"), QString::number(R1));
    Doc().TaThis.Edit();
    F("QUANTITY_RS_DNMR")->SetAsInteger(2);
    F("QUANTITY_RS")->SetAsLargeInt(3);
    Doc().TaThis.Post();
    const auto rs = PerebrosRows(Doc(), 1, ready);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_TRUE(rs[0].Quantity == MakeRational(3, 2));
    EXPECT_EQ(F("QUANTITY_RS")->AsLargeInt(), 0);
}

} // namespace
