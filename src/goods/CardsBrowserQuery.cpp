/*
 * Builds the SQL of the stock lots browser from a filter structure, together with its named
 * parameters and the ID sets of the checked trees. The select list comes from a cache filled from
 * database metadata; the joins are collected in a string list, and the conditions in a Builder
 * that records a parameter next to the line using it. The parts are finally handed to
 * KeySortedSelectSQL, which sorts the row keys first and reads the columns afterwards. The table
 * aliases tie it together: the select list, the joins, the conditions and the orders all refer to
 * the same names, so an alias cannot be changed in one place alone.
 */
#include "CardsBrowserQuery.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "GoodsGroupLookups.h"
#include "KeySortedSelect.h"
#include "PriceRegisters.h"
#include "UibHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <mutex>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The column lists of the select, by source (the names the schema does not have are skipped).
const char *const InvoiceCols = "NUMBER_DOC,NUMBER_DOC_ORGS,DATE_DOC,DATE_DOC_ORGS,DATE_FACT_ORGS,NUMBER_FACT_ORGS,"
                                "ID_STORAGE,ID_DOC_REASONS,PAY_DEADLINE,ID_DB_USERS,ID_ORGS,ID_ORGS_CONSIGNOR,"
                                "ID_ORGS_SOURCE_OF_FINANCE,ID_ORGS_AGENT,DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,"
                                "TIME_DOC,DOC_STATUS,SUMMARY_PRICE,SUMMARY_PRICE_OUT,SUMMARY_NDS,SUMMARY_NDS_OUT,"
                                "ID_IN_ORGS_CONTRACTS,CASH_SERIAL_NUM,CASH_SESSION,ID_IMPORT_INVOICES,ID_DB_USERS_CREATE,"
                                "CASH_NUMBER_DOC,REGDT_CREATED,INFO_PREQ";
// The list is split at commas with no trimming, so it must hold no spaces, and each literal that
// is continued has to end with a comma or two names would run together.
const char *const CardsCols = "ID_IN_INVOICES_ROWS,SERIA,PRICE_FIRST,PRICE_REGISTRY,CERTIFICATE,ANALIZE,ID_PRODUCERS,"
                              "ID_CERTIFIERS,ID_CERTIFIERS_ANALIZE,DATE_CERTIFICATE,DATE_ANALIZE,CUSTOMS_DECLARATION,"
                              "DATE_PASSPORT,PASSPORT,GOST,GRADE,ARTICLE_CARD,REG_NUMBER,ID_DB_USERS,ACTION_LAB,SHELF_LIFE,"
                              "SHELF_LIFE_CERTIFICATE,PRICE,ID_ORGS,NDS,DATE_DOC,ID_DOC_REASONS,BARCODE,GTIN,NUMBER_DOC,"
                              "ID_STORAGE,ISMARKING,INDIVIDUAL_ORDER,DATE_PRODUCER_OUT";
// Read from the Get_Registry_price procedure under the alias rp; its ID also tells the registry
// filter whether a price was found.
const char *const RegistryCols = "PRICE,ID,REG_DATE,INPUT_DATE";
// Columns of the invoice row that first brought the lot in, reached through
// cards.id_in_invoices_rows as iir_sup.
const char *const RowSupCols = "ID_IN_INVOICES,ID_CARDS,ID_GOODS,QUANTITY,QUANTITY_DNMR,PLACE_CAP,PRICE,PRICE_OUT,NDS,"
                               "NDS_OUT,ID_IMPORT_INVOICES_ROWS,PLACE_CAP1,COMMENTS,CASH_SECTION";
const char *const GoodsCols = "CODE,NAME,NAME_NORM,NDS,UNITS,ISLIVENEED,ISRECEPTED,MAXPERCENT,DNMR,PLACE_CAP,ID_CURRENCIES,"
                              "ISPRIL,ISPROTOCOL,FORMPOS,ID_GROUP_BAD_SERIES,ID_GROUP_ASSORT,MNN,ISDISABLED,OKDP,ARTICLE,"
                              "BARCODE,ISFLOATBARCODE,ISPARTIAL_DISCOUNT,ID_PRODUCERS,ISWITHOUTBARCODE,NAME_SMALL,"
                              "ISNARCOTIC,BOX_TYPE,MAXDISCOUNT,VCODE,EXCISE,ALCOHOL,LITRES,PLACE_CAP1,CODE_FLOAT";
// Selected twice, once for the attributes of the row's storage (ga) and once for those kept
// without a storage (ga_all).
const char *const AttrCols = "ID_GOODS,ID_STORAGE,BOX,MIN_QUANTITY,MIN_PRICE,MAX_PRICE,ISREQUIRED,MIN_LOT,MIN_LOT_START";
const char *const ProducerCols = "NAME,ID_COUNTRIES,ADDRESS,CODE,INN,KPP";
const char *const CountryCols = "CODE,NAME,CODE_ISO_NUM,CODE_ISO_ALPHA2,CODE_ISO_ALPHA3";

// The orders: caption and the order over the tables (the key query sorts by it).
const char *const Orders[][2] = {
    {"Код", "order by goods.code,iir.id_goods,ii.date_doc,ii.number_doc,iir.id"},
    {"Наименование", "order by goods.name,ii.date_doc,ii.number_doc"},
    {"Дата,Время", "order by ii.date_doc,ii.time_doc,iir.id"},
    {"Дата,Номер", "order by ii.date_doc,ii.number_doc,iir.id"},
    {"Дата,Время первичные", "order by cards.date_doc,ii_sup.time_doc,iir.id"},
    {"Дата,Номер первичные", "order by cards.date_doc,cards.number_doc,iir.id"},
    {"Основание", "order by (select code from doc_reasons where id = ii.id_doc_reasons),iir.id"},
    {"Основание первичное", "order by (select code from doc_reasons where id = cards.id_doc_reasons),iir.id"},
    {"Хронология оформления", "order by iir.id"},
    {"Номер карточки", "order by iir.id_cards,iir.id"},
    {"Срок действия сертификата", "order by cards.shelf_life_certificate,iir.id"},
    {"Штрих-код", "order by cards.barcode,iir.id"},
    {"Производитель", "order by producers.name,iir.id"},
    {"Группа товара, производитель", "order by goods.code,producers.name,iir.id"},
    {"Артикул", "order by goods.article,goods.name,iir.id"},
    {"Ящик", "order by goods.box_type,goods.name,iir.id"},
    {"Срок годности на товар", "order by cards.shelf_life,iir.id"},
    {"Склад, наименование", "order by st.name,goods.name,iir.id"},
    {"Склад первичный, наиенование", "order by st_sup.name,goods.name,iir.id"},
    {"Последнее изменение", "order by iir.regdt"},
};

