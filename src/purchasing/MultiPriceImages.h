#pragma once
// The picture of one stored goods picture for the summary price list's picture column, by its
// file name's extension and its packing.
#include "GoodsImages.h"

#include <QImage>

// The picture of a row (ViaFile: through a temporary file, the database setting
// LoadPictureType = 0). A null image gives a null QImage; a blob no reader takes throws with the
// reader's message.
QImage GoodsImagePicture(const TGoodsImage &Row, bool ViaFile);
