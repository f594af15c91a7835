/*
 * Pairs a wide SQL statement with a price test that runs in C++ on the fetched records.
 * BuildCheckBadFirstCenaSQL joins column lists, joins and filters into one text.
 * PrepareCheckBadFirstCenaThread loads it into a TDBThread and installs the callbacks. For a
 * fetched record OnGetRecord calls CheckMaxPriceRow, and an accepted record leaves its limits in
 * thread parameters, from which OnPostRecord takes them for CompleteMaxPriceRow. Test and
 * completion look columns up by name, so the suffixes given in the statement and the names read
 * later must stay in step.
 */
#include "CheckBadFirstCenaQuery.h"

#include "DBThread.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DataSet.h"
#include "Field.h"
#include "FibHelpers.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"

#include <QSet>

namespace {

// Lot fields, each named field + "_CARDS".
const QStringList kCardFields = {
    QStringLiteral("ID_IN_INVOICES_ROWS"), QStringLiteral("SERIA"), QStringLiteral("PRICE_FIRST"), QStringLiteral("PRICE_REGISTRY"),
    QStringLiteral("CERTIFICATE"), QStringLiteral("ANALIZE"), QStringLiteral("ID_PRODUCERS"), QStringLiteral("ID_CERTIFIERS"),
    QStringLiteral("ID_CERTIFIERS_ANALIZE"), QStringLiteral("DATE_CERTIFICATE"), QStringLiteral("DATE_ANALIZE"),
    QStringLiteral("CUSTOMS_DECLARATION"), QStringLiteral("DATE_PASSPORT"), QStringLiteral("PASSPORT"), QStringLiteral("GOST"),
    QStringLiteral("GRADE"), QStringLiteral("ARTICLE_CARD"), QStringLiteral("REG_NUMBER"), QStringLiteral("ID_DB_USERS"),
    QStringLiteral("ACTION_LAB"), QStringLiteral("SHELF_LIFE"), QStringLiteral("SHELF_LIFE_CERTIFICATE"), QStringLiteral("PRICE"),
    QStringLiteral("ID_ORGS"), QStringLiteral("NDS"), QStringLiteral("DATE_DOC"), QStringLiteral("ID_DOC_REASONS"),
    QStringLiteral("BARCODE"), QStringLiteral("GTIN"), QStringLiteral("NUMBER_DOC"), QStringLiteral("ID_STORAGE"),
    QStringLiteral("ISMARKING"), QStringLiteral("INDIVIDUAL_ORDER"), QStringLiteral("DATE_PRODUCER_OUT")};

// The lot's primary receipt document and row, each named field + "_SUPPLIER".
const QStringList kSupplierDocFields = {
    QStringLiteral("NUMBER_DOC"), QStringLiteral("NUMBER_DOC_ORGS"), QStringLiteral("DATE_DOC"), QStringLiteral("DATE_DOC_ORGS"),
    QStringLiteral("DATE_FACT_ORGS"), QStringLiteral("NUMBER_FACT_ORGS"), QStringLiteral("ID_STORAGE"), QStringLiteral("ID_DOC_REASONS"),
    QStringLiteral("PAY_DEADLINE"), QStringLiteral("ID_DB_USERS"), QStringLiteral("ID_ORGS"), QStringLiteral("ID_ORGS_CONSIGNOR"),
    QStringLiteral("ID_ORGS_SOURCE_OF_FINANCE"), QStringLiteral("ID_ORGS_AGENT"), QStringLiteral("DATE_SHIPPING"),
    QStringLiteral("INFO_ORG"), QStringLiteral("INFO_STORAGE"), QStringLiteral("INFO_REASON"), QStringLiteral("TIME_DOC"),
    QStringLiteral("DOC_STATUS"), QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_PRICE_OUT"), QStringLiteral("SUMMARY_NDS"),
    QStringLiteral("SUMMARY_NDS_OUT"), QStringLiteral("ID_IN_ORGS_CONTRACTS"), QStringLiteral("CASH_SERIAL_NUM"),
    QStringLiteral("CASH_SESSION"), QStringLiteral("ID_IMPORT_INVOICES"), QStringLiteral("ID_DB_USERS_CREATE"),
    QStringLiteral("CASH_NUMBER_DOC"), QStringLiteral("REGDT_CREATED"), QStringLiteral("INFO_PREQ")};
// Shares the "_SUPPLIER" suffix with kSupplierDocFields, so a name may stand in just one of the
// two lists; in both it would give two result columns with the same name.
const QStringList kSupplierRowFields = {
    QStringLiteral("ID_IN_INVOICES"), QStringLiteral("ID_CARDS"),   QStringLiteral("ID_GOODS"),
    QStringLiteral("QUANTITY"),       QStringLiteral("QUANTITY_DNMR"), QStringLiteral("PLACE_CAP"),
    QStringLiteral("PRICE"),          QStringLiteral("PRICE_OUT"),  QStringLiteral("NDS"),
    QStringLiteral("NDS_OUT"),        QStringLiteral("ID_IMPORT_INVOICES_ROWS"), QStringLiteral("PLACE_CAP1"),
    QStringLiteral("COMMENTS"),       QStringLiteral("CASH_SECTION")};

// Goods fields, each named field + "_GOODS".
const QStringList kGoodsFields = {
    QStringLiteral("NAME"),      QStringLiteral("CODE"),      QStringLiteral("UNITS"),      QStringLiteral("ISLIVENEED"),
    QStringLiteral("ISNARCOTIC"), QStringLiteral("ISRECEPTED"), QStringLiteral("MAXPERCENT"), QStringLiteral("DNMR"),
    QStringLiteral("PLACE_CAP"), QStringLiteral("PLACE_CAP1"), QStringLiteral("MNN"),        QStringLiteral("ISDISABLED"),
    QStringLiteral("ID_PRODUCERS"), QStringLiteral("BOX_TYPE")};

// These lines are appended to a select list that has already begun, joined by line breaks alone,
// so each one has to bring its own leading comma. The first_nacen_type and
// first_perc_formula_gnvls lines try the storage first and then its parent organization; a Null
// that is left after that is resolved in orSetting.
const char *const kNamedColumns[] = {
    ",get_rational_norm_string(iir.quantity,iir.quantity_dnmr) as quantity_string",
    ",bal.balance,bal.balance_dnmr",
    ",get_rational_norm_string(bal.balance,bal.balance_dnmr) as balance_string",
    ",producers.name as name_producer,countries.name as name_country",
    ",st.is_wholesale as is_wholesale_storage",
    ",o.name as name_org,o.code as code_org,o.code1 as code1_org",
    ",o_sup.name as name_org_first,o_sup.code as code_org_first,o_sup.code1 as code1_org_first",
    ",st.name as name_storage,st.code as code_storage,st.code1 as code1_storage",
    ",coalesce(st.first_nacen_type,(select first_nacen_type from orgs where id = st.id_parent_org)) as first_nacen_type",
    ",coalesce(st.first_perc_formula_gnvls,(select first_perc_formula_gnvls from orgs where id = st.id_parent_org))"
    " as first_perc_formula_gnvls",
    ",st_sup.name as name_storage_first,st_sup.code as code_storage_first,st_sup.code1 as code1_storage_first",
    ",(select name from doc_reasons where id = ii.id_doc_reasons) as name_doc_reason",
    ",(select code from doc_reasons where id = ii.id_doc_reasons) as code_doc_reason",
    ",(select name from doc_reasons where id = cards.id_doc_reasons) as name_doc_reason_first",
    ",(select code from doc_reasons where id = cards.id_doc_reasons) as code_doc_reason_first",
    ",(select in_invoices_color from doc_reasons where id = cards.id_doc_reasons) as in_invoices_color",
    ",(select in_invoices_color_font from doc_reasons where id = cards.id_doc_reasons) as in_invoices_color_font",
    ",iir_b.isenabled as blockisenabled,iir_b.regdt as block_regdt",
    ",cards_checked.id as id_cards_checked,cards_checked.regdt as dt_cards_checked",
    ",(select name from orgs where id = cards.id_certifiers) as name_certifiers",
    ",(select name from orgs where id = cards.id_certifiers_analize) as name_certifiers_analize",
};

// The order matters: Get_Registry_price takes its arguments from iir, cards, ii and goods, so it
// has to follow their joins. Plain joins drop a receipt row that has no document, goods, storage
// or in_invoices_rows_reg record, while the left joins keep a row whose lot, supplier or producer
// is absent. The closing "where 1=1" lets the optional filters start with "and", whichever of them
// comes first.
const char *const kSources[] = {
    "from in_invoices_rows iir",
    "join in_invoices ii on iir.id_in_invoices = ii.id",
    "join goods on iir.id_goods = goods.id",
    "join orgs st on ii.id_storage = st.id",
    "join in_invoices_rows_reg bal on iir.id=bal.id_in_invoices_rows",
    "left join cards on iir.id_cards = cards.id",
    "left join in_invoices_rows iir_sup on cards.id_in_invoices_rows = iir_sup.id",
    "left join in_invoices ii_sup on iir_sup.id_in_invoices = ii_sup.id",
    "left join orgs o on ii.id_orgs = o.id",
    "left join orgs o_sup on cards.id_orgs = o_sup.id",
    "left join orgs st_sup on cards.id_storage = st_sup.id",
    "left join cards_checked on cards.id = cards_checked.id",
    "left join producers on cards.id_producers = producers.id",
    "left join countries on producers.id_countries = countries.id",
    "left join Get_Registry_price(iir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
    "coalesce(cards.date_producer_out,cards.date_doc,ii.date_doc),goods.isliveneed) rp on 1=1",
    "left join in_invoices_rows_block iir_b on iir.id = iir_b.id",
    "where 1=1",
};

// Indexed by TCheckBadFirstCenaParams::Sort, so the positions must match
// CheckBadFirstCenaSortItems. Entry 0 is the unsorted choice and adds no text.
const char *const kOrders[] = {"", "order by id_cards", "order by code_goods", "order by name_goods",
                               "order by name_storage,name_goods", "order by ii.date_doc desc"};

// Result fields that the statement does not select. CompleteMaxPriceRow fills them by these same
// names, and it skips a name that is not found, so a spelling that differs here would leave the
// column empty without an error.
const char *const kAddedFloats[] = {"PERCENT",    "PERCENT_FIRST",  "PERCENT_SUP",  "PERCENT_REGISTRY",
                                    "MAXPERCENT", "MAXPERCENT_OPT", "MAXPRICE_OUT", "MAXPRICE_OUT_REG"};

// Gives a null pointer when the record has no such column, which the readers below treat like a
// Null value. A column renamed in the statement therefore raises no error; the test just goes on
// with 0.
Field *fieldOf(const DataSet &ds, const char *name) { return ds.FindField(QLatin1String(name)); }
Currency moneyOf(const DataSet &ds, const char *name)
{
    Field *f = fieldOf(ds, name);
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}
double floatOf(const DataSet &ds, const char *name)
{
    Field *f = fieldOf(ds, name);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}
// Suits flags and whole VAT percents: the value is cut to 16 bits, and a missing or Null one
// becomes 0, so an unknown flag counts as not set.
qint16 shortOf(const DataSet &ds, const char *name)
{
    Field *f = fieldOf(ds, name);
    return f && !f->IsNull() ? qint16(f->AsInteger()) : qint16(0);
}
// The storage's value, or the setting when the storage has none (Null only).
qint16 orSetting(const DataSet &ds, const char *name, qint16 setting)
{
    // Differs from shortOf in the fallback alone: a stored 0 is returned as 0, and with a setting
    // of 2 just a Null or missing field gives 2.
    Field *f = fieldOf(ds, name);
    return f && !f->IsNull() ? qint16(f->AsInteger()) : setting;
}

// The receipt document's own fields that the row does not have (the row's win).
QString documentOwnFields(fb::Database *db)
{
    // Names are compared in upper case, so a difference in letter case between the two tables does
    // not let a duplicate through.
    QSet<QString> rowNames;
    for (const auto &f : uib::UIBGetTableFields(db, QStringLiteral("IN_INVOICES_ROWS")))
        rowNames.insert(f.FieldName.toUpper());
    // Comes out as ",ii.A,ii.B", ready to follow "iir.*". ID is in both tables, so the document's
    // ID is left out here and stays reachable as the row's ID_IN_INVOICES.
    QString s;
    for (const auto &f : uib::UIBGetTableFields(db, QStringLiteral("IN_INVOICES")))
        if (!rowNames.contains(f.FieldName.toUpper()))
            s += QStringLiteral(",ii.") + f.FieldName;
    return s;
}

} // namespace

