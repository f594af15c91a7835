/*
 * Reads, checks and writes the fixed-price rows. An editor's values go through CheckFixedPriceEdit
 * first, then to SaveExistingFixedPrice or SaveNewFixedPrices, which run the duplicate test
 * themselves but not those checks. An edit tests and saves one row with that row left out of the
 * test; an addition tests and inserts its whole storage list in one transaction. Zero stands for
 * "not set" in the C++ values and becomes Null on the way to the table.
 */
#include "FixedPricesBook.h"

#include "DM.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvVariants.h"

#include <memory>

namespace {

// NAME and CODE come from the goods item when there is one, otherwise from the group in square
// brackets, so both kinds share the same columns. type_id tells them apart: 1 for goods, 2 for the
// rest.
const char *const FixedPricesList =
    "select a.*,case when a.id_goods is not null      then (select name from goods where id = a.id_goods)      when "
    "a.id_goods_groups is not null      then (select '['||name||']' from goods_groups where id = a.id_goods_groups)      else "
    "null end as NAME,case when a.id_goods is not null      then (select coalesce(code,id) from goods where id = a.id_goods)      "
    "when a.id_goods_groups is not null      then (select '['||coalesce(code,id)||']' from goods_groups where id = "
    "a.id_goods_groups)      else null end as CODE,(select name from orgs where id = a.id_storage) as NAME_STORAGE,(select name "
    "from db_users where id = a.id_db_users) as NAME_DB_USER,case when a.id_goods is not null then 1 else 2 end as type_id from "
    "goods_fixed_prices a";

// The duplicate test; ":except" 0 excludes nothing (IDs are never 0).
const char *const FixedPriceDuplicate =
    "select first 1 id from goods_fixed_prices where ID_Storage is not distinct from :id_storage and ID_Goods is not distinct "
    "from :id_goods and ID_GOODS_GROUPS is not distinct from :id_goods_groups and ID <> :except";

// A Null id matches no stored row and so leads to an insert; returning(id) is then the caller's
// way to learn the new row's id.
const char *const FixedPriceSave =
    "update or insert into goods_fixed_prices (id,id_storage,id_goods,id_goods_groups,fixedprice) values "
    "(:id,:id_storage,:id_goods,:id_goods_groups,:fixedprice) matching(id) returning(id)";

const char *const FixedPriceDelete = "delete from goods_fixed_prices where id = :id";

// The Cyrillic literal means this text must be decoded with fromUtf8; fromLatin1, enough for the
// ASCII statements, would garble it.
const char *const FixedPriceStorageName = "select coalesce(name,'ВСЕ') from orgs where id = :id";

} // namespace

QString FixedPricesListSQL() { return QString::fromUtf8(FixedPricesList); }

void ReadFixedPricesList(MemDataSet *Into) { DM()->ReadQuery(Into, FixedPricesListSQL()); }

bool LinkExists(qint64 Storage, qint64 Goods, qint64 Group, qint64 ExceptID, fb::Transaction *Transaction)
{
    // The values follow the order of the statement's parameters. ExceptID is passed as a plain 0,
    // not as Null: "ID <> Null" is never true in SQL, so a Null would make the test find no
    // duplicate at all.
    const VarArr params{AsVarNull_Int64(Storage), AsVarNull_Int64(Goods), AsVarNull_Int64(Group), Variant(ExceptID)};
    const QString sql = QString::fromLatin1(FixedPriceDuplicate);
    // With a caller's transaction the test runs inside it, so SaveNewFixedPrices tests and inserts
    // in the same one.
    const VarArr row = Transaction ? DM()->QueryValues(sql, params, Transaction) : DM()->QueryValues(sql, params);
    return !row.empty();
}

qint64 SaveFixedPrice(qint64 ID, qint64 Storage, qint64 Goods, qint64 Group, Currency Price, fb::Transaction *Transaction)
{
    const VarArr params{AsVarNull_Int64(ID), AsVarNull_Int64(Storage), AsVarNull_Int64(Goods), AsVarNull_Int64(Group), Variant(Price)};
    const QString sql = QString::fromLatin1(FixedPriceSave);
    return (Transaction ? DM()->ExecSQL(sql, params, Transaction) : DM()->ExecSQL(sql, params)).toInt64();
}

