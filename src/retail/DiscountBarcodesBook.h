#pragma once
// Receipt-wide mark-ups and discounts by barcode (DISCOUNT_BARCODE): a cashier scans a listed
// code and the whole receipt takes its percent (the look-up is the data module's
// GetRosnPercentByBarcode, which reads PERCENT only).
//
// - The barcode is stored trimmed; an empty percent field is Null; storage 0 and empty dates
//   are Null.
// - CheckDiscountByBarcode: "Не указан штрихкод" for a blank code, "Не указан склад: …" for a
//   code without a storage (the receipt looks codes up for its own storage, so such a code would
//   act nowhere), "Данный ID = " + ID +
//   " не найден в базе" for a row that is gone; empty when it may be saved.
// - The list statement: a chosen storage, else storages whose name holds the typed text (a bound
//   parameter), then the order ("Штрихкод" or "Склад").
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <optional>
#include <vector>

class MemDataSet;

struct TDiscountByBarcode
{
    QString Barcode;
    qint64 IDStorage = 0;
    std::optional<double> Percent, PercentIsLiveNeed, PercentMg, PercentMgIsLiveNeed;
    DateTime DateFrom = 0, DateTo = 0;
    bool IsEnabled = true;
};

QString CheckDiscountByBarcode(qint64 ID, const TDiscountByBarcode &Value);
// Checks first (raising Exception with the check's text), then saves; the row's ID.
qint64 SaveDiscountByBarcode(qint64 ID, const TDiscountByBarcode &Value);
TDiscountByBarcode LoadDiscountByBarcode(qint64 ID);
void DeleteDiscountByBarcode(qint64 ID);

enum TDiscountBarcodesOrder : int { dboBarcode = 0, dboStorage = 1 };
QString DiscountBarcodesListSQL(qint64 Storage, const QString &StorageText, TDiscountBarcodesOrder Order, std::vector<Variant> &Params);
void ReadDiscountBarcodesList(MemDataSet *Into, qint64 Storage, const QString &StorageText, TDiscountBarcodesOrder Order);