// The position in this list is the value of Sort: item 5, by receipt date descending, selects
// "order by ii.date_doc desc" in kOrders. Insert, remove or move entries in both lists together.
QStringList CheckBadFirstCenaSortItems()
{
    return {QStringLiteral("Без сортировки"),         QStringLiteral("По № карточки"),
            QStringLiteral("По коду"),                QStringLiteral("По наименованию"),
            QStringLiteral("По наименованию склада"), QStringLiteral("По дате прихода (убыв.)")};
}

TMaxPriceRates CurrentMaxPriceRates()
{
    TMaxPriceRates r;
    // Both the module and its settings object may be absent; the rates then keep the zeros of
    // TMaxPriceRates.
    if (TDM *dm = DM(); dm && dm->Ini()) {
        r.FirstNacenType = qint16(dm->Ini()->FirstNacenType());
        r.FirstPercentFormulaGNVLS = qint16(dm->Ini()->FirstPercentFormulaGNVLS());
    }
    return r;
}

// Builds the text from top to bottom: select list, sources, filters, order. A filter's text and
// its parameter are added in the same branch, so the statement has no placeholder without a value.
// The connection is used to read the table structures from which the column lists are made.
TCheckBadFirstCenaSQL BuildCheckBadFirstCenaSQL(const TCheckBadFirstCenaParams &P, fb::Database *db)
{
    TCheckBadFirstCenaSQL q;
    QStringList s;
    // The row's own columns come first and without a suffix; the later groups are renamed with
    // suffixes so that PRICE of the row, PRICE_CARDS of the lot and PRICE_RP of the register can
    // be told apart by name.
    s << QStringLiteral("select iir.*") + documentOwnFields(db);
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("CARDS"), kCardFields, {}, QStringLiteral("cards"), QStringLiteral("CARDS"));
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("GET_REGISTRY_PRICE"),
                                                 {QStringLiteral("PRICE"), QStringLiteral("ID"), QStringLiteral("REG_DATE"),
                                                  QStringLiteral("INPUT_DATE")},
                                                 {}, QStringLiteral("rp"), QStringLiteral("RP"));
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("IN_INVOICES"), kSupplierDocFields, {}, QStringLiteral("ii_sup"),
                                                 QStringLiteral("SUPPLIER"));
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("IN_INVOICES_ROWS"), kSupplierRowFields, {},
                                                 QStringLiteral("iir_sup"), QStringLiteral("SUPPLIER"));
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("GOODS"), kGoodsFields, {}, QStringLiteral("goods"), QStringLiteral("GOODS"));
    for (const char *line : kNamedColumns)
        s << QString::fromUtf8(line);
    // Without a data module the statement is still complete, but it lacks the additional price and
    // goods group columns. The fragments made here join the select list with no separator other
    // than a line break, so they must begin with a comma themselves, and they must come before
    // kSources.
    if (TDM *dm = DM()) {
        const QString adv = dm->Stock().GetAdvPricesInSQL(QStringLiteral("iir.id_cards"), QStringLiteral("adv_prices_in"));
        if (!adv.trimmed().isEmpty())
            s << adv;
        s << dm->RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("goods_groups_code"));
        s << dm->RefLookups().Groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups"));
    }
    for (const char *line : kSources)
        s << QString::fromUtf8(line);
    // The bound is inclusive: documents dated on the start date itself are read.
    if (P.MinDate != 0) {
        s << QStringLiteral("and ii.date_doc>=:p_min_date");
        q.Params.emplace_back(QStringLiteral("p_min_date"), Variant::fromDateTime(P.MinDate));
    }
    if (P.NotNullBalance)
        s << QStringLiteral("and bal.balance>0 and bal.balance_isnot0 = 1");
    // Values other than 1 and 2 add no condition, so both kinds of goods are read.
    if (P.LiveNeed == 1)
        s << QStringLiteral("and goods.isliveneed = 1");
    else if (P.LiveNeed == 2)
        s << QStringLiteral("and goods.IsLiveNeed = 0");
    // A chosen ID wins over the typed name. The name is matched as a part of the storage name
    // without regard to case, so it may select several storages; a text of blanks alone sets no
    // filter.
    if (P.StorageID != 0) {
        s << QStringLiteral("and ii.id_storage = :id_storage");
        q.Params.emplace_back(QStringLiteral("id_storage"), Variant(P.StorageID));
    } else if (!P.StorageText.trimmed().isEmpty()) {
        s << QStringLiteral("and ii.id_storage in (select id from orgs where name containing :name_storage)");
        q.Params.emplace_back(QStringLiteral("name_storage"), Variant(P.StorageText.trimmed()));
    }
    // An index outside the list leaves the rows unsorted instead of reading past kOrders. The
    // clause has to be the last piece, after the filters.
    if (P.Sort > 0 && P.Sort < int(std::size(kOrders)))
        s << QString::fromLatin1(kOrders[P.Sort]);
    q.SQL = s.join(QLatin1Char('\n'));
    return q;
}

