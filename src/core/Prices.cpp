#include "Prices.h"

#include "DataModule.h"
#include "DateTime.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "zvVariants.h"

#include <QRegularExpression>

namespace {

Variant priceNullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }

// The validity of a fixed price: a NULL date never excludes it.
const QString FixedPriceDates = QStringLiteral(
    " and (a.firstdate is null or a.firstdate <= :curr_date) and (a.lastdate is null or a.lastdate >= :curr_date)");

} // namespace

fb::VarArr TPrices::values(const QString &SQL, const fb::VarArr &Params) { return FDM.UIB().QueryValues(SQL, Params, nullptr); }

TPrices::OrgValue TPrices::orgValue(const QString &SQL, qint64 ID)
{
    OrgValue r;
    const fb::VarArr row = values(SQL, {ID});
    if (row.size() < 3)
        return r;
    r.found = true;
    r.parent = AsInt64(row[1], 0);
    r.value = row[2];
    return r;
}

qint16 TPrices::GetFirstNacenTypeFromOrg(qint64 ID_ORG)
{
    const QString sql = QStringLiteral("select id,id_parent_org,first_nacen_type from orgs where id = :id");
    OrgValue org = orgValue(sql, ID_ORG);
    if (org.found && AsInteger(org.value, 0) > 0)
        return qint16(AsInteger(org.value, 0));
    if (org.found && org.parent != 0) {
        const OrgValue parent = orgValue(sql, org.parent);
        if (parent.found && AsInteger(parent.value, 0) > 0)
            return qint16(AsInteger(parent.value, 0));
    }
    return qint16(FIni->FirstNacenType());
}

qint16 TPrices::GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG)
{
    const QString sql = QStringLiteral("select id,id_parent_org,first_perc_formula_gnvls from orgs where id = :id");
    OrgValue org = orgValue(sql, ID_ORG);
    if (org.found && !org.value.isNullOrEmpty())
        return qint16(AsInteger(org.value, 0));
    if (org.found && org.parent != 0) {
        const OrgValue parent = orgValue(sql, org.parent);
        if (parent.found && !parent.value.isNullOrEmpty())
            return qint16(AsInteger(parent.value, 0));
    }
    return qint16(FIni->FirstPercentFormulaGNVLS());
}

bool TPrices::IsWithoutNDS(qint64 ID_ORG, bool IsStorage)
{
    const bool byDefault = IsStorage ? FIni->NotNDSProd() : false;
    if (ID_ORG == 0)
        return byDefault;
    const QString sql = QStringLiteral("select id,id_parent_org,main_nds_type from orgs where id = :id");
    OrgValue org = orgValue(sql, ID_ORG);
    for (int level = 0; level < 2 && org.found; ++level) {
        switch (AsInteger(org.value, 0)) {
        case 2: return true;
        case 1: return false;
        default: break;
        }
        if (level == 1 || org.parent == 0)
            break;
        org = orgValue(sql, org.parent);
    }
    return byDefault;
}

Variant TPrices::fixedPrice(qint64 ID_GOODS, qint64 Storage)
{
    // One statement for the places in their order: the goods item's own price, then its
    // groups'; each for the storage before the one for all storages. Within one place any
    // valid row serves; the first place with one decides.
    const QString goods = QStringLiteral("(select first 1 a.fixedprice from goods_fixed_prices a where a.id_goods = :id_goods");
    const QString groups = QStringLiteral("(select first 1 a.fixedprice from goods_fixed_prices a join goods_groups_ref b on "
                                          "a.id_goods_groups = b.id_goods_groups where b.id_goods = :id_goods");
    const QString valid = QStringLiteral(" and a.fixedprice is not null and a.fixedprice <> 0") + FixedPriceDates + QLatin1Char(')');
    const QString forStorage = QStringLiteral(" and a.id_storage = :id_storage") + valid;
    const QString forAll = QStringLiteral(" and a.id_storage is null") + valid;
    QStringList places;
    fb::VarArr params{ID_GOODS};
    if (Storage != 0) {
        places << goods + forStorage << goods + forAll << groups + forStorage << groups + forAll;
        params.push_back(Variant(Storage));
    } else {
        places << goods + forAll << groups + forAll;
    }
    params.push_back(Variant::fromDateTime(dt::Date()));
    const QString sql = QStringLiteral("select coalesce(") + places.join(QStringLiteral(", ")) + QStringLiteral(") from rdb$database");
    const fb::VarArr row = values(sql, params);
    return row.empty() ? Variant() : row[0];
}

std::vector<qint64> TPrices::categoryOrderSetting()
{
    std::vector<qint64> order;
    static const QRegularExpression sep(QStringLiteral("[,;]"));
    for (const QString &item : FIni->RSCensFromAdvGrOrderList().split(sep)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok)
            order.push_back(id);
    }
    return order;
}

