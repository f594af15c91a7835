#include "p2PriceLoaderUnit.h"

#include "DM.h"
#include "DataSetLoading.h"
#include "Formatting.h"
#include "LoaderKeys.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "PriceRowsKept.h"
#include "Rounding.h"
#include "SpreadsheetLoading.h"
#include "StringList.h"
#include "zvDB.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QString kDefaultWait = QStringLiteral("Идет загрузка данных");

// The staging insert, prepared once per load.
const QString kInsertStaging = QStringLiteral(
    "insert into temp_prices(id_prices_headers, code, name_goods, name_producer, name_country, code_goods, "
    "code_producer, code_country, price, price_first, nds, shelf_life, ex_rate, price_rtl, min_amount, quantity, "
    "quantity_nmr, quantity_dnmr, units, place_cap, isliveneed, ismarking, gtin, comments, price_registry, barcode, "
    "seria, MNN, id_goods_qt, id_producers_qt, id_countries_qt) values (:id_prices_header, :code, "
    ":name_goods_original, :name_producer_original, :name_country_original, :code_goods_original, "
    ":code_producer_original, :code_country_original, :price, :price_first, :nds, :shelf_life, :ex_rate, :price_rtl, "
    ":min_amount, :quantity, :quantity_nmr, :quantity_dnmr, :units, :place_cap, :isliveneed, :ismarking, :gtin, "
    ":comments, :price_registry, :barcode, :seria, :MNN, :id_goods_qt, :id_producers_qt, :id_countries_qt)");
const QString kLockHeader = QStringLiteral("select id from prices_headers where id = :id with lock");
const QString kMerge = QStringLiteral("select * from load_price_from_prices(50) for update");
// The merge told about the source rows found stored unchanged and not staged.
const QString kMergeKept = QStringLiteral("select * from load_price_from_prices(50, :kept, :kept_to) for update");
const QString kOpenRow = QStringLiteral("insert into temp_ids(id, tagvalue) values (:ID, 'PRICES_ROWS_OPEN')");
const QString kStamp = QStringLiteral(
    "update or insert into prices_headers_upd(ID,UPDATE_ORG,UPDATE_INTERNAL) values (:ID,:UPDATE_ORG,:UPDATE_INTERNAL) "
    "matching(ID)");

// Widths of the staging columns in characters, and the largest magnitudes their numeric
// types hold (NUMERIC(15,4): 11 digits before the point, and so on).
constexpr int kCodeWidth = 30, kNameWidth = 1000, kUnitsWidth = 50, kBarcodeWidth = 100, kSeriaWidth = 100,
              kGtinWidth = 100, kCommentsWidth = 1000, kMnnWidth = 1000;
constexpr double kMoneyLimit = 1e11, kRateLimit = 1e10, kQuantityLimit = 1e9;

QString tooLong(const QString &mapping, int width)
{
    return QStringLiteral("Значение поля \"") + mapping + QStringLiteral("\" длиннее ") + QString::number(width)
           + QStringLiteral(" символов");
}

QString outOfRange(const QString &mapping)
{
    return QStringLiteral("Число в поле \"") + mapping + QStringLiteral("\" вне допустимого диапазона");
}

// Where a mapping takes its value from in the copy of the source.
struct Source
{
    enum Kind { None, Column, Constant } kind = None;
    Field *field = nullptr;
    QString constant;
    QString mapping;

    bool mapped() const { return kind != None; }
    bool isNull() const { return kind == Column && field->IsNull(); }
    QString text() const
    {
        switch (kind) {
        case Column:
            return field->IsNull() ? QString() : field->AsString();
        case Constant:
            return constant;
        default:
            return QString();
        }
    }
};

// A mapping read once per row: a column or nothing (a name that is no column stops the load
// with the dataset's own error).
Source columnOnly(DataSet &ds, const QString &mapping)
{
    Source s;
    s.mapping = mapping;
    if (!mapping.isEmpty()) {
        s.kind = Source::Column;
        s.field = ds.FieldByName(mapping);
    }
    return s;
}

// A mapping read per price list: a column when one has that name, else a constant.
Source columnOrConstant(DataSet &ds, const QString &mapping)
{
    Source s;
    s.mapping = mapping;
    if (mapping.isEmpty())
        return s;
    if (Field *f = ds.FindField(mapping)) {
        s.kind = Source::Column;
        s.field = f;
    } else {
        s.kind = Source::Constant;
        s.constant = mapping;
    }
    return s;
}

Variant loaderTextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

// The mappings of one price list, resolved against the copy.
struct ListSources
{
    qint64 id = 0;
    Source code, units, placeCap, barcode, seria, mnn, liveneed, marking, gtin, comments, priceRegistry, price,
        priceWithoutNds, priceRtl, quantity, quantityNmr, quantityDnmr, nds, priceFirst, priceFirstWithNds, shelfLife,
        exRate, valuta, minAmount;
};

struct RowSources
{
    Source codeCountry, nameCountry, codeProducer, nameProducer, codeGoods, nameGoods, formGoods, goodsQt, producersQt,
        countriesQt;
};

// One staging row's checks: texts against their widths, numbers against their types.
class RowChecker
{
public:
    explicit RowChecker(int recNo) : FRecNo(recNo) {}
    Variant text(const Variant &v, const Source &s, int width) const
    {
        if (v.type() == Variant::String && v.toString().size() > width)
            throw EPriceLoadError(tooLong(s.mapping, width), FRecNo);
        return v;
    }
    double number(double v, const Source &s, double limit) const
    {
        if (!std::isfinite(v) || std::fabs(v) >= limit)
            throw EPriceLoadError(outOfRange(s.mapping), FRecNo);
        return v;
    }
    int smallint(int v, const Source &s) const
    {
        if (v < -32768 || v > 32767)
            throw EPriceLoadError(outOfRange(s.mapping), FRecNo);
        return v;
    }

private:
    int FRecNo;
};

