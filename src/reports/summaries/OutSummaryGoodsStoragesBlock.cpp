/*
 * Assembles one Firebird EXECUTE BLOCK in the order the language demands: inputs, returned
 * columns, a local function, then a loop over a grouped select. The grouping flags taken from P
 * shape the select list, the group by and the into list alike, and these match by position, so a
 * column added to one needs its partner in the others. Inside the loop each grouped row gets its
 * looked-up names, discounts and derived figures before suspend sends it out. Parameter values are
 * set last. The booking function then runs on the fetched rows and adds to the totals.
 */
#include "OutSummaryGoodsStoragesBlock.h"

#include "DBThread.h"
#include "NNVariantsFilter.h"
#include "TaxSummaryUnit.h"

#include "DataSet.h"

namespace {

// The block's inputs: name, type; each bound by its own name.
const char *const SsbInputs[][2] = {{"min_dt_payment", "date"}, {"max_dt_payment", "date"}, {"p_min_date", "date"},
                                    {"p_max_date", "date"},     {"p_username", "tname_null"}, {"nds_in", "smallint"},
                                    {"nds_out", "smallint"},    {"nds_SUP", "smallint"},      {"p_nm_st", "tname_null"},
                                    {"name_finance", "tname_null"}, {"id_finance", "TID"}};

// A zero date means not set. It must reach the block as null, because the day count below uses
// coalesce to fall back from a null period bound.
Variant ssbDate(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(d); }
Variant ssbText(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// A VAT text as an integer, 0 when it is not one.
Variant ssbRate(const QString &s)
{
    // Spaces around the number are allowed: " 20 " gives 20, while "10,5" or an empty text fails
    // toInt and gives 0.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return Variant(ok ? v : 0);
}

} // namespace

// The sums, joins and conditions come from functions that also take P; this one adds the block
// around them and the work done per row. P.GoodsSet may be null, and then no goods inputs are
// declared.
void BuildOutSummaryGoodsStoragesBlock(const TOutSummaryParams &P, TDBThread &T)
{
    // Price bands count only together with a category: a band is looked up by goods group, and
    // grouping by column 3 needs the group to be column 2.
    const bool groups = P.CategoryID != 0, bands = groups && P.PriceGroups;
    const QString cat = QString::number(P.CategoryID);
    // Names feeds both the returned columns and the into list, while Lines feeds the select. The
    // columns of Lines must therefore come in the same order and number as Names.
    const TOutSummarySums sums = OutSummarySums(P);

    // ---- inputs
    for (size_t i = 0; i < std::size(SsbInputs); ++i) {
        const QString name = QString::fromLatin1(SsbInputs[i][0]);
        // The first input opens the bracket and the others follow a comma. Each line reads like
        // "p_min_date date = :p_min_date", so inside the block the name is a typed variable that
        // can be used many times while the value is bound once.
        T.AddSQL((i == 0 ? QStringLiteral("execute block(") : QStringLiteral(",")) + name + QLatin1Char(' ')
                 + QString::fromLatin1(SsbInputs[i][1]) + QStringLiteral(" = :") + name);
    }
    TNNSQLFilter goodsSet;
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("ir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSet);
    // The goods set declares inputs of its own, so its lines have to stand before the bracket
    // closes.
    for (const QString &h : goodsSet.BlockHeader)
        T.AddSQL(h);
    T.AddSQL(QStringLiteral(")"));

    // ---- returns
    T.AddSQL(QStringLiteral("returns ("));
    T.AddSQL(QStringLiteral("ID TID"));
    // The group and band columns are returned even when the rows are not split by them, so the
    // result keeps its shape; they are then null.
    T.AddSQL(QStringLiteral(",ID_GOODS_GROUPS TID"));
    T.AddSQL(QStringLiteral(",GOODS_GROUPS_MAX_PRICE TMONEY_NULL"));
    for (const QString &n : sums.Names)
        T.AddSQL(QStringLiteral(",") + n + QStringLiteral(" TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",NAME TNAME_NULL"));
    T.AddSQL(QStringLiteral(",NAME_GOODS_GROUPS TNAME_NULL"));
    T.AddSQL(QStringLiteral(",DISCOUNT_PERCENT TDBL"));
    T.AddSQL(QStringLiteral(",MG_DISCOUNT_PERCENT TDBL"));
    T.AddSQL(QStringLiteral(",CASH_SUMMARY TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",SUMMARY_MARGIN TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",MARGIN_PERCENT TDBL"));
    T.AddSQL(QStringLiteral(",SUMMARY_SURCHARGE TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",SURCHARGE_PERCENT TDBL"));
    T.AddSQL(QStringLiteral(",SUMMARY_NDS_DIFF TMONEY_NULL"));
    for (int r : P.NDSArr)
        T.AddSQL(QStringLiteral(",SUMMARY_NDS%1_DIFF TMONEY_NULL").arg(r));
    T.AddSQL(QStringLiteral(",PRICE_AVG TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",QUANTITY_DBL TDBL"));
    T.AddSQL(QStringLiteral(",MIN_DATE DATE"));
    T.AddSQL(QStringLiteral(",MAX_DATE DATE"));
    T.AddSQL(QStringLiteral(",SUMMARY_OUT_PER_DAY TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",DAY_COUNT integer"));
    T.AddSQL(QStringLiteral(",SUMMARY_FORECAST_OF_MONTH TMONEY_NULL"));
    T.AddSQL(QStringLiteral(")"));
    T.AddSQL(QStringLiteral("as"));

    // ---- the price band of a group at a storage, else of the group everywhere
    T.AddSQL(QStringLiteral("  declare function GET_GOODS_GROUPS_MAX_PRICE_TMP (ID_GOODS_GROUPS TID, PRICE TMONEY_NULL, ID_STORAGE TID)"));
    T.AddSQL(QStringLiteral("  returns TMONEY_NULL"));
    T.AddSQL(QStringLiteral("  as"));
    T.AddSQL(QStringLiteral("    declare variable RESULT TMONEY_NULL;"));
    T.AddSQL(QStringLiteral("  begin"));
    T.AddSQL(QStringLiteral("    RESULT = null;"));
    T.AddSQL(QStringLiteral("    if (ID_STORAGE is not null) then"));
    // The smallest maximum not below the price wins. With maxima 100 and 500, a price of 100 gives
    // 100, 100.01 gives 500 and 600 gives null.
    T.AddSQL(QStringLiteral("      select min(max_price)"));
    T.AddSQL(QStringLiteral("        from goods_groups_attribs"));
    T.AddSQL(QStringLiteral("        where id_goods_groups = :ID_GOODS_GROUPS"));
    T.AddSQL(QStringLiteral("              and id_storage = :id_storage"));
    T.AddSQL(QStringLiteral("              and max_price >= :PRICE"));
    T.AddSQL(QStringLiteral("        into :result;"));
    // The general bands are tried when the storage has none of its own, and also when the price
    // exceeds all of them. With a storage maximum of 100 and a general one of 500, a price of 300
    // gets 500.
    T.AddSQL(QStringLiteral("    if (RESULT is null) then"));
    T.AddSQL(QStringLiteral("      select min(max_price)"));
    T.AddSQL(QStringLiteral("        from goods_groups_attribs"));
    T.AddSQL(QStringLiteral("        where id_goods_groups = :ID_GOODS_GROUPS"));
    T.AddSQL(QStringLiteral("              and id_storage is null"));
    T.AddSQL(QStringLiteral("              and max_price >= :PRICE"));
    T.AddSQL(QStringLiteral("        into :result;"));
    T.AddSQL(QStringLiteral("    return result;"));
    T.AddSQL(QStringLiteral("  end"));

    // ---- the loop
    T.AddSQL(QStringLiteral("begin"));
    // Without a category or bands the select does not fill these variables, so they are set to
    // null once before the loop.
    T.AddSQL(QStringLiteral("  ID_GOODS_GROUPS = NULL; GOODS_GROUPS_MAX_PRICE = NULL; NAME_GOODS_GROUPS = NULL;"));
    T.AddSQL(QStringLiteral("  for select i.id_storage as ID"));
    if (groups)
        T.AddSQL(QStringLiteral(",get_goods_groups(ir.id_goods,") + cat + QStringLiteral(") as id_goods_groups"));
    // The band is worked out for each sale row from its own price and storage, before grouping, so
    // one goods item sold at different prices can fall into several bands.
    if (bands)
        T.AddSQL(QStringLiteral(",get_goods_groups_max_price_tmp(get_goods_groups(ir.id_goods,") + cat
                 + QStringLiteral("),ir.price,i.id_storage) as goods_groups_max_price"));
    for (const QString &l : sums.Lines)
        T.AddSQL(l);
    // The quantity is a fraction whose missing denominator counts as 1. The cast makes the
    // division floating-point, so 3 with a denominator of 10 adds 0.3 whatever the column's scale.
    T.AddSQL(QStringLiteral("  ,sum(cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)) as QUANTITY_DBL"));
    T.AddSQL(QStringLiteral("  ,min(i.date_doc) as min_date"));
    T.AddSQL(QStringLiteral("  ,max(i.date_doc) as max_date"));
    AddOutSummarySources(P, T);
    // The always true condition keeps the where clause valid even if no filter adds anything to
    // it.
    AddOutSummaryConditions(P, T, QStringLiteral("  where true"));
    // Grouping is by position: 1 is the storage, 2 the goods group, 3 the band. Nothing may be put
    // before these columns in the select.
    T.AddSQL(QStringLiteral("group by 1") + (groups ? QStringLiteral(",2") : QString()) + (bands ? QStringLiteral(",3") : QString()));
    T.AddSQL(QStringLiteral("  into"));
    T.AddSQL(QStringLiteral("  :ID"));
    if (groups)
        T.AddSQL(QStringLiteral(",:ID_GOODS_GROUPS"));
    if (bands)
        T.AddSQL(QStringLiteral(",:GOODS_GROUPS_MAX_PRICE"));
    for (const QString &n : sums.Names)
        T.AddSQL(QStringLiteral(",:") + n);
    T.AddSQL(QStringLiteral(",:QUANTITY_DBL"));
    T.AddSQL(QStringLiteral(",:MIN_DATE"));
    T.AddSQL(QStringLiteral(",:MAX_DATE"));
    T.AddSQL(QStringLiteral("  do begin"));
    // Both ends of the period count, hence the added 1: from the 1st to the 10th is 9 days apart
    // and gives 10. Each missing bound is replaced separately, the start by this row's first sale
    // and the end by today.
    T.AddSQL(QStringLiteral("  day_count = datediff(day from coalesce(:p_min_date,:min_date) to coalesce(:p_max_date,current_date))+1;"));
    // A day count of 0, as when the start lies one day after the end, gives null here instead of a
    // division error. A sum of 5000 over 10 days gives 500 per day and a forecast of 15000.
    T.AddSQL(QStringLiteral("  SUMMARY_OUT_PER_DAY = SUMMARY / nullif(day_count,0);"));
    T.AddSQL(QStringLiteral("  SUMMARY_FORECAST_OF_MONTH = SUMMARY_OUT_PER_DAY * 30;"));
    // A storage that is gone leaves no name of another row behind.
    T.AddSQL(QStringLiteral("    NAME = null;"));
    T.AddSQL(QStringLiteral("    select name from orgs where id = :id into :NAME;"));
    if (groups) {
        T.AddSQL(QStringLiteral("    select name from goods_groups where id = :id_goods_groups into :NAME_GOODS_GROUPS;"));
        // A select into variables that finds no row leaves them as they were, so without this test
        // the group name of the previous loop pass would be returned.
        T.AddSQL(QStringLiteral("    if(row_count=0) then NAME_GOODS_GROUPS = null;"));
    }
    // The discount values of the storage's organisation record (by its ID, not the table's own).
    T.AddSQL(QStringLiteral("    select first 1 discount_percent, mg_discount_percent, cash_summary from orgs_cash_discounts where id_orgs = :id"));
    // The select above is limited to its first row because a select into variables fails when it
    // finds more than one.
    T.AddSQL(QStringLiteral("      into :DISCOUNT_PERCENT, :MG_DISCOUNT_PERCENT, :CASH_SUMMARY;"));
    // The three values are cleared for the same reason as the group name: a storage with no
    // discount record must not show those of the storage before it.
    T.AddSQL(QStringLiteral("    if(row_count=0) then begin DISCOUNT_PERCENT = null; MG_DISCOUNT_PERCENT = null; CASH_SUMMARY = null; end"));
    // GenMarginSQL receives the names of the block's variables, not values, and its text is used
    // as the right side of the assignment.
    T.AddSQL(QStringLiteral("    SUMMARY_MARGIN =")
             + GenMarginSQL(QStringLiteral("SUMMARY"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS"),
                            QStringLiteral("SUMMARY_NDS_SUP"))
             + QStringLiteral(";"));
    // The percent is taken on the supplier sum: 150 against 120 gives 25. A supplier sum of 0 or
    // null leaves it empty.
    T.AddSQL(QStringLiteral("    MARGIN_PERCENT = (SUMMARY/nullif(SUMMARY_SUP,0)-1)*100.00;"));
    // A missing SUMMARY_OUT counts as 0 in the amount, which then equals SUMMARY, but leaves the
    // percent below empty.
    T.AddSQL(QStringLiteral("    SUMMARY_SURCHARGE = SUMMARY - coalesce(SUMMARY_OUT,0);"));
    T.AddSQL(QStringLiteral("    SURCHARGE_PERCENT = (SUMMARY/nullif(SUMMARY_OUT,0)-1)*100.00;"));
    T.AddSQL(QStringLiteral("    SUMMARY_NDS_DIFF = coalesce(SUMMARY_NDS,0)-coalesce(SUMMARY_NDS_SUP,0);"));
    // Each rate in NDSArr needs its two sums among sums.Names. Rate 10, for example, reads
    // SUMMARY_NDS10 and SUMMARY_NDS10_SUP, and a missing one would be an unknown variable in the
    // block.
    for (int r : P.NDSArr)
        T.AddSQL(QStringLiteral("    SUMMARY_NDS%1_DIFF = coalesce(SUMMARY_NDS%1,0)-coalesce(SUMMARY_NDS%1_SUP,0);").arg(r));
    // A zero quantity leaves the average empty instead of ending the run with a division error.
    T.AddSQL(QStringLiteral("PRICE_AVG = SUMMARY / nullif(QUANTITY_DBL,0);"));
    // The row leaves with the values its variables hold at this moment, so every derived column
    // has to be assigned above.
    T.AddSQL(QStringLiteral("    suspend;"));
    T.AddSQL(QStringLiteral("  end"));
    T.AddSQL(QStringLiteral("end"));

    // ---- the inputs' values (the conditions above may have set text values under these names)
    T.SetParam(QStringLiteral("min_dt_payment"), ssbDate(P.MinOplatDate));
    T.SetParam(QStringLiteral("max_dt_payment"), ssbDate(P.MaxOplatDate));
    T.SetParam(QStringLiteral("p_min_date"), ssbDate(P.MinDate));
    T.SetParam(QStringLiteral("p_max_date"), ssbDate(P.MaxDate));
    T.SetParam(QStringLiteral("p_username"), ssbText(P.UserText.trimmed()));
    // The names cross over here: nds_in carries P.NDS, while P.NDSIn goes to nds_SUP below.
    T.SetParam(QStringLiteral("nds_in"), ssbRate(P.NDS));
    T.SetParam(QStringLiteral("nds_out"), ssbRate(P.NDSOut));
    T.SetParam(QStringLiteral("nds_SUP"), ssbRate(P.NDSIn));
    T.SetParam(QStringLiteral("p_nm_st"), ssbText(P.StorageText.trimmed()));
    T.SetParam(QStringLiteral("name_finance"), ssbText(P.FinanceText));
    T.SetParam(QStringLiteral("id_finance"), P.FinanceID != 0 ? Variant(P.FinanceID) : Variant::null());
}

// Meant to be called once for each fetched row, since both the summary and the thread parameter
// accumulate.
void BookOutSummaryStoragesRecord(TDBThread &Thread, TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr)
{
    BookOutSummaryRecord(Summary, Row, NDSArr);
    Field *f = Row.FieldByName(QStringLiteral("SUMMARY_FORECAST_OF_MONTH"));
    // An empty forecast, which comes from an empty sum or a day count of 0, is added as zero and
    // leaves the total unchanged.
    Thread.AddParamValue(QStringLiteral("SUMMARY_FORECAST_OF_MONTH"), Variant(f->IsNull() ? Currency() : f->AsCurrency()));
}
