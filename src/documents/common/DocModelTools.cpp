/*
 * Moves invoice rows and marks between statements and datasets, and answers repeated questions
 * about fields, balances and totals from kept results. A statement's columns pass through
 * CopyRowToFields or AppendMark into a dataset record, while FieldCache or the caller's column
 * list holds the field pointers so that names need looking up once. RowBalancesMemo and TotalsMemo
 * decide from the dataset's state, or from the version of its row store, whether an earlier result
 * still holds. The order of calls matters: BeforePost has to see the store before the post changes
 * it and AfterPost right afterwards, and a FieldCache has to be cleared when the fields are
 * recreated.
 */
#include "DocModelTools.h"

#include "DM.h"
#include "RefLookups.h"
#include "FbStatement.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "PreparedSQL.h"
#include "TaxSummary.h"
#include "UibHelpers.h"

#include <QStringList>
#include <memory>

namespace {

// The captions of the invoice row fields, as the rows grids title them, in the grids' order.
const doctools::RowCaptionItem kRowCaptions[] = {
    {"RecNom", "№"}, {"CODE_GOODS", "Код товара симв."}, {"ID_CARDS", "№ Карточки"}, {"NAME", "Наименование"},
    {"UNITS", "Ед. Изм."}, {"QUANTITY_STRING", "Количество единиц"}, {"PRICE", "Цена"}, {"PRICE_DNMR", "Цена фасовки"},
    {"PRICE_WITHOUT_NDS", "Цена без НДС"}, {"PRICE_FIRST", "Цена производителя"},
    {"PRICE_FIRST_WITH_NDS", "Цена произв-ля с НДС в т.ч."}, {"PRICE_OUT", "Цена прод.  (прайс)"},
    {"PRICE_OUT_DNMR", "Цена прод. фасовки"}, {"PERCENT", "% Нац."}, {"PERCENT_FIRST", "% нац. от произв-ля"},
    {"PERCENT_IN", "% поставщика"}, {"BALANCE_STRING", "Остаток по товару /склад /партия"},
    {"BALANCE_FUTURE_STRING", "Будет по товару /склад /партия"}, {"NDS", "НДС"}, {"NDS_OUT", "НДС прод."},
    {"SUMMARY_NDS", "НДС-Сумма"}, {"SUMMARY", "На сумму"}, {"SUMMARY_WITHOUT_NDS", "Товар-Сумма"},
    {"SUMMARY_OUT", "На сумму в ценах продажи"}, {"SUMMARY_NDS_OUT", "Сумма НДС в ценах прод."},
    {"QUANTITY_PLACES", "Мест"}, {"PLACE_CAP", "Емкость"}, {"QUANTITY_SCATTERED_STRING", "Количество россыпью"},
    {"SHELF_LIFE", "Срок годности"}, {"SERIA", "Серия"}, {"CERTIFICATE", "Сертификат"}, {"ANALIZE", "№ анализа"},
    {"ARTICLE_CARD", "Артикул (карта)"}, {"ARTICLE_GOODS", "Артикул (товар)"}, {"NAME_PRODUCERS", "Производитель"},
    {"ID_GOODS", "ID товара"}, {"SHELF_LIFE_CERTIFICATE", "Срок Сертиф."}, {"NAME_CERTIFIERS", "Наим. сертиф. органа"},
    {"NAME_CERTIFIERS_ANALIZE", "Наим. анализ. органа"}, {"DATE_CERTIFICATE", "Дата сертификата"},
    {"DATE_ANALIZE", "Дата анализа"}, {"PRICE_RP", "Цена реестра"}, {"PERCENT_RP", "Реестр-%"},
    {"PRICE_REGISTRY", "Цена реестра (поставщик)"}, {"CUSTOMS_DECLARATION", "№ тамож. декл."},
    {"NAME_COUNTRIES", "Страна производителя"}, {"BarCode", "Штрихкод"}, {"MAXPRICE_OUT", "Макс. цена"},
    {"PASSPORT", "Паспорт"}, {"DATE_PASSPORT", "Дата выдачи паспорта"}, {"REG_NUMBER", "Идент.  номер"},
    {"PRICE_OUT_WITHOUT_NDS", "Цена прод. (прайс) без НДС"}, {"QUANTITY_RS_STRING", "Отписать в расход"},
    {"PRICE_SUP", "Цена закупки"}, {"BOX", "Ящик"}, {"SERIA_BS", "Серия в списке брака"},
    {"NAME_BSL", "Забраковано в письме"}, {"PARAM_BS", "Основание забраковки"}, {"DATE_DOC_BSL", "Дата забраковки"},
    {"ISRECEPTED", "Отпуск по рецепту"}, {"MAXPERCENT", "Макс. % нац."}, {"NAME_ORGS_SUP", "Поставщик"},
    {"QUANTITY_PREQ_STRING", "Распределено по заявкам"}, {"QUANTITY_DIV_INVOICE_STRING", "Отобрать на разделение"},
    {"FSDATE_DOC", "Найдена серия в накл (Дата)"}, {"FSNUMBER_DOC", "Найдена серия в накл (Номер)"},
    {"ISLIVENEED", "ЖНВЛС"}, {"MAXPRICE_OUT_REG", "Макс.цена от реестра"}, {"PRICE_AVG", "Ср.цена прихода"},
    {"ACTION_LAB", "Акция поставщика"}, {"ISNARCOTIC", "Наркотические и психотропные"},
    {"ISPRECURSOR", "Содержит прекурсоры"}, {"ABC_STORAGE", "ABC-Склад"},
    {"AdvPricesIn", "Дополнительные цены поставщиков"}, {"PLACE_CAP1", "Емкость доп."},
    {"TYPENAME_BS", "Тип поиска в браке"}, {"MARKS_COUNT", "Марки|Кол-во"}, {"ISMARKING", "Марки|Метка пост-ка"},
    {"INFO_PREQ", "Заявка в приходе"}, {"COMMENTS", "Комментарий"}, {"date_producer_out", "Дата продажи производителем"},
    {"individual_order", "Индивидуальный заказ"}, {"ADVPERCENT", "Надбавка /скидка (%)"},
};

} // namespace