// The whole number of a text, 0 when it is none.
int wholeNumber(const QString &s) { return StrToIntDef(s.trimmed(), 0); }

// IDs of an SQL list, formatted from their numbers.
QString idList(const std::vector<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The column names of PRICES_ROWS, upper-cased.
QStringList priceRowColumns()
{
    QStringList out;
    const fb::VarArr rows = DM()->QueryValuesRows(
        QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'PRICES_ROWS'"));
    for (const Variant &v : rows)
        out << (v.isArray() ? v.at(0) : v).toString().trimmed().toUpper();
    return out;
}

} // namespace

// ---------------------------------------------------------------- properties

TPriceLoader::TPriceLoader(QObject *AOwner) : QObject(AOwner), FIMportCDS(std::make_unique<MemDataSet>())
{
    SetPricesCount(1);
    FCurrentPrice = 0;
}

TPriceLoader::~TPriceLoader()
{
    FCurrentKeysDS.reset();
    SetPricesCount(0);
}

TPriceLoader::ListSlot &TPriceLoader::current()
{
    if (FCurrentPrice < 0 || FCurrentPrice >= FPricesCount)
        throw ERangeError(QStringLiteral("Номер прайс-листа вне диапазона: ") + QString::number(FCurrentPrice));
    return FLists[size_t(FCurrentPrice)];
}

const TPriceLoader::ListSlot &TPriceLoader::current() const { return const_cast<TPriceLoader *>(this)->current(); }

qint64 TPriceLoader::ID_Price() const { return current().ID; }
void TPriceLoader::SetID_Price(qint64 v) { current().ID = v; }
QString TPriceLoader::Field_Price() const { return current().Price; }
void TPriceLoader::SetField_Price(const QString &v) { current().Price = v; }
QString TPriceLoader::Field_Price_RTL() const { return current().PriceRTL; }
void TPriceLoader::SetField_Price_RTL(const QString &v) { current().PriceRTL = v; }
QString TPriceLoader::Field_Quantity() const { return current().Quantity; }
void TPriceLoader::SetField_Quantity(const QString &v) { current().Quantity = v; }
QString TPriceLoader::Field_Quantity_NMR() const { return current().QuantityNMR; }
void TPriceLoader::SetField_Quantity_NMR(const QString &v) { current().QuantityNMR = v; }
QString TPriceLoader::Field_Quantity_DNMR() const { return current().QuantityDNMR; }
void TPriceLoader::SetField_Quantity_DNMR(const QString &v) { current().QuantityDNMR = v; }

void TPriceLoader::SetPricesCount(int v)
{
    v = std::max(v, 0);
    FLists.resize(size_t(v));
    FPricesCount = v;
    if (FCurrentPrice >= v)
        FCurrentPrice = v - 1;
}

void TPriceLoader::SetCurrentPrice(int v)
{
    if (v >= FPricesCount)
        SetPricesCount(v + 1);
    FCurrentPrice = v;
}

// ---------------------------------------------------------------- mappings

void TPriceLoader::InitFieldsToDefault()
{
    Field_Code = QStringLiteral("code");
    Field_Code_Goods = QStringLiteral("code_goods");
    Field_Name_Goods = QStringLiteral("name_goods");
    Field_Form_Goods = QStringLiteral("form_goods");
    Field_Code_Producer = QStringLiteral("code_producer");
    Field_Name_producer = QStringLiteral("name_producer");
    Field_Code_country = QStringLiteral("code_country");
    Field_Name_country = QStringLiteral("name_country");
    SetField_Price(QStringLiteral("price"));
    Field_price_without_nds = QStringLiteral("price_without_nds");
    Field_Price_first = QStringLiteral("price_first");
    Field_price_first_with_nds = QStringLiteral("price_first_with_nds");
    Field_NDS = QStringLiteral("nds");
    Field_SHELF_LIFE = QStringLiteral("shelf_life");
    Field_Ex_Rate = QStringLiteral("ex_rate");
    SetField_Price_RTL(QStringLiteral("price_rtl"));
    SetField_Quantity(QStringLiteral("amount"));
    SetField_Quantity_NMR(QStringLiteral("amount_nmr"));
    SetField_Quantity_DNMR(QStringLiteral("amount_dnmr"));
    Field_ID_VAluta = QStringLiteral("id_valuta");
    Field_MIN_AMOUNT = QStringLiteral("min_amount");
    Field_Units = QStringLiteral("units");
    Field_PLACE_CAP = QStringLiteral("place_cap");
    Field_IsLiveneed = QStringLiteral("isliveneed");
    Field_IsMarking = QStringLiteral("ismarking");
    Field_GTIN = QStringLiteral("GTIN");
    Field_COMMENTS = QStringLiteral("COMMENTS");
    Field_Price_Registry = QStringLiteral("price_registry");
    Field_Barcode = QStringLiteral("barcode");
    Field_Seria = QStringLiteral("seria");
    Field_MNN = QStringLiteral("mnn");
    field_id_goods_qt = QStringLiteral("id_goods_qt");
    Field_id_producers_qt = QStringLiteral("id_producers_qt");
    field_id_countries_qt = QStringLiteral("id_countries_qt");
}

void TPriceLoader::InitImportCDS()
{
    const ListSlot &l = current();
    const std::pair<const QString *, int> columns[] = {
        {&Field_Code, 50},           {&Field_Code_Goods, 50},      {&Field_Name_Goods, 300},
        {&Field_Form_Goods, 300},    {&Field_Code_Producer, 50},   {&Field_Name_producer, 300},
        {&Field_Code_country, 50},   {&Field_Name_country, 300},   {&l.Price, 50},
        {&Field_price_without_nds, 50}, {&Field_Price_first, 50},  {&Field_price_first_with_nds, 50},
        {&Field_NDS, 50},            {&Field_SHELF_LIFE, 50},      {&Field_Ex_Rate, 50},
        {&l.PriceRTL, 50},           {&l.Quantity, 50},            {&l.QuantityNMR, 50},
        {&l.QuantityDNMR, 50},       {&Field_ID_VAluta, 50},       {&Field_MIN_AMOUNT, 50},
        {&Field_Units, 50},          {&Field_PLACE_CAP, 50},       {&Field_IsLiveneed, 50},
        {&Field_IsMarking, 50},      {&Field_GTIN, 100},           {&Field_COMMENTS, 1000},
        {&Field_Price_Registry, 50}, {&Field_Barcode, 50},         {&Field_Seria, 100},
        {&Field_MNN, 300},           {&field_id_goods_qt, 50},     {&Field_id_producers_qt, 50},
        {&field_id_countries_qt, 50},
    };
    FIMportCDS->Close();
    FieldDefs &defs = FIMportCDS->GetFieldDefs();
    defs.Clear();
    for (const auto &c : columns)
        if (!c.first->isEmpty())
            defs.Add(*c.first, ftString, c.second);
    FIMportCDS->CreateDataSet();
    FIMportCDS->SetLogChanges(false);
}

void TPriceLoader::ClearFields()
{
    for (QString *m : {&Field_Name_Goods, &Field_Form_Goods, &Field_Name_producer, &Field_Name_country,
                       &Field_price_without_nds, &Field_Price_first, &Field_price_first_with_nds, &Field_NDS,
                       &Field_SHELF_LIFE, &Field_Units, &Field_Code, &Field_Code_Goods, &Field_Code_Producer,
                       &Field_Code_country, &Field_PLACE_CAP, &Field_IsLiveneed, &Field_IsMarking, &Field_GTIN,
                       &Field_COMMENTS, &Field_Price_Registry, &Field_Barcode, &Field_Seria, &Field_MNN,
                       &field_id_goods_qt, &Field_id_producers_qt, &field_id_countries_qt, &Field_Ex_Rate,
                       &Field_ID_VAluta, &Field_MIN_AMOUNT})
        m->clear();
    current() = ListSlot{current().ID};
}

void TPriceLoader::CheckFieldMapping()
{
    if (Field_Name_Goods.isEmpty() && Field_Code_Goods.isEmpty())
        throw EPriceLoadError(QStringLiteral("Не указано ни имя поля, которое обозначает наименования товаров, ни имя поля, "
                                             "обозначающего код товаров. Необходимо хотя бы наличие одного из них."));
    // Without any list the count check of the load speaks.
    if (FPricesCount > 0 && FCurrentPrice >= 0 && current().Price.isEmpty()
        && (Field_price_without_nds.isEmpty() || Field_NDS.isEmpty()))
        throw EPriceLoadError(QStringLiteral("Не указано имя поля, которое обозначает цену товаров, или поля \"цена без НДС\" "
                                             "и \"НДС\""));
}

void TPriceLoader::ClearResults()
{
    FResultString.clear();
    FResultCnt = FResultCntAdd = FResultCntDel = FResultCntPrices = FResultCntBalances = 0;
}

// ---------------------------------------------------------------- key set

int TPriceLoader::CurrentKeysInit(const QString &Keys, const QString &Condition)
{
    QStringList keys;
    for (const QString &k : Keys.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!k.trimmed().isEmpty())
            keys << k.trimmed();
    if (!keys.isEmpty()) {
        const QStringList columns = priceRowColumns();
        for (const QString &k : keys)
            if (!columns.contains(k.toUpper()))
                throw EPriceLoadError(QStringLiteral("Неизвестное поле ключа: ") + k);
    }
    if (!FCurrentKeysDS)
        FCurrentKeysDS = std::make_unique<MemDataSet>();
    std::vector<qint64> ids;
    for (const ListSlot &l : FLists)
        ids.push_back(l.ID);
    const QString keyText = keys.join(QStringLiteral(", "));
    QString sql = QStringLiteral("select ID, ") + (keys.isEmpty() ? QString() : keyText + QStringLiteral(","))
                  + QStringLiteral("cast(0 as smallint) as is_used from prices_rows ")
                  + QStringLiteral(" where id_prices_headers in (") + (ids.empty() ? QStringLiteral("0") : idList(ids))
                  + QStringLiteral(")");
    // The caller's own condition, as a script writes it.
    if (!Condition.trimmed().isEmpty())
        sql += QStringLiteral(" and (") + Condition + QStringLiteral(")");
    sql += QStringLiteral(" order by ") + (keys.isEmpty() ? QStringLiteral("ID") : keyText);
    DM()->ReadQuery(FCurrentKeysDS.get(), sql);
    FCurrentKeysDS->SetLogChanges(false);
    FKeys = keys;
    FCurrentKeysDS->SetIndexFieldNames(keys.isEmpty() ? QStringLiteral("ID") : keys.join(QLatin1Char(';')));
    return FCurrentKeysDS->RecordCount();
}

void TPriceLoader::CurrentKeysCheck(const Variant &KeyValues)
{
    if (!FCurrentKeysDS || !FCurrentKeysDS->Active())
        throw EPriceLoadError(QStringLiteral("Список ключей не проинициализирован:  CurrentKeysInit"));
    const int expected = FKeys.isEmpty() ? 1 : int(FKeys.size());
    const int given = KeyValues.isArray() ? KeyValues.count() : 1;
    if (given != expected)
        throw EPriceLoadError(QStringLiteral("Несоответствие количества ключевых полей в функции. Проинициализировано ")
                              + QString::number(expected) + QStringLiteral(", передано ") + QString::number(given));
    MarkCurrentKeyUsed(*FCurrentKeysDS, FKeys.isEmpty() ? QStringLiteral("ID") : FKeys.join(QLatin1Char(';')), KeyValues);
}

int TPriceLoader::CurrentKeysDeleteNotUsed()
{
    if (!FCurrentKeysDS || !FCurrentKeysDS->Active())
        throw EPriceLoadError(QStringLiteral("Список ключей не проинициализирован:  CurrentKeysInit"));
    return DeleteNotUsedKeys(*FCurrentKeysDS, QStringLiteral("delete from prices_rows where ID = :ID"));
}

// ---------------------------------------------------------------- the load

void TPriceLoader::LoadFromDataset(DataSet *SourceDataSet) { loadOwnOrCopy(SourceDataSet, nullptr); }

void TPriceLoader::loadOwnOrCopy(DataSet *SourceDataSet, MemDataSet *Own)
{
    // Every failure leaves as the loader's one class, with its text kept.
    try {
        loadFromDataset(SourceDataSet, Own);
    } catch (const EPriceLoadError &) {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw EPriceLoadError(e.message());
    } catch (const std::exception &e) {
        throw EPriceLoadError(QString::fromLocal8Bit(e.what()));
    }
}

void TPriceLoader::loadFromDataset(DataSet *SourceDataSet, MemDataSet *Own)
{
    CheckFieldMapping();
    ClearResults();
    if (FCurrentPrice > 0)
        FCurrentPrice = 0;
    ScopedWait wait(ShowWait, nullptr, WaitText.isEmpty() ? kDefaultWait : WaitText);
    // A caller's dataset is copied, so that its cursor and contents stay as they were; the
    // reader's own dataset is nobody else's and is loaded as it is.
    MemDataSet copied;
    if (!Own)
        ReadDataSet(&copied, SourceDataSet);
    MemDataSet &copy = Own ? *Own : copied;
    copy.SetLogChanges(false);
    auto advanced = [&](const QString &text) {
        if (wait)
            wait.get()->SetAdvancedText(text);
    };

    // The lists: all of one supplier, every header present.
    if (FPricesCount == 0)
        throw EPriceLoadError(QStringLiteral("Количество загружаемых прайс-листов = 0. Должно быть не меньше 1."));
    Variant firstOrg;
    for (int i = 0; i < FPricesCount; ++i) {
        FCurrentPrice = i;
        const qint64 id = FLists[size_t(i)].ID;
        if (id == 0)
            throw EPriceLoadError(QStringLiteral("Не указан внутренний код ID  прайс-листа № ") + QString::number(i));
        if (DM()->QueryValue(QStringLiteral("select id from prices_headers where id = :id"), {id}).isNullOrEmpty())
            throw EPriceLoadError(QStringLiteral("Не найден прайс-лист с таким ID: ") + QString::number(id)
                                  + QStringLiteral(" (№ ") + QString::number(i) + QStringLiteral(")"));
        const Variant org = DM()->QueryValue(QStringLiteral("select id_orgs from prices_headers where id = :id"), {id});
        if (i == 0)
            firstOrg = org;
        else if (org.toInt64() != firstOrg.toInt64())
            throw EPriceLoadError(QStringLiteral("Все прайс-листы в списке должны иметь одного поставщика \r(ID: ")
                                  + QString::number(id) + QStringLiteral(",№ ") + QString::number(i)
                                  + QStringLiteral(",ID_ORG = ") + QString::number(org.toInt64()) + QLatin1Char('/')
                                  + QString::number(firstOrg.toInt64()) + QLatin1Char(')'));
    }

    advanced(QStringLiteral("Инициализация кодов"));
    CurrentKeysInit(QString(), QString());
    advanced(QStringLiteral("Импорт  прайс-листов (") + QString::number(FPricesCount) + QStringLiteral(" штук)"));
    loadCopy(copy, wait.get());
}

void TPriceLoader::loadCopy(MemDataSet &copy, TMyWait *wait)
{
    QObject holder; // owns the transaction and the statements of this load
    fb::Transaction *tr = DM()->CreateFibTransaction(&holder, true, false);
    const qint64 lockedId = FLists[size_t(FCurrentPrice)].ID;
    tr->StartTransaction();
    try {
        fb::Statement lock(&holder, tr);
        lock.SetSQL(kLockHeader);
        lock.SetParam(QStringLiteral("id"), lockedId);
        lock.Execute();
    } catch (const Exception &e) {
        tr->Rollback();
        throw EPriceLoadError(QStringLiteral("Не могу заблокировать прайс ") + QString::number(lockedId)
                              + QStringLiteral(". Вероятно, он заблокирован другими для импорта\r") + e.message());
    }

    try {
        fb::Statement insert(&holder, tr);
        insert.SetSQL(kInsertStaging);
        insert.Prepare();
        // The staging parameters by position, looked up once per load.
        const auto at = [&insert](const char *name) { return insert.ParamIndex(QString::fromLatin1(name)); };
        const int p_id_prices_header = at("id_prices_header"), p_code = at("code"),
                  p_name_goods_original = at("name_goods_original"), p_name_producer_original = at("name_producer_original"),
                  p_name_country_original = at("name_country_original"), p_code_goods_original = at("code_goods_original"),
                  p_code_producer_original = at("code_producer_original"), p_code_country_original = at("code_country_original"),
                  p_price = at("price"), p_price_first = at("price_first"), p_nds = at("nds"), p_shelf_life = at("shelf_life"),
                  p_ex_rate = at("ex_rate"), p_price_rtl = at("price_rtl"), p_min_amount = at("min_amount"),
                  p_quantity = at("quantity"), p_quantity_nmr = at("quantity_nmr"), p_quantity_dnmr = at("quantity_dnmr"),
                  p_units = at("units"), p_place_cap = at("place_cap"), p_isliveneed = at("isliveneed"),
                  p_ismarking = at("ismarking"), p_gtin = at("gtin"), p_comments = at("comments"),
                  p_price_registry = at("price_registry"), p_barcode = at("barcode"), p_seria = at("seria"), p_mnn = at("MNN"),
                  p_id_goods_qt = at("id_goods_qt"), p_id_producers_qt = at("id_producers_qt"),
                  p_id_countries_qt = at("id_countries_qt");
        if (wait) {
            wait->SetProgressBounds(0, std::max(copy.RecordCount(), 1));
            wait->SetProgressBarPos(0);
            wait->ShowProgress();
        }

        // The code check: the later of two records with one code is reported.
        if (!Field_Code.isEmpty()) {
            if (wait)
                wait->SetAdvancedText(QStringLiteral("Проверка кодов прайс-листа"));
            Field *codeField = copy.FieldByName(Field_Code);
            std::vector<QString> codes;
            codes.reserve(size_t(copy.RecordCount()));
            for (copy.First(); !copy.Eof(); copy.Next())
                codes.push_back(codeField->AsString());
            std::vector<int> order(codes.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return codes[size_t(a)] < codes[size_t(b)]; });
            for (size_t k = 1; k < order.size(); ++k)
                if (codes[size_t(order[k])] == codes[size_t(order[k - 1])])
                    throw EPriceLoadError(QStringLiteral("Поле ") + Field_Code
                                              + QStringLiteral(" указано как уникальный код прайс-листа, но обнаружены повторы (\"")
                                              + codes[size_t(order[k])] + QStringLiteral("\"). Импорт отменен."),
                                          order[k] + 1);
        }

        RowSources row;
        row.codeCountry = columnOnly(copy, Field_Code_country);
        row.nameCountry = columnOnly(copy, Field_Name_country);
        row.codeProducer = columnOnly(copy, Field_Code_Producer);
        row.nameProducer = columnOnly(copy, Field_Name_producer);
        row.codeGoods = columnOnly(copy, Field_Code_Goods);
        row.nameGoods = columnOnly(copy, Field_Name_Goods);
        row.formGoods = columnOnly(copy, Field_Form_Goods);
        row.goodsQt = columnOnly(copy, field_id_goods_qt);
        row.producersQt = columnOnly(copy, Field_id_producers_qt);
        row.countriesQt = columnOnly(copy, field_id_countries_qt);
        std::vector<ListSources> lists;
        for (const ListSlot &l : FLists) {
            ListSources s;
            s.id = l.ID;
            s.code = columnOrConstant(copy, Field_Code);
            s.units = columnOrConstant(copy, Field_Units);
            s.placeCap = columnOrConstant(copy, Field_PLACE_CAP);
            s.barcode = columnOrConstant(copy, Field_Barcode);
            s.seria = columnOrConstant(copy, Field_Seria);
            s.mnn = columnOrConstant(copy, Field_MNN);
            s.liveneed = columnOrConstant(copy, Field_IsLiveneed);
            s.marking = columnOrConstant(copy, Field_IsMarking);
            s.gtin = columnOrConstant(copy, Field_GTIN);
            s.comments = columnOrConstant(copy, Field_COMMENTS);
            s.priceRegistry = columnOrConstant(copy, Field_Price_Registry);
            s.price = columnOrConstant(copy, l.Price);
            s.priceWithoutNds = columnOrConstant(copy, Field_price_without_nds);
            s.priceRtl = columnOrConstant(copy, l.PriceRTL);
            s.quantity = columnOrConstant(copy, l.Quantity);
            s.quantityNmr = columnOrConstant(copy, l.QuantityNMR);
            s.quantityDnmr = columnOrConstant(copy, l.QuantityDNMR);
            s.nds = columnOrConstant(copy, Field_NDS);
            s.priceFirst = columnOrConstant(copy, Field_Price_first);
            s.priceFirstWithNds = columnOrConstant(copy, Field_price_first_with_nds);
            s.shelfLife = columnOrConstant(copy, Field_SHELF_LIFE);
            s.exRate = columnOrConstant(copy, Field_Ex_Rate);
            s.valuta = columnOrConstant(copy, Field_ID_VAluta);
            s.minAmount = columnOrConstant(copy, Field_MIN_AMOUNT);
            lists.push_back(std::move(s));
        }

        // The goods name a staging row gets from the source row.
        const auto goodsName = [&row] {
            QString name = FirstUpperCase(row.nameGoods.text());
            if (row.formGoods.mapped())
                name = (name + QLatin1Char(' ') + row.formGoods.text()).trimmed();
            return name;
        };
        // A reload leaves out of the staging the rows that would only confirm a stored row.
        TKeptPriceRows kept;
        {
            std::vector<qint64> headers;
            for (const ListSlot &l : FLists)
                headers.push_back(l.ID);
            kept.Read(tr, headers, qsizetype(copy.RecordCount()) * qsizetype(FLists.size()));
        }
        if (kept.HasStored())
            for (copy.First(); !copy.Eof(); copy.Next()) {
                const QString name = goodsName(), codeGoods = row.codeGoods.text();
                for (const ListSources &s : lists)
                    kept.CountSource(s.id, s.code.text(), name, codeGoods);
            }

        if (wait)
            wait->SetProgressBarPos(0);
        // Shelf lives repeat across a list's rows: each distinct text is read once per load.
        QHash<QString, DateTime> shelfLifeRead;
        int recNo = 0;
        for (copy.First(); !copy.Eof(); copy.Next()) {
            ++recNo;
            if (wait)
                wait->SetProgressBarPos(recNo);
            const RowChecker check(recNo);
            auto qtId = [](const Source &s) {
                const qint64 v = StrToInt64Def(s.text().trimmed(), 0);
                return v == 0 ? Variant::null() : Variant(v);
            };
            const QString nameGoods = goodsName();
            const Variant codeCountry = check.text(loaderTextOrNull(row.codeCountry.text()), row.codeCountry, kCodeWidth);
            const Variant nameCountry = check.text(loaderTextOrNull(FirstUpperCase(row.nameCountry.text())), row.nameCountry, kNameWidth);
            const Variant codeProducer = check.text(loaderTextOrNull(FirstUpperCase(row.codeProducer.text())), row.codeProducer, kCodeWidth);
            const Variant nameProducer = check.text(loaderTextOrNull(row.nameProducer.text()), row.nameProducer, kNameWidth);
            const Variant codeGoods = check.text(loaderTextOrNull(row.codeGoods.text()), row.codeGoods, kCodeWidth);
            const Variant nameGoodsV = check.text(loaderTextOrNull(nameGoods), row.nameGoods, kNameWidth);
            const Variant goodsQt = qtId(row.goodsQt), producersQt = qtId(row.producersQt), countriesQt = qtId(row.countriesQt);

            for (int i = 0; i < FPricesCount; ++i) {
                FCurrentPrice = i;
                const ListSources &s = lists[size_t(i)];
                const Variant code = check.text(loaderTextOrNull(s.code.text()), s.code, kCodeWidth);
                const Variant units = check.text(loaderTextOrNull(s.units.text()), s.units, kUnitsWidth);
                const int placeCapValue = wholeNumber(s.placeCap.text());
                const Variant placeCap = placeCapValue > 1 ? Variant(placeCapValue) : Variant::null();
                const Variant barcode = check.text(loaderTextOrNull(s.barcode.text()), s.barcode, kBarcodeWidth);
                const Variant seria = check.text(loaderTextOrNull(s.seria.text()), s.seria, kSeriaWidth);
                const Variant mnn = check.text(loaderTextOrNull(s.mnn.text()), s.mnn, kMnnWidth);
                const int liveneed = StrToBoolProtected(s.liveneed.text()) ? 1 : 0;
                const int marking = StrToBoolProtected(s.marking.text()) ? 1 : 0;
                const Variant gtin = check.text(Variant(s.gtin.text()), s.gtin, kGtinWidth);
                const Variant comments = check.text(Variant(s.comments.text()), s.comments, kCommentsWidth);
                const double registry =
                    check.number(std::round(StrToFloatProtected(s.priceRegistry.text()) * 10000) / 10000, s.priceRegistry, kMoneyLimit);

                // The price: the list's price, else the price without VAT plus the VAT of the
                // column Field_NDS names (its whole number, no "%" removed), else a constant.
                double price = 0;
                const Source *priceSource = &s.price;
                if (s.price.mapped())
                    price = StrToFloatProtected(s.price.text());
                else if (s.priceWithoutNds.kind == Source::Column) {
                    priceSource = &s.priceWithoutNds;
                    const int rate = StrToIntDef(copy.FieldByName(Field_NDS)->AsString(), 0);
                    price = zvRoundTo(StrToFloatProtected(s.priceWithoutNds.text()) * (1 + rate / 100.0), -2);
                } else if (s.priceWithoutNds.kind == Source::Constant) {
                    priceSource = &s.priceWithoutNds;
                    price = zvRoundTo(StrToFloatProtected(s.priceWithoutNds.constant), -2);
                }
                if (price == 0)
                    continue;
                check.number(price, *priceSource, kMoneyLimit);

                const double priceRtl = StrToFloatProtected(s.priceRtl.text());
                check.number(priceRtl, s.priceRtl, kMoneyLimit);
                Variant quantity = Variant::null();
                if (s.quantity.mapped() && !s.quantity.isNull() && !s.quantity.text().isEmpty())
                    quantity = check.number(zvRoundTo(StrToFloatProtected(s.quantity.text()), -6), s.quantity, kQuantityLimit);
                const Variant quantityNmr = (!s.quantityNmr.mapped() || s.quantityNmr.isNull())
                                                ? Variant::null()
                                                : Variant(qint64(wholeNumber(s.quantityNmr.text())));
                const Variant quantityDnmr = (!s.quantityDnmr.mapped() || s.quantityDnmr.isNull())
                                                 ? Variant::null()
                                                 : Variant(qint64(wholeNumber(s.quantityDnmr.text())));
                int nds = 0;
                if (s.nds.kind == Source::Column) {
                    QString t = s.nds.text().trimmed();
                    if (t.endsWith(QLatin1Char('%')))
                        t.chop(1);
                    nds = wholeNumber(t);
                } else if (s.nds.kind == Source::Constant)
                    nds = wholeNumber(s.nds.constant);
                check.smallint(nds, s.nds);

                // The producer's price: its own, else the price with VAT less the rate as a
                // share of it, else a constant.
                double priceFirst = 0;
                const Source *priceFirstSource = &s.priceFirst;
                if (s.priceFirst.mapped())
                    priceFirst = StrToFloatProtected(s.priceFirst.text());
                else if (s.priceFirstWithNds.kind == Source::Column) {
                    priceFirstSource = &s.priceFirstWithNds;
                    priceFirst = zvRoundTo(StrToFloatProtected(s.priceFirstWithNds.text()) * (1 - nds / 100.0), -2);
                } else if (s.priceFirstWithNds.kind == Source::Constant) {
                    priceFirstSource = &s.priceFirstWithNds;
                    priceFirst = zvRoundTo(StrToFloatProtected(s.priceFirstWithNds.constant), -2);
                }
                check.number(priceFirst, *priceFirstSource, kMoneyLimit);

                Variant shelfLife = Variant::null();
                if (s.shelfLife.mapped() && !s.shelfLife.isNull()) {
                    const QString text = s.shelfLife.text();
                    auto known = shelfLifeRead.constFind(text);
                    if (known == shelfLifeRead.constEnd())
                        known = shelfLifeRead.insert(text, StrToDateProtected(text));
                    const DateTime d = *known;
                    if (d != 0)
                        shelfLife = Variant::fromDateTime(d);
                }
                double exRate = 1;
                if (s.exRate.mapped() && !s.exRate.isNull())
                    exRate = check.number(StrToFloatProtected(s.exRate.text()), s.exRate, kRateLimit);
                (void)StrToInt64Def(s.valuta.text().trimmed(), 0); // read; no staging column takes it
                const Variant minAmount = (!s.minAmount.mapped() || s.minAmount.isNull())
                                              ? Variant::null()
                                              : Variant(wholeNumber(s.minAmount.text()));

                if (kept.HasStored()) {
                    StagedPriceRow staged;
                    staged.header = s.id;
                    staged.code = code;
                    staged.nameGoods = nameGoodsV;
                    staged.nameProducer = nameProducer;
                    staged.nameCountry = nameCountry;
                    staged.codeGoods = codeGoods;
                    staged.codeProducer = codeProducer;
                    staged.codeCountry = codeCountry;
                    staged.barcode = barcode;
                    staged.seria = seria;
                    staged.mnn = mnn;
                    staged.units = units;
                    staged.gtin = gtin;
                    staged.comments = comments;
                    staged.shelfLife = shelfLife;
                    staged.minAmount = minAmount;
                    staged.placeCap = placeCap;
                    staged.quantity = quantity;
                    staged.quantityNmr = quantityNmr;
                    staged.price = price;
                    staged.priceFirst = priceFirst;
                    staged.priceRtl = priceRtl;
                    staged.exRate = exRate;
                    staged.registry = Currency::fromDouble(registry).raw();
                    staged.nds = nds;
                    staged.liveneed = liveneed;
                    staged.marking = marking;
                    if (kept.Keep(staged))
                        continue;
                }
                insert.SetParam(p_id_prices_header, QString::number(s.id));
                insert.SetParam(p_code, code);
                insert.SetParam(p_name_goods_original, nameGoodsV);
                insert.SetParam(p_name_producer_original, nameProducer);
                insert.SetParam(p_name_country_original, nameCountry);
                insert.SetParam(p_code_goods_original, codeGoods);
                insert.SetParam(p_code_producer_original, codeProducer);
                insert.SetParam(p_code_country_original, codeCountry);
                insert.SetParam(p_price, price);
                insert.SetParam(p_price_first, priceFirst);
                insert.SetParam(p_nds, nds);
                insert.SetParam(p_shelf_life, shelfLife);
                insert.SetParam(p_ex_rate, exRate);
                insert.SetParam(p_price_rtl, priceRtl);
                insert.SetParam(p_min_amount, minAmount);
                insert.SetParam(p_quantity, quantity);
                insert.SetParam(p_quantity_nmr, quantityNmr);
                insert.SetParam(p_quantity_dnmr, quantityDnmr);
                insert.SetParam(p_units, units);
                insert.SetParam(p_place_cap, placeCap);
                insert.SetParam(p_isliveneed, liveneed);
                insert.SetParam(p_ismarking, marking);
                insert.SetParam(p_gtin, gtin);
                insert.SetParam(p_comments, comments);
                insert.SetParam(p_price_registry, Variant(Currency::fromDouble(registry)));
                insert.SetParam(p_barcode, barcode);
                insert.SetParam(p_seria, seria);
                insert.SetParam(p_mnn, mnn);
                insert.SetParam(p_id_goods_qt, goodsQt);
                insert.SetParam(p_id_producers_qt, producersQt);
                insert.SetParam(p_id_countries_qt, countriesQt);
                try {
                    insert.Execute();
                } catch (const EPriceLoadError &) {
                    throw;
                } catch (const Exception &e) {
                    throw EPriceLoadError(e.message(), recNo);
                }
            }
        }
        if (wait) {
            wait->SetAdvancedText(QStringLiteral("Обработка прайс-листов в базе"));
            wait->HideProgress();
        }

        // The merge: every list of the load is emptied of what the file no longer holds.
        fb::Statement ids(&holder, tr);
        ids.SetSQL(QStringLiteral("insert into temp_ids(id) values (:ID)"));
        for (const ListSlot &l : FLists) {
            ids.SetParam(QStringLiteral("ID"), l.ID);
            ids.Execute();
        }
        fb::Statement merge(&holder, tr);
        if (kept.Kept() > 0) {
            fb::Statement open(&holder, tr);
            open.SetSQL(kOpenRow);
            for (const qint64 id : kept.OpenIds()) {
                open.SetParam(0, id);
                open.Execute();
            }
            merge.SetSQL(kMergeKept);
            merge.SetParam(QStringLiteral("kept"), kept.Kept());
            merge.SetParam(QStringLiteral("kept_to"), kept.ReadTo());
        } else {
            merge.SetSQL(kMerge);
        }
        merge.Execute();
        while (!merge.Eof()) {
            FResultString = merge.Value(QStringLiteral("result")).toString();
            FResultCnt = int(merge.Value(QStringLiteral("result_cnt")).toInt64());
            FResultCntAdd = int(merge.Value(QStringLiteral("result_cnt_add")).toInt64());
            FResultCntDel = int(merge.Value(QStringLiteral("result_cnt_del")).toInt64());
            FResultCntPrices = int(merge.Value(QStringLiteral("result_cnt_prices")).toInt64());
            FResultCntBalances = int(merge.Value(QStringLiteral("result_cnt_balances")).toInt64());
            if (wait) {
                wait->SetAdvancedText(FResultString);
                QCoreApplication::processEvents();
            }
            merge.Next();
        }

        const DateTime now = NowFunc();
        for (const ListSlot &l : FLists)
            fib::FibExecSQLTr(kStamp,
                              {l.ID, Variant::fromDateTime(DT_UPDATE != 0 ? DT_UPDATE : now), Variant::fromDateTime(now)}, tr);
        if (wait)
            wait->SetAdvancedText(QStringLiteral("Чистка данных"));
        tr->Commit();
    } catch (...) {
        if (tr->Active())
            tr->Rollback();
        throw;
    }
    tr->StartTransaction();
    fib::FIBQueryValue(QStringLiteral("select count(*) from prices_rows"), {}, tr);
    tr->Commit();
}