// Limits is filled before the comparison, so the caller has the four limits for a rejected row
// too. The record is only read, which lets the test run before it is known whether the row enters
// the result.
bool CheckMaxPriceRow(const DataSet &rec, const TMaxPriceRates &R, bool WithRegistry, TMaxSalePrices &Limits)
{
    TMaxSalePriceInput in;
    // The goods' own percent has the "_GOODS" suffix, which keeps it apart from the added
    // MAXPERCENT field that receives the computed limit.
    in.GoodsMaxPercent = floatOf(rec, "MAXPERCENT_GOODS");
    in.PriceIn = moneyOf(rec, "PRICE_CARDS");
    in.PriceFirst = moneyOf(rec, "PRICE_FIRST_CARDS");
    // Two register prices go into the calculation: the one Get_Registry_price found for the goods,
    // and the one stored with the lot.
    in.PriceRegistry = moneyOf(rec, "PRICE_RP");
    in.PriceRegistryInvoice = moneyOf(rec, "PRICE_REGISTRY_CARDS");
    // Names without a suffix, such as NDS_OUT and PRICE_OUT, are those of the receipt row being
    // tested.
    in.NdsOut = shortOf(rec, "NDS_OUT");
    in.NdsIn = shortOf(rec, "NDS");
    in.IsLiveNeed = shortOf(rec, "ISLIVENEED_GOODS");
    in.IsNarcotic = shortOf(rec, "ISNARCOTIC_GOODS");
    in.IsWHSStorage = shortOf(rec, "IS_WHOLESALE_STORAGE");
    // Last step of a three-level choice: storage, parent organization, settings. With Null at the
    // storage and 2 at the parent the statement already delivers 2; R is used when both are Null.
    in.FirstNacenType = orSetting(rec, "FIRST_NACEN_TYPE", R.FirstNacenType);
    in.FirstPercentFormulaGNVLS = orSetting(rec, "FIRST_PERC_FORMULA_GNVLS", R.FirstPercentFormulaGNVLS);
    Limits = GetMaxSalePrices(in);
    return IsAboveMaxSalePrice(moneyOf(rec, "PRICE_OUT"), Limits, WithRegistry);
}