// Starts with a comma, so the result can follow any earlier piece of the select list but cannot
// open it.
QString fields(fb::Database *db, const QString &source, const char *cols, const QString &alias = QString())
{
    return QLatin1Char(',') + uib::GetFieldsSQL(db, source, QString::fromLatin1(cols).split(QLatin1Char(',')), {}, alias,
                                                alias, true);
}

// The static part of the select list (metadata read once per database file).
QString staticSelect(fb::Database *db)
{
    QStringList s;
    // Apart from this first piece, the literal pieces bring their own leading comma. Quantities
    // and balances are fractions with a separate denominator, and a null denominator counts as 1
    // in the balance sums: BALANCE 3 with BALANCE_DNMR 10 at a price of 50 gives 15, and with a
    // null denominator 150. The %MARKS% piece is a placeholder that CardsBrowserSelectList
    // replaces, so that the cached text serves both settings of CalcMarks.
    s << QStringLiteral("select iir.*")
      << QStringLiteral(",get_rational_norm_string(iir.quantity,iir.quantity_dnmr) as QUANTITY_STRING")
      << QStringLiteral(",get_rational_dbl(iir.quantity,iir.quantity_dnmr,-6) as QUANTITY_DBL")
      << fields(db, QStringLiteral("in_invoices"), InvoiceCols, QStringLiteral("ii"))
      << fields(db, QStringLiteral("cards"), CardsCols)
      << fields(db, QStringLiteral("get_registry_price"), RegistryCols, QStringLiteral("rp"))
      << QStringLiteral(",bal.BALANCE,bal.BALANCE_DNMR")
      << QStringLiteral(",get_rational_norm_string(bal.balance,bal.balance_dnmr) as BALANCE_STRING")
      << QStringLiteral(",get_rational_dbl(bal.balance,bal.balance_dnmr,-6) as BALANCE_DBL")
      << QStringLiteral(",cast(bal.BALANCE as TDBL)/coalesce(bal.BALANCE_DNMR,1)*iir.price as BALANCE_SUMMARY_IN")
      << QStringLiteral(",cast(bal.BALANCE as TDBL)/coalesce(bal.BALANCE_DNMR,1)*iir.price_out as BALANCE_SUMMARY_OUT")
      << QStringLiteral(",cast(bal.BALANCE as TDBL)/coalesce(bal.BALANCE_DNMR,1)*cards.price as BALANCE_SUMMARY_SUP")
      << fields(db, QStringLiteral("in_invoices"), InvoiceCols, QStringLiteral("ii_sup"))
      << fields(db, QStringLiteral("in_invoices_rows"), RowSupCols, QStringLiteral("iir_sup"))
      << fields(db, QStringLiteral("goods"), GoodsCols)
      << fields(db, QStringLiteral("goods_attributes"), AttrCols, QStringLiteral("ga"))
      << fields(db, QStringLiteral("goods_attributes"), AttrCols, QStringLiteral("ga_all"))
      << QStringLiteral(",(select cast(substring(list(ag.name) from 1 for 1000) as varchar(1000)) from assort_groups_goods "
                        "agg join assort_groups ag on agg.id_assort_groups = ag.id where agg.id_goods = goods.id) as "
                        "ASSORT_GROUPS_LIST")
      << QStringLiteral("%MARKS%")
      << fields(db, QStringLiteral("producers"), ProducerCols) << fields(db, QStringLiteral("countries"), CountryCols)
      << QStringLiteral(",o.name as NAME_ORGS,o.code as CODE_ORGS,o.code1 as CODE1_ORGS")
      << QStringLiteral(",o_sup.name as NAME_ORGS_FIRST,o_sup.code as CODE_ORGS_FIRST,o_sup.code1 as CODE1_ORGS_FIRST")
      << QStringLiteral(",st.name as NAME_STORAGE,st.code as CODE_STORAGE,st.code1 as CODE1_STORAGE")
      << QStringLiteral(",st.is_wholesale as IS_WHOLESALE_STORAGE")
      << QStringLiteral(",coalesce(st.first_nacen_type,(select first_nacen_type from orgs where id = st.id_parent_org)) as "
                        "FIRST_NACEN_TYPE")
      << QStringLiteral(",coalesce(st.first_perc_formula_gnvls,(select first_perc_formula_gnvls from orgs where id = "
                        "st.id_parent_org)) as FIRST_PERC_FORMULA_GNVLS")
      << QStringLiteral(",st_sup.name as NAME_STORAGE_FIRST,st_sup.code as CODE_STORAGE_FIRST,st_sup.code1 as "
                        "CODE1_STORAGE_FIRST")
      << QStringLiteral(",(select name from orgs where id = ii.id_orgs_source_of_finance) as NAME_SOURCE_OF_FINANCE")
      << QStringLiteral(",(select name from orgs where id = ii_sup.id_orgs_source_of_finance) as NAME_SOURCE_OF_FINANCE_FIRST")
      << QStringLiteral(",(select name from orgs where id = ii.id_orgs_consignor) as NAME_CONSIGNOR")
      << QStringLiteral(",(select name from orgs where id = ii_sup.id_orgs_consignor) as NAME_CONSIGNOR_FIRST")
      << QStringLiteral(",(select name from orgs where id = ii.id_orgs_agent) as NAME_AGENT")
      << QStringLiteral(",(select name from orgs where id = ii_sup.id_orgs_agent) as NAME_AGENT_FIRST")
      << QStringLiteral(",(select name from doc_reasons where id = ii.id_doc_reasons) as NAME_DOC_REASONS")
      << QStringLiteral(",(select code from doc_reasons where id = ii.id_doc_reasons) as CODE_DOC_REASONS")
      << QStringLiteral(",(select name from doc_reasons where id = cards.id_doc_reasons) as NAME_DOC_REASONS_FIRST")
      << QStringLiteral(",(select code from doc_reasons where id = cards.id_doc_reasons) as CODE_DOC_REASONS_FIRST")
      << QStringLiteral(",(select in_invoices_color from doc_reasons where id = cards.id_doc_reasons) as IN_INVOICES_COLOR")
      << QStringLiteral(",(select in_invoices_color_font from doc_reasons where id = cards.id_doc_reasons) as "
                        "IN_INVOICES_COLOR_FONT")
      << QStringLiteral(",(select ABC from goods_registries where id_goods = iir.id_goods and id_storage is null) as ABC")
      << QStringLiteral(",(select ABC from goods_registries where id_goods = iir.id_goods and id_storage=ii.id_storage) as "
                        "ABC_STORAGE")
      << QStringLiteral(", iir_b.isenabled as BlockIsEnabled,iir_b.regdt as block_regdt")
      << QStringLiteral(",cards_checked.id as ID_CARDS_CHECKED,cards_checked.regdt as DT_CARDS_CHECKED")
      << QStringLiteral(",(select name from certifiers where id=cards.id_certifiers) as NAME_CERTIFIERS")
      << QStringLiteral(",(select name from certifiers where id=cards.id_certifiers_analize) as NAME_CERTIFIERS_ANALIZE")
      << QStringLiteral(",bs.id as ID_BS,cbs.id as ID_CBS,cbs.bs_type as TYPE_BS,cbs.bs_typename as TYPENAME_BS")
      << QStringLiteral(",bs.seria as SERIA_BS,bs.name || iif(bs.form is not null,' ' || bs.form, '') as NAME_BS")
      << QStringLiteral(",bs.name_producers as NAME_PRODUCERS_BS,bsl.name as NAME_BSL,bs.param as PARAM_BS")
      << QStringLiteral(",bsl.date_doc as DATE_DOC_BSL,bsl.date_reg as DATE_REG_BSL,bsl.descr as DESCR_BSL")
      << TPriceRegisters::GetAdvPricesInSQL(QStringLiteral("iir.id_cards"), QStringLiteral("adv_prices_in"));
    // These pieces depend on the goods categories in the database, which is why the cache key in
    // CardsBrowserSelectList includes their count and highest ID.
    TGoodsGroupLookups groups(db);
    s << groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("goods_groups_code"))
      << groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups"))
      << QStringLiteral(",(select name from orgs_groups where id = st.id_orgs_groups) as name_storage_group")
      << QStringLiteral(",(select name from orgs_groups where id = st.id_orgs_groups1) as name_storage_group1");
    return s.join(CRLF);
}

