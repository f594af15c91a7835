#pragma once
// Fixed retail prices (GOODS_FIXED_PRICES): a goods item or every goods item of a goods group
// sold at one price in one storage or in all storages (storage Null). The book's editor keeps
// exactly one of goods and group per row; the database has no unique key over storage, goods and
// group (scripts write several date windows of one key), so the duplicate test here is the
// guard against two rules of one key.
//
// - LinkExists: a row of the same storage, goods and group (Null for 0, compared with "is not
//   distinct from") other than ExceptID.
// - CheckEdit: the first failing warning of the editor's checks, empty when none fails.
// - SaveExisting: the duplicate test without the row itself, then the one-row save. SaveNew: the
//   duplicate test for every storage (0 = all storages, stored as Null) first, then every
//   insert in one unit of work; the first duplicate stops it before anything is written.
//   Both give the duplicate warning instead of saving, with ID 0.
// Values reach SQL only as parameters.
#include "Currency.h"

#include <QList>
#include <QString>

class MemDataSet;
namespace fb {
class Transaction;
}

struct TFixedPriceValues
{
    qint64 ID = 0;
    qint64 Storage = 0;
    qint64 Goods = 0;
    qint64 Group = 0;
    Currency Price;
    // The texts of the editor's fields, for the duplicate warning.
    QString StorageText, GoodsText, GroupText;
};

struct TFixedPriceSaveResult
{
    QString Warning; // a duplicate: nothing was saved
    qint64 ID = 0;   // the saved row (SaveNew: the last one)
};

QString FixedPricesListSQL();
void ReadFixedPricesList(MemDataSet *Into);

bool LinkExists(qint64 Storage, qint64 Goods, qint64 Group, qint64 ExceptID, fb::Transaction *Transaction = nullptr);
// Update or insert (ID 0); without a transaction the data module uses one of its own.
qint64 SaveFixedPrice(qint64 ID, qint64 Storage, qint64 Goods, qint64 Group, Currency Price, fb::Transaction *Transaction = nullptr);
void DeleteFixedPrice(qint64 ID);

// CheckedStorages: the storages checked in the editor's tree (only their count matters here).
QString CheckFixedPriceEdit(const TFixedPriceValues &Values, int CheckedStorages);
// "Данная связка уже существует:\r\n(склад: …, goods, [group])".
QString FixedPriceDuplicateWarning(const QString &StorageText, const TFixedPriceValues &Values);
TFixedPriceSaveResult SaveExistingFixedPrice(const TFixedPriceValues &Values);
// Storages empty: one row for all storages.
TFixedPriceSaveResult SaveNewFixedPrices(const TFixedPriceValues &Values, QList<qint64> Storages);
