/*
 * Passes a row's picture bytes, extension and packing to LoadImageFromField and turns its null
 * result into an exception, so a returned null image means only that none was stored.
 */
#include "MultiPriceImages.h"

#include "Exceptions.h"
#include "GoodsListRules.h"
#include "Pictures.h"

QImage GoodsImagePicture(const TGoodsImage &Row, bool ViaFile)
{
    if (Row.ImageNull)
        return QImage();
    QImage image = LoadImageFromField(Row.Image, GoodsPictureExt(Row.FileName), ViaFile, Row.PackedType);
    if (image.isNull())
        throw Exception(QStringLiteral("Неизвестный формат картинки: ") + Row.FileName);
    return image;
}
