#include "Prices.h"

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

TPrices::OrgValue TPrices::orgValue(const QString &SQL, qint64 ID)
{
    OrgValue r;
    const fb::VarArr row = uib::UIBQueryValuesDB(SQL, {ID}, FDB);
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

Variant TPrices::fixedPrice(const QString &SQL, qint64 ID_GOODS, qint64 Storage)
{
    const Variant today = Variant::fromDateTime(dt::Date());
    std::vector<Variant> storages;
    if (Storage != 0)
        storages.push_back(Variant(Storage));
    storages.push_back(Variant::null());
    for (const Variant &storage : storages) {
        const fb::VarArr row = uib::UIBQueryValuesDB(SQL + FixedPriceDates, {ID_GOODS, storage, today}, FDB);
        if (row.size() >= 3 && !row[2].isNullOrEmpty())
            return row[2];
    }
    return Variant();
}

std::vector<qint64> TPrices::GroupCategoryOrder()
{
    std::vector<qint64> order;
    static const QRegularExpression sep(QStringLiteral("[,;]"));
    for (const QString &item : FIni->RSCensFromAdvGrOrderList().split(sep)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok)
            order.push_back(id);
    }
    if (!order.empty())
        return order;
    order.push_back(0);
    for (const Variant &id : uib::UIBQueryValuesRowsDB(QStringLiteral("select distinct id from goods_groups_cat order by ID"), {}, FDB))
        order.push_back(id.toInt64());
    return order;
}

Variant TPrices::groupPercent(qint64 ID_GOODS, const QString &GoodsCode, qint64 Category, const QString &Suffix,
                              Currency InPrice, qint64 Storage)
{
    // The goods' group of the category. Category 0 stands for the code groups: the longest
    // group code that is a leading part of the goods code.
    const QString head = QStringLiteral("select first 1 b.id,b.price_percent") + Suffix + QStringLiteral(" as price_percent");
    fb::VarArr group;
    if (Category == 0)
        group = uib::UIBQueryValuesDB(head + QStringLiteral(" from goods_groups b where b.id_goods_groups_cat is null and "
                                                            ":CODE starting with b.CODE order by b.CODE DESC"),
                                      {GoodsCode}, FDB);
    else
        group = uib::UIBQueryValuesDB(head + QStringLiteral(" from goods_groups_ref a join goods_groups b on a.id_goods_groups = b.id "
                                                            "where a.id_goods = :id_goods and b.id_goods_groups_cat = :id_goods_groups_cat"),
                                      {ID_GOODS, Category}, FDB);
    if (group.size() < 2)
        return Variant();
    Variant percent = group[1];
    const qint64 idGroup = AsInt64(group[0], 0);

    // Refined by the group's attributes: for all storages, then for the storage; each step
    // replaces the percent only with a value that is set.
    const QString attribs = QStringLiteral("select first 1 a.id,a.price_percent") + Suffix
                            + QStringLiteral(" as price_percent,a.price_percent_discount") + Suffix
                            + QStringLiteral(" as price_percent_discount") + QStringLiteral(" from goods_groups_attribs a")
                            + QStringLiteral(" where a.id_goods_groups = :id_goods_groups")
                            + QStringLiteral(" and a.id_storage is not distinct from  :id_storage");
    const QString statementA = attribs + QStringLiteral(" and a.max_price=0");
    const QString statementB = attribs + QStringLiteral(" and a.max_price>=:max_price") + QStringLiteral(" order by a.max_price desc");
    std::vector<Variant> storages{Variant::null()};
    if (Storage != 0)
        storages.push_back(Variant(Storage));
    for (const Variant &storage : storages) {
        const fb::VarArr a = uib::UIBQueryValuesDB(statementA, {idGroup, storage}, FDB);
        if (a.size() >= 2 && !a[1].isNullOrEmpty())
            percent = a[1];
        const fb::VarArr b = uib::UIBQueryValuesDB(statementB, {idGroup, storage, InPrice}, FDB);
        if (b.size() >= 2 && !b[1].isNullOrEmpty())
            percent = b[1];
    }
    return percent;
}

Currency TPrices::GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum)
{
    // Fixed prices: of the goods item, then of one of its groups; each for the storage first.
    const QString goodsFixed = QStringLiteral(
        " select first 1 cast(1 as integer) as typerec,a.id,a.fixedprice from goods_fixed_prices a  where a.id_goods = :id_goods "
        " and a.id_storage is not distinct from :id_storage       and a.fixedprice is not null and a.fixedprice <>0");
    const QString groupFixed = QStringLiteral(
        " select first 1 cast(3 as integer) as typerec,a.id,a.fixedprice from goods_fixed_prices a join goods_groups_ref b on "
        "a.id_goods_groups = b.id_goods_groups  where b.id_goods = :id_goods  and a.id_storage is not distinct from :id_storage "
        "      and a.fixedprice is not null and a.fixedprice <>0");
    for (const QString &sql : {goodsFixed, groupFixed}) {
        const Variant price = fixedPrice(sql, ID_GOODS, Storage);
        if (!price.isNullOrEmpty())
            return Currency::fromDouble(zvRoundTo(AsFloat(price, 0), -4));
    }

    // The group percent: each category's lookup starts from no percent, so the last category
    // of the order decides.
    const QString suffix = VarNum == 0 ? QString() : QString::number(VarNum);
    const QString code = AsString(uib::UIBQueryValueDB(QStringLiteral("select code from goods where id = :id"), {ID_GOODS}, FDB));
    Variant percent;
    for (const qint64 category : GroupCategoryOrder())
        percent = groupPercent(ID_GOODS, code, category, suffix, InPrice, Storage);
    const double p = AsFloat(percent, 0);
    if (p == 0)
        return CurrValue;
    return Currency::fromDouble(zvRoundTo(InPrice.toDouble() * (1 + p / 100), -2));
}
