#pragma once
// What the five rule books of the cash desk share: their rights keys (two per book, the second
// ":EDIT" opening add, edit and delete), the values "not given" that every editor stores as
// Null, and the one-row refresh of an in-memory list after a change.
//
// Rights keys are registered byte for byte as the books' windows name them. The list of IDs
// of a filter tree is written into SQL only from parsed 64-bit integers.
#include "Currency.h"
#include "Variant.h"

#include <QList>
#include <QString>

class DataSet;
class MemDataSet;

namespace discount_books_rights {
inline const QString FixedPrices = QStringLiteral("REF:FIXEDPRICES");
inline const QString FixedPricesEdit = QStringLiteral("REF:FIXEDPRICES:EDIT");
inline const QString FixedDiscounts = QStringLiteral("REF:FIXEDDISCOUNTS");
inline const QString FixedDiscountsEdit = QStringLiteral("REF:FIXEDDISCOUNTS:EDIT");
inline const QString CouponTypes = QStringLiteral("REF:DISCOUNTCOUPONTYPES");
inline const QString CouponTypesEdit = QStringLiteral("REF:DISCOUNTCOUPONTYPES:EDIT");
inline const QString Barcodes = QStringLiteral("REF:CASHDISCOUNTSBYBARCODES");
inline const QString BarcodesEdit = QStringLiteral("REF:CASHDISCOUNTSBYBARCODES:EDIT");
inline const QString Gifts = QStringLiteral("REF:GOODS_GIFTS");
inline const QString GiftsEdit = QStringLiteral("REF:GOODS_GIFTS:EDIT");
} // namespace discount_books_rights

// The ten keys with their captions and descriptions.
void RegisterDiscountBookPolicies();

// A date of 0 as Null, a date otherwise (the time part dropped).
Variant DateOrNull(double Date);
// A money value of 0 as Null.
Variant MoneyOrNull(const Currency &Value);
// A column of the current row read as "not given" when Null (or missing): 0, an empty date,
// 0, no money.
qint64 BookID(const DataSet &Row, const char *Name);
double BookDate(const DataSet &Row, const char *Name);
double BookDouble(const DataSet &Row, const char *Name);
Currency BookMoney(const DataSet &Row, const char *Name);

// "1,2,3" of the IDs (0 left out); empty when none is left.
QString IDListSQL(const QList<qint64> &IDs);

// The one-row refresh: Fresh holds the row of ID as the list statement gives it (or nothing).
// Found: the list row of that ID is located (or appended) and every column of the same name is
// copied; not found: the list row of that ID, when there is one, is removed. True when found.
bool RefreshListRow(MemDataSet *List, MemDataSet &Fresh, qint64 ID);
