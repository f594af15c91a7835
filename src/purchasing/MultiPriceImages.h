#pragma once
// The pictures of one goods for the summary price list's picture column: the rows of
// goods_images, main pictures first and then the newest, read in a read transaction of their
// own, and the picture of one row by its file name's extension and its packing.
#include "PackType.h"

#include <QByteArray>
#include <QImage>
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
// The picture of a row (ViaFile: through a temporary file, the database setting
// LoadPictureType = 0). A null image gives a null QImage; a blob no reader takes throws with the
// reader's message.
QImage GoodsImagePicture(const TGoodsImage &Row, bool ViaFile);
