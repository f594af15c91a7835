/*
 * Builds the Firebird text of the merged supplier price list from the settings alone. A table of
 * fields is expanded with the goods-group categories, and the same column list then feeds RETURNS,
 * the row select and INTO, so the three cannot drift apart. The block reads the sorted rows one by
 * one: a row is fetched, values looked up for its goods are copied in, filters may clear
 * DO_SUSPEND, counters and percents against earlier rows are worked out, and the row is returned
 * if the flag still stands. Because each row is compared with its predecessors, the ORDER BY is
 * part of the calculation, not just of the display.
 */
#include "MultiPriceQuery.h"

#include "IDArray.h"
#include "MultiPrice.h"
#include "TreeViewHelperRef.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace {

// One field of the merged list: its name, its type in RETURNS and what the row select gives
// it (values worked out by the per-row body are selected as placeholders).
struct MergedField
{
    // Serves as RETURNS field, select alias and INTO variable at once, so it must be unique in the
    // table and must not clash with a variable declared in the block.
    const char *name;
    const char *type;
    // May refer only to the table aliases joined in kFrom. A placeholder is a null cast to the
    // returned type, so the select column keeps a definite type even in the bare query, where
    // nothing fills it.
    const char *select;
};

// In the order of the returned fields; the CODE_GROUP<category> fields follow CODE_GROUP.
const MergedField kFields[] = {
    {"ID", "bigint", "pr.id"},
    {"ID_ORG", "bigint", "ph.id_orgs"},
    {"ID_ORG_CITY", "bigint", "o.id_cities"},
    {"PRICE", "numeric(15,4)", "pr.price"},
    {"PRICE_DISCOUNT", "numeric(15,4)", "pr.price_discount"},
    {"PERCENT_PLUS", "numeric(10,1)", "cast(null as numeric(10,1))"},
    {"PERCENT_ONE_PLUS", "numeric(10,1)", "cast(null as numeric(10,1))"},
    {"PRICE_FIRST", "numeric(15,4)", "pr.price_first"},
    {"PRICE_RTL", "numeric(15,4)", "pr.price_rtl"},
    {"ID_GOODS", "bigint", "tx.id"},
    {"ID_PRODUCERS", "bigint", "p.id"},
    {"NAME", "varchar(1000)", "coalesce(tx.name, gq.name, pr.name_original, '-')"},
    {"FORM", "varchar(250)", "cast('' as varchar(250))"},
    {"NAME_NORM", "varchar(1000)", "pr.name_norm"},
    {"NAME_NORM_PRODUCER", "varchar(1000)", "pr.name_norm_producer"},
    {"NAME_NORM_COUNTRY", "varchar(1000)", "pr.name_norm_country"},
    {"NAME_IDX", "varchar(100)", "pr.name_idx"},
    {"NAME_PRODUCER", "varchar(1000)", "coalesce(p.name, pq.name, pr.name_producer_original, '-')"},
    {"NAME_COUNTRY", "varchar(1000)", "coalesce(c.name, cq.name, pr.name_country_original, '-')"},
    {"NAME_ORG", "varchar(250)", "o.name"},
    {"SMALLNAME_ORG", "varchar(150)", "o.smallname"},
    {"NAME_ORG_CITY", "varchar(250)", "ci.name"},
    {"ISLIVENEED", "smallint", "tx.isliveneed"},
    {"ISLIVENEED_ORIGINAL", "smallint", "pr.isliveneed"},
    {"ISMARKING", "smallint", "pr.ismarking"},
    {"GTIN", "varchar(100)", "pr.gtin"},
    {"COMMENTS", "varchar(1000)", "pr.comments"},
    {"UNITS", "varchar(50)", "pr.units"},
    {"PLACE_CAP", "integer", "pr.place_cap"},
    {"BARCODE", "varchar(100)", "pr.barcode"},
    {"SERIA", "varchar(100)", "pr.seria"},
    {"ISRECEPTED", "smallint", "tx.isrecepted"},
    {"ISNEEDRECEPT", "smallint", "tx.isneedrecept"},
    {"MAXPERCENT", "integer", "tx.maxpercent"},
    {"GOODS_NDS", "integer", "tx.nds"},
    {"PRICE_NDS", "smallint", "pr.nds"},
    {"PRICE_REGISTRY", "numeric(15,4)", "pr.price_registry"},
    {"PRICE_REGISTRY_REF", "numeric(18,4)", "nullif(rp.price, 0)"},
    {"GOODSCOLORTAG", "integer", "0"},
    {"FORMCOLORTAG", "integer", "0"},
    {"PRODUCERCOLORTAG", "integer", "0"},
    {"GROUPCOLORTAG", "integer", "0"},
    {"MAXPRICE", "TMONEY", "0"},
    {"PERCENT", "TMONEY", "0"},
    {"PERCENT_ENDS", "TMONEY", "0"},
    {"BALANCE", "bigint", "prr.balance"},
    {"BALANCE_DNMR", "integer", "prr.balance_dnmr"},
    {"BALANCE_DBL", "TDBL",
     "iif(coalesce(prr.balance_dnmr, 0) in (0, 1), prr.balance, cast(prr.balance as double precision) / prr.balance_dnmr)"},
    {"BALANCE_STR", "varchar(50)",
     "iif(coalesce(prr.balance_dnmr, 0) in (0, 1), cast(prr.balance as varchar(50)), prr.balance || '/' || prr.balance_dnmr)"},
    {"SHELF_LIFE", "date", "pr.shelf_life"},
    {"SHELF_LIFE_DAYS", "integer", "pr.shelf_life - current_date"},
    {"CODE", "varchar(30)", "pr.code"},
    {"CODE_GROUP", "varchar(50)", "tx.code"},
    // CODE_GROUP<category id> fields go here.
    {"CODE_ORIGINAL", "varchar(30)", "pr.code_goods"},
    {"CODE_PRODUCER_ORIGINAL", "varchar(30)", "pr.code_producer"},
    {"CODE_COUNTRY_ORIGINAL", "varchar(30)", "pr.code_country"},
    {"ID_ONE_PRICE", "bigint", "cast(null as bigint)"},
    {"NAME_ORIGINAL", "varchar(1000)", "pr.name_original"},
    {"NAME_PRODUCER_ORIGINAL", "varchar(1000)", "pr.name_producer_original"},
    {"NAME_COUNTRY_ORIGINAL", "varchar(1000)", "pr.name_country_original"},
    {"REGDT", "timestamp", "pr.regdt"},
    {"FORMPOS", "integer", "coalesce(tx.formpos, gq.formpos, pr.formpos)"},
    {"MIN_AMOUNT", "integer", "pr.min_amount"},
    {"DISCOUNT", "double precision", "ph.discount"},
    {"MNN", "varchar(500)", "tx.mnn"},
    {"MNN_UPPER", "varchar(500)", "upper(tx.mnn)"},
    {"MNN_RP", "varchar(500)", "rp.mnn"},
    {"MNN_RP_UPPER", "varchar(500)", "upper(rp.mnn)"},
    {"MNN_P", "varchar(1000)", "pr.mnn"},
    {"MNN_P_UPPER", "varchar(1000)", "upper(pr.mnn)"},
    {"ID_GOODS_QT", "bigint", "gq.id"},
    {"CODE_GOODS_QT", "varchar(50)", "gq.code"},
    {"ID_PRODUCERS_QT", "bigint", "pq.id"},
    {"ID_COUNTRIES_QT", "bigint", "cq.id"},
    {"ID_GOODS_QT_TAG", "smallint", "pr.id_goods_qt_tag"},
    {"ID_PRODUCERS_QT_TAG", "smallint", "pr.id_producers_qt_tag"},
    {"ID_COUNTRIES_QT_TAG", "smallint", "pr.id_countries_qt_tag"},
    {"ID_PRICES_HEADERS", "bigint", "ph.id"},
    {"CODE_PRICES_HEADERS", "varchar(50)", "ph.code"},
    {"REGDT_UPDATE_ORG", "timestamp", "phu.update_org"},
    {"REGDT_UPDATE_INTERNAL", "timestamp", "phu.update_internal"},
    {"PRICE_CURRENT", "numeric(18,4)", "cast(null as numeric(18,4))"},
    {"PRICE_LAST_PREQ", "numeric(15,4)", "cast(null as numeric(15,4))"},
    {"DATE_LAST_PREQ", "date", "cast(null as date)"},
    {"MIN_PRICE_GROUP", "numeric(15,4)", "cast(null as numeric(15,4))"},
    {"MIN_PRICE_GROUP_OTHER", "numeric(15,4)", "cast(null as numeric(15,4))"},
    {"PRICE_DIV_GROUP", "numeric(15,4)", "cast(null as numeric(15,4))"},
    {"PERCENT_PRICE_GROUP", "numeric(10,1)", "cast(null as numeric(10,1))"},
};

