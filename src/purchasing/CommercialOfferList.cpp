#include "CommercialOfferList.h"

#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

const QString kOfferListSelect = QStringLiteral(
    " select a.*,coalesce(a.date_end,dateadd(a.days_end-1 day to a.date_doc)) as date_end_calc\n"
    ",(select name from orgs where id = a.id_storage) as name_storage\n"
    ",(select name from orgs where id = a.id_orgs) as name_orgs\n"
    ",(select name from orgs where id = a.id_manager) as name_manager\n"
    ",(select count(*) from commercial_offers_rows where id_commercial_offers = a.id) as cnt_rows\n"
    ",(select sum(price * get_rational_dbl(quantity,quantity_dnmr,-4)) from commercial_offers_rows "
    "where id_commercial_offers = a.id) as summary\n"
    "from commercial_offers a\n"
    "where 1=1\n");
// The client or our organisation: chosen, else part of a name.
const QString kOfferListOrg = QStringLiteral("and a.id_orgs = :id_orgs\n");
const QString kOfferListOrgName = QStringLiteral("and a.id_orgs in (select id from orgs where name containing :name_orgs)\n");
const QString kOfferListStorage = QStringLiteral("and a.id_storage = :id_storage\n");
const QString kOfferListStorageName =
    QStringLiteral("and a.id_storage in (select id from orgs where name containing :name_storage)\n");
const QString kOfferListMinDate = QStringLiteral("and a.date_doc>=:min_date\n");
const QString kOfferListMaxDate = QStringLiteral("and a.date_doc<=:max_date\n");
// Not switched off and not past its last valid day.
const QString kOfferListActive = QStringLiteral(
    "and a.date_disabled is null and coalesce(a.date_end,dateadd(a.days_end-1 day to a.date_doc))>=:curr_date\n");
const char *const kOfferListOrders[] = {"order by a.id", "order by a.id desc", "order by a.date_doc", "order by a.date_doc desc"};

} // namespace

TCommercialOfferListQuery CommercialOfferListQuery(const TCommercialOfferListFilter &f)
{
    TCommercialOfferListQuery q;
    q.SQL = kOfferListSelect;
    auto add = [&q](const QString &sql, const char *name, const Variant &v) {
        q.SQL += sql;
        q.Params.emplace_back(QLatin1String(name), v);
    };
    if (f.IDOrgs != 0)
        add(kOfferListOrg, "id_orgs", Variant(f.IDOrgs));
    else if (!f.NameOrgs.isEmpty())
        add(kOfferListOrgName, "name_orgs", Variant(f.NameOrgs));
    if (f.IDStorage != 0)
        add(kOfferListStorage, "id_storage", Variant(f.IDStorage));
    else if (!f.NameStorage.isEmpty())
        add(kOfferListStorageName, "name_storage", Variant(f.NameStorage));
    if (f.MinDate != 0)
        add(kOfferListMinDate, "min_date", Variant::fromDateTime(std::floor(f.MinDate)));
    if (f.MaxDate != 0)
        add(kOfferListMaxDate, "max_date", Variant::fromDateTime(std::floor(f.MaxDate)));
    if (f.FilterActive == 1)
        add(kOfferListActive, "curr_date", Variant::fromDateTime(std::floor(f.Today != 0 ? f.Today : dt::Date())));
    q.SQL += QLatin1String(kOfferListOrders[f.Order >= 0 && f.Order < 4 ? f.Order : 0]);
    return q;
}

QString CommercialOfferBareSQL()
{
    return QStringLiteral("select a.* from commercial_offers a order by a.id");
}

void SetupCommercialOfferListThread(TDBThread &Thread, const TCommercialOfferListFilter &Filter)
{
    const TCommercialOfferListQuery q = CommercialOfferListQuery(Filter);
    Thread.SQLText = q.SQL;
    for (const auto &[name, value] : q.Params)
        Thread.SetParam(name, value);
}

void ReadCommercialOfferList(MemDataSet &Dest, const TCommercialOfferListFilter &Filter, fb::Database *db)
{
    const TCommercialOfferListQuery q = CommercialOfferListQuery(Filter);
    fb::VarArr values;
    for (const auto &p : q.Params)
        values.push_back(p.second);
    uib::UIBReadQueryDB(&Dest, q.SQL, values, db);
}

void DeleteCommercialOffer(fb::Database *db, qint64 ID)
{
    uib::UIBExecSQL(QStringLiteral("delete from commercial_offers where id = :id"), {Variant(ID)}, db);
}

QStringList CommercialOfferActiveItems()
{
    return {QStringLiteral("Все"), QStringLiteral("Все не истекшие и не отключенные")};
}

QStringList CommercialOfferOrderItems()
{
    return {QStringLiteral("Хронология ввода"), QStringLiteral("Хронология ввода (по убыв.)"), QStringLiteral("Дата"),
            QStringLiteral("Дата (по убыв.)")};
}
