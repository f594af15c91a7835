#include "DefectLoaderUnit.h"

#include "AppIniFile.h"
#include "CopyTab2Tab.h"
#include "DM.h"
#include "DataSetLoading.h"
#include "FBUserProgram.h"
#include "LoaderKeys.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "ReadTableUnit.h"
#include "Rounding.h"
#include "SpreadsheetLoading.h"
#include "StringList.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

namespace {

const QString kDefectWait = QStringLiteral("Идет загрузка данных");
const QString kNoNameField = QStringLiteral("Не указано имя поля, которое обозначает наименования товаров.");
const QString kKeysNotReady = QStringLiteral("Список ключей не проинициализирован:  CurrentKeysInit");
constexpr int kCodeWidth = 30, kNameWidth = 250;

// The user's rows; the user is a bound parameter everywhere.
const QString kCountUser = QStringLiteral("select count(*) from ext_defectura where id_db_users = :id_db_users");
const QString kDeleteUser = QStringLiteral("delete from ext_defectura where  id_db_users = :id_db_users");
const QString kResetPreq = QStringLiteral("update ext_defectura set preq = 0  where id_db_users = :id_db_users");
const QString kKeys = QStringLiteral(
    "select ID, cast(0 as smallint) as is_used from ext_defectura where id_db_users = :id_db_users");
const QString kDeleteKey = QStringLiteral("delete from ext_defectura where ID = :ID");
const QString kSelectRow =
    QStringLiteral("select * from ext_defectura where id_goods = :id_goods and  id_db_users = :id_db_users");
const QString kInsertRow = QStringLiteral(
    "insert into ext_defectura(  id_goods,avg_price,demand,balance,min_balance,sales_rate)  values ( "
    ":id_goods,:avg_price,:demand,:balance,:min_balance,:sales_rate  )  returning id");
const QString kUpdateRow = QStringLiteral(
    "update ext_defectura  set id_goods = :id_goods,avg_price = :avg_price,demand = :demand  ,balance = "
    ":balance,min_balance=:min_balance,sales_rate = :sales_rate  where id = :id");

// The statements of one book: by code, by name, the update of a record found by code, the insert.
struct BookSQL
{
    const char *byCode, *byName, *byNameNoParent, *update, *insert;
    const char *parent; // the parent column's parameter, or null
};
const BookSQL kCountrySQL{"select id,name from countries where code = :code", "select id from countries where name = :name",
                          nullptr, "update countries set name = :name,code = :code where id = :id",
                          "insert into  countries(code,name) values(:code,:name) returning id", nullptr};
const BookSQL kProducerSQL{
    "select id,id_countries,name from producers where code = :code",
    "select id from producers where name = :name and id_countries is not distinct from :id_countries", nullptr,
    "update producers set name = :name,id_countries = :id_countries, code = :code where id = :id",
    "insert into  producers(code,id_countries,name) values(:code,:id_countries,:name) returning id", "id_countries"};
const BookSQL kGoodsSQL{
    "select id,id_producers,name from goods where code = :code",
    "select id from goods where name = :name and id_producers is not distinct from :id_producers",
    "select id from goods where name = :name",
    "update goods set name = :name,id_producers = :id_producers, code = :code where id = :id",
    "insert into  goods(code,id_producers,name) values(:code,:id_producers,:name) returning id", "id_producers"};

const char *const kTargetLines[] = {
    "code_goods=Код товара", "name_goods=Наименование товара", "code_producer=Код производителя",
    "name_producer=Наименование производителя", "code_country=Код страны производителя",
    "name_country=Наименование страны производителя", "balance=Остаток", "demand=Дефектура",
    "sales_rate=Скорость продаж", "avg_price=Ср.цена", "min_balance=Минимальный остаток",
};

// A mapping over the copy: its column, else the mapped name itself for every row.
struct Mapped
{
    Field *field = nullptr;
    QString constant;
    int width = 0;
    QString text() const
    {
        QString s = field ? (field->IsNull() ? QString() : field->AsString()) : constant;
        if (width > 0 && s.size() > width)
            s.truncate(width);
        return s;
    }
    double number(int decimals) const { return zvRoundTo(StrToFloatProtected(text()), -decimals); }
};

Mapped mapOn(DataSet &ds, const QString &name, int width = 0)
{
    Mapped m;
    m.width = width;
    if (!name.isEmpty())
        m.field = ds.FindField(name);
    if (!m.field)
        m.constant = name;
    return m;
}

Variant idOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }

