// The stored mark-ups of goods groups for a storage, on a database with two categories: the
// category order setting, the all-storages and group rows, and their absence when switched off.
#include "FbOneCall.h"
#include "NacAdvGrQuery.h"
#include "NacAdvGrSeed.h"

#include <gtest/gtest.h>

namespace {

// "order_fld|name" per row in the window's order.
QStringList nagRows(const QString &setting, bool allStorages, bool allGroups)
{
    const NagSeed &s = nagSeed();
    QString sql = NacAdvGrQuery({s.Cat1, s.Cat2}, NacAdvGrOrderList(setting), allStorages, allGroups);
    const QString marker = QStringLiteral(":ID_STORAGE");
    const fb::VarArr params(size_t(sql.count(marker)), Variant(s.Storage));
    sql = QStringLiteral("select order_fld, name from (") + sql.replace(marker, QStringLiteral("?")) +
          QStringLiteral(") order by order_fld, name, max_price");
    auto db = testdb::Attach(s.Path);
    QStringList out;
    fb::RunOnDatabase(db.get(), false, [&](fb::Transaction *tr) {
        const Variant rows = fb::QueryValues2D(tr, sql, params);
        for (int i = 0; !rows.isNull() && i < rows.count(2); ++i)
            out << QStringLiteral("%1|%2").arg(rows.at(0, i).toInt64()).arg(rows.at(1, i).toString().trimmed());
    });
    db->Detach();
    return out;
}

} // namespace

TEST(cross_NacAdvGr, CategoryOrderAndAddedRows)
{
    const NagSeed &s = nagSeed();
    const QString second = QString::number(s.Cat2), first = QString::number(s.Cat1);
    // The second category listed first, spaces around the items ignored.
    EXPECT_EQ(nagRows(QStringLiteral(" %1 , %2").arg(second, first), true, true),
              (QStringList{QStringLiteral("1|Бета"), QStringLiteral("2|Альфа"), QStringLiteral("101|Вега [Все склады]"),
                           QStringLiteral("201|Вега [Вся группа]"), QStringLiteral("202|Альфа [Вся группа]")}));
    // No setting: every category at 300, the storage rows mixed by name, then 400, then 500; a group
    // without its own percent has no group row.
    EXPECT_EQ(nagRows(QString(), true, true),
              (QStringList{QStringLiteral("300|Альфа"), QStringLiteral("300|Бета"), QStringLiteral("400|Вега [Все склады]"),
                           QStringLiteral("500|Альфа [Вся группа]"), QStringLiteral("500|Вега [Вся группа]")}));
    // Both boxes off: the storage's own rows only.
    EXPECT_EQ(nagRows(QStringLiteral("%1;%2").arg(first, second), false, false),
              (QStringList{QStringLiteral("1|Альфа"), QStringLiteral("2|Бета")}));
    EXPECT_TRUE(NacAdvGrQuery({}, {}, true, true).isEmpty());
}
