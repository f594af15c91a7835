/*
 * Loads the lots that still have a balance for the stock-card window and works out their mark-ups
 * and maximum prices. BuildNakladFromKartQuery turns the filter into one select with bound values
 * and ID lists; the columns to be computed afterwards are selected as typed Nulls. Once the base
 * class's Execute is done, the thread fills them record by record with NakladFromKartCalcRecord,
 * and only then may NakladFromKartKeepAboveMax drop rows, because it compares with the maxima just
 * stored. The calculation works on the fields of the current record and leaves Edit and Post to
 * its callers.
 */
#include "NakladFromKartQuery.h"

#include "DM.h"
#include "RefLookups.h"
#include "DataSet.h"
#include "ExceptionWarning.h"
#include "Field.h"
#include "MyDBIniFile.h"
#include "ServiceRegistry.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "Rounding.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

const char kNoStorage[] = "Вы не выбрали ни одного склада.";
const char kStopped[] = "Операция остановлена";

// The select list before the register-price columns. The lot's first receipt (its supplier,
// date, price and rate) is read from the joined rows ir_f and i_f, which are the rows the card's
// computed columns look up, and every name from a joined row, so that no column runs a look-up
// of its own per lot.
const char *const kSelectHead[] = {
    "select i.id,i.date_doc,i.time_doc,i.number_doc,i.number_doc_orgs,i.id_storage,i.id_doc_reasons",
    ",i.id_orgs,i.date_shipping",
    ",i_f.id_orgs as id_orgs_f",
    ",o.name as name_orgs",
    ",o_f.name as name_orgs_f",
    ",ir.id as id_in_invoices_rows",
    ",ir_f.id as id_in_invoices_rows_f",
    ",i_f.id as id_in_invoices_f",
    ",ir.id_cards",
    ",coalesce(ir_f.price,ir.price) as price,coalesce(ir_f.nds,ir.nds) as nds",
    ",i_f.date_doc as date_doc_f",
    ",ir.price_out,ir.nds_out",
    ",ir.price_out as price_out_old",
    ",ir.place_cap,ir.place_cap1",
    ",cards.seria,cards.price_first,cards.shelf_life,cards.certificate,cards.analize",
    ",cards.id_producers,cards.shelf_life_certificate",
    ",cards.id_certifiers,cards.id_certifiers_analize",
    ",cards.date_certificate,cards.date_analize,cards.date_passport",
    ",cards.barcode,cards.passport,cards.reg_number,cards.customs_declaration,cards.price_registry",
    ",cards.gtin",
    ",ir.id_goods,g.code as code_goods,g.name as name,g.isliveneed,g.isnarcotic,g.units",
    ",g.maxpercent",
    ",cast(null as tdbl) as maxpercentopt",
};

// The select list after the goods-group expressions; {quantity} and {balance} stand for the
// quantities' texts.
const char *const kSelectTail[] = {
    ",ir.quantity,ir.quantity_dnmr",
    ",{quantity} as quantity_string",
    ",cast(null as tquantity) as th_quantity,cast(null as tdnmr) as th_quantity_dnmr",
    ",cast(null as varchar(50)) as th_quantity_string",
    ",bal.balance,bal.balance_dnmr",
    ",{balance} as balance_string",
    ",(select count(*) from in_invoices_marks where id_in_invoices_rows = ir.id) as marks_count",
};

// The Null columns only reserve a place and a type in the result for NakladFromKartCalcRecord to
// write to. The two settings come from the storage itself and, where it has none, from its parent
// organisation; they stay Null when neither has one.
const char *const kSelectStorage[] = {
    ",st.name as name_storage,st.is_wholesale as is_wholesale_storage",
    ",p.name as name_producer,p.id_countries,c.name as name_country",
    ",cast(null as TMONEY_NULL) as max_price_out",
    ",cast(null as TMONEY_NULL) as max_price_out_reg",
    ",cast(null as TDBL) as percent_first",
    ",cast(null as TDBL) as percent",
    ",coalesce(st.first_nacen_type,stp.first_nacen_type) as FIRST_NACEN_TYPE",
    ",coalesce(st.first_perc_formula_gnvls,stp.first_perc_formula_gnvls) as FIRST_PERC_FORMULA_GNVLS",
    ",dr.code as code_doc_reasons,dr.name as name_doc_reasons",
};