std::vector<qint64> TPrices::GroupCategoryOrder()
{
    std::vector<qint64> order = categoryOrderSetting();
    if (!order.empty())
        return order;
    order.push_back(0);
    for (const Variant &id : FDM.SideQueryValuesRows(true, QStringLiteral("select distinct id from goods_groups_cat order by ID"), {}, nullptr))
        order.push_back(id.toInt64());
    return order;
}

qint64 TPrices::lastCategory()
{
    if (!FLastCategory) {
        const std::vector<qint64> order = categoryOrderSetting();
        FLastCategory = !order.empty() ? order.back()
                                       : AsInt64(FDM.UIB().QueryValue(QStringLiteral("select max(id) from goods_groups_cat"), {}, nullptr), 0);
    }
    return *FLastCategory;
}

const TPrices::CodeGroup *TPrices::codeGroup(const QString &GoodsCode, const QString &Suffix)
{
    auto it = FCodeGroups.find(Suffix);
    if (it == FCodeGroups.end()) {
        std::vector<CodeGroup> groups;
        const Variant rows = FDM.UIB().QueryValues2D(QStringLiteral("select id, code, price_percent") + Suffix
                                                         + QStringLiteral(" from goods_groups where id_goods_groups_cat is null and code is not null"),
                                                     {}, nullptr);
        for (int r = 0; !rows.isNullOrEmpty() && r < rows.count(2); ++r)
            groups.push_back({rows.at(1, r).toString(), rows.at(0, r).toInt64(), rows.at(2, r)});
        it = FCodeGroups.emplace(Suffix, std::move(groups)).first;
    }
    // The longest group code that the goods code starts with (an empty one matches every code).
    const CodeGroup *best = nullptr;
    for (const CodeGroup &g : it->second)
        if (GoodsCode.startsWith(g.Code) && (!best || g.Code.size() > best->Code.size()))
            best = &g;
    return best;
}

Variant TPrices::groupPercent(qint64 ID_GOODS, qint64 Category, const QString &Suffix, Currency InPrice, qint64 Storage)
{
    // The goods' group of the category. Category 0 stands for the code groups: the longest
    // group code that is a leading part of the goods code.
    Variant percent;
    qint64 idGroup = 0;
    if (Category == 0) {
        const QString code = AsString(FDM.UIB().QueryValue(QStringLiteral("select code from goods where id = :id"), {ID_GOODS}, nullptr));
        const CodeGroup *group = code.isEmpty() ? nullptr : codeGroup(code, Suffix);
        if (!group)
            return Variant();
        percent = group->Percent;
        idGroup = group->ID;
    } else {
        const fb::VarArr group =
            values(QStringLiteral("select first 1 b.id,b.price_percent") + Suffix
                       + QStringLiteral(" from goods_groups_ref a join goods_groups b on a.id_goods_groups = b.id "
                                        "where a.id_goods = :id_goods and b.id_goods_groups_cat = :id_goods_groups_cat"),
                   {ID_GOODS, Category});
        if (group.size() < 2)
            return Variant();
        percent = group[1];
        idGroup = AsInt64(group[0], 0);
    }

    // Refined by the group's attributes: for all storages, then for the storage; at each the
    // row for any price, then the band at or above the purchase price. Each step replaces the
    // percent only with a value that is set. All four are read in one statement.
    const QString attrib = QStringLiteral("(select first 1 a.price_percent") + Suffix
                           + QStringLiteral(" from goods_groups_attribs a where a.id_goods_groups = :id_goods_groups and a.id_storage ");
    const QString anyPrice = QStringLiteral(" and a.max_price = 0)");
    const QString band = QStringLiteral(" and a.max_price >= :max_price order by a.max_price desc)");
    QString sql = QStringLiteral("select ") + attrib + QStringLiteral("is null") + anyPrice + QStringLiteral(", ") + attrib
                  + QStringLiteral("is null") + band;
    fb::VarArr params{idGroup, InPrice};
    if (Storage != 0) {
        sql += QStringLiteral(", ") + attrib + QStringLiteral("= :id_storage") + anyPrice + QStringLiteral(", ") + attrib
               + QStringLiteral("= :id_storage") + band;
        params.push_back(Variant(Storage));
    }
    for (const Variant &v : values(sql + QStringLiteral(" from rdb$database"), params))
        if (!v.isNullOrEmpty())
            percent = v;
    return percent;
}

Currency TPrices::GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum)
{
    // Fixed prices: of the goods item, then of one of its groups; each for the storage first.
    const Variant price = fixedPrice(ID_GOODS, Storage);
    if (!price.isNullOrEmpty())
        return Currency::fromDouble(zvRoundTo(AsFloat(price, 0), -4));

    // The group percent: each category's lookup starts from no percent, so the last category
    // of the order decides and only its lookup is made.
    const QString suffix = VarNum == 0 ? QString() : QString::number(VarNum);
    const Variant percent = groupPercent(ID_GOODS, lastCategory(), suffix, InPrice, Storage);
    const double p = AsFloat(percent, 0);
    if (p == 0)
        return CurrValue;
    return Currency::fromDouble(zvRoundTo(InPrice.toDouble() * (1 + p / 100), -2));
}
