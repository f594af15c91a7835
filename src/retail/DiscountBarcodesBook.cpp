#include "DiscountBarcodesBook.h"

#include "DM.h"
#include "DiscountBooks.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "zvVariants.h"

#include <cmath>

namespace {

const char *const BarcodesList = "select a.*,(select name from orgs where id = a.id_storage) as name_storage from discount_barcode a where 1=1";
const char *const BarcodesListStorage = " and a.ID_STORAGE = :id_storage";
const char *const BarcodesListStorageNamed = " and a.id_storage in (select id from orgs where name containing :name)";
const char *const BarcodesListOrders[] = {" order by a.barcode", " order by a.id_storage"};

const char *const BarcodeExists = "select id from discount_barcode where id = :id";
const char *const BarcodeLoad = "select * from discount_barcode where id = :id";
const char *const BarcodeSave =
    "update or insert into discount_barcode (ID,barcode,date_from,date_to,percent,percent_mg,percent_mg_isliveneed,percent_isliveneed,"
    "isenabled,id_storage) values (:id,:barcode,:date_from,:date_to,:percent,:percent_mg,:percent_mg_isliveneed,:percent_isliveneed,"
    ":isenabled,:id_storage) matching(ID) returning(ID)";
const char *const BarcodeDelete = "delete from discount_barcode where id = :id";

Variant percentOrNull(const std::optional<double> &v) { return v ? Variant(*v) : Variant::null(); }
std::optional<double> percentOf(const Field *f)
{
    return f && !f->IsNull() ? std::optional<double>(f->Value().toDouble()) : std::nullopt;
}

} // namespace

QString CheckDiscountByBarcode(qint64 ID, const TDiscountByBarcode &Value)
{
    if (Value.Barcode.trimmed().isEmpty())
        return QStringLiteral("Не указан штрихкод");
    // The receipt looks a code up for its own storage only: a code without one acts nowhere.
    if (Value.IDStorage == 0)
        return QStringLiteral("Не указан склад: скидка по штрихкоду действует только в чеках своего склада, без склада - ни в одном");
    if (ID != 0 && DM()->QueryValues(QString::fromLatin1(BarcodeExists), {Variant(ID)}).empty())
        return QStringLiteral("Данный ID = ") + QString::number(ID) + QStringLiteral(" не найден в базе");
    return QString();
}

qint64 SaveDiscountByBarcode(qint64 ID, const TDiscountByBarcode &Value)
{
    const QString error = CheckDiscountByBarcode(ID, Value);
    if (!error.isEmpty())
        throw Exception(error);
    const VarArr params{AsVarNull_Int64(ID),
                        Variant(Value.Barcode.trimmed()),
                        DateOrNull(Value.DateFrom),
                        DateOrNull(Value.DateTo),
                        percentOrNull(Value.Percent),
                        percentOrNull(Value.PercentMg),
                        percentOrNull(Value.PercentMgIsLiveNeed),
                        percentOrNull(Value.PercentIsLiveNeed),
                        Variant(Value.IsEnabled ? 1 : 0),
                        AsVarNull_Int64(Value.IDStorage)};
    return DM()->ExecSQL(QString::fromLatin1(BarcodeSave), params).toInt64();
}

TDiscountByBarcode LoadDiscountByBarcode(qint64 ID)
{
    MemDataSet row;
    DM()->ReadQuery(&row, QString::fromLatin1(BarcodeLoad), {Variant(ID)});
    if (row.IsEmpty())
        throw Exception(QStringLiteral("Данный ID = ") + QString::number(ID) + QStringLiteral(" не найден в базе"));
    TDiscountByBarcode v;
    auto f = [&](const char *name) { return row.FindField(QString::fromLatin1(name)); };
    v.Barcode = f("BARCODE")->AsString();
    v.IDStorage = BookID(row, "ID_STORAGE");
    v.Percent = percentOf(f("PERCENT"));
    v.PercentIsLiveNeed = percentOf(f("PERCENT_ISLIVENEED"));
    v.PercentMg = percentOf(f("PERCENT_MG"));
    v.PercentMgIsLiveNeed = percentOf(f("PERCENT_MG_ISLIVENEED"));
    v.DateFrom = BookDate(row, "DATE_FROM");
    v.DateTo = BookDate(row, "DATE_TO");
    v.IsEnabled = BookID(row, "ISENABLED") != 0;
    return v;
}

void DeleteDiscountByBarcode(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(BarcodeDelete), {Variant(ID)}); }

QString DiscountBarcodesListSQL(qint64 Storage, const QString &StorageText, TDiscountBarcodesOrder Order, std::vector<Variant> &Params)
{
    Params.clear();
    QString sql = QString::fromLatin1(BarcodesList);
    if (Storage != 0) {
        sql += QString::fromLatin1(BarcodesListStorage);
        Params.push_back(Variant(Storage));
    } else if (!StorageText.trimmed().isEmpty()) {
        sql += QString::fromLatin1(BarcodesListStorageNamed);
        Params.push_back(Variant(StorageText.trimmed()));
    }
    return sql + QString::fromLatin1(BarcodesListOrders[Order == dboStorage ? 1 : 0]);
}

void ReadDiscountBarcodesList(MemDataSet *Into, qint64 Storage, const QString &StorageText, TDiscountBarcodesOrder Order)
{
    std::vector<Variant> params;
    const QString sql = DiscountBarcodesListSQL(Storage, StorageText, Order, params);
    DM()->ReadQuery(Into, sql, params);
}
