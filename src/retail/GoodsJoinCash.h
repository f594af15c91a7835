#pragma once
// Related goods ("допродажи", GOODS_JOIN_CASH): for a goods item, the goods the cashier offers
// with it. The book's reads and writes without its window; the receipt's side (the memo of
// related goods names and the offer of their lots) is in the desk's TCashGoodsLinks (CashGoodsLinks.cpp).
//
// Nothing here refuses a pair twice: the window checks its list before it inserts.
#include <QString>
#include <QStringList>

class MemDataSet;

// The goods that have related goods (ID_GOODS, CODE, NAME), by name.
void ReadGoodsJoinGoods(MemDataSet *Into);
// The related goods of a goods (the table's columns, CODE and NAME of ID_GOODS_JOIN), by name.
void ReadGoodsJoinRelated(MemDataSet *Into, qint64 IDGoods);
// The code and the name of a goods (empty when it is gone).
QString GoodsJoinGoodsCode(qint64 IDGoods);
QString GoodsJoinGoodsName(qint64 IDGoods);
// The new pair's ID.
qint64 InsertGoodsJoin(qint64 IDGoods, qint64 IDGoodsJoin);
void DeleteGoodsJoinOfGoods(qint64 IDGoods);
void DeleteGoodsJoin(qint64 ID);
// The names of the related goods of a goods, ordered by upper-cased name.
QStringList GoodsJoinNames(qint64 IDGoods);
