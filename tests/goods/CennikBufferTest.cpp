// The price-tag buffer without its window: the rows added (an outgoing row brings its incoming
// row), the checked-rows copy of the price tags, and the barcode label rows.
#include "GoodsFixture.h"
#include "CardsSeed.h"

#include "CennikBuffer.h"

#include <QRegularExpression>

TEST(goods_CennikLabels, LabelRowsRoundHalfToEvenAndGroup)
{
    const struct
    {
        double quantity;
        int group, rows;
    } cases[] = {{7, 3, 3}, {6, 3, 2}, {0.4, 1, 0}, {0.6, 1, 1}, {2.5, 1, 2}, {3.5, 1, 4}, {-2, 1, 0}, {5, 0, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.quantity << " by " << c.group);
        EXPECT_EQ(TCennikBuffer::BarcodeLabelRows(c.quantity, c.group), c.rows);
    }
}

TEST_F(goods, CennikBufferRowsPrintsAndLabels)
{
    const CardsSeedData seed = SeedCards(db(), dm(), Today());
    TCennikBuffer b(db());
    // Lot 1 (11 packages), lot 2 (12), lot 12 with the goods' default barcode, and an outgoing
    // row of lot 10 that brings lot 10's row (15 packages, 10 left after the sale).
    Exec(QStringLiteral("update goods set barcode = '2000' where id = :g"), {seed.Goods[12]});
    Exec(QStringLiteral("update cards set barcode = null where id = :c"), {seed.Lots[2].Card});
    ASSERT_TRUE(b.AddID(seed.Lots[1].Row, true));
    ASSERT_TRUE(b.AddID(seed.Lots[2].Row, true));
    ASSERT_TRUE(b.AddID(seed.Lots[12].Row, true));
    const qint64 outRow = Value(QStringLiteral("select id from out_invoices_rows where id_in_invoices_rows = :r"),
                                {seed.Lots[10].Row}).toInt64();
    ASSERT_TRUE(b.AddID(outRow, false));
    EXPECT_FALSE(b.AddID(987654321, true));
    EXPECT_FALSE(b.AddID(987654321, false));
    ASSERT_EQ(b.TaNN.RecordCount(), 4);
    b.TaNN.Last();
    EXPECT_EQ(b.TaNN.FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed.Lots[10].Row);
    EXPECT_EQ(b.TaNN.FieldByName(QStringLiteral("OSTAT"))->AsFloat(), 15.0);
    EXPECT_EQ(b.TaNN.FieldByName(QStringLiteral("KOL"))->AsFloat(), 20.0);
    EXPECT_EQ(b.TaNN.FieldByName(QStringLiteral("ISCHECKED"))->AsInteger(), 1);
    // The sale price reads as money: two decimals, a decimal comma.
    const QString price = b.TaNN.FieldByName(QStringLiteral("PRICE_OUT"))->DisplayText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9][0-9\u00a0]*,[0-9]{2}$")).match(price).hasMatch()) << price.toStdString();

    // Unchecked rows stay in the buffer and are not printed.
    b.TaNN.First();
    b.ToggleChecked();
    MemDataSet print;
    b.FillChecked(print);
    EXPECT_EQ(print.RecordCount(), 3);
    EXPECT_FALSE(print.Locate(QStringLiteral("ID"), Variant(seed.Lots[1].Row)));

    // Labels by quantity in groups of 5: lot 2 has no barcode ("0"), lot 12 (22) gives 5, lot 10 (20) 4.
    b.FillBarcodeLabels(print, false, 5, false);
    EXPECT_EQ(print.RecordCount(), 9);
    EXPECT_FALSE(print.Locate(QStringLiteral("ID"), Variant(seed.Lots[2].Row)));
    // Goods with a default barcode are skipped only with the box on.
    b.FillBarcodeLabels(print, false, 5, true);
    EXPECT_EQ(print.RecordCount(), 4);
    // By the balance: lot 10 has 20 - 5 = 15 left → 3 rows of 5.
    b.FillBarcodeLabels(print, true, 5, true);
    EXPECT_EQ(print.RecordCount(), 3);

    // Sort by name; the adding order again.
    b.SetSortIndex(1);
    b.TaNN.First();
    EXPECT_EQ(b.TaNN.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ТОВАР 01"));
    b.SetAllChecked(false);
    b.FillChecked(print);
    EXPECT_EQ(print.RecordCount(), 0);
}
