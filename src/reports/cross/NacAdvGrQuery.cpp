/*
 * Composes a union of up to three selects per goods group category and loads it for one storage.
 * The order value worked out for a category is written into its selects as a literal and later
 * leads the index, so it decides where the rows stand. The reading function runs the chain: it
 * splits the order setting, builds the text, turns the named storage marker into positional ones
 * and binds one value for each.
 */
#include "NacAdvGrQuery.h"

#include "DM.h"
#include "RefLookups.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"

#include <QRegularExpression>

namespace {

// The attribute columns after the order value, for the storage and all-storages parts.
QString nagAttribs(const QString &name)
{
    return QStringLiteral(",gga.id, gga.id_storage, gg.id as ID_GR, %1, gga.price_percent, gga.price_percent_discount, "
                          "gga.price_percent1, gga.price_percent_discount1, gga.max_price")
        .arg(name);
}

// With the order "5;3", category 3 has index 1 and position 2, so its parts get 2, 102 and 202. An
// unlisted category gets 300, 400 and 500.
int nagPosition(qint64 category, const QStringList &order)
{
    // The match is on text, so an item written as "05" does not match category 5.
    const int i = order.indexOf(QString::number(category));
    return i < 0 ? 300 : i + 1;
}

} // namespace

QStringList NacAdvGrOrderList(const QString &Setting)
{
    QStringList r;
    // Empty items are kept and take up a position: in "5;;3" category 3 comes third.
    for (const QString &item : Setting.split(QRegularExpression(QStringLiteral("[;,]"))))
        r << item.trimmed();
    return r;
}

QString NacAdvGrQuery(const QList<qint64> &Categories, const QStringList &Order, bool AllStorages, bool AllGroups)
{
    QStringList lines;
    for (const qint64 c : Categories) {
        const QString cat = QString::number(c);
        const int p = nagPosition(c, Order);
        auto head = [&](int order) {
            return QStringLiteral("select gg.id_goods_groups_cat as type_gr, cast(%1 as integer) as order_fld").arg(order);
        };
        if (!lines.isEmpty())
            lines << QStringLiteral("union");
        lines << head(p) + nagAttribs(QStringLiteral("gg.name")) << QStringLiteral("from goods_groups_attribs gga")
              << QStringLiteral("join goods_groups gg on gga.id_goods_groups = gg.id")
              << QStringLiteral("where gg.id_goods_groups_cat = ") + cat << QStringLiteral("and gga.id_storage = :ID_STORAGE");
        if (AllStorages)
            lines << QStringLiteral(" union ") + head(p + 100) + nagAttribs(QStringLiteral("gg.name ||' [Все склады]' as NAME"))
                  << QStringLiteral("from goods_groups_attribs gga") << QStringLiteral("join goods_groups gg on gga.id_goods_groups = gg.id")
                  << QStringLiteral("where gg.id_goods_groups_cat = ") + cat << QStringLiteral("and gga.id_storage is null");
        // Union pairs columns by position, so the values after the order number follow the
        // sequence of nagAttribs, with Null in the places a group row does not fill.
        if (AllGroups)
            lines << QStringLiteral(" union ") + head(p + 200)
                         + QStringLiteral(",null, null, gg.id as ID_GR, gg.name ||' [Вся группа]' as NAME, gg.price_percent, null, "
                                          "gg.price_percent1, null, null")
                  << QStringLiteral("from goods_groups gg") << QStringLiteral("where gg.id_goods_groups_cat = ") + cat
                  << QStringLiteral("and price_percent is not null");
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReadNacAdvGrDetail(TDM &DM, qint64 Storage, bool AllStorages, bool AllGroups, MemDataSet &Detail)
{
    // Closing comes before the storage check, so a call without a storage does not leave the
    // previous storage's rows on view.
    Detail.Close();
    Detail.SetIndexFieldNames(QString());
    if (Storage == 0)
        return QString();
    const QString sql =
        NacAdvGrQuery(DM.RefLookups().Groups.GetGoodsGroupsCATArr(), NacAdvGrOrderList(DM.Ini()->RSCensFromAdvGrOrderList()), AllStorages, AllGroups);
    if (sql.isEmpty())
        return sql;
    // The storage is bound once per place that names it.
    const QString marker = QStringLiteral(":ID_STORAGE");
    // Each category names the storage once, so three categories give three markers and three equal
    // values.
    const fb::VarArr params(size_t(sql.count(marker)), Variant(Storage));
    // The replacement works on a copy, so the returned text still shows the named parameter.
    DM.ReadQuery(&Detail, QString(sql).replace(marker, QStringLiteral("?")), params);
    Detail.SetIndexFieldNames(QStringLiteral("order_fld;name;max_price"));
    Detail.First();
    return sql;
}