// Statements, parameters and ID sets collected line by line.
class Builder
{
public:
    // Writes parameters and ID sets straight into the caller's statement, which therefore has to
    // outlive the builder; the lines stay here until text() joins them.
    explicit Builder(TCardsBrowserStatement &out) : FOut(out) {}
    void line(const QString &l) { FLines << l; }
    // The name goes without the colon that marks it in the SQL text.
    void param(const QString &name, const Variant &v) { FOut.Params.append({name, v}); }
    // "and <cond>" with the tree's IDs under the tag.
    QString tree(const QString &field, const TCardsTreeFilter &t, const QString &tag)
    {
        // The tag links the two halves: the IDs are stored under it and the condition is generated
        // with it. The same tag for two trees would mix up their sets, so each caller passes its
        // own.
        FOut.IDs.Add(0, tag, t.Checked);
        return GenIDsInSQL(field, t.Checked, tag).trimmed();
    }
    QString text() const { return FLines.join(CRLF); }

private:
    TCardsBrowserStatement &FOut;
    QStringList FLines;
};

// Pattern value: "%text%" with "Похожее", else the text.
QString likeValue(const QString &text, bool like) { return like ? QLatin1Char('%') + text + QLatin1Char('%') : text; }
// The spaces are part of the result, because callers put it directly between a field and a
// placeholder.
QString op(bool like) { return like ? QStringLiteral(" like ") : QStringLiteral(" = "); }

// Text that is not entirely a whole number gives 0: " 20 " becomes 20, but "20%" becomes 0.
int intOrZero(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

double numberOrZero(QString text)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

// Three-way lists: item 1 → first, item 2 → second, else nothing.
void threeWay(Builder &b, int item, const QString &first, const QString &second)
{
    // Item 0, the "no filter" choice, matches neither branch and adds no condition, as does any
    // other number.
    if (item == 1)
        b.line(first);
    else if (item == 2)
        b.line(second);
}

// Guards SelectCache, which is shared by the callers in the whole process.
std::mutex SelectMutex;
// Maps a database key to its select list, with %MARKS% still in the text. Entries are not removed,
// so a changed category set adds a new entry beside the old one.
QHash<QString, QString> SelectCache;

} // namespace

const QStringList &CardsOrderItems()
{
    // Built from Orders on the first call, so the position of a caption is also the index of its
    // order clause, the number expected in the filter's Order. The captions contain Cyrillic and
    // are decoded as UTF-8.
    static const QStringList items = [] {
        QStringList r;
        for (const auto &o : Orders)
            r << QString::fromUtf8(o[0]);
        return r;
    }();
    return items;
}

QString CardsBadNumberText()
{
    // Kept in a function of its own so that callers can compare or show the same text that
    // BuildCardsBrowserStatement raises.
    return QStringLiteral("Номер внутренней накладной в фильтре указан некорректно (некорректное целое число)");
}