// One book's prepared statements on the load's transaction.
struct Book
{
    Book(QObject *holder, fb::Transaction *tr, const BookSQL &sql, bool nameWithParent)
        : byCode(holder, tr), byName(holder, tr), update(holder, tr), insert(holder, tr), parent(sql.parent)
    {
        byCode.SetSQL(QString::fromUtf8(sql.byCode));
        byName.SetSQL(QString::fromUtf8(nameWithParent || !sql.byNameNoParent ? sql.byName : sql.byNameNoParent));
        compareParent = nameWithParent || !sql.byNameNoParent;
        update.SetSQL(QString::fromUtf8(sql.update));
        insert.SetSQL(QString::fromUtf8(sql.insert));
        for (fb::Statement *s : {&byCode, &byName, &update, &insert})
            s->Prepare();
    }
    fb::Statement byCode, byName, update, insert;
    const char *parent;
    bool compareParent = true;

    void bindParent(fb::Statement &s, const Variant &parentId)
    {
        if (parent)
            s.SetParam(QLatin1String(parent), parentId);
    }
    qint64 insertRecord(const Variant &code, const QString &name, const Variant &parentId)
    {
        insert.SetParam(QStringLiteral("code"), code);
        insert.SetParam(QStringLiteral("name"), name);
        bindParent(insert, parentId);
        insert.Execute();
        const qint64 id = insert.Value(0).toInt64();
        insert.Close();
        return id;
    }
};

} // namespace

// The state of one load: the transaction, the prepared statements and the mapped columns.
struct DefectLoadRun
{
    QObject holder;
    fb::Transaction *tr;
    qint64 user;
    Book country, producer, goods;
    fb::Statement selectRow, insertRow, updateRow;

    DefectLoadRun(bool producerColumns, qint64 userId)
        : tr(DM()->CreateFibTransaction(&holder, true, false)), user(userId),
          country(&holder, tr, kCountrySQL, true), producer(&holder, tr, kProducerSQL, true),
          goods(&holder, tr, kGoodsSQL, producerColumns), selectRow(&holder, tr), insertRow(&holder, tr),
          updateRow(&holder, tr)
    {
        selectRow.SetSQL(kSelectRow);
        insertRow.SetSQL(kInsertRow);
        updateRow.SetSQL(kUpdateRow);
        for (fb::Statement *s : {&selectRow, &insertRow, &updateRow})
            s->Prepare();
    }

    // The matching rule of a book: by code (the record takes the row's name, parent and code when
    // its name differs), by name without code, nothing without name.
    qint64 resolve(Book &b, TDefectLoader::Cache &byCode, TDefectLoader::Cache &byName, const QString &code,
                   const QString &name, const Variant &parentId)
    {
        if (name.isEmpty())
            return 0;
        qint64 id = 0;
        if (!code.isEmpty()) {
            if (byCode.Find(code, id))
                return id;
            b.byCode.SetParam(QStringLiteral("code"), code);
            b.byCode.Execute();
            if (b.byCode.Eof()) {
                b.byCode.Close();
                id = b.insertRecord(code, name, parentId);
            } else {
                id = b.byCode.Value(QStringLiteral("ID")).toInt64();
                const QString stored = b.byCode.Value(QStringLiteral("NAME")).toString();
                b.byCode.Close();
                if (stored != name) {
                    b.update.SetParam(QStringLiteral("name"), name);
                    b.update.SetParam(QStringLiteral("code"), code);
                    b.update.SetParam(QStringLiteral("id"), id);
                    b.bindParent(b.update, parentId);
                    b.update.Execute();
                }
            }
            byCode.Add(code, id);
            return id;
        }
        if (byName.Find(name, id))
            return id;
        b.byName.SetParam(QStringLiteral("name"), name);
        if (b.compareParent)
            b.bindParent(b.byName, parentId);
        b.byName.Execute();
        if (!b.byName.Eof()) {
            id = b.byName.Value(0).toInt64();
            b.byName.Close();
        } else {
            b.byName.Close();
            id = b.insertRecord(Variant::null(), name, parentId);
        }
        byName.Add(name, id);
        return id;
    }
};

