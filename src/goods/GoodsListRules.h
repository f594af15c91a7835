#pragma once
// Rules of the goods list that need no window: which grid columns are edited in place and
// how (only the attribute columns of goods_attributes, by a fixed list, so no other name ever
// reaches SQL), the write of one attribute, and the picture format a stored file name gives.
#include "Variant.h"

#include <QString>

namespace fb {
class Database;
}

struct TGoodsAttributeColumn
{
    enum Kind { Integer, Decimal, Flag, Text };
    QString Column;       // the goods_attributes column (upper case)
    bool Storage = false; // the list's storage row, not the all-storages row
    Kind kind = Integer;
};

// The attribute of a grid field: MIN_QUANTITY, MIN_PRICE, MAX_PRICE, MIN_LOT, MIN_LOT_START,
// ISREQUIRED, BOX, or one of them with "_STORAGE" when a storage is chosen. False for any
// other field (and for a storage column without a storage).
bool GoodsAttributeColumnOf(const QString &FieldName, bool StorageChosen, TGoodsAttributeColumn &Out);

// Writes one attribute of the goods item for the storage (0: all storages) in a write
// transaction of its own, committed; Value Null stores Null. Database errors pass through.
void WriteGoodsAttribute(fb::Database *DB, qint64 IDGoods, qint64 IDStorage, const TGoodsAttributeColumn &Column,
                         const Variant &Value);

// The picture format of a stored file name: the part after the last dot when it is 1 to 5
// letters or digits, else "JPG".
QString GoodsPictureExt(const QString &FileName);