namespace doctools {

std::span<const RowCaptionItem> RowCaptions() { return kRowCaptions; }

// Scans the table and ignores case, so "seria" and "SERIA" give the same caption.
QString RowCaption(const QString &FieldName)
{
    for (const auto &c : kRowCaptions)
        if (FieldName.compare(QLatin1String(c.Field), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.Caption);
    // The empty result tells CreateRowFields to leave the field's label alone.
    return QString();
}

// Copies the whole result into memory before returning, so the caller may run the same statement
// again while going through the rows.
std::vector<std::vector<Variant>> PreparedRows(uib::TUIBPreparedQ &prepared, const QString &sql,
                                               const std::vector<Variant> &params)
{
    fb::Statement *q = prepared.Get(sql);
    uib::SetUIBParamValues(*q, params);
    q->Execute();
    std::vector<std::vector<Variant>> rows;
    while (!q->Eof()) {
        rows.push_back(q->Row());
        // The last row has already been added when Next reports that no more follow.
        if (!q->Next())
            break;
    }
    // StayIn closes the cursor but leaves the transaction running, which the prepared statement
    // needs for its next use; NamedRows, with a statement made for one call, ends its transaction
    // instead.
    q->Close(fb::EndAction::StayIn);
    return rows;
}

Variant PreparedValue(uib::TUIBPreparedQ &prepared, const QString &sql, const std::vector<Variant> &params)
{
    // All rows are fetched although one value is used, so the select should return few. A missing
    // row and a Null in the first column look the same to the caller.
    const auto rows = PreparedRows(prepared, sql, params);
    return rows.empty() || rows[0].empty() ? Variant::null() : rows[0][0];
}

Field *FieldCache::Get(const DataSet &rows, const char *name)
{
    // The top 8 bits of the multiplied address (64 - 56) pick one of the 256 slots; the shift and
    // the size of FRecentLatin1 must change together.
    RecentLatin1 &recent = FRecentLatin1[size_t((quintptr(name) >> 1) * 0x9E3779B97F4A7C15ULL >> 56)];
    // The same address may hold other text later, when a buffer is reused, so the address alone is
    // not enough and the text is compared with the kept copy. A null name never matches.
    if (recent.Chars == name && name && qstrcmp(recent.Name.constData(), name) == 0)
        return recent.F;
    Field *f = Get(rows, QString::fromLatin1(name));
    // Overwrites whatever name shared the slot; a collision costs one more lookup through the
    // QString overload and never gives a wrong field.
    recent = {name, QByteArray(name), f};
    return f;
}

Field *FieldCache::Get(const DataSet &rows, const QString &name)
{
    const QChar *chars = name.constData();
    // Here the top 6 bits (64 - 58) pick one of the 64 slots of FRecent.
    Recent &recent = FRecent[size_t((quintptr(chars) >> 1) * 0x9E3779B97F4A7C15ULL >> 58)];
    // The size is compared as well because two strings may start at the same characters and differ
    // in length. The null test keeps an unused slot, whose name is a null string, from answering a
    // null name with its null field pointer.
    if (recent.Name.constData() == chars && recent.Name.size() == name.size() && !recent.Name.isNull())
        return recent.F;
    Field *f;
    if (auto it = FFields.constFind(name); it != FFields.constEnd()) {
        f = *it;
    } else {
        // Reached once per spelling of a name: the hash is case-sensitive, so "id" and "ID" take
        // separate entries.
        f = rows.FieldByName(name);
        FFields.insert(name, f);
    }
    recent = {name, f};
    return f;
}

// Creates the fields in the order of the array, with the category fields after them.
void CreateRowFields(DataSet &rows, const RowField *fields, size_t count, const QList<qint64> &categories)
{
    for (size_t i = 0; i < count; ++i) {
        const RowField &f = fields[i];
        Field *x = rows.CreateField(QString::fromLatin1(f.Name), f.Type, f.Size, f.Calculated ? fkCalculated : fkData);
        if (f.Type == ftCurrency)
            x->Currency = true;
        // The caption is looked up by the field's own name; a field without one keeps the label it
        // was created with.
        const QString caption = RowCaption(x->FieldName());
        if (!caption.isEmpty())
            x->SetDisplayLabel(caption);
    }
    // Category 7, for example, gets the text field goods_groups_7 with size 100.
    for (qint64 cat : categories)
        rows.CreateField(QStringLiteral("goods_groups_") + QString::number(cat), ftString, 100);
}

// Whatever the three datasets held is lost, the remembered deletions included, so call this when a
// document is started or loaded anew and not between a deletion and its save.
void RecreateSideDataSets(MemDataSet &deletedRows, MemDataSet &marks, MemDataSet &deletedMarks)
{
    deletedRows.Close();
    deletedRows.CreateDataSet();
    marks.Close();
    marks.CreateDataSet();
    marks.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    deletedMarks.Close();
    deletedMarks.CreateDataSet();
}

// Only adds the column definition; the dataset itself is created in RecreateSideDataSets, so this
// has to come first. The handler keeps a reference to deleted, which must therefore live as long
// as marks can still delete records, and it replaces a BeforeDelete set earlier.
void DefineDeletedMarks(MemDataSet &marks, MemDataSet &deleted)
{
    deleted.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    deleted.SetLogChanges(false);
    marks.BeforeDelete = [&deleted](DataSet &ds) {
        // A mark without an ID was never stored, so there is nothing to delete for it in the
        // database.
        if (deleted.Active() && !ds.FieldByName(QStringLiteral("ID"))->IsNull()) {
            deleted.Append();
            deleted.FieldByName(QStringLiteral("ID"))->SetValue(ds.FieldByName(QStringLiteral("ID"))->Value());
            deleted.Post();
        }
    };
}

std::vector<QHash<QString, Variant>> NamedRows(fb::Database *db, const QString &sql, const std::vector<Variant> &params)
{
    // The unique_ptr frees the statement also when preparing or executing it throws.
    std::unique_ptr<fb::Statement> q(uib::NewUIBQueryDB(nullptr, db));
    q->SetSQL(sql);
    uib::SetUIBParamValues(*q, params);
    q->Execute();
    std::vector<QHash<QString, Variant>> rows;
    while (!q->Eof()) {
        QHash<QString, Variant> r;
        // Keys are upper-case aliases, so two columns with the same alias collapse into one entry
        // holding the later value; give such columns distinct aliases in the select.
        for (int i = 0; i < q->FieldCount(); ++i)
            r.insert(q->Field(i).Alias.toUpper(), q->Value(i));
        rows.push_back(std::move(r));
        q->Next();
    }
    // Nothing was written, so a rollback is enough to end the read.
    q->Close(fb::EndAction::Rollback);
    return rows;
}

// Looks the fields up for this one row; a loop over many rows should use the overload that keeps
// the column list.
void CopyRowToFields(fb::Statement &q, DataSet &ds)
{
    std::vector<Field *> columns;
    CopyRowToFields(q, ds, columns);
}

// The caller has the record open for changes and posts it afterwards; nothing is posted here. Use
// a new, empty list for a statement with other columns or when the dataset's fields are recreated,
// since the kept pointers would no longer fit.
void CopyRowToFields(fb::Statement &q, DataSet &ds, std::vector<Field *> &columns)
{
    if (columns.empty())
        for (int i = 0; i < q.FieldCount(); ++i) {
            Field *f = ds.FindField(q.Field(i).Alias);
            // A skipped column still takes an entry, so that an index in columns stays equal to
            // the column's index in the statement.
            columns.push_back(!f || f->Kind() == fkCalculated || f->DataType() == ftAutoInc ? nullptr : f);
        }
    for (int i = 0; i < int(columns.size()); ++i) {
        Field *f = columns[size_t(i)];
        if (!f)
            continue;
        const Variant v = q.Value(i);
        // Coerce fits the value to the field's type; an empty value bypasses it and is set as
        // Null.
        f->SetValue(v.isNullOrEmpty() ? Variant::null() : f->Coerce(v));
    }
}

// Reads m by position and without a length check, so it needs at least six values in the order of
// the header's description. IDPRIMARY ties the mark to the row in the dataset, ID_INVOICES_ROWS to
// the stored row.
void AppendMark(DataSet &marks, qint64 idPrimary, const std::vector<Variant> &m)
{
    marks.Append();
    marks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(idPrimary);
    marks.FieldByName(QStringLiteral("ID"))->SetValue(m[0]);
    marks.FieldByName(QStringLiteral("ID_INVOICES_ROWS"))->SetValue(m[1]);
    marks.FieldByName(QStringLiteral("BARCODE"))->SetValue(m[2]);
    marks.FieldByName(QStringLiteral("BOXNUMBER"))->SetValue(m[3]);
    marks.FieldByName(QStringLiteral("SGTIN"))->SetValue(m[4]);
    marks.FieldByName(QStringLiteral("SENT_TYPE"))->SetValue(m[5]);
    marks.Post();
}

const QString &RowBalancesSQL()
{
    // The goods item in all storages and in the storage, and the row's lot, in one pass over
    // the goods item's lots.
    static const QString sql = QStringLiteral(
        "select balance,balance_dnmr,balance1,balance_dnmr1,balance2,balance_dnmr2 "
        "from get_row_balances(:id_goods,:id_storage,:id)");
    return sql;
}

RowBalances ReadRowBalances(fb::Statement &q)
{
    // By position, in the order RowBalancesSQL selects them (read for every row shown).
    auto rat = [&](int n, int d) {
        // A balance of 15 with a denominator of 10 gives 15/10; with an empty or zero denominator
        // it gives 15/1, so MakeRational is not handed a zero denominator. An empty balance counts
        // as 0.
        const Variant nv = q.Value(n), dv = q.Value(d);
        return MakeRational(nv.isNullOrEmpty() ? 0 : nv.toInt64(), dv.isNullOrEmpty() || dv.toInt() <= 0 ? 1 : dv.toInt());
    };
    return {rat(0, 1), rat(2, 3), rat(4, 5)};
}

// In an edit, the first calculation reads the balances and later ones for the same goods, storage
// and lot reuse them. The calculation after the post takes the kept value a last time and drops
// it, so the next display reads again. A change of goods, storage or lot misses the key and reads
// at once.
RowBalances RowBalancesMemo::Get(const DataSet &ds, qint64 goods, qint64 storage, qint64 id,
                                 const std::function<RowBalances()> &read)
{
    const DataSetState from = ds.CalcOuterState();
    const bool changing = from == dsEdit || from == dsInsert;
    if (FValid && FGoods == goods && FStorage == storage && FId == id) {
        // The calculation of the posted row ends the change.
        if (!changing)
            FValid = false;
        return FValue;
    }
    // Read before the members are touched, so a read that throws leaves the memo as it was.
    const RowBalances v = read();
    // For a row that is only shown the value is stored but not marked valid, which makes the next
    // call read again.
    FValid = changing;
    FGoods = goods;
    FStorage = storage;
    FId = id;
    FValue = v;
    return v;
}

QString BalancesText(TRational a, TRational b, TRational c)
{
    return RationalToString(a, true) + QStringLiteral(" / ") + RationalToString(b, true) + QStringLiteral(" / ")
           + RationalToString(c, true);
}

// Reads all the filter settings on each call; for a loop over rows keep one MarkingFilters object.
bool GoodsInMarkingFilters(TDM &dm, TMyDBIniFile &ini, qint64 goods) { return MarkingFilters(ini).Has(dm, goods); }

// The settings are taken at construction, so an object kept for long does not notice later changes
// in ini.
MarkingFilters::MarkingFilters(TMyDBIniFile &ini)
    : FEgais(!ini.FilterNNEgais().isEmpty()), FBeer(!ini.FilterNNEgaisBeer().isEmpty()),
      FTobacco(!ini.FilterNNTobacco().isEmpty()), FMilk(!ini.FilterNNMilk().isEmpty()),
      FWater(!ini.FilterNNWater().isEmpty()), FMed(!ini.FilterNNMed().isEmpty()),
      FBad(!ini.FilterNNBad().isEmpty() && !ini.FilterNNBadNeedIsMarking()),
      FMizd(!ini.FilterNNMIZD().isEmpty() && !ini.FilterNNMIZDNeedIsMarking()),
      FAsept(!ini.FilterNNASEPT().isEmpty() && !ini.FilterNNASEPTNeedIsMarking())
{
}

// Each flag is tested before its lookup, so a filter that is not set costs no lookup, and the
// first filter that holds the goods ends the search.
bool MarkingFilters::Has(TDM &dm, qint64 goods) const
{
    return (FEgais && dm.RefLookups().Filters.IDGOODSInFilterEGAIS(goods)) || (FBeer && dm.RefLookups().Filters.IDGOODSInFilterEGAISBEER(goods))
           || (FTobacco && dm.RefLookups().Filters.IDGOODSInFilterTOBACCO(goods)) || (FMilk && dm.RefLookups().Filters.IDGOODSInFilterMilk(goods))
           || (FWater && dm.RefLookups().Filters.IDGOODSInFilterWater(goods)) || (FMed && dm.RefLookups().Filters.IDGOODSInFilterMED(goods))
           || (FBad && dm.RefLookups().Filters.IDGOODSInFilterBAD(goods)) || (FMizd && dm.RefLookups().Filters.IDGOODSInFilterMIZD(goods))
           || (FAsept && dm.RefLookups().Filters.IDGOODSInFilterASEPT(goods));
}

// The first filter in the list ends up in the highest of nine bits and the last in the lowest:
// with only FMilk and FAsept set the key is 32 + 1 = 33. Used as the key of TotalsMemo, it makes
// sums counted under another set of filters start again.
quint64 MarkingFilters::Key() const
{
    quint64 k = 0;
    for (const bool on : {FEgais, FBeer, FTobacco, FMilk, FWater, FMed, FBad, FMizd, FAsept})
        k = k << 1 | (on ? 1 : 0);
    return k;
}

namespace {

// The rows' store of a dataset, whose version changes on every insert, deletion and change of
// values; read through the dataset's own accessor (a derived class's member pointer).
struct StoreReader : DataSet
{
    // Naming the accessor through the derived class satisfies its access rule, yet the pointer's
    // type belongs to DataSet, so it works on any dataset without a cast.
    static const RowStorePtr &Of(const DataSet &ds) { return (ds.*(&StoreReader::Store))(); }
};

} // namespace

// Defined here and not in the header because the unique_ptr member needs the complete TSummary,
// which the header only declares.
TotalsMemo::TotalsMemo() = default;
TotalsMemo::~TotalsMemo() = default;

int TotalsMemo::StoredCount(const DataSet &ds)
{
    const RowStorePtr &store = StoreReader::Of(ds);
    return store ? int(store->Rows.size()) : 0;
}

// Compares just the last summed row: with 3 rows summed, the row at index 2 must still be the same
// object. A row inserted or removed before it would have shifted it. Changed values are not seen
// here but through the version.
bool TotalsMemo::prefixIntact(const RowStore &store) const
{
    return FRows > 0 && size_t(FRows) <= store.Rows.size() && store.Rows[size_t(FRows) - 1] == FLast.lock();
}

int TotalsMemo::Resume(const DataSet &ds, quint64 key, TSummary &summary, RowSums &sums) const
{
    const RowStorePtr &store = StoreReader::Of(ds);
    // The weak pointer tells a replaced store from the old one even if the new one was allocated
    // at the same address.
    if (!store || !FSummary || FStore.lock() != store || store->Version != FVersion || key != FKey || !prefixIntact(*store))
        return 0;
    // The sums are handed out as copies, so the caller can go on adding to them without disturbing
    // the kept ones.
    FSummary->AssignTo(summary);
    sums = FSums;
    return FRows;
}

// Call it right after the walk, before anything changes the rows, because the store's present
// version is recorded as the one the sums belong to.
void TotalsMemo::Keep(const DataSet &ds, int rows, quint64 key, const TSummary &summary, const RowSums &sums)
{
    const RowStorePtr &store = StoreReader::Of(ds);
    if (!store || rows <= 0 || size_t(rows) > store->Rows.size()) {
        // Zero rows make prefixIntact fail, so the next Resume starts at the first row.
        FRows = 0;
        return;
    }
    if (!FSummary)
        FSummary = std::make_unique<TSummary>();
    summary.AssignTo(*FSummary);
    FSums = sums;
    FStore = store;
    FLast = store->Rows[size_t(rows) - 1];
    FVersion = store->Version;
    FKey = key;
    FRows = rows;
}

void TotalsMemo::BeforePost(const DataSet &ds)
{
    const RowStorePtr &store = StoreReader::Of(ds);
    // Only an insert is remembered; after the post of an edit the changed version makes Resume
    // start over.
    FPostInsert = store && ds.State() == dsInsert;
    FPostVersion = store ? store->Version : 0;
    FPostRows = store ? store->Rows.size() : 0;
}

// Suppose 10 rows were summed at version 40 and an insert brings 11 rows and version 41. If row 10
// is still in its place, FVersion becomes 41 while FRows stays 10, so Resume returns 10 and the
// walk adds only row 11. Sums already stale before the post fail the version comparison and stay
// stale.
void TotalsMemo::AfterPost(const DataSet &ds)
{
    const RowStorePtr &store = StoreReader::Of(ds);
    // One row more and the rows summed where they were: the insert added a row after them.
    if (FPostInsert && store && FStore.lock() == store && FVersion == FPostVersion && store->Rows.size() == FPostRows + 1
        && prefixIntact(*store))
        FVersion = store->Version;
    // Cleared so that an AfterPost without its own BeforePost changes nothing.
    FPostInsert = false;
}

// The order of the names is fixed and each appears once: marks with 1, Null, 1 give "Обратный,Не
// указан". Other values add no name. The dataset's cursor is left at the end.
QString MarksSentTypesText(DataSet &marks)
{
    bool direct = false, reverse = false, unknown = false;
    if (marks.Active()) {
        for (marks.First(); !marks.Eof(); marks.Next()) {
            Field *st = marks.FieldByName(QStringLiteral("SENT_TYPE"));
            if (st->IsNull())
                unknown = true;
            else if (st->AsInteger() == 0)
                direct = true;
            else if (st->AsInteger() == 1)
                reverse = true;
        }
    }
    QStringList sent;
    if (direct)
        sent << QStringLiteral("Прямой");
    if (reverse)
        sent << QStringLiteral("Обратный");
    if (unknown)
        sent << QStringLiteral("Не указан");
    return sent.isEmpty() ? QStringLiteral("-") : sent.join(QLatin1Char(','));
}

bool IsSummerTerm(TMyDBIniFile &ini, DateTime day)
{
    const int wd = ini.WinterBeginDay(), wm = ini.WinterBeginMonth();
    const int sd = ini.SummerBeginDay(), sm = ini.SummerBeginMonth();
    // Checked before the summer start, so with neither season set every day counts as summer.
    if (wd == 0 || wm == 0)
        return true;
    if (sd == 0 || sm == 0)
        return false;
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(day, y, m, d);
    // Month and day become one comparable number: 15 April is 415. With summer from 1 April (401)
    // and winter from 1 October (1001) that day is in the term, while 1 October itself is not. The
    // comparison expects summer to begin earlier in the calendar year than winter.
    const int today = m * 100 + d;
    return today >= sm * 100 + sd && today < wm * 100 + wd;
}

} // namespace doctools