bool TDefectLoader::Cache::Find(const QString &key, qint64 &id)
{
    if (HasLast && key == LastKey) {
        id = LastID;
        return true;
    }
    auto it = Map.constFind(key);
    if (it == Map.constEnd())
        return false;
    LastKey = key;
    LastID = id = it.value();
    HasLast = true;
    return true;
}

void TDefectLoader::Cache::Add(const QString &key, qint64 id)
{
    Map.insert(key, id);
    LastKey = key;
    LastID = id;
    HasLast = true;
}

void TDefectLoader::Cache::Clear()
{
    Map.clear();
    HasLast = false;
}

QStringList DefectLoaderTargetLines()
{
    QStringList out;
    for (const char *l : kTargetLines)
        out << QString::fromUtf8(l);
    return out;
}

TDefectLoader::TDefectLoader() = default;
TDefectLoader::~TDefectLoader() = default;

qint64 TDefectLoader::UserID() const { return CurrentUserID(); }

int TDefectLoader::CurrentKeysInit()
{
    if (!FCurrentKeysDS)
        FCurrentKeysDS = std::make_unique<MemDataSet>();
    DM()->ReadQuery(FCurrentKeysDS.get(), kKeys, {UserID()});
    FCurrentKeysDS->SetLogChanges(false);
    FCurrentKeysDS->SetIndexFieldNames(QStringLiteral("ID"));
    return FCurrentKeysDS->RecordCount();
}

void TDefectLoader::CurrentKeysCheck(const Variant &KeyValues)
{
    if (!FCurrentKeysDS || !FCurrentKeysDS->Active())
        throw Exception(kKeysNotReady);
    const int given = KeyValues.isArray() ? KeyValues.count() : 1;
    if (given != 1)
        throw Exception(QStringLiteral("Несоответствие количества ключевых полей в функции. Проинициализировано 1, передано ")
                        + QString::number(given));
    MarkCurrentKeyUsed(*FCurrentKeysDS, QStringLiteral("ID"), KeyValues);
}

int TDefectLoader::CurrentKeysDeleteNotUsed()
{
    if (!FCurrentKeysDS || !FCurrentKeysDS->Active())
        throw Exception(kKeysNotReady);
    return DeleteNotUsedKeys(*FCurrentKeysDS, kDeleteKey);
}