// ---------------------------------------------------------------- file entry points

void TPriceLoader::loadFromReader(const QString &fileName, const QString &advancedText,
                                  const std::function<bool(MemDataSet *, std::vector<int> *)> &read)
{
    const QString shown = QFileInfo(fileName).fileName();
    std::vector<int> lines;
    try {
        CheckFieldMapping();
        ClearResults();
        ScopedWait wait(ShowWait, nullptr, WaitText.isEmpty() ? kDefaultWait : WaitText);
        if (wait)
            wait.get()->SetAdvancedText(advancedText);
        MemDataSet data;
        if (!read(&data, &lines))
            return;
        loadOwnOrCopy(&data, &data);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        const auto *load = dynamic_cast<const EPriceLoadError *>(&e);
        const int recNo = load ? load->RecordNo() : 0;
        if (fileName.isNull()) {
            if (load)
                throw;
            throw EPriceLoadError(e.message());
        }
        if (recNo > 0) {
            const int line = recNo <= int(lines.size()) ? lines[size_t(recNo - 1)] : recNo;
            throw EPriceLoadError(QStringLiteral("Файл \"") + shown + QStringLiteral("\", строка ") + QString::number(line)
                                      + QStringLiteral(": ") + e.message(),
                                  recNo);
        }
        throw EPriceLoadError(QStringLiteral("Файл \"") + shown + QStringLiteral("\": ") + e.message());
    }
}

