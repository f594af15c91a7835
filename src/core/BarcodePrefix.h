#pragma once
// The internal-barcode prefix of goods (the database-wide setting PrefixBarCodeGoods) when its
// key "PrefixBarcodeGoods" has no row: the value of the older key "BarCodeInc" with its zeros
// taken as blanks, trimmed. For a caller that reads the two keys itself.
#include <QString>

QString PrefixBarCodeGoodsDefault(QString Older);