// The display name is the fourth column of the row select: sort item 0 orders by "4".
constexpr int kSelectNamePos = 3;

// The price lists, their suppliers and every left-joined source of the row's values; the
// register look-up takes the own goods' vital-drug flag, else the supplier's.
const char *kFrom = "  from prices_rows pr\n"
                    "  join prices_headers ph on ph.id = pr.id_prices_headers\n"
                    "  join orgs o on o.id = ph.id_orgs\n"
                    "  left join cities ci on ci.id = o.id_cities\n"
                    "  left join prices_headers_upd phu on phu.id = ph.id\n"
                    "  left join goods tx on tx.id = pr.id_goods\n"
                    "  left join producers p on p.id = pr.id_producers\n"
                    "  left join countries c on c.id = pr.id_countries\n"
                    "  left join prices_rows_registries prr on prr.id = pr.id\n"
                    "  left join goods_qt gq on gq.id = pr.id_goods_qt\n"
                    "  left join producers_qt pq on pq.id = pr.id_producers_qt\n"
                    "  left join countries_qt cq on cq.id = pr.id_countries_qt\n"
                    "  left join get_registry_price(pr.id_goods, pr.id_producers, pr.barcode, null, null,\n"
                    "    coalesce(tx.isliveneed, pr.isliveneed)) rp on 1=1\n";

