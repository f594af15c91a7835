// The row order of an incoming invoice and the not-shipped default of a new one.
#include "InInvoiceFixture.h"

using incoming_RowOrder = InInvoiceTest;

namespace {
QStringList codes(MemDataSet &ds)
{
    QStringList r;
    ds.First();
    while (!ds.Eof()) {
        r << ds.FieldByName(QStringLiteral("CODE_GOODS"))->AsString();
        ds.Next();
    }
    return r;
}
} // namespace

TEST_F(incoming_RowOrder, EachOrderSortsTheRowsAndAnUnknownOneKeepsTheLast)
{
    const qint64 g3 = Id("insert into goods (code, name, nds) values ('A3', 'Яблоко', 0) returning id");
    const qint64 inv = Invoice();
    Row(inv, G2, 1, 10, 20);
    Row(inv, g3, 1, 10, 0);
    Row(inv, G1, 1, 10, 10);
    // An order chosen before the document opens applies once it has.
    Doc().SetSortedIndex(1);
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    EXPECT_EQ(codes(Doc().TaThis), (QStringList{"A3", "G1", "G2"}));

    const struct
    {
        int index;
        QStringList order;
    } cases[] = {
        {0, {"G2", "A3", "G1"}},
        {3, {"G1", "G2", "A3"}},   // Товар 1, Товар 2, Яблоко
        {4, {"A3", "G1", "G2"}},   // 0, 10, 20
        {7, {"A3", "G1", "G2"}},   // out of range: the last order stays
        {0, {"G2", "A3", "G1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        Doc().SetSortedIndex(c.index);
        EXPECT_EQ(Doc().SortedIndex(), c.index);
        EXPECT_EQ(codes(Doc().TaThis), c.order);
    }

    // Choosing the same order twice defines its index once.
    Doc().SetSortedIndex(3);
    Doc().SetSortedIndex(3);
    int names = 0;
    for (const IndexDef &d : Doc().TaThis.IndexDefs())
        names += d.Name == QLatin1String("NAME");
    EXPECT_EQ(names, 1);
    EXPECT_EQ(Doc().TaThis.IndexName(), QStringLiteral("NAME"));
}

TEST_F(incoming_RowOrder, TheNotShippedDefaultMakesANewDocumentUnshipped)
{
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    EXPECT_EQ(Doc().DateShipping, Today());
    EXPECT_TRUE(Doc().CheckShipping);

    Doc().NDefaultStopPR = true;
    ASSERT_TRUE(Doc().NewInvoice());
    EXPECT_EQ(Doc().DateShipping, 0);
    EXPECT_FALSE(Doc().CheckShipping);

    // A saved document keeps its own shipping date.
    const qint64 inv = Invoice(8, Today());
    Doc().OpenInvoice(inv, 0);
    EXPECT_EQ(Doc().DateShipping, Today());
}
