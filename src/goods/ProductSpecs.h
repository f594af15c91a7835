#pragma once
// Product specifications: a header per finished goods item with its price (SPEC) and its
// component goods with fractional quantities (SPEC_ROWS).
//
// - OpenHeaders reads the headers with the goods name, by name; OpenRows the rows of the
//   current header (QUANTITY_STRING from get_rational_norm_string, NAME), by name; with no
//   header (an empty or closed header list) the rows are left closed. Both go to the row asked
//   for, else the one that was current, else the first.
// - CheckSpecHeader / CheckSpecRow answer the dialogs' refusals, empty when the input may be
//   saved: a header without goods "Не указан код товара"; a row without goods "Не указан
//   товар", a quantity whose parsed value is 0 "Не указано количество".
// - SaveSpecHeader and SaveSpecRow write by "update or insert … matching(id) returning(id)"
//   (ID 0 as Null) in a unit of work and return the ID. A header's DATE_START becomes the
//   current date on every save. A row's quantity is the parsed fraction: numerator in QUANTITY,
//   denominator in QUANTITY_DNMR (Null when 0 or 1). Input failing its check is refused with
//   the check's text (EConvertError is never raised: unreadable text parses as 0).
// - DeleteSpecHeader deletes a header with its rows (the rows cascade); DeleteSpecRow one row.
// Database errors propagate; nothing is committed on an error.
#include "Currency.h"
#include "Rational.h"

#include <QString>

class DataSet;
class MemDataSet;
namespace fb {
class Database;
}

class TProductSpecs
{
public:
    explicit TProductSpecs(fb::Database *db) : FDb(db) {}

    void OpenHeaders(MemDataSet &Headers, qint64 ShowID) const;
    void OpenRows(MemDataSet &Rows, const DataSet &Headers, qint64 ShowID) const;

    static QString CheckSpecHeader(qint64 GoodsID);
    static QString CheckSpecRow(qint64 GoodsID, const QString &Quantity);
    // The quantity text of a stored row (RationalToString with decimal powers of ten).
    static QString QuantityText(qint64 Numerator, int Denominator);

    qint64 SaveSpecHeader(qint64 ID, qint64 GoodsID, Currency Price) const;
    qint64 SaveSpecRow(qint64 ID, qint64 SpecID, qint64 GoodsID, const QString &Quantity) const;
    void DeleteSpecHeader(qint64 ID) const;
    void DeleteSpecRow(qint64 ID) const;

private:
    fb::Database *FDb;
};