// The category ID is part of the field name: category 7 gives the field CODE_GROUP7 and the
// variable V_CODE_GROUP7. Callers that read the result must build the name the same way.
QString CodeGroupField(qint64 cat) { return QStringLiteral("CODE_GROUP") + QString::number(cat); }
// Keeps the looked-up group between rows. The returned field cannot do that, because every fetch
// overwrites it with the select's null.
QString CodeGroupVar(qint64 cat) { return QStringLiteral("V_CODE_GROUP") + QString::number(cat); }

// The returned fields in order: name, type and select expression.
struct Column
{
    QString name, type, select;
};

// Expands the table for the given categories. The IDs must differ from one another, since a
// repeated one would declare the same field and variable twice in the block.
std::vector<Column> Columns(const std::vector<qint64> &cats)
{
    std::vector<Column> out;
    for (const MergedField &f : kFields) {
        out.push_back({QLatin1String(f.name), QLatin1String(f.type), QString::fromUtf8(f.select)});
        // With categories 3 and 8 the fields run CODE_GROUP, CODE_GROUP3, CODE_GROUP8,
        // CODE_ORIGINAL. Their select value is a null that the per-row body replaces.
        if (qstrcmp(f.name, "CODE_GROUP") == 0)
            for (qint64 cat : cats)
                out.push_back({CodeGroupField(cat), QStringLiteral("bigint"), QStringLiteral("cast(null as bigint)")});
    }
    return out;
}

// The columns in the order of the row select: the display name moved to the fourth place.
std::vector<Column> SelectOrder(const std::vector<Column> &cols)
{
    std::vector<Column> out = cols;
    // The result is used without a check for end(), so kFields must keep an entry called NAME.
    auto it = std::find_if(out.begin(), out.end(), [](const Column &c) { return c.name == QLatin1String("NAME"); });
    // A copy, because erasing the element invalidates the iterator.
    const Column name = *it;
    out.erase(it);
    // Index 3 counts from zero after the removal: ID, ID_ORG and ID_ORG_CITY stay in front and
    // NAME becomes the fourth column, ahead of PRICE. Adding or moving a field among the first
    // three does not disturb this.
    out.insert(out.begin() + kSelectNamePos, name);
    return out;
}

