/*
 * Keeps the pairs of goods and related goods in goods_join_cash, each function running a single
 * statement through the data module. The two list reads supply the IDs that the deletes take: a
 * goods ID for all of its pairs, a pair ID for one.
 */
#include "GoodsJoinCash.h"

#include "DM.h"
#include "MemDataSet.h"

namespace {

// A goods item has one row per related item, so distinct is what lists it once. The left join
// keeps an item without a goods record, with Null code and name.
const char *const GoodsList = "select distinct a.id_goods, b.code, b.name from goods_join_cash a "
                              "left join goods b on a.id_goods = b.id order by b.name";
// a.* includes the pair's own id, the value DeleteGoodsJoin needs.
const char *const RelatedList = "select a.*, b.code, b.name from goods_join_cash a "
                                "left join goods b on a.id_goods_join = b.id where a.id_goods = :id_goods order by b.name";
const char *const GoodsCode = "select code from goods where id = :ID";
const char *const GoodsName = "select name from goods where id = :ID";
const char *const PairInsert = "insert into goods_join_cash (id_goods, id_goods_join) values (:id_goods, :id_goods_join) "
                               "returning (id)";
// Removes the pairs where the goods item is the main one; pairs that offer it as the related item
// stay.
const char *const PairsDelete = "delete from goods_join_cash where id_goods = :id_goods";
const char *const PairDelete = "delete from goods_join_cash where id = :id";
// The inner join leaves out pairs whose related goods record is gone, while RelatedList still
// shows them.
const char *const RelatedNames = "select b.name from goods_join_cash a join goods b on a.id_goods_join = b.id "
                                 "where a.id_goods = :ID order by upper(b.name)";

} // namespace

void ReadGoodsJoinGoods(MemDataSet *Into) { DM()->ReadQuery(Into, QString::fromLatin1(GoodsList)); }

void ReadGoodsJoinRelated(MemDataSet *Into, qint64 IDGoods)
{
    DM()->ReadQuery(Into, QString::fromLatin1(RelatedList), {Variant(IDGoods)});
}

QString GoodsJoinGoodsCode(qint64 IDGoods) { return DM()->QueryValue(QString::fromLatin1(GoodsCode), {Variant(IDGoods)}).toString(); }

QString GoodsJoinGoodsName(qint64 IDGoods) { return DM()->QueryValue(QString::fromLatin1(GoodsName), {Variant(IDGoods)}).toString(); }

qint64 InsertGoodsJoin(qint64 IDGoods, qint64 IDGoodsJoin)
{
    return DM()->ExecSQL(QString::fromLatin1(PairInsert), {Variant(IDGoods), Variant(IDGoodsJoin)}).toInt64();
}

void DeleteGoodsJoinOfGoods(qint64 IDGoods) { DM()->ExecSQL(QString::fromLatin1(PairsDelete), {Variant(IDGoods)}); }

void DeleteGoodsJoin(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(PairDelete), {Variant(ID)}); }

QStringList GoodsJoinNames(qint64 IDGoods)
{
    QStringList r;
    // The first column of every row.
    for (const Variant &name : DM()->QueryValuesRows(QString::fromLatin1(RelatedNames), {Variant(IDGoods)}))
        r << name.toString();
    return r;
}