// The left joins keep a lot that has no card, supplier or producer. The order matters, as ir_f is
// reached through cards and i_f through ir_f. The attributes are joined twice, ga_all for the row
// without a storage and ga for the lot's own storage, and a second matching row in either would
// double the lot.
const char *const kSources[] = {
    "from in_invoices i",
    "join in_invoices_rows ir on ir.id_in_invoices = i.id",
    "join goods g on ir.id_goods = g.id",
    "join orgs st on st.id = i.id_storage",
    "left join orgs stp on stp.id = st.id_parent_org",
    "left join orgs o on o.id = i.id_orgs",
    "left join doc_reasons dr on dr.id = i.id_doc_reasons",
    "left join cards on cards.id = ir.id_cards",
    "left join in_invoices_rows ir_f on cards.id_in_invoices_rows = ir_f.id",
    "left join in_invoices i_f on ir_f.id_in_invoices = i_f.id",
    "left join orgs o_f on o_f.id = i_f.id_orgs",
    "left join in_invoices_rows_reg bal on ir.id=bal.id_in_invoices_rows",
    "left join producers p on cards.id_producers = p.id",
    "left join countries c on p.id_countries = c.id",
    "left join goods_attributes ga_all on ir.id_goods = ga_all.id_goods and ga_all.id_storage is null",
    "left join goods_attributes ga on ir.id_goods = ga.id_goods and i.id_storage = ga.id_storage",
};

// The register's price of each lot, when the register's look-up is on.
const char *const kRegistrySource[] = {
    "left join Get_Registry_price(ir.id_goods,cards.id_producers,cards.barcode,cards.gtin",
    "          ,coalesce(cards.date_producer_out,i_f.date_doc,i.date_doc),coalesce(g.isliveneed,0)) rp on 1=1",
};

// What GET_REGISTRY_PRICE answers for every lot while no algorithm of the register is chosen:
// a price of 0 and Nulls, in its columns' types.
const char kRegistryOff[] = ",cast(0 as numeric(18,4)) as \"PRICE_RP\",cast(null as bigint) as \"ID_RP\","
                            "cast(null as timestamp) as \"REG_DATE_RP\",cast(null as timestamp) as \"INPUT_DATE_RP\"";

// Whether the register's look-up is on: an algorithm 1 to 4 in DB_VARS, read as GET_REGISTRY_PRICE
// reads it (its first row; none or Null is off).
bool registryLookupOn(fb::Database *db)
{
    // This select and the coalesce cover a Null setting, and the test below covers an empty
    // DB_VARS, so both end as 0 and the look-up is off.
    const Variant alg =
        uib::UIBQueryValueDB(QStringLiteral("select first 1 coalesce(registrypricesalgorithm, 0) from db_vars"), {}, db);
    const int a = alg.isNullOrEmpty() ? 0 : alg.toInt();
    return a >= 1 && a <= 4;
}

// One list serves both attribute joins, so the general and the per-storage values come with the
// same set of columns.
const QStringList kAttributeColumns = {QStringLiteral("ID_GOODS"),  QStringLiteral("ID_STORAGE"), QStringLiteral("BOX"),
                                       QStringLiteral("MIN_QUANTITY"), QStringLiteral("MIN_PRICE"), QStringLiteral("MAX_PRICE"),
                                       QStringLiteral("ISREQUIRED"), QStringLiteral("MIN_LOT"), QStringLiteral("MIN_LOT_START")};

// GET_RATIONAL_NORM_STRING(n, d) written out for a whole number (a denominator that is Null, 1
// or less, or divides n), the function called only for a fraction: the same text, without a
// call of the function for nearly every lot.
QString normString(const QString &n, const QString &d)
{
    // For 6 over 3 the remainder is 0 and the text is that of 6 / 3, which is 2; for 7 over 2 the
    // function is called. The inner iif divides by 1 when the denominator is Null, 1 or less, so a
    // Null does not wipe out the number and a 0 is never the divisor.
    return QStringLiteral("iif(%2 is null or %2 <= 1 or mod(%1,%2) = 0,cast(%1 / iif(%2 > 1,%2,1) as varchar(50)),"
                          "get_rational_norm_string(%1,%2))")
        .arg(n, d);
}