void TPriceLoader::LoadFromTXT(const QString &SourceFileName, const QString &Delimiter, bool FieldNames,
                               const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum,
                               bool NoCSVAlgoritm, int MissRows, const QString &MissRowsToString)
{
    loadFromReader(SourceFileName, QStringLiteral("Копирование из файла"), [&](MemDataSet *data, std::vector<int> *lines) {
        return ReadTXT(data, SourceFileName, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum, NoCSVAlgoritm,
                       MissRows, MissRowsToString, QString(), lines);
    });
}

void TPriceLoader::LoadFromStrings(const StringList &SourceData, const QString &Delimiter, bool FieldNames,
                                   const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum,
                                   bool NoCSVAlgoritm, int MissRows, const QString &MissRowsToString)
{
    loadFromReader(QString(), QStringLiteral("Копирование из файла"), [&](MemDataSet *data, std::vector<int> *lines) {
        return ReadTXTList(data, SourceData, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum,
                           NoCSVAlgoritm, MissRows, MissRowsToString, QString(), lines);
    });
}

void TPriceLoader::LoadFromXLS(const QString &SourceFileName, bool UseOle, bool UseFirstRowsAsFieldNames, int Missrows,
                               bool UseOldMethodForOle, const QString &MissRowsToString)
{
    loadFromReader(SourceFileName, QStringLiteral("Копирование из Excel"), [&](MemDataSet *data, std::vector<int> *lines) {
        return ReadXLS(data, SourceFileName, UseOle, UseFirstRowsAsFieldNames, Missrows, UseOldMethodForOle,
                       MissRowsToString, QString(), true, nullptr, false, xfcDefault, QString(), lines);
    });
}

void TPriceLoader::LoadFromXML(const QString &SourceFileName)
{
    loadFromReader(SourceFileName, QStringLiteral("Копирование из XML"),
                   [&](MemDataSet *data, std::vector<int> *) { return ReadXML(data, SourceFileName); });
}
