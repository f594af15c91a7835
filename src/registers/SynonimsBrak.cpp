/*
 * Reads and changes the synonym group of one current goods. SetThisNN loads its name and group
 * into the fields; Add and Remove rely on that state, write in their own transaction and call
 * SetThisNN again to refresh it.
 */
#include "SynonimsBrak.h"

#include "UibHelpers.h"
#include "WorkScope.h"

const char *const SynonimsBrakListSQL = "select * from GOODS a where a.ID_GROUP_bad_series=:id_group order by a.NAME";

void TSynonimsBrak::SetThisNN(qint64 ID)
{
    FThisNN = ID;
    const fb::VarArr row = uib::UIBQueryValuesDB(QStringLiteral("select name, id_group_bad_series from goods where id = :id"),
                                                 {Variant(ID)}, FDb);
    FThisName = row.size() > 0 && !row[0].isNullOrEmpty() ? row[0].toString() : QString();
    FThisGroup = row.size() > 1 && !row[1].isNullOrEmpty() ? row[1].toInt64() : 0;
}

QString TSynonimsBrak::Caption() const
{
    return QStringLiteral("Синонимы к: ") + FThisName + QStringLiteral(" (") + QString::number(FThisNN) + QLatin1Char(')');
}

void TSynonimsBrak::Add(const QList<qint64> &Goods)
{
    // Leaving here keeps an empty choice from using up a group number.
    if (Goods.isEmpty())
        return;
    fb::WorkScope scope(FDb, true);
    qint64 group = FThisGroup;
    QList<qint64> ids = Goods;
    // For goods 10 without a group and chosen goods 11 and 12, the list becomes 11, 12, 10 and
    // each gets the new number.
    if (group == 0) {
        group = uib::UIBQueryValue(QStringLiteral("execute procedure SP_GEN_GOODS_SYNONIMS_ID"), {}, scope.transaction()).toInt64();
        if (!ids.contains(FThisNN))
            ids << FThisNN;
    }
    for (qint64 id : ids)
        uib::UIBExecSQLTr(QStringLiteral("update GOODS set id_group_bad_series = :id_group where id = :id"),
                          {Variant(group), Variant(id)}, scope.transaction());
    // The commit comes first because SetThisNN reads through FDb, outside this transaction.
    scope.Commit();
    SetThisNN(FThisNN);
}

void TSynonimsBrak::Remove(qint64 IDGoods)
{
    fb::WorkScope scope(FDb, true);
    uib::UIBExecSQLTr(QStringLiteral("update GOODS set ID_group_bad_series = null where ID=:ID_GOODS"), {Variant(IDGoods)},
                      scope.transaction());
    scope.Commit();
    SetThisNN(FThisNN);
}