void appendAll(QStringList &s, const char *const *lines, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        s << QString::fromUtf8(lines[i]);
}

// This reader and the money and dbl ones below turn a missing or Null field into 0. Where Null and
// 0 must be told apart, fieldNull has to be asked as well.
qint16 asShort(const DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? qint16(f->AsInteger()) : qint16(0);
}
// A field that the result does not have counts as Null.
bool fieldNull(const DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return !f || f->IsNull();
}
Currency money(const DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}
double dbl(const DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

} // namespace

// The pieces are collected as lines in the order SQL needs them: select list, sources, conditions.
// Whenever a condition names a parameter, its value is added to Params in the same step, so the
// two cannot get out of line when a filter is not set.
TNakladFromKartQuery BuildNakladFromKartQuery(const TNakladFromKartFilter &F, fb::Database *db)
{
    // The storage list must not be empty even when AllStorages is set, since this test comes
    // before that flag is looked at.
    if (F.Storages.isEmpty())
        throw ExceptionWarning(QString::fromUtf8(kNoStorage));
    TNakladFromKartQuery q;
    QStringList s;
    appendAll(s, kSelectHead, std::size(kSelectHead));
    // The register's look-up is a procedure call per lot; while it is off its answer is known, and
    // the list takes that answer without the call.
    const bool registry = registryLookupOn(db);
    // The columns taken from rp exist only if kRegistrySource is joined below, so both places
    // depend on the same flag. The other branch supplies the same PRICE_RP name, which
    // NakladFromKartCalcRecord reads in either case.
    if (registry)
        s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("GET_REGISTRY_PRICE"),
                                                     {QStringLiteral("PRICE"), QStringLiteral("ID"), QStringLiteral("REG_DATE"),
                                                      QStringLiteral("INPUT_DATE")},
                                                     {}, QStringLiteral("rp"), QStringLiteral("rp"), true);
    else
        s << QString::fromUtf8(kRegistryOff);
    // Without a data module the select simply lacks the two goods-group columns.
    TDM *dm = DM();
    if (dm) {
        s << dm->RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("g.code"), QStringLiteral("goods_groups_code"));
        s << dm->RefLookups().Groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("g.id"), QStringLiteral("goods_groups"));
    }
    // The placeholders are replaced line by line, so each quantity and its text column come from
    // the same pair of database columns.
    for (const char *line : kSelectTail)
        s << QString::fromUtf8(line)
                 .replace(QLatin1String("{quantity}"), normString(QStringLiteral("ir.quantity"), QStringLiteral("ir.quantity_dnmr")))
                 .replace(QLatin1String("{balance}"), normString(QStringLiteral("bal.balance"), QStringLiteral("bal.balance_dnmr")));
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("GOODS_ATTRIBUTES"), kAttributeColumns, {}, QStringLiteral("ga"),
                                                 QStringLiteral("ga"), true);
    s << QStringLiteral(",") + uib::GetFieldsSQL(db, QStringLiteral("GOODS_ATTRIBUTES"), kAttributeColumns, {},
                                                 QStringLiteral("ga_all"), QStringLiteral("ga_all"), true);
    appendAll(s, kSelectStorage, std::size(kSelectStorage));
    appendAll(s, kSources, std::size(kSources));
    // Joined last because the procedure's arguments use cards, i_f, i and g, which must already
    // stand to its left.
    if (registry)
        appendAll(s, kRegistrySource, std::size(kRegistrySource));
    // This condition is always present, which lets each later filter begin with "and" whatever
    // else is set.
    s << QStringLiteral("where i.date_shipping is not null");

    // A known ID wins over the name. The name is used only when the ID is 0 and the trimmed text
    // is not empty; with neither, no condition is added. The name matches anywhere in the stored
    // one, since it is compared with "containing".
    auto nameOrId = [&](qint64 id, const QString &name, const char *byName, const char *byId, const char *nameParam,
                        const char *idParam) {
        if (id != 0) {
            s << QString::fromUtf8(byId);
            q.Params.emplace_back(QString::fromUtf8(idParam), Variant(id));
        } else if (!name.trimmed().isEmpty()) {
            s << QString::fromUtf8(byName);
            q.Params.emplace_back(QString::fromUtf8(nameParam), Variant(name.trimmed()));
        }
    };
    nameOrId(F.IDOrg, F.NameOrg, "and i.id_orgs in (select id from orgs where name containing :name_org)", "and i.id_orgs = :id_org",
             "name_org", "id_org");
    // The supplier is that of the lot's first receipt, not of the invoice i. As i_f is a left
    // join, setting this filter also drops the lots without a first receipt.
    nameOrId(F.IDSupplier, F.NameSupplier, "and i_f.id_orgs in (select id from orgs where name containing :name_supplier)",
             "and i_f.id_orgs = :id_supplier", "name_supplier", "id_supplier");
    nameOrId(F.IDGoods, F.NameGoods, "and ir.id_goods in (select id from goods where name containing :name_goods)",
             "and ir.id_goods = :id_goods", "name_goods", "id_goods");
    // A date of 0 means no limit. Both ends are inclusive.
    auto dateBound = [&](DateTime d, const char *line, const char *param) {
        if (d != 0) {
            s << QString::fromUtf8(line);
            q.Params.emplace_back(QString::fromUtf8(param), Variant::fromDateTime(d));
        }
    };
    dateBound(F.MinDate, "and i.date_doc>=:MIN_DATE_DOC", "MIN_DATE_DOC");
    dateBound(F.MaxDate, "and i.date_doc<=:MAX_DATE_DOC", "MAX_DATE_DOC");
    // The shelf life comes from the left-joined card, so either of these limits also leaves out
    // lots that have no card or no shelf life.
    dateBound(F.MinSrok, "and cards.shelf_life>=:MIN_SHELF_LIFE", "MIN_SHELF_LIFE");
    dateBound(F.MaxSrok, "and cards.shelf_life<=:MAX_SHELF_LIFE", "MAX_SHELF_LIFE");
    // The list item decides, not the rate, so that a rate of 0 can be filtered for as well.
    if (F.NDSItem > 0) {
        s << QStringLiteral("and ir.nds_out = :nds_out");
        q.Params.emplace_back(QStringLiteral("nds_out"), Variant(F.NDSValue));
    }
    // With this condition the left join of bal works like an inner one: a lot without a balance
    // row gives Null here and is left out.
    s << QStringLiteral("and bal.balance_isnot0 = 1");
    if (!F.AllStorages) {
        // The same tag goes to the condition and to IDArr and ties the list to the SQL, so the two
        // lines must be changed together.
        s << QStringLiteral("and  ") + GenIDsInSQL(QStringLiteral("i.id_storage"), F.Storages, F.StoragesTag);
        q.IDArr.Add(0, F.StoragesTag, F.Storages);
    }
    // An empty reason list adds no condition, whereas an empty storage list has already ended the
    // method with an exception.
    if (!F.AllReasons && !F.Reasons.isEmpty()) {
        s << QStringLiteral("and  ") + GenIDsInSQL(QStringLiteral("i.id_doc_reasons"), F.Reasons, F.ReasonsTag);
        q.IDArr.Add(0, F.ReasonsTag, F.Reasons);
    }
    // Any value other than 1 or 2 leaves both kinds of goods in.
    if (F.IsLiveNeed == 1)
        s << QStringLiteral("and g.isliveneed = 1");
    else if (F.IsLiveNeed == 2)
        s << QStringLiteral("and g.isliveneed = 0");
    if (F.GoodsGroups.Count() > 0) {
        TIDArray groups;
        groups.Add(&F.GoodsGroups);
        const QString groupSql =
            TTreeViewHelperGoodsGroups::GenCheckedSQLFromArrays(QStringLiteral("g.id"), QStringLiteral("g.code"), &groups);
        // The groups may yield no condition at all; then their array is not attached to the query
        // either.
        if (!groupSql.isEmpty()) {
            s << QStringLiteral("and ") + groupSql;
            q.IDArr.Add(&F.GoodsGroups);
        }
    }
    // A limit of 0 or less counts as not set, and so does the upper limit below.
    if (F.MinPrice > Currency()) {
        s << QStringLiteral(" and (ir.price_out >= :min_price) ");
        q.Params.emplace_back(QStringLiteral("min_price"), Variant(F.MinPrice));
    }
    if (F.MaxPrice > Currency()) {
        s << QStringLiteral(" and (ir.price_out <= :max_price) ");
        q.Params.emplace_back(QStringLiteral("max_price"), Variant(F.MaxPrice));
    }
    // 1 keeps the lots without a registered price, 2 those with one in either source; other values
    // do not filter. The rp conditions are used only while the procedure is joined, because
    // otherwise the alias would be unknown to the statement.
    if (F.FilterReestr == 1)
        // the register procedure answers 0, not Null, for a price it does not find
        s << (registry ? QStringLiteral(" and (coalesce(price_registry,0) = 0 and coalesce(rp.price,0) = 0)")
                       : QStringLiteral(" and (coalesce(price_registry,0) = 0)"));
    else if (F.FilterReestr == 2)
        s << (registry ? QStringLiteral(" and (price_registry > 0 or rp.price >0)") : QStringLiteral(" and (price_registry > 0)"));
    // The line break also separates the pieces, many of which have no blank at either end.
    q.SQL = s.join(QLatin1Char('\n'));
    return q;
}