void DeleteFixedPrice(qint64 ID) { DM()->ExecSQL(QString::fromLatin1(FixedPriceDelete), {Variant(ID)}); }

// The checks run in order and the first failure is returned, so an editor with neither goods nor
// group hears of that before a bad price.
QString CheckFixedPriceEdit(const TFixedPriceValues &Values, int CheckedStorages)
{
    if (Values.Goods == 0 && Values.Group == 0)
        return QStringLiteral("Нужно указать или товар или группу");
    if (Values.Goods != 0 && Values.Group != 0)
        return QStringLiteral("Нельзя указывать товар и группу одновременно");
    // An existing row holds a single storage, so several checked storages make sense only when
    // adding.
    if (Values.ID != 0 && CheckedStorages > 1)
        return QStringLiteral("Нельзя указывать несколько складов при редактировании записи, воспользуйтесь кнопков добавления");
    if (Values.Price <= Currency())
        return QStringLiteral("Фиксированная цена должна быть больше 0");
    return QString();
}

// An empty StorageText reads as all storages: with goods text "Tea" and no group the second line
// is "(склад: ВСЕ, Tea)".
QString FixedPriceDuplicateWarning(const QString &StorageText, const TFixedPriceValues &Values)
{
    QString r = QStringLiteral("Данная связка уже существует:\r\n(склад: ") + (StorageText.isEmpty() ? QStringLiteral("ВСЕ") : StorageText);
    if (Values.Goods != 0)
        r += QStringLiteral(", ") + Values.GoodsText;
    if (Values.Group != 0)
        r += QStringLiteral(", [") + Values.GroupText + QLatin1Char(']');
    return r + QLatin1Char(')');
}

TFixedPriceSaveResult SaveExistingFixedPrice(const TFixedPriceValues &Values)
{
    TFixedPriceSaveResult r;
    // The row's own ID is excluded; otherwise changing only the price would report the row as a
    // duplicate of itself.
    if (LinkExists(Values.Storage, Values.Goods, Values.Group, Values.ID)) {
        // With storage 0 the editor's storage text is dropped, so the warning says "ВСЕ" whatever
        // that field shows.
        r.Warning = FixedPriceDuplicateWarning(Values.Storage ? Values.StorageText : QString(), Values);
        return r;
    }
    r.ID = SaveFixedPrice(Values.ID, Values.Storage, Values.Goods, Values.Group, Values.Price);
    return r;
}

TFixedPriceSaveResult SaveNewFixedPrices(const TFixedPriceValues &Values, QList<qint64> Storages)
{
    TFixedPriceSaveResult r;
    // The single 0 makes both loops below run once and store Null, the rule for all storages.
    if (Storages.isEmpty())
        Storages << 0;
    // Declared before the scope, so the scope is destroyed first, while the transaction it refers
    // to still exists.
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(true, false));
    fb::WorkScope scope(tr.get());
    // Every storage is tested before the first insert. With storages 3 and 5 and a duplicate in 5,
    // the return happens before storage 3 is written.
    for (qint64 storage : Storages) {
        if (!LinkExists(storage, Values.Goods, Values.Group, 0, tr.get()))
            continue;
        const VarArr name = storage ? DM()->QueryValues(QString::fromUtf8(FixedPriceStorageName), {Variant(storage)}, tr.get()) : VarArr();
        r.Warning = FixedPriceDuplicateWarning(name.empty() ? QString() : name[0].toString(), Values);
        return r;
    }
    // ID 0 makes each save an insert; r.ID is overwritten on each pass and ends as the last row's
    // ID.
    for (qint64 storage : Storages)
        r.ID = SaveFixedPrice(0, storage, Values.Goods, Values.Group, Values.Price, tr.get());
    scope.Commit();
    return r;
}