// Works on a record that has already passed the test. The limits are taken as given and not
// computed again, while the mark-ups are derived from the prices of the row itself.
void CompleteMaxPriceRow(DataSet &row, const TMaxSalePrices &Limits, const TMaxPriceRates &R)
{
    // A field that the data set lacks is skipped, so the function also works on a set that carries
    // just some of the added columns.
    auto set = [&row](const char *name, double v) {
        if (Field *f = fieldOf(row, name))
            f->SetAsFloat(v);
    };
    set("MAXPRICE_OUT", Limits.MaxPriceOut.toDouble());
    set("MAXPRICE_OUT_REG", Limits.MaxPriceOutReg.toDouble());
    set("MAXPERCENT", Limits.MaxPercent);
    set("MAXPERCENT_OPT", Limits.MaxPercentOpt);

    const Currency priceOut = moneyOf(row, "PRICE_OUT"), priceIn = moneyOf(row, "PRICE_CARDS");
    const Currency priceFirst = moneyOf(row, "PRICE_FIRST_CARDS");
    const Currency priceRp = moneyOf(row, "PRICE_RP"), priceReg = moneyOf(row, "PRICE_REGISTRY_CARDS");
    // VAT is a whole percent: with ndsIn 10 and a producer price of 100, firstWithVat below is
    // 110, the base against which the purchase price is measured. With no positive producer price
    // there is no base, and PERCENT_SUP is set to a fixed 100.
    const qint16 ndsOut = shortOf(row, "NDS_OUT"), ndsIn = shortOf(row, "NDS_CARDS");
    // the purchase price over the producer price with its VAT
    const double firstWithVat = priceFirst.toDouble() * (1 + ndsIn / 100.0);
    set("PERCENT_SUP", priceFirst > Currency() ? GetPercent(priceIn.toDouble(), firstWithVat, -2) : 100.0);
    set("PERCENT", CalcMarkupPercentByNacenType(ndsOut, ndsIn, priceOut, priceIn));
    set("PERCENT_FIRST",
        zvRoundTo(GetFirstPercent(priceOut, priceIn, priceFirst, priceRp, priceReg, ndsOut, ndsIn, shortOf(row, "ISLIVENEED_GOODS"),
                                  shortOf(row, "IS_WHOLESALE_STORAGE"), orSetting(row, "FIRST_NACEN_TYPE", R.FirstNacenType),
                                  orSetting(row, "FIRST_PERC_FORMULA_GNVLS", R.FirstPercentFormulaGNVLS)),
                  -2));
    // One base is picked from the two register prices. If it is not positive, PERCENT_REGISTRY
    // gets the fixed 100 instead of a percent of nothing.
    const Currency base = GetRegistryPriceByPriority(priceRp, priceReg);
    set("PERCENT_REGISTRY", base > Currency() ? GetPercent(priceOut.toDouble(), base.toDouble(), -1) : 100.0);
}