void TDefectLoader::LoadFromDataset(DataSet *SourceDataSet)
{
    FRecordsDeleted = FREcordsUpdated = FRecordsInserted = 0;
    if (Field_Name_GOODS.isEmpty())
        throw Exception(kNoNameField);
    if (RefreshCaches)
        for (Cache *c : {&FGoodsCacheCode, &FGoodsCacheName, &FProducerCacheCode, &FProducerCacheName, &FCountryCacheCode,
                         &FCountryCacheName})
            c->Clear();
    ScopedWait wait(ShowWait, nullptr, WaitText.isEmpty() ? kDefectWait : WaitText, true);
    auto advanced = [&](const QString &text) {
        if (wait)
            wait.get()->SetAdvancedText(text);
    };
    MemDataSet copy;
    ReadDataSet(&copy, SourceDataSet);
    copy.SetLogChanges(false);
    copy.SetIndexFieldNames(QString());

    advanced(QStringLiteral("Инициализация кодов"));
    CurrentKeysInit();
    advanced(QStringLiteral("Импорт..."));
    wait.SetProgressMax(copy.RecordCount());

    const qint64 user = UserID();
    const bool producerColumns = copy.FindField(Field_Name_Producer) || copy.FindField(Field_Code_Producer);
    DefectLoadRun run(producerColumns, user);
    {
        // The user's rows prepared, each statement committed on its own.
        auto single = [&](const QString &sql) {
            if (!run.tr->Active())
                run.tr->StartTransaction();
            fb::Statement q(&run.holder, run.tr);
            q.SetSQL(sql);
            q.SetParam(QStringLiteral("id_db_users"), user);
            q.Execute();
            const Variant v = q.Eof() || q.FieldCount() == 0 ? Variant() : q.Value(0);
            q.Close();
            run.tr->Commit();
            return v;
        };
        if (ClearBeforeLoad) {
            FRecordsDeleted = int(single(kCountUser).toInt64());
            single(kDeleteUser);
        } else {
            single(kResetPreq);
        }
    }
    const Mapped countryCode = mapOn(copy, Field_Code_COUNTRY, kCodeWidth), countryName = mapOn(copy, Field_NAME_COUNTRY, kNameWidth),
                 producerCode = mapOn(copy, Field_Code_Producer, kCodeWidth),
                 producerName = mapOn(copy, Field_Name_Producer, kNameWidth),
                 goodsCode = mapOn(copy, Field_Code_GOODS, kCodeWidth), goodsName = mapOn(copy, Field_Name_GOODS, kNameWidth),
                 balance = mapOn(copy, Field_Balance), demand = mapOn(copy, Field_Demand),
                 salesRate = mapOn(copy, Field_Sales_Rate), avgPrice = mapOn(copy, Field_Avg_Price),
                 minBalance = mapOn(copy, Field_Min_Balance);

    if (!run.tr->Active())
        run.tr->StartTransaction();
    try {
        int rowNo = 0;
        for (copy.First(); !copy.Eof(); copy.Next()) {
            ++rowNo;
            if (rowNo % 100 == 0 && run.tr->Active()) {
                run.tr->Commit();
                run.tr->StartTransaction();
                if (OnCommit)
                    OnCommit(rowNo);
            }
            const qint64 idCountry =
                run.resolve(run.country, FCountryCacheCode, FCountryCacheName, countryCode.text(), countryName.text(), Variant());
            const qint64 idProducer = run.resolve(run.producer, FProducerCacheCode, FProducerCacheName, producerCode.text(),
                                                  producerName.text(), idOrNull(idCountry));
            const Variant goodsParent = Goods_Join_With_Producer && idProducer != 0 ? Variant(idProducer) : Variant::null();
            const qint64 idGoods =
                run.resolve(run.goods, FGoodsCacheCode, FGoodsCacheName, goodsCode.text(), goodsName.text(), goodsParent);
            if (idGoods != 0) {
                const double vAvg = avgPrice.number(4), vBalance = balance.number(6), vDemand = demand.number(6),
                             vRate = salesRate.number(6), vMin = minBalance.number(6);
                auto bind = [&](fb::Statement &s) {
                    s.SetParam(QStringLiteral("id_goods"), idGoods);
                    s.SetParam(QStringLiteral("avg_price"), vAvg);
                    s.SetParam(QStringLiteral("demand"), vDemand);
                    s.SetParam(QStringLiteral("balance"), vBalance);
                    s.SetParam(QStringLiteral("min_balance"), vMin);
                    s.SetParam(QStringLiteral("sales_rate"), vRate);
                };
                if (ClearBeforeLoad) {
                    bind(run.insertRow);
                    run.insertRow.Execute();
                    run.insertRow.Close();
                    ++FRecordsInserted;
                } else {
                    run.selectRow.SetParam(QStringLiteral("id_goods"), idGoods);
                    run.selectRow.SetParam(QStringLiteral("id_db_users"), user);
                    run.selectRow.Execute();
                    if (run.selectRow.Eof()) {
                        run.selectRow.Close();
                        bind(run.insertRow);
                        run.insertRow.Execute();
                        run.insertRow.Close();
                        ++FRecordsInserted;
                    } else {
                        const Variant id = run.selectRow.Value(QStringLiteral("ID"));
                        auto stored = [&](const char *name, int decimals) {
                            return zvRoundTo(run.selectRow.Value(QLatin1String(name)).toDouble(), -decimals);
                        };
                        const bool same = stored("BALANCE", 6) == vBalance && stored("DEMAND", 6) == vDemand
                                          && stored("SALES_RATE", 6) == vRate && stored("MIN_BALANCE", 6) == vMin
                                          && stored("AVG_PRICE", 4) == vAvg;
                        run.selectRow.Close();
                        if (WithDelete)
                            CurrentKeysCheck(id);
                        if (!same) {
                            bind(run.updateRow);
                            run.updateRow.SetParam(QStringLiteral("id"), id);
                            run.updateRow.Execute();
                            ++FREcordsUpdated;
                        }
                    }
                }
            }
            if (wait)
                wait.get()->IncProgress();
        }
    } catch (...) {
        // What was written before the failing row stays.
        if (run.tr->Active())
            run.tr->Commit();
        throw;
    }
    if (run.tr->Active())
        run.tr->Commit();
    if (OnCommit)
        OnCommit(0);
    advanced(QStringLiteral("Удаление старых"));
    if (WithDelete && !ClearBeforeLoad)
        FRecordsDeleted = CurrentKeysDeleteNotUsed();
}