// Checks the same rule as the builder but answers with a hint, so that a caller can stop before
// the exception would be thrown.
bool NakladFromKartCanStart(const TNakladFromKartFilter &F)
{
    if (!F.Storages.isEmpty())
        return true;
    CreateHintW(QString::fromUtf8(kNoStorage), QString::fromUtf8(kStopped));
    return false;
}

// Takes the program-wide settings that stand in where a storage has none. Without a data module or
// its settings the structure keeps its defaults. The thread does not call this itself but uses its
// Rates member.
TNakladFromKartRates CurrentNakladFromKartRates()
{
    TNakladFromKartRates r;
    if (TDM *dm = DM(); dm && dm->Ini()) {
        r.FirstNacenType = qint16(dm->Ini()->FirstNacenType());
        r.FirstPercentFormulaGNVLS = qint16(dm->Ini()->FirstPercentFormulaGNVLS());
    }
    return r;
}

// The record must be in the edit state. The inputs are read into locals before the first result is
// written, apart from MAXPERCENT, which is read as the goods' limit and later replaced by the
// result.
void NakladFromKartCalcRecord(DataSet &ds, const TNakladFromKartRates &R)
{
    const int ndsOut = asShort(ds, "NDS_OUT"), nds = asShort(ds, "NDS");
    const qint16 live = asShort(ds, "ISLIVENEED"), narcotic = asShort(ds, "ISNARCOTIC"), whs = asShort(ds, "IS_WHOLESALE_STORAGE");
    const qint16 type = asShort(ds, "FIRST_NACEN_TYPE"), formula = asShort(ds, "FIRST_PERC_FORMULA_GNVLS");
    // a 0 or Null falls back on the setting for the mark-up, only a Null for the maximum prices
    const qint16 typeMarkup = type != 0 ? type : R.FirstNacenType;
    const qint16 formulaMarkup = formula != 0 ? formula : R.FirstPercentFormulaGNVLS;
    // With a stored 0 and a setting of 2 the mark-up is computed with 2 and the maximum prices
    // with 0. With a stored Null both use 2.
    const qint16 typeMax = fieldNull(ds, "FIRST_NACEN_TYPE") ? R.FirstNacenType : type;
    const qint16 formulaMax = fieldNull(ds, "FIRST_PERC_FORMULA_GNVLS") ? R.FirstPercentFormulaGNVLS : formula;
    const Currency price = money(ds, "PRICE"), priceOut = money(ds, "PRICE_OUT"), priceFirst = money(ds, "PRICE_FIRST");
    const Currency priceReg = money(ds, "PRICE_REGISTRY"), priceRp = money(ds, "PRICE_RP");

    const double percentFirst =
        GetFirstPercent(priceOut, price, priceFirst, priceRp, priceReg, qint16(ndsOut), qint16(nds), live, whs, typeMarkup, formulaMarkup);
    // PERCENT_FIRST is kept to two decimals, so 12.346 is stored as 12.35.
    ds.FieldByName(QStringLiteral("PERCENT_FIRST"))->SetAsFloat(zvRoundTo(percentFirst, -2));
    ds.FieldByName(QStringLiteral("PERCENT"))->SetAsFloat(CalcMarkupPercentByNacenType(ndsOut, nds, priceOut, price));
    TMaxSalePriceInput in;
    in.GoodsMaxPercent = dbl(ds, "MAXPERCENT");
    in.PriceIn = price;
    in.PriceFirst = priceFirst;
    // The names cross here: PriceRegistry takes PRICE_RP, the price from the register's look-up,
    // while the card's PRICE_REGISTRY goes to PriceRegistryInvoice in the next line.
    in.PriceRegistry = priceRp;
    in.PriceRegistryInvoice = priceReg;
    in.NdsOut = ndsOut;
    in.NdsIn = nds;
    in.IsLiveNeed = live;
    in.IsNarcotic = narcotic;
    in.IsWHSStorage = whs;
    in.FirstNacenType = typeMax;
    in.FirstPercentFormulaGNVLS = formulaMax;
    const TMaxSalePrices max = GetMaxSalePrices(in);
    ds.FieldByName(QStringLiteral("MAXPERCENT"))->SetAsFloat(max.MaxPercent);
    ds.FieldByName(QStringLiteral("MAXPERCENTOPT"))->SetAsFloat(max.MaxPercentOpt);
    ds.FieldByName(QStringLiteral("MAX_PRICE_OUT"))->SetAsCurrency(max.MaxPriceOut);
    ds.FieldByName(QStringLiteral("MAX_PRICE_OUT_REG"))->SetAsCurrency(max.MaxPriceOutReg);
}

