#include "AccGroupsQuery.h"

#include "DBThread.h"
#include "FbOneCall.h"
#include "IDArray.h"

namespace {

// The goods head of windows 0 and 2: the goods and the names of their groups.
const char *const GoodsHead[] = {
    "select goods.id,goods.name,goods.code",
    ",cast((select list(gg.name,', ')",
    "from goods_groups gg",
    "join goods_groups_ref ggr on ggr.id_goods_groups = gg.id",
    "where ggr.id_goods = goods.id) as varchar(1000)) as GR_NAME",
};

const char *const StoragesHead[] = {
    "select a.id,a.name",
    ",case when exists(select id from assort_groups_storages where id_storage = a.id and id_goods is not null) then '+' "
    "else null end as ACC_IND",
};

// Window 0's pair for storage %1.
const char *const StoragePair[] = {
    ",(select get_rational_norm_string(balance,balance_dnmr) from get_balances1(goods.id,%1)) as OSTAT%1",
    ",cast(trim(case when exists(select id from assort_groups_storages where id_storage = %1 and id_goods = goods.id ) "
    "then '[Инд.]' else '' end",
    "||' '|| coalesce((select list( ag.name,', ') from assort_groups ag",
    "join assort_groups_storages ags on ags.id_assort_groups = ag.id and ags.id_storage = %1",
    "join assort_groups_goods agg on agg.id_assort_groups = ag.id and agg.id_goods = goods.id",
    ") ,'')) as varchar(1000))",
    "as STORAGE%1",
};

const char *const PlanAtStorage =
    ",case when exists(select id from assort_groups_storages where id_storage = a.id and id_assort_groups = %1) then '+' "
    "else null end as ACC%1";
const char *const PlanHasGoods =
    ",case when exists(select id from assort_groups_goods where id_goods = goods.id and id_assort_groups = %1) then '+' "
    "else null end as ACC%1";

template <size_t N>
void addLines(TDBThread &T, const char *const (&lines)[N], const QString &id = QString())
{
    for (const char *l : lines) {
        QString s = QString::fromUtf8(l);
        if (!id.isNull())
            s.replace(QLatin1String("%1"), id);
        T.AddSQL(s.trimmed());
    }
}

// The goods rows' tail: the active filter, the groups tree, the goods set.
void addGoodsTail(const TAccGroupsQuery &Q, TDBThread &T)
{
    T.AddSQL(QStringLiteral("from goods where true"));
    if (Q.FilterOnlyActive)
        T.AddSQL(QStringLiteral("and (goods.isdisabled = 0)"));
    if (Q.GoodsGroups) {
        const QString c = Q.GoodsGroups(T.IDArr());
        if (!c.isEmpty())
            T.AddSQL(QStringLiteral("and ") + c);
    }
    if (!Q.GoodsSetCondition.isEmpty()) {
        T.AddSQL(QStringLiteral("and ") + Q.GoodsSetCondition);
        for (const auto &p : Q.GoodsSetParams)
            T.SetParam(p.first, p.second);
    }
}

} // namespace

void BuildAccGroupsSQL(const TAccGroupsQuery &Q, TDBThread &T)
{
    switch (Q.Window) {
    case TAccGroupsWindow::GoodsStorages:
        addLines(T, GoodsHead);
        for (qint64 s : Q.Storages)
            addLines(T, StoragePair, QString::number(s));
        addGoodsTail(Q, T);
        break;
    case TAccGroupsWindow::StoragesPlans:
        addLines(T, StoragesHead);
        for (qint64 g : Q.Plans)
            T.AddSQL(QString::fromUtf8(PlanAtStorage).replace(QLatin1String("%1"), QString::number(g)));
        T.AddSQL(QStringLiteral("from orgs a"));
        T.AddSQL(QStringLiteral("where a.is_storage = 1 and a.isdisabled = 0"));
        if (Q.StoragesFilter) {
            const QString c = Q.StoragesFilter(T.IDArr());
            if (!c.isEmpty())
                T.AddSQL(QStringLiteral("and  ") + c);
        }
        T.AddSQL(QStringLiteral("order by A.NAME"));
        break;
    case TAccGroupsWindow::GoodsPlans:
        addLines(T, GoodsHead);
        for (qint64 g : Q.Plans)
            T.AddSQL(QString::fromUtf8(PlanHasGoods).replace(QLatin1String("%1"), QString::number(g)));
        addGoodsTail(Q, T);
        break;
    }
}

TAccGeneratedField AccGroupsField(TAccGroupsWindow W, const QString &FieldName)
{
    const QString up = FieldName.toUpper();
    TAccGeneratedField f;
    auto idAfter = [&](int n) {
        bool ok = false;
        const qint64 id = up.mid(n).toLongLong(&ok);
        return ok ? id : 0;
    };
    if (W == TAccGroupsWindow::GoodsStorages) {
        if (up.startsWith(QLatin1String("STORAGE"))) {
            f.Kind = TAccColumnKind::Plans;
            f.ID = idAfter(7);
        } else if (up.startsWith(QLatin1String("OSTAT"))) {
            f.Kind = TAccColumnKind::Balance;
            f.ID = idAfter(5);
        }
        return f;
    }
    // Window 1's ACC_IND is a design column, not a plan.
    if (up.startsWith(QLatin1String("ACC")) && !(W == TAccGroupsWindow::StoragesPlans && up.indexOf(QLatin1Char('_')) == 3)) {
        f.Kind = TAccColumnKind::Plan;
        f.ID = idAfter(3);
    }
    return f;
}

QString AccGroupsCaption(fb::Database *DB, const TAccGeneratedField &F)
{
    switch (F.Kind) {
    case TAccColumnKind::None:
        return QString();
    case TAccColumnKind::Plan:
        return fb::QueryValueDB(DB, QStringLiteral("select name from assort_groups where id = :id"), {Variant(F.ID)}).toString();
    case TAccColumnKind::Balance:
    case TAccColumnKind::Plans:
        break;
    }
    const QString name =
        fb::QueryValueDB(DB, QStringLiteral("select coalesce(name,'?') from orgs where id = :id"), {Variant(F.ID)}).toString();
    return name + (F.Kind == TAccColumnKind::Plans ? QStringLiteral("|Планы") : QStringLiteral("|Остаток"));
}

int AccGroupsDefaultWidth(TAccColumnKind Kind)
{
    switch (Kind) {
    case TAccColumnKind::Plans:
        return 250;
    case TAccColumnKind::Balance:
        return 80;
    default:
        return 50;
    }
}