const QStringList &CardsCalcFieldNames()
{
    static const QStringList names = {QStringLiteral("PERCENT"),        QStringLiteral("PERCENT_FIRST"),
                                      QStringLiteral("PERCENT_IN"),     QStringLiteral("PERCENT_REGISTRY"),
                                      QStringLiteral("MAXPERCENT"),     QStringLiteral("MAXPERCENT_OPT"),
                                      QStringLiteral("MAXPRICE_OUT"),   QStringLiteral("MAXPRICE_OUT_REG"),
                                      QStringLiteral("BOX_TYPE_NAME")};
    return names;
}

QString CardsBrowserSelectList(fb::Database *db, bool CalcMarks)
{
    QString select;
    {
        // Keyed by the database and its category count (a new goods category adds a column).
        const QString key = QString::number(quintptr(db)) + QLatin1Char('/') +
                            uib::UIBQueryValueDB(QStringLiteral("select count(*) || '/' || coalesce(max(id),0) from goods_groups_cat"),
                                                 {}, db)
                                .toString();
        // Held while a missing entry is built, so two threads do not read the same metadata twice;
        // the others wait for it. An exception from the build releases the lock and leaves no
        // entry behind.
        std::lock_guard<std::mutex> lock(SelectMutex);
        auto it = SelectCache.find(key);
        if (it == SelectCache.end())
            it = SelectCache.insert(key, staticSelect(db));
        // A copy, so the replacement at the end changes this string and not the cached one.
        select = it.value();
    }
    // Both variants return MARKS_LIST and MARKS_COUNT with matching types, so the dataset has the
    // same fields whether marks are wanted or not; without them the sub-selects are spared. A mark
    // with barcode B, SGTIN S and box X is listed as B,SGTIN:S,SSCC:X, and one with a box alone as
    // SSCC:X. Marks are separated by line breaks, and nullif turns a count of 0 into null.
    const QString marks =
        CalcMarks ? QStringLiteral(
                        ", cast((select list(coalesce(m.barcode,'')||iif(m.sgtin is not null,iif(m.barcode is not null,',','')||"
                        "'SGTIN:'||m.sgtin,'')||iif(m.boxnumber is not null,iif(m.barcode is not null or m.sgtin is not null,"
                        "',','')||'SSCC:'||m.boxnumber,''),ascii_char(13)||ascii_char(10)) from in_invoices_marks m where "
                        "id_in_invoices_rows = iir.id) as blob sub_type text) as MARKS_LIST"
                        "\r\n,nullif((select count(*) from in_invoices_marks where id_in_invoices_rows = iir.id),0) as MARKS_COUNT")
                  : QStringLiteral(",cast(null as blob sub_type text) as MARKS_LIST\r\n,cast(null as integer) as MARKS_COUNT");
    return select.replace(QStringLiteral("%MARKS%"), marks);
}

