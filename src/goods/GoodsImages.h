#pragma once
// The stored pictures of one goods (goods_images): main pictures first, then the newest, read in
// a read transaction of their own. The goods list and the summary price list show them.
#include "PackType.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace fb {
class Database;
}

struct TGoodsImage
{
    qint64 ID = 0;
    bool ImageNull = true;
    QByteArray Image;
    QString FileName;
    TPackType PackedType = ptNone;
};

// The goods' rows of goods_images by is_main descending, then id descending.
std::vector<TGoodsImage> ReadGoodsImages(fb::Database *db, qint64 IdGoods);
