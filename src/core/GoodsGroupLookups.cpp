/*
 * Builds the SQL text for lists of goods group names, runs some of it for a single goods item, and
 * grades a sales figure against the thresholds from the settings. The list builders finish in
 * asColumn, which returns either a bare select or a fragment to append to another query's column
 * list. The single-item readers call the same builders with parameter names in place of column
 * expressions, so both forms apply the same conditions.
 */
#include "GoodsGroupLookups.h"

#include "FibHelpers.h"

QString TGoodsGroupLookups::asColumn(const QString &select, const QString &AsField)
{
    if (AsField.isEmpty())
        return select;
    fib::CheckIdentifier(AsField, QStringLiteral("поля"));
    // The leading comma lets the result follow an existing column directly, so the caller adds no
    // separator.
    return QStringLiteral(",cast((") + select + QStringLiteral(") as varchar(300)) as ") + AsField;
}

QString TGoodsGroupLookups::GetGoodsCodeGroupsNMListSQL(const QString &CODE_GOODS_FIELD, const QString &AsField)
{
    // The goods code is on the left of "starting": goods "0102" belongs to groups "01" and "0102",
    // not to "010203".
    return asColumn(QStringLiteral("select list(name,';') from goods_groups where id_goods_groups_cat is null and ") +
                        CODE_GOODS_FIELD + QStringLiteral(" starting CODE"),
                    AsField);
}

QString TGoodsGroupLookups::GetGoodsCodeGroupsNMList(const QString &CODE_GOODS)
{
    const Variant v = value(GetGoodsCodeGroupsNMListSQL(QStringLiteral(":CODE_GOODS")), {Variant(CODE_GOODS)});
    return v.isNull() ? QString() : v.toString();
}

QString TGoodsGroupLookups::GetGoodsGroupsNMListSQL(const QString &ID_CAT_FIELD, const QString &ID_GOODS_FIELD,
                                                    const QString &AsField)
{
    return asColumn(QStringLiteral("select list(gg.name,';') from goods_groups_ref ggr join goods_groups gg on "
                                   "ggr.id_goods_groups = gg.id where gg.id_goods_groups_cat = ") +
                        ID_CAT_FIELD + QStringLiteral(" and ggr.id_goods = ") + ID_GOODS_FIELD,
                    AsField);
}

QString TGoodsGroupLookups::GetGoodsGroupsNMListAllSQL(const QString &ID_GOODS_FIELD, const QString &AsField)
{
    QString out;
    for (const qint64 cat : GetGoodsGroupsCATArr()) {
        const QString id = QString::number(cat);
        // The category ID keeps the aliases distinct: "GRP" with categories 1 and 3 gives GRP_1
        // and GRP_3.
        out += GetGoodsGroupsNMListSQL(id, ID_GOODS_FIELD, AsField.isEmpty() ? QString() : AsField + QLatin1Char('_') + id);
    }
    return out;
}

QString TGoodsGroupLookups::GetGoodsGroupsNMList(qint64 ID_CAT, qint64 ID_GOODS)
{
    // The parameter named CODE_GOODS carries the goods ID here, not its code.
    const Variant v = value(GetGoodsGroupsNMListSQL(QStringLiteral(":ID_CAT"), QStringLiteral(":CODE_GOODS")),
                            {Variant(ID_CAT), Variant(ID_GOODS)});
    return v.isNull() ? QString() : v.toString();
}

QList<qint64> TGoodsGroupLookups::GetGoodsGroupsCATArr()
{
    QList<qint64> out;
    for (const Variant &v : column(QStringLiteral("select ID from goods_groups_cat order by id")))
        out << v.toInt64();
    return out;
}

QString TGoodsGroupLookups::GetGroupCodeFromCode(const QString &CODE_GOODS)
{
    // The prefix test runs the other way from the name lists: "01" with groups "01", "0102" and
    // "0103" gives "0103". With no match max yields null, hence the empty string.
    const Variant v = value(QStringLiteral("select max(code) from goods_groups where code starting :CODE"), {Variant(CODE_GOODS)});
    return v.isNull() ? QString() : v.toString();
}

QString TGoodsGroupLookups::GetGroupIDFromCODE(const QString &CODE_GOODS)
{
    const Variant v = value(QStringLiteral("select id from goods_groups where code = (select max(code) from goods_groups "
                                           "where code starting :CODE)"),
                            {Variant(CODE_GOODS)});
    return v.isNull() ? QString() : QString::number(v.toInt64());
}

bool TGoodsGroupLookups::IsGoodsInGroup(qint64 ID_GOODS, qint64 ID_GROUP)
{
    // The group is bound before the goods item, the reverse of the method's arguments.
    return !value(QStringLiteral("select first 1 ggr.id from goods_groups_ref ggr join goods_groups gg on "
                                 "ggr.id_goods_groups = gg.id where gg.id=:id and ggr.id_goods=:id1"),
                  {Variant(ID_GROUP), Variant(ID_GOODS)})
                .isNull();
}

QString TGoodsGroupLookups::GetABCVAlue(double IncreasingCoeff, double Amount)
{
    if (Amount == 0)
        return QStringLiteral("X");
    TMyDBIniFile &ini = Ini();
    // Bounds are inclusive and tested in ascending order. With A1=80, A2=A3=0 and B=95, 75 gives
    // "A" and 90 passes the zero thresholds to "B"; a non-zero A2 or A3 turns the first class into
    // "A1".
    if (IncreasingCoeff <= ini.CoeffABC_A1())
        return ini.CoeffABC_A2() != 0 || ini.CoeffABC_A3() != 0 ? QStringLiteral("A1") : QStringLiteral("A");
    if (IncreasingCoeff <= ini.CoeffABC_A2())
        return QStringLiteral("A2");
    if (IncreasingCoeff <= ini.CoeffABC_A3())
        return QStringLiteral("A3");
    if (IncreasingCoeff <= ini.CoeffABC_B())
        return QStringLiteral("B");
    return QStringLiteral("C");
}