// The conditions of the row stream, each on its own line after "where".
QString Conditions(const TMultiPriceSettings &s, TIDArray *tempIds)
{
    QStringList parts;
    // Present in every query, so the text after "where" is never empty and the other conditions
    // can be joined with "and".
    parts << QStringLiteral("ph.can_use=1");
    // No checked price list means no restriction: all usable lists are read.
    if (!s.CheckedHeaders.empty()) {
        QStringList ids;
        for (qint64 id : s.CheckedHeaders)
            ids << QString::number(id);
        parts << QStringLiteral("ph.id in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (s.CodeGroups.Count() > 0) {
        TIDArray sets;
        sets.Add(&s.CodeGroups);
        const QString groups = TTreeViewHelperGoodsGroups::GenCheckedSQLFromArrays(QStringLiteral("tx.id"), QStringLiteral("tx.code"),
                                                                                   &sets);
        // A blank result means the chosen groups set no condition; adding it would leave empty
        // parentheses in the query.
        if (!groups.trimmed().isEmpty()) {
            // The parentheses keep an "or" inside the generated condition from taking in the
            // neighbouring conditions.
            parts << QLatin1Char('(') + groups.trimmed() + QLatin1Char(')');
            // Passed on only when the condition is really in the query. Both builders come through
            // here, so a caller that builds both texts with one tempIds array adds the sets twice.
            if (tempIds)
                tempIds->Add(&sets);
        }
    }
    // The column is put in upper case to match the value from MultiPriceFilterValue, which is
    // upper case already. Only the parameter's name enters the text.
    if (MultiPriceFilterActive(s))
        parts << QStringLiteral(" upper(coalesce(tx.name, pr.name_original)) like :FILTER_NAME ");
    return QStringLiteral("  where ") + parts.join(QStringLiteral("\n    and ")) + QLatin1Char('\n');
}

// Fixed notation with a point whatever the user's locale, so 1234.5 with two decimals gives
// 1234.50. A comma or an exponent would change the meaning of the SQL.
QString Number(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The looked-up values of a new own goods (step "a new goods starts").
QString GoodsLookups(const TMultiPriceSettings &s, const std::vector<qint64> &cats)
{
    QString b;
    // Everything is set to null first because a singleton select that finds no row leaves its INTO
    // variables untouched; without the reset the previous goods' values would show on this one.
    // CUR_ID_GOODS is stored at once, as the look-ups use it as their parameter.
    b += QStringLiteral(
        "      CUR_ID_GOODS = ID_GOODS;\n"
        "      ONE_PRICE = null;\n"
        "      CUR_MIN_GROUP = null; CUR_MIN_OTHER = null; CUR_DIV_GROUP = null; CUR_PERCENT_GROUP = null;\n"
        "      CUR_PRICE_CURRENT = null;\n"
        "      select first 1 price_current from goods_registries\n"
        "        where id_storage is null and id_goods = :CUR_ID_GOODS into :CUR_PRICE_CURRENT;\n");
    if (s.OneSubscr != 0)
        b += QStringLiteral("      CUR_ID_ONE_PRICE = null;\n");
    // Price and date come from one and the same row, the latest request by document date, so they
    // belong together. Without the setting the variables keep their initial null.
    if (s.DoLastPreqPrice)
        b += QStringLiteral(
            "      CUR_PRICE_LAST_PREQ = null; CUR_DATE_LAST_PREQ = null;\n"
            "      select first 1 opr.price, op.date_doc from out_preq_rows opr join out_preq op on opr.id_out_preq = op.id\n"
            "        where opr.id_goods = :CUR_ID_GOODS order by op.date_doc desc\n"
            "        into :CUR_PRICE_LAST_PREQ, :CUR_DATE_LAST_PREQ;\n");
    // One look-up per category. The marker %1 stands in both the reset and the INTO, and a single
    // arg call fills both places.
    for (qint64 cat : cats)
        b += QStringLiteral("      %1 = null;\n"
                            "      select first 1 gg.id from goods_groups gg join goods_groups_ref ggr on ggr.id_goods_groups = gg.id\n"
                            "        where ggr.id_goods = :CUR_ID_GOODS and gg.id_goods_groups_cat = %2 into :%1;\n")
                 .arg(CodeGroupVar(cat))
                 .arg(cat);
    if (s.OneSubscr != 0)
        b += QStringLiteral("      select first 1 pr1.id, pr1.price_discount from prices_rows pr1\n"
                            "        join prices_headers ph1 on ph1.id = pr1.id_prices_headers\n"
                            "        where pr1.id_goods = :CUR_ID_GOODS and ph1.id_orgs = %1\n"
                            "        into :CUR_ID_ONE_PRICE, :ONE_PRICE;\n")
                 .arg(s.OneSubscr);
    // Both minimums come from one pass over the goods' offers: iif turns the other side's prices
    // into null, which min ignores. "Is distinct from" counts suppliers without a group among the
    // others, where a plain "<>" would lose them. An aggregate returns a row even when no offers
    // match, so both variables are assigned.
    if (s.OrgGroup != 0) {
        b += QStringLiteral("      select min(iif(o1.id_orgs_groups = %1, pr1.price_discount, null)),\n"
                            "             min(iif(o1.id_orgs_groups is distinct from %1, pr1.price_discount, null))\n"
                            "        from prices_rows pr1\n"
                            "        join prices_headers ph1 on ph1.id = pr1.id_prices_headers\n"
                            "        join orgs o1 on o1.id = ph1.id_orgs\n"
                            "        where pr1.id_goods = :CUR_ID_GOODS\n"
                            "        into :CUR_MIN_GROUP, :CUR_MIN_OTHER;\n")
                 .arg(s.OrgGroup);
        // Item 0: the other suppliers against the group; item 1: the group against the others.
        const bool groupBase = s.GroupPercentBase != 1;
        // With a group minimum of 100 and an others' minimum of 120, item 0 gives a difference of
        // 20 and 20.0 percent; item 1 gives -20 and (100 / 120 - 1) * 100 = -16.7 percent.
        const QString hi = groupBase ? QStringLiteral("CUR_MIN_OTHER") : QStringLiteral("CUR_MIN_GROUP");
        const QString lo = groupBase ? QStringLiteral("CUR_MIN_GROUP") : QStringLiteral("CUR_MIN_OTHER");
        // A zero minimum gives no percent rather than failing the whole list.
        b += QStringLiteral("      if (CUR_MIN_GROUP is not null and CUR_MIN_OTHER is not null) then\n"
                            "      begin\n"
                            "        CUR_DIV_GROUP = %1 - %2;\n"
                            "        if (%2 <> 0) then\n"
                            "          CUR_PERCENT_GROUP = cast((cast(%1 as double precision) / %2 - 1) * 100 as numeric(10,1));\n"
                            "      end\n")
                 .arg(hi, lo);
    }
    return b;
}

// Comparison with the chosen supplier: the percent and its three filters.
QString ComparisonBody(const TMultiPriceSettings &s)
{
    // Without a comparison supplier the percent stays at the select's null and none of the filters
    // below are written, whatever their settings say.
    if (s.OneSubscr == 0)
        return QString();
    QString b = QStringLiteral("  -- against the comparison supplier (C = its price, P = the row's; Null as 0)\n"
                               "  C_PRICE = coalesce(ONE_PRICE, 0);\n"
                               "  P_PRICE = coalesce(PRICE_DISCOUNT, 0);\n");
    // Base 1 always divides by the lower price, so the percent is symmetrical: C 100 and P 125
    // give 25.0, C 125 and P 100 give -25.0. Otherwise the comparison price is the divisor and the
    // second pair gives -20.0. Equal prices leave null, and the tests against 0 prevent a division
    // by zero.
    if (s.PercentBase == 1)
        b += QStringLiteral("  if (C_PRICE <> 0 and P_PRICE > C_PRICE) then\n"
                            "    PERCENT_ONE_PLUS = cast((cast(P_PRICE as double precision) / C_PRICE - 1) * 100 as numeric(10,1));\n"
                            "  else if (P_PRICE <> 0 and P_PRICE < C_PRICE) then\n"
                            "    PERCENT_ONE_PLUS = cast(-(cast(C_PRICE as double precision) / P_PRICE - 1) * 100 as numeric(10,1));\n");
    else
        b += QStringLiteral("  if (C_PRICE <> 0 and P_PRICE <> C_PRICE) then\n"
                            "    PERCENT_ONE_PLUS = cast((cast(P_PRICE as double precision) / C_PRICE - 1) * 100 as numeric(10,1));\n");
    // A positive limit drops offers dearer than it allows: at 10, a row with 10.0 stays and one
    // with 10.1 goes. A negative limit keeps offers cheaper by at least that much: at -5, a row
    // with -3.0 goes and one with -5.0 stays, while the comparison supplier's own rows are exempt.
    // A null percent passes both.
    const int n = s.OneSubscrMaxPercent;
    if (n > 0)
        b += QStringLiteral("  if (PERCENT_ONE_PLUS is not null and PERCENT_ONE_PLUS > %1) then DO_SUSPEND = 0;\n").arg(n);
    else if (n < 0)
        b += QStringLiteral("  if (PERCENT_ONE_PLUS > %1 and ID_ORG is distinct from %2) then DO_SUSPEND = 0;\n").arg(n).arg(s.OneSubscr);
    // Drops goods that the comparison supplier does not offer, and with them the rows without own
    // goods, whose ID_ONE_PRICE is null too.
    if (s.SubstrOneSubscrBadPercent)
        b += QStringLiteral("  if (ID_ONE_PRICE is null) then DO_SUSPEND = 0;\n");
    if (s.SubstrOneSubscrSelf)
        b += QStringLiteral("  if (ID_ORG = %1) then DO_SUSPEND = 0;\n").arg(s.OneSubscr);
    return b;
}

// The supplier-group filter: acts only with at least one bound filled.
QString GroupFilterBody(const TMultiPriceSettings &s)
{
    // Tests whether a bound is present, not its value, so a bound of 0 counts as filled.
    const bool anyBound = s.FilterGroupMinPercent || s.FilterGroupMaxPercent || s.FilterGroupMinSummary
                          || s.FilterGroupMaxSummary;
    if (!s.FilterGroupMinPrices || !anyBound)
        return QString();
    // With the absolute option a bound measures the size of the gap in either direction: -16.7
    // passes a maximum of 10 as it stands, but is dropped as 16.7.
    auto value = [&s](const char *field) {
        return s.FilterGroupByABS ? QStringLiteral("abs(%1)").arg(QLatin1String(field)) : QString::fromLatin1(field);
    };
    QString b = QStringLiteral("  -- the supplier-group filter\n  if (DO_SUSPEND = 1) then\n  begin\n");
    if (!s.FilterGroupNoID_Goods)
        b += QStringLiteral("    if (ID_GOODS is null) then DO_SUSPEND = 0;\n");
    // Rows without own goods have null minimums as well, so they stay only when this option and
    // the one before it are both on.
    if (!s.FilterGroupNoPrices)
        b += QStringLiteral("    if (MIN_PRICE_GROUP is null or MIN_PRICE_GROUP_OTHER is null) then DO_SUSPEND = 0;\n");
    // A Null value is never dropped by a bound.
    if (s.FilterGroupMinPercent)
        b += QStringLiteral("    if (%1 < %2) then DO_SUSPEND = 0;\n").arg(value("PERCENT_PRICE_GROUP")).arg(*s.FilterGroupMinPercent);
    if (s.FilterGroupMaxPercent)
        b += QStringLiteral("    if (%1 > %2) then DO_SUSPEND = 0;\n").arg(value("PERCENT_PRICE_GROUP")).arg(*s.FilterGroupMaxPercent);
    if (s.FilterGroupMinSummary)
        b += QStringLiteral("    if (%1 < %2) then DO_SUSPEND = 0;\n").arg(value("PRICE_DIV_GROUP"), Number(*s.FilterGroupMinSummary, 2));
    if (s.FilterGroupMaxSummary)
        b += QStringLiteral("    if (%1 > %2) then DO_SUSPEND = 0;\n").arg(value("PRICE_DIV_GROUP"), Number(*s.FilterGroupMaxSummary, 2));
    b += QStringLiteral("  end\n");
    return b;
}

// Shared by the block and the bare query, so both read the same rows in the same order. The flag
// into adds the variable list that only the block can take.
QString RowSelect(const TMultiPriceSettings &s, const std::vector<Column> &order, TIDArray *tempIds, bool into)
{
    // Filled in step: the n-th variable receives the n-th select column. The order may therefore
    // differ from RETURNS, since values are matched through these pairs.
    QStringList sel, vars;
    for (const Column &c : order) {
        sel << c.select + QStringLiteral(" as ") + c.name;
        vars << QLatin1Char(':') + c.name;
    }
    QString q = QStringLiteral("  select ") + sel.join(QStringLiteral(",\n    ")) + QLatin1Char('\n') + QLatin1String(kFrom)
              + Conditions(s, tempIds) + QStringLiteral("  order by ") + MultiPriceOrderBy(s.DefaultSort) + QLatin1Char('\n');
    // PSQL expects INTO at the very end of the select, after ORDER BY, and directly before the
    // loop's DO.
    if (into)
        q += QStringLiteral("  into ") + vars.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return q;
}

} // namespace

QString MultiPriceOrderBy(int defaultSort)
{
    // The per-row body compares each row with the one before it, so a new sort item must keep
    // offers of the same name next to each other, or the counters and the first-offer percent
    // restart in the middle of a group. The "4" relies on SelectOrder placing NAME there.
    switch (defaultSort) {
    case 0: return QStringLiteral("name_idx,4,price");
    case 2: return QStringLiteral("name_idx,price_discount");
    case 3: return QStringLiteral("tx.code,name_idx,price_discount");
    default: return QStringLiteral("name_idx,price");
    }
}

QString MultiPriceFilterValue(const QString &text)
{
    // The cut comes first, so leading blanks count towards the 200 characters. With the two outer
    // percent signs this gives the 202 characters that FILTER_NAME is declared with.
    QString t = text.left(200).trimmed().toUpper();
    // Words are found in the order typed with anything in between: " aspirin  500 " ends up as
    // "%ASPIRIN%500%".
    t.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("%"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// The one test that decides whether the condition, the block's input parameter and the cast in the
// bare query exist. Code that binds FILTER_NAME has to ask it too, because the parameter is absent
// from the text when this is false.
bool MultiPriceFilterActive(const TMultiPriceSettings &s) { return !s.FilterName.trimmed().isEmpty(); }

QString BuildMultiPriceBareSQL(const TMultiPriceSettings &s, const std::vector<qint64> &cats, TIDArray *tempIds)
{
    QString q = RowSelect(s, SelectOrder(Columns(cats)), tempIds, false);
    // A plain select has no header to declare the parameter, so the cast gives it the same type
    // and length as in the block.
    if (MultiPriceFilterActive(s))
        q.replace(QStringLiteral(":FILTER_NAME"), QStringLiteral("cast(:FILTER_NAME as varchar(202))"));
    return q;
}

QString BuildMultiPriceSQL(const TMultiPriceSettings &s, const std::vector<qint64> &cats, TIDArray *tempIds)
{
    const std::vector<Column> cols = Columns(cats);
    // In this style NAME loses its form before the groups are compared, so offers that differ only
    // in form share one name group; otherwise the full name separates them.
    const bool nameApart = s.CheckStyle == TMultiPriceSettings::StyleNameApartFromForm;
    QString b;
    // 1. Head: P1 is never set; FILTER_NAME only with the server-side name filter.
    b += QStringLiteral("execute block (P1 integer = :P1");
    if (MultiPriceFilterActive(s))
        b += QStringLiteral(", FILTER_NAME varchar(202) = :FILTER_NAME");
    b += QStringLiteral(")\nreturns (\n");
    // 2. The returned fields.
    QStringList ret;
    // RETURNS follows the table's order, while the select below uses SelectOrder.
    for (const Column &c : cols)
        ret << QStringLiteral("  ") + c.name + QLatin1Char(' ') + c.type;
    b += ret.join(QStringLiteral(",\n")) + QStringLiteral(")\nas\n");
    // 3. Local variables.
    b += QStringLiteral(
        "  declare V_NAME varchar(1000) = '';\n"
        "  declare V_FORM varchar(250) = '';\n"
        "  declare V_PRODUCER varchar(1000) = '';\n"
        "  declare V_COUNTRY varchar(1000) = '';\n"
        "  declare V_CODE varchar(50) = '';\n"
        "  declare CNT_GOODS integer;\n"
        "  declare CNT_FORM integer;\n"
        "  declare CNT_PRODUCER integer;\n"
        "  declare CNT_GROUP integer;\n"
        "  declare BASE_PRICE numeric(15,4);\n"
        "  declare ONE_PRICE numeric(15,4);\n"
        "  declare C_PRICE numeric(15,4);\n"
        "  declare P_PRICE numeric(15,4);\n"
        "  declare CUR_ID_GOODS bigint;\n"
        "  declare CUR_ID_ONE_PRICE bigint;\n"
        "  declare DO_SUSPEND smallint;\n"
        "  declare CUR_PRICE_CURRENT numeric(18,4) = null;\n"
        "  declare CUR_PRICE_LAST_PREQ numeric(15,4) = null;\n"
        "  declare CUR_DATE_LAST_PREQ date = null;\n"
        "  declare CUR_MIN_GROUP numeric(15,4);\n"
        "  declare CUR_MIN_OTHER numeric(15,4);\n"
        "  declare CUR_DIV_GROUP numeric(15,4);\n"
        "  declare CUR_PERCENT_GROUP numeric(10,1);\n");
    for (qint64 cat : cats)
        b += QStringLiteral("  declare %1 bigint = null;\n").arg(CodeGroupVar(cat));
    // 4. Initialisation.
    b += QStringLiteral("begin\n"
                        "  CNT_GOODS = 0; CNT_FORM = 0; CNT_PRODUCER = 0; CNT_GROUP = 0;\n"
                        "  CUR_ID_GOODS = null; CUR_ID_ONE_PRICE = null;\n");
    // 5.-7. The row stream.
    b += QStringLiteral("  for\n") + RowSelect(s, SelectOrder(cols), tempIds, true) + QStringLiteral("  do\n  begin\n");
    // 8. The per-row body.
    b += QStringLiteral("  -- the release form\n"
                        "  if (FORMPOS > 1) then\n  begin\n"
                        "    FORM = substring(NAME from FORMPOS for 250);\n");
    // FORMPOS counts from 1: at 9, "Aspirin tab" splits into the first eight characters and "tab".
    // The cut must follow the FORM assignment, which still reads the full name.
    if (nameApart)
        b += QStringLiteral("    NAME = substring(NAME from 1 for FORMPOS - 1);\n");
    // A null FORMPOS also lands in this branch and gives an empty form. Each row starts out as
    // returned; the later steps only ever set DO_SUSPEND to 0, so one failed filter is enough.
    b += QStringLiteral("  end\n  else\n    FORM = '';\n"
                        "  DO_SUSPEND = 1;\n");
    if (s.OneSubscr != 0)
        b += QStringLiteral("  PERCENT_ONE_PLUS = null;\n");
    // Only the last goods is remembered, so the look-ups are saved for neighbouring rows; goods
    // that come back after another one are looked up again.
    b += QStringLiteral("  -- values looked up once per own goods\n"
                        "  if (ID_GOODS is not null and ID_GOODS is distinct from CUR_ID_GOODS) then\n  begin\n")
       + GoodsLookups(s, cats) + QStringLiteral("  end\n");
    // Clears the remembered values, otherwise a row not linked to own goods would show those of
    // the goods before it. CUR_ID_GOODS goes too, so the next linked row is looked up afresh.
    b += QStringLiteral("  if (ID_GOODS is null) then\n  begin\n"
                        "    CUR_ID_GOODS = null; CUR_ID_ONE_PRICE = null; ONE_PRICE = null;\n"
                        "    CUR_PRICE_CURRENT = null; CUR_PRICE_LAST_PREQ = null; CUR_DATE_LAST_PREQ = null;\n"
                        "    CUR_MIN_GROUP = null; CUR_MIN_OTHER = null; CUR_DIV_GROUP = null; CUR_PERCENT_GROUP = null;\n");
    for (qint64 cat : cats)
        b += QStringLiteral("    %1 = null;\n").arg(CodeGroupVar(cat));
    b += QStringLiteral("  end\n");
    // Copied on every row, not just when the goods changes, because each fetch sets these fields
    // back to null. A stored price of 0 is shown as no price.
    b += QStringLiteral("  PRICE_CURRENT = nullif(CUR_PRICE_CURRENT, 0);\n"
                        "  PRICE_LAST_PREQ = nullif(CUR_PRICE_LAST_PREQ, 0);\n"
                        "  DATE_LAST_PREQ = CUR_DATE_LAST_PREQ;\n"
                        "  ID_ONE_PRICE = CUR_ID_ONE_PRICE;\n"
                        "  MIN_PRICE_GROUP = CUR_MIN_GROUP;\n"
                        "  MIN_PRICE_GROUP_OTHER = CUR_MIN_OTHER;\n"
                        "  PRICE_DIV_GROUP = CUR_DIV_GROUP;\n"
                        "  PERCENT_PRICE_GROUP = CUR_PERCENT_GROUP;\n");
    for (qint64 cat : cats)
        b += QStringLiteral("  %1 = %2;\n").arg(CodeGroupField(cat), CodeGroupVar(cat));
    // Both filters need the values just copied and must run before the counters, which advance
    // only while DO_SUSPEND is 1.
    b += ComparisonBody(s);
    b += GroupFilterBody(s);
    // Group counters and the percent over the first offer of the name group.
    const QString producerRestart = s.DefaultSort == 0 ? QStringLiteral("      BASE_PRICE = PRICE_DISCOUNT;\n"
                                                                         "      PERCENT_PLUS = null;\n")
                                                       : QString();
    // The counters start at 0 on the first row of a group, so three returned offers of one name
    // get 0, 1, 2 in GOODSCOLORTAG. BASE_PRICE is taken from the first row even if a filter drops
    // it: with 100 there, a later 110 gets 10.0 percent. In sort 0 a new producer or country
    // starts a new base as well. An error in the percent is caught and gives null, so one odd
    // price does not stop the list.
    b += QStringLiteral(
             "  -- group counters and the percent over the first offer\n"
             "  if (NAME is distinct from V_NAME) then\n"
             "  begin\n"
             "    CNT_GOODS = 0; CNT_FORM = 0; CNT_PRODUCER = 0;\n"
             "    V_NAME = NAME; V_FORM = FORM; V_PRODUCER = NAME_PRODUCER; V_COUNTRY = NAME_COUNTRY;\n"
             "    BASE_PRICE = PRICE_DISCOUNT;\n"
             "    PERCENT_PLUS = null;\n"
             "  end\n"
             "  else\n"
             "  begin\n"
             "    if (DO_SUSPEND = 1) then CNT_GOODS = CNT_GOODS + 1;\n"
             "    if (FORM is distinct from V_FORM) then\n"
             "    begin\n"
             "      if (DO_SUSPEND = 1) then CNT_FORM = 0;\n"
             "      V_FORM = FORM;\n"
             "    end\n"
             "    else if (DO_SUSPEND = 1) then CNT_FORM = CNT_FORM + 1;\n"
             "    if (NAME_PRODUCER is distinct from V_PRODUCER or NAME_COUNTRY is distinct from V_COUNTRY) then\n"
             "    begin\n"
             "      if (DO_SUSPEND = 1) then CNT_PRODUCER = 0;\n"
             "      V_PRODUCER = NAME_PRODUCER; V_COUNTRY = NAME_COUNTRY;\n")
       + producerRestart
       + QStringLiteral(
             "    end\n"
             "    else if (DO_SUSPEND = 1) then CNT_PRODUCER = CNT_PRODUCER + 1;\n"
             "    if (coalesce(BASE_PRICE, 0) <> 0 and PRICE_DISCOUNT <> BASE_PRICE) then\n"
             "    begin\n"
             "      PERCENT_PLUS = cast((cast(PRICE_DISCOUNT as double precision) / BASE_PRICE - 1) * 100 as numeric(10,1));\n"
             "      when any do PERCENT_PLUS = null;\n"
             "    end\n"
             "    else\n"
             "      PERCENT_PLUS = null;\n"
             "  end\n"
             "  GOODSCOLORTAG = CNT_GOODS; FORMCOLORTAG = CNT_FORM; PRODUCERCOLORTAG = CNT_PRODUCER;\n"
             "  if (CODE_GROUP is distinct from V_CODE) then\n"
             "  begin\n"
             "    CNT_GROUP = 0;\n"
             "    V_CODE = CODE_GROUP;\n"
             "  end\n"
             "  else if (DO_SUSPEND = 1) then CNT_GROUP = CNT_GROUP + 1;\n"
             "  GROUPCOLORTAG = CNT_GROUP;\n");
    // Stands last because PERCENT_PLUS is only known after the step above; rows dropped here have
    // already been counted. The base row has a null percent and passes. A setting of 0 turns the
    // limit off.
    if (s.MaxPercent != 0)
        b += QStringLiteral("  if (PERCENT_PLUS is not null and PERCENT_PLUS > %1) then DO_SUSPEND = 0;\n").arg(Number(s.MaxPercent, 2));
    // Closes the loop and the block opened further up, so any piece added to the body must balance
    // its own begin and end.
    b += QStringLiteral("  if (DO_SUSPEND = 1) then\n    suspend;\n  end\nend");
    return b;
}
