#include "MultiPriceImages.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "GoodsListRules.h"
#include "Pictures.h"

namespace {

const QString kGoodsImagesSelect = QStringLiteral(
    "select id,image,filename,packed_type from goods_images where id_goods = :id_goods order by is_main desc,id desc");

} // namespace

std::vector<TGoodsImage> ReadGoodsImages(fb::Database *db, qint64 IdGoods)
{
    std::vector<TGoodsImage> out;
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
        fb::Statement q(nullptr, tr);
        q.SetSQL(kGoodsImagesSelect);
        q.SetParam(QStringLiteral("id_goods"), Variant(IdGoods));
        for (q.Execute(); !q.Eof(); q.Next()) {
            TGoodsImage r;
            r.ID = q.Value(0).toInt64();
            const Variant image = q.Value(1);
            r.ImageNull = image.isNullOrEmpty();
            if (!r.ImageNull)
                r.Image = image.toBytes();
            r.FileName = q.Value(2).isNullOrEmpty() ? QString() : q.Value(2).toString();
            r.PackedType = q.Value(3).isNullOrEmpty() ? ptNone : TPackType(q.Value(3).toInt());
            out.push_back(std::move(r));
        }
        q.Close();
    });
    return out;
}

QImage GoodsImagePicture(const TGoodsImage &Row, bool ViaFile)
{
    if (Row.ImageNull)
        return QImage();
    QImage image = LoadImageFromField(Row.Image, GoodsPictureExt(Row.FileName), ViaFile, Row.PackedType);
    if (image.isNull())
        throw Exception(QStringLiteral("Неизвестный формат картинки: ") + Row.FileName);
    return image;
}
