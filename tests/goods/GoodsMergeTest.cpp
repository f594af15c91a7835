// Merging goods on a real database: stock balances move to the survivor through the lot
// registers' trigger, attribute rows of the same storage keep the survivor's values, document
// rows follow, and a failure anywhere leaves everything as it was. The registers are read with
// isql-fb after every attachment is closed.
#include "GoodsFixture.h"
#include "StockService.h"

#include "p2RefElementGoodsUnit.h"

#include <QMap>

// Adds short ways to write an attribute row and to read a goods item's registers as one line of
// text.
class goods_merge : public goods
{
protected:
    void Attribute(qint64 g, qint64 storage, const QString &box)
    {
        // Storage 0 is written as Null, which marks the row valid for all storages.
        Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, :b)"),
             {g, storage ? Variant(storage) : Variant::null(), box});
    }
    QString Registers(qint64 g)
    {
        // Gives "storage:balance/denominator" for each row, joined by semicolons, with the
        // all-storages row first as 0. The inner query is ordered so that the text can be compared
        // as a whole.
        return Value(QStringLiteral("select list(coalesce(id_storage, 0) || ':' || balance || '/' || balance_dnmr, ';') from "
                                    "(select * from goods_registries where id_goods = :g order by id_storage nulls first)"),
                     {g})
            .toString();
    }
};

// Merges g2 into g1 twice: first with a trigger that makes it fail, to see that nothing has
// changed, then for real.
TEST_F(goods_merge, BalancesAttributesAndRowsMoveToTheSurvivor)
{
    const qint64 s1 = Storage(QStringLiteral("Склад 1")), s2 = Storage(QStringLiteral("Склад 2"));
    const qint64 g1 = NewGoods(QStringLiteral("Аспирин")), g2 = NewGoods(QStringLiteral("Аспирин таб."));
    // Receipts of 1/2 for g2 and 1/3 for g1 in the same storage have different denominators, so
    // the merged balance must be a true sum of fractions: 3/6 + 2/6 = 5/6.
    Receive(s1, g2, 1, 2);
    Receive(s1, g1, 1, 3);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    ASSERT_EQ(Registers(g2), QStringLiteral("0:1/2;%1:1/2").arg(s1));
    // Both items have a row for s1 and one for all storages, where g1's values must win. Only g2
    // has a row for s2, and that one must move.
    Attribute(g1, s1, QStringLiteral("G1-S1"));
    Attribute(g1, 0, QStringLiteral("G1-ALL"));
    Attribute(g2, s1, QStringLiteral("G2-S1"));
    Attribute(g2, 0, QStringLiteral("G2-ALL"));
    Attribute(g2, s2, QStringLiteral("G2-S2"));
    const qint64 lot2 = Value(QStringLiteral("select id from in_invoices_rows where id_goods = :g"), {g2}).toInt64();
    // The quantity is 0, so the row gives the merge a document line to carry over without changing
    // the balances.
    const qint64 out = Id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                         "quantity_dnmr) values (:i, :l, :g, 0, 1) returning id"),
                          {OutInvoice(s1, Today()), lot2, g2});
    // Here g2 stands in the gift column, so the merge has to follow that reference as well as
    // id_goods.
    const qint64 gift = Id(QStringLiteral("insert into goods_gifts (id_goods, id_goods_gift) values (:a, :b) returning id"), {g1, g2});

    Tp2RefElementGoods e;
    ASSERT_EQ(e.GetJoinProcName(), QStringLiteral("CHANGE_ID_GOODS"));

    // A trigger refusing one of the updates: nothing at all changes.
    Exec(QStringLiteral("create exception TEST_ROW_LOCKED 'Строка документа закрыта'"));
    // Fires only when the goods item of a row changes, so it lets other updates pass and stops the
    // merge at the outgoing row made above.
    Exec(QStringLiteral("create trigger TEST_OUT_ROWS_LOCKED for out_invoices_rows before update as begin "
                        "if (new.id_goods is distinct from old.id_goods) then exception TEST_ROW_LOCKED; end"));
    // SetID names the item that disappears, JoinWithID the one that survives.
    e.SetID(QString::number(g2));
    EXPECT_TRUE(messageOf([&] { e.JoinWithID(QString::number(g1)); }).contains(QStringLiteral("Строка документа закрыта")));
    // Registers, attributes and the item itself are looked at separately, because a merge that was
    // undone in part could leave any one of them changed.
    EXPECT_EQ(Registers(g2), QStringLiteral("0:1/2;%1:1/2").arg(s1));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_attributes where id_goods = :g"), {g2}).toInt64(), 3);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where id = :g"), {g2}).toInt64(), 1);
    Exec(QStringLiteral("drop trigger TEST_OUT_ROWS_LOCKED"));

    // The same element is used again after the failure, with its ID set afresh.
    e.SetID(QString::number(g2));
    e.JoinWithID(QString::number(g1));
    EXPECT_EQ(Value(QStringLiteral("select id_goods from out_invoices_rows where id = :r"), {out}).toInt64(), g1);
    EXPECT_EQ(Value(QStringLiteral("select id_goods_gift from goods_gifts where id = :r"), {gift}).toInt64(), g1);
    const Variant rows = Value(QStringLiteral("select list(coalesce(id_storage, 0) || '=' || box, ';') from "
                                              "(select * from goods_attributes where id_goods = :g order by id_storage nulls first)"),
                               {g1});
    // The survivor keeps its own texts for all storages and s1 and gains G2-S2, with no storage
    // listed twice.
    EXPECT_EQ(rows.toString(), QStringLiteral("0=G1-ALL;%1=G1-S1;%2=G2-S2").arg(s1).arg(s2));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_attributes where id_goods = :g"), {g2}).toInt64(), 0);

    // The attachments are closed first, so isql sees what is really committed in the database
    // file.
    CloseDM();
    // The leading # marks the result lines, so that other output of isql can be dropped below.
    const QString isql = testdb::Isql(path(), QStringLiteral("set heading off;\n"
                                                             "select '#' || id_goods || ':' || coalesce(id_storage, 0) || ':' || balance || '/' "
                                                             "|| balance_dnmr from goods_registries where id_goods in (%1, %2) "
                                                             "order by id_goods, id_storage nulls first;\n"
                                                             "select '#goods ' || count(*) from goods where id = %2;\n")
                                                    .arg(g1)
                                                    .arg(g2));
    QStringList lines;
    for (const QString &l : isql.split(QLatin1Char('\n')))
        if (l.trimmed().startsWith(QLatin1Char('#')))
            lines << l.trimmed();
    // The balance is 5/6 both in total and for s1. The query also asks for g2, so the absence of
    // its lines proves that its registers are gone.
    EXPECT_EQ(lines, QStringList({QStringLiteral("#%1:0:5/6").arg(g1), QStringLiteral("#%1:%2:5/6").arg(g1).arg(s1),
                                  QStringLiteral("#goods 0")}))
        << isql.toStdString();
}