void TDefectLoader::loadFromReader(const QString &advancedText, const std::function<bool(MemDataSet *)> &read)
{
    if (Field_Name_GOODS.isEmpty())
        throw Exception(kNoNameField);
    ScopedWait wait(ShowWait, nullptr, WaitText.isEmpty() ? kDefectWait : WaitText);
    if (wait)
        wait.get()->SetAdvancedText(advancedText);
    MemDataSet data;
    if (read(&data))
        LoadFromDataset(&data);
}

void TDefectLoader::LoadFromTXT(const QString &SourceFileName, const QString &Delimiter, bool FieldNames,
                                const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum,
                                bool NoCSVAlgoritm)
{
    loadFromReader(QStringLiteral("Копирование из файла"), [&](MemDataSet *ds) {
        return ReadTXT(ds, SourceFileName, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum, NoCSVAlgoritm);
    });
}

void TDefectLoader::LoadFromStrings(const StringList &SourceData, const QString &Delimiter, bool FieldNames,
                                    const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum,
                                    bool NoCSVAlgoritm)
{
    loadFromReader(QStringLiteral("Копирование из файла"), [&](MemDataSet *ds) {
        return ReadTXTList(ds, SourceData, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum, NoCSVAlgoritm);
    });
}

void TDefectLoader::LoadFromXLS(const QString &SourceFileName)
{
    loadFromReader(QStringLiteral("Копирование из Excel"), [&](MemDataSet *ds) {
        return ReadXLS(ds, SourceFileName, false, true, 0, false, QString(), QString(), true, nullptr, false);
    });
}

void TDefectLoader::LoadFromXML(const QString &SourceFileName)
{
    loadFromReader(QStringLiteral("Копирование из XML"), [&](MemDataSet *ds) { return ReadXML(ds, SourceFileName); });
}

void TDefectLoader::LoadFromDialog()
{
    MemDataSet data;
    QString wizardVariant;
    if (!ReadTable(&data, QString(), QString(), QString(), QString(), wizardVariant) || !data.Active())
        return;
    StringList targets;
    for (const char *line : kTargetLines)
        targets.Add(QString::fromUtf8(line));
    CustomIniFile *ini = GetAppIniFile();
    QString varName = ini->ReadString(QStringLiteral("defectloader"), QStringLiteral("VarName"), QString());
    for (;;) {
        StringList mapping;
        QString filterName, filterValue;
        if (!SelectTab2TabMapping(&data, &targets, mapping, filterName, filterValue, varName))
            return;
        if (!varName.isEmpty())
            ini->WriteString(QStringLiteral("defectloader"), QStringLiteral("varname"), varName);
        if (!filterName.isEmpty() && !filterValue.isEmpty()) {
            // An equality of the column's value, never a filter expression.
            data.SetFilter({FilterCondition{filterName, Variant(filterValue), false}});
            data.SetFiltered(true);
        }
        auto m = [&](const char *key) { return mapping.Values(QLatin1String(key)).trimmed(); };
        if (m("name_goods").isEmpty()) {
            CreateHintE(QStringLiteral("Не указано поле \"") + targets.ValueFromIndex(1) + QLatin1Char('"'),
                        QStringLiteral("Ошибка при приеме"));
            continue;
        }
        Field_Code_GOODS = m("code_goods");
        Field_Name_GOODS = m("name_goods");
        Field_Code_Producer = m("code_producer");
        Field_Name_Producer = m("name_producer");
        Field_Code_COUNTRY = m("code_country");
        Field_NAME_COUNTRY = m("name_country");
        Field_Balance = m("balance");
        Field_Demand = m("demand");
        Field_Sales_Rate = m("sales_rate");
        Field_Avg_Price = m("avg_price");
        Field_Min_Balance = m("min_balance");
        try {
            LoadFromDataset(&data);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при приеме"));
            continue;
        }
        CreateHintC(QStringLiteral("Процедура приема файла прошла успешно."));
        return;
    }
}