// F is not const: its ID sets are handed on to the statement and FilterBadSeries may be switched
// on here. Conditions are added in a fixed order, each one skipped when its filter has its neutral
// value. Numeric IDs and codes are written into the text as numbers, while typed text and dates
// travel as parameters.
TCardsBrowserStatement BuildCardsBrowserStatement(fb::Database *db, TCardsFilter &F)
{
    TCardsBrowserStatement out;
    Builder b(out);
    // The internal number first: a wrong one runs nothing.
    qint64 internalNumber = 0;
    const QString number = F.NomerNakl.trimmed();
    // Applies to the internal number, which is an integer column; with MinDataPrihType 1 the
    // supplier's number is compared as text and needs no parsing.
    if (!number.isEmpty() && F.MinDataPrihType == 0) {
        bool ok = false;
        // Parsed as a whole, so "12a" is refused. The exception leaves before the select list is
        // fetched, that is, before the database is asked for anything.
        internalNumber = number.toLongLong(&ok);
        if (!ok)
            throw Exception(CardsBadNumberText());
    }
    const QString selectList = CardsBrowserSelectList(db, F.CalcMarks);
    // One table per entry, because KeySortedSelect receives them as a list: entry 0 is the row
    // table and entry 1 the first join, which is what FirstJoin below counts on. An entry may
    // refer to the aliases of the entries before it, so the order has to be kept.
    QStringList from;
    // ---- from
    from << QStringLiteral("from in_invoices_rows iir");
    // The invoice, the goods and, further down, the storage are inner joins: a row lacking one of
    // them does not appear. The other joins are left joins, apart from the rejected-series ones
    // when that filter is on.
    from << QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id");
    from << QStringLiteral("join goods on iir.id_goods = goods.id");
    // With a date the balance is computed as of that moment by a procedure, otherwise it comes
    // from the current register. Both sources are called bal and offer BALANCE and BALANCE_DNMR,
    // so the select list and the balance filter need not know which one is used. The condition 1=1
    // is there because a left join needs one, while the link itself is the procedure's argument.
    if (F.MaxDate != 0) {
        from << QStringLiteral("left join get_balances(iir.id,:max_date) bal on 1=1");
        b.param(QStringLiteral("max_date"), Variant::fromDateTime(F.MaxDate));
    } else {
        from << QStringLiteral("left join in_invoices_rows_reg bal on iir.id=bal.id_in_invoices_rows");
    }
    from << QStringLiteral("left join cards on iir.id_cards = cards.id");
    // Follows the lot back to the invoice row that first brought it in, and the next join to that
    // invoice. Both stay null for a lot without such a row, which is why filters on the source of
    // finance fall back to the row's own invoice.
    from << QStringLiteral("left join in_invoices_rows iir_sup on cards.id_in_invoices_rows = iir_sup.id");
    from << QStringLiteral("left join in_invoices ii_sup on iir_sup.id_in_invoices = ii_sup.id");
    from << QStringLiteral("join orgs st on ii.id_storage = st.id");
    from << QStringLiteral("left join orgs o on ii.id_orgs = o.id");
    from << QStringLiteral("left join orgs o_sup on cards.id_orgs = o_sup.id");
    from << QStringLiteral("left join orgs st_sup on cards.id_storage = st_sup.id");
    from << QStringLiteral("left join cards_checked on cards.id = cards_checked.id");
    // Two joins to the same table: attributes set without a storage here, and those of the row's
    // own storage in the next line. Filters below look at both.
    from << QStringLiteral("left join goods_attributes ga_all on iir.id_goods = ga_all.id_goods and ga_all.id_storage is null");
    from << QStringLiteral("left join goods_attributes ga on iir.id_goods = ga.id_goods and ii.id_storage = ga.id_storage");
    from << QStringLiteral("left join producers on cards.id_producers = producers.id");
    from << QStringLiteral("left join countries on producers.id_countries = countries.id");
    // With the filter on, the empty prefix makes these three joins inner ones, so that only lots
    // with a finding, its series and its letter remain; otherwise they merely add columns.
    const QString bsJoin = F.FilterBadSeries ? QString() : QStringLiteral("left");
    from << bsJoin + QStringLiteral(" join cards_bs cbs on cards.id = cbs.id_cards");
    from << bsJoin + QStringLiteral(" join bad_series bs on bs.id = cbs.id_bad_series");
    from << bsJoin + QStringLiteral(" join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters");
    // The price is looked up for the first date known, from the producer's release date to the
    // lot's document date and then the invoice's. The arguments use cards, ii and goods, so this
    // join has to come after theirs.
    from << QStringLiteral("left join Get_Registry_price(iir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
                           "coalesce(cards.date_producer_out,cards.date_doc,ii.date_doc),goods.isliveneed) rp on 1=1");
    from << QStringLiteral("left join in_invoices_rows_block iir_b on iir.id = iir_b.id");
    // A condition that is true for any row, so each filter below can begin with "and" without
    // knowing whether it is the first.
    b.line(QStringLiteral("where 1=1"));

    // ---- conditions, in the browser's order
    if (F.IDInvoice != 0)
        b.line(QStringLiteral("and ii.id=") + QString::number(F.IDInvoice));
    // Choice 1 takes any balance other than zero, negative ones included. A row for which the
    // balance join found nothing has a null balance, and a comparison with null is not true, so it
    // passes none of the three choices.
    if (F.FiltOstat == 1)
        b.line(QStringLiteral("and bal.balance<>0"));
    else if (F.FiltOstat == 2)
        b.line(QStringLiteral("and bal.balance=0"));
    else if (F.FiltOstat == 3)
        b.line(QStringLiteral("and bal.balance<0"));
    // The same switch chooses the date column here and the number column below: the supplier's
    // document for 1, the internal one otherwise.
    const QString dateField = F.MinDataPrihType == 1 ? QStringLiteral("cards.date_doc_orgs") : QStringLiteral("cards.date_doc");
    // A zero date means no limit. Both limits are inclusive, and the value is bound with its time
    // part, so an upper limit at midnight takes in that day's midnight and nothing later.
    if (F.MinDataPrih != 0) {
        b.line(QStringLiteral("and ") + dateField + QStringLiteral(">=:min_date_invoices"));
        b.param(QStringLiteral("min_date_invoices"), Variant::fromDateTime(F.MinDataPrih));
    }
    if (F.MaxDataPrih != 0) {
        b.line(QStringLiteral("and ") + dateField + QStringLiteral("<=:max_date_invoices"));
        b.param(QStringLiteral("max_date_invoices"), Variant::fromDateTime(F.MaxDataPrih));
    }
    if (!number.isEmpty()) {
        if (F.MinDataPrihType == 1) {
            b.line(QStringLiteral("and cards.number_doc_orgs=:number_doc_invoice"));
            b.param(QStringLiteral("number_doc_invoice"), Variant(F.NomerNakl));
        } else {
            b.line(QStringLiteral("and cards.number_doc=:number_doc_invoice"));
            b.param(QStringLiteral("number_doc_invoice"), Variant(internalNumber));
        }
    }
    if (F.NotPerebros)
        b.line(QStringLiteral("and cards.id_doc_reasons not in (select id from doc_reasons where invoice_type=1)"));
    // The chosen element wins over typed text; the text is looked at only when no ID is set. The
    // source of finance is taken from the lot's first invoice and, where that has none, from the
    // row's own invoice.
    if (F.Finance.ID != 0) {
        b.line(QStringLiteral("and coalesce(ii_sup.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) = :id_finance"));
        b.param(QStringLiteral("id_finance"), Variant(F.Finance.ID));
    } else if (!F.Finance.Text.trimmed().isEmpty()) {
        // Firebird's "containing" is a substring search that ignores case, so a part of the name
        // is enough and needs no percent signs.
        b.line(QStringLiteral("and exists(select id from orgs where id = coalesce(ii_sup.id_orgs_source_of_finance,"
                              "ii.id_orgs_source_of_finance) and name containing :name_finance)"));
        b.param(QStringLiteral("name_finance"), Variant(F.Finance.Text.trimmed()));
    }
    // Choice 1 gives "is not null", any higher one "is null". A value on either of the two
    // invoices counts as present.
    if (F.InfoPreq > 0)
        b.line(QStringLiteral("and coalesce(ii.info_preq,ii_sup.info_preq) is ") +
               (F.InfoPreq == 1 ? QStringLiteral("not") : QString()) + QStringLiteral(" null"));
    // The null choice wins and makes the dates irrelevant. Otherwise each set limit adds a line
    // and a parameter whose names are built from the suffix: shelf_life gives :min_shelf_life and
    // :max_shelf_life. The suffix therefore has to be different in each call.
    auto dateRange = [&b](bool null, DateTime from, DateTime to, const QString &field, const QString &suffix) {
        if (null) {
            b.line(QStringLiteral("and ") + field + QStringLiteral(" is null"));
            return;
        }
        if (from != 0) {
            b.line(QStringLiteral("and ") + field + QStringLiteral(" >= :min_") + suffix);
            b.param(QStringLiteral("min_") + suffix, Variant::fromDateTime(from));
        }
        if (to != 0) {
            b.line(QStringLiteral("and ") + field + QStringLiteral(" <= :max_") + suffix);
            b.param(QStringLiteral("max_") + suffix, Variant::fromDateTime(to));
        }
    };
    dateRange(F.NullSrok, F.SrokFrom, F.SrokTo, QStringLiteral("cards.shelf_life"), QStringLiteral("shelf_life"));
    dateRange(F.NullSrokSertif, F.SrokSertifFrom, F.SrokSertifTo, QStringLiteral("cards.shelf_life_certificate"),
              QStringLiteral("shelf_life_certificate"));
    // Searched through a sub-select, so one code may lead to several goods records. With
    // CodeGoodsLike the value is wrapped in percent signs: 12 becomes %12% and matches the digits
    // anywhere in the code.
    if (!F.CodeGoods.isEmpty()) {
        b.line(QStringLiteral("and iir.id_goods in (select id from goods where code  ") + op(F.CodeGoodsLike) +
               QStringLiteral(":code_goods)"));
        b.param(QStringLiteral("code_goods"), Variant(likeValue(F.CodeGoods, F.CodeGoodsLike)));
    }
    // The ID is a number from the filter and is written into the text directly; the typed name
    // goes through a parameter.
    if (F.Goods.ID != 0) {
        b.line(QStringLiteral("and iir.id_goods = ") + QString::number(F.Goods.ID));
    } else if (!F.Goods.Text.trimmed().isEmpty()) {
        b.line(QStringLiteral("and goods.name containing :name_goods"));
        b.param(QStringLiteral("name_goods"), Variant(F.Goods.Text.trimmed()));
    }
    if (!F.Seria.isEmpty()) {
        b.line(QStringLiteral("and cards.seria ") + op(F.SeriaLike) + QStringLiteral(":seria"));
        b.param(QStringLiteral("seria"), Variant(likeValue(F.Seria, F.SeriaLike)));
    }
    // One value is compared with three columns, the lot's barcode, its GTIN and the barcode of the
    // goods, and a match in any of them is enough. The placeholder occurs three times, but the
    // parameter is added once, under its name.
    if (!F.BarCode.isEmpty()) {
        const QString o = op(F.BarcodeLike);
        b.line(QStringLiteral("and (cards.barcode ") + o + QStringLiteral(":barcode or cards.GTIN ") + o +
               QStringLiteral(":barcode or  goods.barcode  ") + o + QStringLiteral(":barcode)"));
        b.param(QStringLiteral("barcode"), Variant(likeValue(F.BarCode, F.BarcodeLike)));
    }
    if (!F.Card.isEmpty()) {
        b.line(QStringLiteral("and iir.id_cards ") + op(F.CardLike) + QStringLiteral(":id_cards"));
        b.param(QStringLiteral("id_cards"), Variant(likeValue(F.Card, F.CardLike)));
    }
    // The index decides whether the filter is on, not the text. The box set for the row's storage
    // takes precedence over the general one.
    if (F.NNBoxIndex > 0) {
        b.line(QStringLiteral("and coalesce(ga.box,ga_all.box)  ") + op(F.NNBoxLike) + QStringLiteral(":nnbox"));
        b.param(QStringLiteral("nnbox"), Variant(likeValue(F.NNBox, F.NNBoxLike)));
    }
    // Required means a 1 in either attribute row. The opposite choice needs coalesce, since both
    // joins may find nothing, and missing attributes have to count as not required.
    threeWay(b, F.IsRequired, QStringLiteral("and (ga.isrequired=1 or ga_all.isrequired=1)"),
             QStringLiteral("and (coalesce(ga.isrequired,0)=0 and coalesce(ga_all.isrequired,0)=0)"));
    if (F.NNBoxType > 0)
        b.line(QStringLiteral("and goods.box_type = ") + QString::number(F.NNBoxType));
    // From here on the three-way lists share one scheme: item 1 asks for the property, item 2 for
    // its absence. The first condition comes from one literal and the second from another, so both
    // have to be changed together.
    threeWay(b, F.FiltSertif, QStringLiteral("and cards.certificate is  not  NULL"), QStringLiteral("and cards.certificate is  NULL"));
    threeWay(b, F.IsRecepted, QStringLiteral("and goods.isrecepted = 1"), QStringLiteral("and goods.isrecepted = 0"));
    threeWay(b, F.NeedRecept, QStringLiteral("and goods.isneedrecept = 1"), QStringLiteral("and goods.isneedrecept = 0"));
    threeWay(b, F.FiltAnalize, QStringLiteral("and cards.analize is  not  NULL"), QStringLiteral("and cards.analize is  NULL"));
    threeWay(b, F.FiltRegn, QStringLiteral("and cards.reg_number is  not  NULL"), QStringLiteral("and cards.reg_number is  NULL"));
    threeWay(b, F.FloatBarcode, QStringLiteral("and goods.isfloatbarcode = 1"), QStringLiteral("and goods.isfloatbarcode = 0"));
    threeWay(b, F.IsLiveNeed, QStringLiteral("and goods.isliveneed = 1"), QStringLiteral("and goods.isliveneed = 0"));
    // A lot counts as registered when it carries a registry price of its own or when the procedure
    // joined as rp found one; item 2 requires that both are missing.
    threeWay(b, F.FilterREestr, QStringLiteral("and (cards.price_registry is not NULL or rp.id is not null)"),
             QStringLiteral("and cards.price_registry is null and  rp.id is NULL"));
    threeWay(b, F.IsMarking, QStringLiteral("and cards.ismarking = 1"), QStringLiteral("and cards.ismarking = 0"));
    threeWay(b, F.IndividualOrder, QStringLiteral("and cards.individual_order = 1"),
             QStringLiteral("and cards.individual_order = 0"));
    threeWay(b, F.FilterDivNum, QStringLiteral("and iir.quantity_dnmr is  not  NULL"), QStringLiteral("and iir.quantity_dnmr is  NULL"));
    // The index switches the filter on. Text that is no number is read as 0, so the list then
    // shows goods whose limit is 0.
    if (F.MaxProcentIndex > 0) {
        b.line(QStringLiteral("and goods.maxpercent = :maxpercent"));
        b.param(QStringLiteral("maxpercent"), Variant(numberOrZero(F.MaxProcent)));
    }
    // Here the text itself is the switch: blank means no filter, while "0" looks for rows with a
    // zero rate. Text that is no whole number is also compared as 0.
    if (!F.FiltNDS.trimmed().isEmpty()) {
        b.line(QStringLiteral("and iir.NDS = :NDS"));
        b.param(QStringLiteral("NDS"), Variant(intOrZero(F.FiltNDS)));
    }
    if (!F.FiltNDSOut.trimmed().isEmpty()) {
        b.line(QStringLiteral("and iir.NDS_out = :NDS_out"));
        b.param(QStringLiteral("NDS_out"), Variant(intOrZero(F.FiltNDSOut)));
    }
    // The condition arrives as finished SQL, and its ID set is added along with it, so the two
    // have to come from the same selection of groups.
    if (!F.GoodsGroupsCondition.trimmed().isEmpty()) {
        b.line(QStringLiteral("and ") + F.GoodsGroupsCondition.trimmed());
        out.IDs.Add(&F.GoodsGroupsIDs);
    }
    // The columns passed are the goods ID, code and name the set may be matched by, and the last
    // argument is a prefix of its own. The filter brings its own parameters; a set that yields no
    // condition adds nothing.
    if (F.GoodsSetRows) {
        const TNNSQLFilter set = GetSQLFilter(QStringLiteral("iir.id_goods"), QStringLiteral("goods.code"),
                                              QStringLiteral("goods.name"), F.GoodsSetRows, QStringLiteral("nnset"));
        if (!set.Condition.isEmpty()) {
            b.line(QStringLiteral("and ") + set.Condition);
            for (const auto &p : set.Params)
                b.param(p.first, p.second);
        }
    }
    // Storage: element, text, or the tree with some but not all checked.
    if (F.Storage.ID != 0) {
        b.line(QStringLiteral("and ii.id_storage = ") + QString::number(F.Storage.ID));
    } else if (!F.Storage.Text.trimmed().isEmpty()) {
        b.line(QStringLiteral("and ii.id_storage in (select id from orgs where name containing :name_storage)"));
        b.param(QStringLiteral("name_storage"), Variant(F.Storage.Text.trimmed()));
    } else if (F.Storages.Some() && !F.Storages.AllChecked) {
        // Reached when neither an element nor a text is given. A tree with everything checked is
        // skipped, as it would not narrow the list.
        b.line(QStringLiteral("and  ") + b.tree(QStringLiteral("ii.id_storage"), F.Storages, QStringLiteral("ListStorages")));
    }
    // The tree holds parent organisations, so its condition is placed inside a sub-select that
    // turns them into storages. It is added on top of the storage filter, not instead of it.
    if (F.ParentOrgs.Some())
        b.line(QStringLiteral("and ii.id_storage in (select id from orgs where ") +
               b.tree(QStringLiteral("id_parent_org"), F.ParentOrgs, QStringLiteral("ListParentOrgs")) + QLatin1Char(')'));
    // Reference field + tree pairs: element, text (a sub-select by name), tree.
    struct Pair
    {
        // References into F, which saves copying the trees; the array is used within this
        // function, while F is still alive.
        const TCardsRefFilter &ref;
        const TCardsTreeFilter &tree;
        // True where a fully checked tree means "no filter". Where it is false, a fully checked
        // tree still adds its condition.
        bool notAll;
        QString field, nameCond, param, tag;
    };
    // A row of the table gives the two controls, the notAll flag, the column, the ready condition
    // for typed text, its parameter name and the tag of the tree. Parameter names and tags are
    // unique in the statement; a new pair has to keep to that.
    const Pair pairs[] = {
        {F.StorageFirst, F.StoragesFirst, false, QStringLiteral("cards.id_storage"),
         QStringLiteral("and exists(select id from orgs where id = cards.id_storage and name containing :name_storage_first)"),
         QStringLiteral("name_storage_first"), QStringLiteral("ListStoragesFirst")},
        {F.OrgLast, F.OrgsLast, true, QStringLiteral("ii.id_orgs"),
         QStringLiteral("and exists(select id from orgs where id = ii.id_orgs and name containing :name_org_last)"),
         QStringLiteral("name_org_last"), QStringLiteral("ListOrgsLast")},
        {F.OrgFirst, F.OrgsFirst, false, QStringLiteral("cards.id_orgs"),
         QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_org_first)"),
         QStringLiteral("name_org_first"), QStringLiteral("ListOrgsFirst")},
        {F.DocReasonFirst, F.DocReasonsSup, false, QStringLiteral("ii_sup.id_doc_reasons"),
         QStringLiteral("and exists(select id from doc_reasons where id = ii_sup.id_doc_reasons and name containing "
                        ":name_doc_reason_first)"),
         QStringLiteral("name_doc_reason_first"), QStringLiteral("ListDocReasonsSup")},
        {F.DocReasonLast, F.DocReasonsLast, true, QStringLiteral("ii.id_doc_reasons"),
         QStringLiteral("and exists(select id from doc_reasons where id = ii.id_doc_reasons and name containing "
                        ":name_doc_reason_last)"),
         QStringLiteral("name_doc_reason_last"), QStringLiteral("ListDocReasonsLast")},
    };
    // One of the three branches applies at most, in the order element, text, tree. A chosen ID
    // therefore makes the text and the checked tree of the same pair irrelevant.
    for (const Pair &p : pairs) {
        if (p.ref.ID != 0) {
            b.line(QStringLiteral("and ") + p.field + QStringLiteral(" = ") + QString::number(p.ref.ID));
        } else if (!p.ref.Text.trimmed().isEmpty()) {
            b.line(p.nameCond);
            b.param(p.param, Variant(p.ref.Text.trimmed()));
        } else if (p.tree.Some() && !(p.notAll && p.tree.AllChecked)) {
            b.line(QStringLiteral("and  ") + b.tree(p.field, p.tree, p.tag));
        }
    }
    // The name is compared directly, without a sub-select, because producers is already joined to
    // the row.
    if (F.Producer.ID != 0) {
        b.line(QStringLiteral("and cards.id_producers = ") + QString::number(F.Producer.ID));
    } else if (!F.Producer.Text.trimmed().isEmpty()) {
        b.line(QStringLiteral("and producers.name containing :name_producer"));
        b.param(QStringLiteral("name_producer"), Variant(F.Producer.Text.trimmed()));
    }
    // Filters by the parent of the lot's producer. The ID branch looks the producer up again,
    // while the text branch starts from the producers row already joined and searches the parent's
    // name.
    if (F.ProducerParent.ID != 0) {
        b.line(QStringLiteral("and exists(select id from producers where id=cards.id_producers and id_parent = ") +
               QString::number(F.ProducerParent.ID) + QLatin1Char(')'));
    } else if (!F.ProducerParent.Text.trimmed().isEmpty()) {
        b.line(QStringLiteral("and exists(select a.id from producers a where a.id = producers.id_parent and a.name "
                              "containing :name_producer_parent)"));
        b.param(QStringLiteral("name_producer_parent"), Variant(F.ProducerParent.Text.trimmed()));
    }
    // Goods can belong to several groups, so the test is an "exists" over the link table and not a
    // join, which would repeat rows. The first pattern takes the checked IDs in place of %s; the
    // second is the form for goods in no group.
    if (F.AssortGroups.Some()) {
        out.IDs.Add(0, QStringLiteral("ListAssortGroups"), F.AssortGroups.Checked);
        b.line(QStringLiteral("and  ") +
               GenIDsInSQLFormat(QStringLiteral("exists(select id_assort_groups from assort_groups_goods where "
                                                "id_goods=goods.id and id_assort_groups %s)"),
                                 QStringLiteral("not exists(select id_assort_groups from assort_groups_goods where "
                                                "id_goods=goods.id)"),
                                 F.AssortGroups.Checked, QStringLiteral("ListAssortGroups"))
                   .trimmed());
    }
    // ---- rejected series
    if (F.MinDateBadSeria != 0 || F.MaxDateBadSeria != 0 || F.FilterBadSeries) {
        // Reached through the flag or through either date, so a date alone is enough to turn the
        // filter on. The caller sees the flag set after the call.
        F.FilterBadSeries = true;
        const QString words = F.BadSeriesParamExclude.trimmed();
        if (!words.isEmpty()) {
            int i = 0;
            // Commas and semicolons both separate words. Each word becomes a line and a parameter
            // numbered from 0, so "x;y" gives bs_not_param0 with %X% and bs_not_param1 with %Y%.
            // The column is put in upper case like the words, which makes the comparison ignore
            // case; a series has to be free of all the words to stay.
            for (const QString &w : words.split(QRegularExpression(QStringLiteral("[,;]")))) {
                const QString name = QStringLiteral("bs_not_param") + QString::number(i++);
                b.line(QStringLiteral("and upper(bs.param) not like :") + name);
                b.param(name, Variant(QLatin1Char('%') + w.toUpper() + QLatin1Char('%')));
            }
        }
        // Type 1 uses the date the letter was registered, any other the date of the letter itself.
        const QString field = F.BadSeriaDateType == 1 ? QStringLiteral("bsl.date_reg") : QStringLiteral("bsl.date_doc");
        if (F.MinDateBadSeria != 0) {
            b.line(QStringLiteral("and ") + field + QStringLiteral(">=:mindatebadseria"));
            b.param(QStringLiteral("mindatebadseria"), Variant::fromDateTime(F.MinDateBadSeria));
        }
        if (F.MaxDateBadSeria != 0) {
            b.line(QStringLiteral("and ") + field + QStringLiteral("<=:maxdatebadseria"));
            b.param(QStringLiteral("maxdatebadseria"), Variant::fromDateTime(F.MaxDateBadSeria));
        }
        // Belongs to the rejected-series block, so the choice has no effect while that filter is
        // off. The lot counts as checked when cards_checked has a row with its ID.
        if (F.IsChecked > 0)
            b.line(QStringLiteral("and cards_checked.id is ") + (F.IsChecked == 1 ? QStringLiteral("not") : QString()) +
                   QStringLiteral(" null"));
    }
    // An index outside the table falls back to 0, the order by goods code, so the array is not
    // read past its end.
    const int order = F.Order >= 0 && F.Order < int(std::size(Orders)) ? F.Order : 0;
    // Has to be the last line added, because the conditions and the order are passed on as one
    // text. The clauses are plain ASCII, unlike the captions, so Latin-1 is enough.
    b.line(QString::fromLatin1(Orders[order][1]));
    // The rows' keys sorted first, their columns read afterwards (KeySortedSelect.h).
    TKeySortedSelect keyed;
    keyed.SelectList = selectList;
    keyed.From = from;
    keyed.FirstJoin = 1;
    // The invoice row's ID identifies a line of the browser: the keys are sorted first and the
    // columns are then read for them.
    keyed.RowKey = QStringLiteral("iir.id");
    // Brings the row table back under its usual alias by joining it to the sorted keys, so the
    // joins and the select list that mention iir stay valid when the columns are read.
    keyed.RowHead = {QStringLiteral("left join in_invoices_rows iir on iir.id = k.k_id")};
    keyed.ConditionsAndOrder = b.text();
    // Params and IDs were filled by the builder along the way; the text is the last part of the
    // statement to be set.
    out.SQL = KeySortedSelectSQL(keyed);
    return out;
}