// Moves the cursor of the data set itself and leaves it on the first record. Each record gets its
// own Edit and Post, which the calculation does not do.
void NakladFromKartRecordPass(DataSet &ds, const TNakladFromKartRates &R)
{
    if (!ds.Active())
        return;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        NakladFromKartCalcRecord(ds, R);
        ds.Post();
    }
    ds.First();
}

// Needs the maxima written by NakladFromKartRecordPass. Run before it, the comparison would see
// the Nulls of the select, which money reads as 0.
void NakladFromKartKeepAboveMax(DataSet &ds, bool WithReg)
{
    if (!ds.Active())
        return;
    ds.First();
    while (!ds.Eof()) {
        TMaxSalePrices max;
        max.MaxPriceOut = money(ds, "MAX_PRICE_OUT");
        max.MaxPriceOutReg = money(ds, "MAX_PRICE_OUT_REG");
        // Next is called only for a record that stays. Delete already brings the following record
        // into place, and a Next after it would skip that one unchecked.
        if (IsAboveMaxSalePrice(money(ds, "PRICE_OUT"), max, WithReg))
            ds.Next();
        else
            ds.Delete();
    }
    ds.First();
}

TGetNakladFromKartThread::TGetNakladFromKartThread() : TDBThread(true, enUIB) { DirectRows = true; }

// The record pass runs here, on the thread, so the rows are complete before Execute returns.
void TGetNakladFromKartThread::Execute()
{
    TDBThread::Execute();
    DataSet *ds = ReturnData();
    // With no result, a closed one or a stopped thread there is nothing to compute, and PassMs is
    // not set.
    if (!ds || !ds->Active() || Terminated())
        return;
    QElapsedTimer t;
    t.start();
    NakladFromKartRecordPass(*ds, Rates);
    // The register limit only matters together with the first flag; CheckOnlyMoreThanMaxPriceReg
    // alone removes nothing.
    if (CheckOnlyMoreThanMaxPrice)
        NakladFromKartKeepAboveMax(*ds, CheckOnlyMoreThanMaxPriceReg);
    // Covers the calculation and the removal of rows but not the query, as the timer starts after
    // the base class is done.
    PassMs = t.elapsed();
}
