/*
 * Holds the helpers that rule books share: registration of their rights, conversion between "not
 * given" values and Null, and the refresh of one row in a list. Writing and reading mirror each
 * other: the OrNull functions turn zero into Null, and the Book functions turn Null back into
 * zero. RefreshListRow brings an in-memory list up to date from a freshly read row, without
 * reading the whole list again.
 */
#include "DiscountBooks.h"

#include "Currency.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "MemDataSet.h"

#include <cmath>

namespace {

struct BookPolicy
{
    const char *Key;
    const char *Caption;
    const char *Description;
};

// The texts are narrow UTF-8 literals, so registration has to decode them with fromUtf8.
const BookPolicy kBookPolicies[] = {
    {"REF:FIXEDPRICES", "Справочник фиксированных цен", "Справочник товаров с фиксированными ценами"},
    {"REF:FIXEDPRICES:EDIT", "Редактирование в справочнике фиксированных цен",
     "Доступ к редактированию в справочник товаров с фиксированными ценами"},
    {"REF:FIXEDDISCOUNTS", "Фиксированные надбавки/скидки", "Доступ к справочнику \"Фиксированные надбавки/скидки\""},
    {"REF:FIXEDDISCOUNTS:EDIT", "Редактирование фиксированных надбавок/скидок",
     "Доступ к редактированию справочника \"Фиксированные надбавки/скидки\""},
    {"REF:DISCOUNTCOUPONTYPES", "Типовые купоны на скидки", "Доступ к справочнику \"Типовые купоны на скидки\""},
    {"REF:DISCOUNTCOUPONTYPES:EDIT", "Редактирование типовых купонов на скидки",
     "Доступ к редактированию справочника \"Типовые купоны на скидки\""},
    {"REF:CASHDISCOUNTSBYBARCODES", "Общие скидки в чеках по штрихкодам", "Доступ к общим скидкам в чеках по штрихкодам"},
    {"REF:CASHDISCOUNTSBYBARCODES:EDIT", "Редактирование справочника \"Общие скидки в чеках по штрихкодам\"",
     "Доступ к редактирование справочника \"общие скидки в чеках по штрихкодам\""},
    {"REF:GOODS_GIFTS", "Подарки в розницу", "Доступ к справочнику \"Подарки в розницу\""},
    {"REF:GOODS_GIFTS:EDIT", "Редактирование", "Доступ к редактированию справочника \"Подарки в розницу\""},
};

} // namespace

void RegisterDiscountBookPolicies()
{
    for (const BookPolicy &p : kBookPolicies)
        RegisterPolicy(QString::fromUtf8(p.Key), QString::fromUtf8(p.Caption), QString::fromUtf8(p.Description), true, true, 0);
}

// The fraction of the number is the time of day: 45000.75 is stored as 45000.
Variant DateOrNull(double Date) { return Date == 0 ? Variant::null() : Variant::fromDateTime(std::floor(Date)); }

Variant MoneyOrNull(const Currency &Value) { return Value.isZero() ? Variant::null() : Variant(Value); }

namespace {
// A missing column and a Null value both come back as nullptr, so the four readers below need a
// single test.
const Field *bookField(const DataSet &Row, const char *Name)
{
    const Field *f = Row.FindField(QString::fromLatin1(Name));
    return f && !f->IsNull() ? f : nullptr;
}
} // namespace

qint64 BookID(const DataSet &Row, const char *Name)
{
    const Field *f = bookField(Row, Name);
    return f ? f->AsLargeInt() : 0;
}
double BookDate(const DataSet &Row, const char *Name)
{
    const Field *f = bookField(Row, Name);
    return f ? std::floor(f->Value().toDateTime()) : 0;
}
double BookDouble(const DataSet &Row, const char *Name)
{
    const Field *f = bookField(Row, Name);
    return f ? f->Value().toDouble() : 0;
}
Currency BookMoney(const DataSet &Row, const char *Name)
{
    const Field *f = bookField(Row, Name);
    return f ? f->Value().toCurrency() : Currency();
}

QString IDListSQL(const QList<qint64> &IDs)
{
    // The IDs 5, 0 and 7 give "5,7". A caller must handle the empty result itself, since "in ()"
    // is not valid SQL.
    QStringList parts;
    for (qint64 id : IDs)
        if (id != 0)
            parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

bool RefreshListRow(MemDataSet *List, MemDataSet &Fresh, qint64 ID)
{
    const bool found = Fresh.Active() && !Fresh.IsEmpty();
    // Locate also moves the list to the row; the Delete and Edit below act on that position.
    const bool located = List->Active() && !List->IsEmpty() && List->Locate(QStringLiteral("ID"), Variant(ID));
    if (!found) {
        if (located)
            List->Delete();
        return false;
    }
    // A closed list has nothing to update, yet the answer still says that the row exists.
    if (!List->Active())
        return true;
    Fresh.First();
    if (located)
        List->Edit();
    else
        List->Append();
    // Columns are matched by name: one that the list lacks is skipped, and a list column absent
    // from Fresh keeps its value.
    for (Field *from : Fresh.FieldList())
        if (Field *to = List->FindField(from->FieldName()))
            to->SetValue(from->Value());
    List->Post();
    return true;
}