// Sets the thread up but does not start it. The callbacks hold copies of what they need, so P and
// the local variables may go away once this returns.
void PrepareCheckBadFirstCenaThread(const TCheckBadFirstCenaParams &P, TDBThread &Thread, fb::Database *db)
{
    const TCheckBadFirstCenaSQL q = BuildCheckBadFirstCenaSQL(P, db);
    Thread.AddSQL(q.SQL);
    for (const auto &p : q.Params)
        Thread.SetParam(p.first, p.second);
    // These fields must be in the result before rows arrive, because OnPostRecord writes into
    // them.
    for (const char *name : kAddedFloats)
        Thread.AddField(QString::fromLatin1(name), ftFloat, 0, fkData);
    Thread.AddField(QStringLiteral("BOX_TYPE_NAME"), ftString, 50, fkData);

    // Captured by value in both callbacks, so the test and the completion of a row use the same
    // fallback values even if the settings change during the run.
    const TMaxPriceRates rates = CurrentMaxPriceRates();
    const bool withRegistry = P.WithRegistry;
    // Both counters start at 0 because the callbacks add to the stored value and the progress text
    // reads them. Keeping them as thread parameters lets separate callbacks share them.
    Thread.SetParam(QStringLiteral("ROWS_READ"), Variant(qint64(0)));
    Thread.SetParam(QStringLiteral("ROWS_FOUND"), Variant(qint64(0)));
    Thread.OnGetRecord = [rates, withRegistry](TDBThread *Sender, DataSet *ds, bool &CanAdd) {
        // Counted before the test, so rejected rows are included in the number of rows passed.
        Sender->SetParam(QStringLiteral("ROWS_READ"), Variant(Sender->GetParam(QStringLiteral("ROWS_READ")).toInt64() + 1));
        TMaxSalePrices limits;
        CanAdd = CheckMaxPriceRow(*ds, rates, withRegistry, limits);
        // A rejected row leaves here, before the found counter and the stored limits are touched.
        if (!CanAdd)
            return;
        Sender->SetParam(QStringLiteral("ROWS_FOUND"), Variant(Sender->GetParam(QStringLiteral("ROWS_FOUND")).toInt64() + 1));
        // Hands the limits over to OnPostRecord. There is one slot per limit and not one per row,
        // so a kept row has to be completed before the next one is accepted.
        Sender->SetParam(QStringLiteral("MAXPRICE_OUT"), Variant(limits.MaxPriceOut));
        Sender->SetParam(QStringLiteral("MAXPRICE_OUT_REG"), Variant(limits.MaxPriceOutReg));
        Sender->SetParam(QStringLiteral("MAXPERCENT"), Variant(limits.MaxPercent));
        Sender->SetParam(QStringLiteral("MAXPERCENT_OPT"), Variant(limits.MaxPercentOpt));
    };
    // Reads back the limits left by OnGetRecord under the same four names; a name changed in one
    // callback must be changed in the other.
    Thread.OnPostRecord = [rates](TDBThread *Sender, DataSet *ds) {
        TMaxSalePrices limits;
        limits.MaxPriceOut = Sender->GetParam(QStringLiteral("MAXPRICE_OUT")).toCurrency();
        limits.MaxPriceOutReg = Sender->GetParam(QStringLiteral("MAXPRICE_OUT_REG")).toCurrency();
        limits.MaxPercent = Sender->GetParam(QStringLiteral("MAXPERCENT")).toDouble();
        limits.MaxPercentOpt = Sender->GetParam(QStringLiteral("MAXPERCENT_OPT")).toDouble();
        CompleteMaxPriceRow(*ds, limits, rates);
    };
    // After 500 rows read and 12 kept, the text shows 500 as passed and 12 as found. The data set
    // argument is not needed, since both numbers come from the thread parameters.
    Thread.OnSetProgressTextAdvancedFunc = [](TDBThread *Sender, DataSet *) {
        return QStringLiteral("Чтение данных, пройдено: ") + QString::number(Sender->GetParam(QStringLiteral("ROWS_READ")).toInt64())
               + QStringLiteral(", найдено: ") + QString::number(Sender->GetParam(QStringLiteral("ROWS_FOUND")).toInt64());
    };
}
