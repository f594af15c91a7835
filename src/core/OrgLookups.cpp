#include "OrgLookups.h"

#include "DateTime.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "zvShowHintUnit.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex gPortsMutex;
TSelectOrgDialog gSelectOrgDialog;
TEditGetNNKolDialog gEditGetNNKolDialog;

// Monday = 1 … Sunday = 7.
int IsoDayOfWeek(DateTime d) { return (dt::DayOfWeek(d) + 5) % 7 + 1; }

} // namespace

TSelectOrgDialog SetSelectOrgDialog(TSelectOrgDialog dialog)
{
    QMutexLocker lock(&gPortsMutex);
    std::swap(gSelectOrgDialog, dialog);
    return dialog;
}

TEditGetNNKolDialog SetEditGetNNKolDialog(TEditGetNNKolDialog dialog)
{
    QMutexLocker lock(&gPortsMutex);
    std::swap(gEditGetNNKolDialog, dialog);
    return dialog;
}

TSelectOrgRequest TOrgLookups::SelectOrgRequest(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID,
                                                const QString &pCurrentINN, const QString &pCaption)
{
    TSelectOrgRequest r;
    r.OrgType = pOrgType;
    switch (pOrgType) {
    case atStorage: r.DefaultSelectFilterAction = QStringLiteral("FilterIsStorage"); break;
    case atInOrg: r.DefaultSelectFilterAction = QStringLiteral("FilterIsInOrgs"); break;
    case atOutOrg: r.DefaultSelectFilterAction = QStringLiteral("FilterIsOutOrgs"); break;
    case atAgent: r.DefaultSelectFilterAction = QStringLiteral("FilterIsAgent"); break;
    case atFinance: r.DefaultSelectFilterAction = QStringLiteral("FilterIsSourceFinance"); break;
    case atCashClient: r.DefaultSelectFilterAction = QStringLiteral("FilterIsCashClient"); break;
    default: break;
    }
    r.Caption = pCaption;
    if (!pCurrName.isEmpty()) {
        if (r.Caption.isEmpty())
            r.Caption = QStringLiteral("Поиск контрагента");
        r.Caption += QStringLiteral(" : ") + pCurrName;
        static const QRegularExpression seps(QStringLiteral("[ \\t\\r\\n]+"));
        const QStringList words = pCurrName.split(seps, Qt::SkipEmptyParts);
        QString first = words.isEmpty() ? QString() : words.first();
        if (first.endsWith(QLatin1Char(',')))
            first.chop(1);
        r.FilterLine1 = first;
    }
    r.FilterLine6 = pCurrentINN;
    r.CurrentID = pCurrentID;
    return r;
}

qint64 TOrgLookups::SelectOrg(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID,
                              const QString &pCurrentINN, const QString &pCaption)
{
    TSelectOrgDialog dialog;
    {
        QMutexLocker lock(&gPortsMutex);
        dialog = gSelectOrgDialog;
    }
    if (!dialog)
        return 0;
    qint64 chosen = 0;
    if (!dialog(SelectOrgRequest(pOrgType, pCurrName, pCurrentID, pCurrentINN, pCaption), chosen))
        return 0;
    return chosen;
}

Variant TOrgLookups::GetOrgParamValue(qint64 ID, const QString &ParamName)
{
    if (ParamName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указано имя параметра"));
    if (ID == 0)
        throw Exception(QStringLiteral("Не указан код организации"));
    if (value(QStringLiteral("select id from orgs where id = :id"), {Variant(ID)}).isNull())
        throw Exception(QStringLiteral("Не найдена организация с кодом ") + QString::number(ID));
    // Only a column the metadata confirms reaches the statement, quoted as an identifier.
    const QString column = fieldName(QStringLiteral("ORGS"), ParamName);
    if (!column.isEmpty())
        return value(QStringLiteral("select a.") + fib::QuoteIdentifier(column) + QStringLiteral(" from orgs a where id = :id"),
                     {Variant(ID)});
    const QString adv = GetOrgAdvVal(ID, ParamName, QString());
    return adv.isEmpty() ? Variant::null() : Variant(adv);
}

QString TOrgLookups::GetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &DefaultVAlue)
{
    const Variant v = value(QStringLiteral("select fvalue from orgs_adv where id_ORGS = :id and name = :name"),
                            {Variant(ID_ORG), Variant(ParamName.toUpper())});
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isEmpty() ? DefaultVAlue : s;
}

void TOrgLookups::SetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &ParamValue)
{
    if (ParamValue.isEmpty())
        exec(QStringLiteral("delete from orgs_adv where id_orgs=:id_orgs and name = :name"),
             {Variant(ID_ORG), Variant(ParamName.toUpper())});
    else
        exec(QStringLiteral("update or insert into orgs_adv (id_orgs,name,fvalue) values(:id_orgs,:name,:fvalue) "
                            "matching (id_orgs,name)"),
             {Variant(ID_ORG), Variant(ParamName.toUpper()), Variant(ParamValue)});
}

QString TOrgLookups::GetExternalORGCode(qint64 ID_orgs_Internal, qint64 id_orgs_external)
{
    const fb::VarArr params{idOrNull(ID_orgs_Internal), Variant(id_orgs_external)};
    Variant v = value(QStringLiteral("select code from orgs_codes   where is_default=1 and id_orgs_internal is not "
                                     "distinct from :id1        and id_orgs_external = :id2"),
                      params);
    if (v.isNull() || v.toString().isEmpty())
        v = value(QStringLiteral("select code from orgs_codes   where id_orgs_internal is not distinct from :id1    "
                                 "    and id_orgs_external = :id2"),
                  params);
    return v.isNull() ? QString() : v.toString();
}

qint64 TOrgLookups::GetIDInternalFromExternalORGCode(qint64 id_orgs_external, const QString &CODE, const QString &CODE1)
{
    auto find = [&](const QString &code) -> qint64 {
        const Variant v = value(QStringLiteral("select id_orgs_internal from orgs_codes   where id_orgs_external = :id2 "
                                               "and :CODE like upper(trim(CODE)) "),
                                {Variant(id_orgs_external), Variant(code.trimmed().toUpper())});
        return v.isNull() ? 0 : v.toInt64();
    };
    qint64 id = 0;
    if (!CODE.trimmed().isEmpty())
        id = find(CODE);
    if (id == 0 && !CODE1.trimmed().isEmpty())
        id = find(CODE1);
    return id;
}

bool TOrgLookups::InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT, QString &NameTemplate)
{
    NameTemplate.clear();
    if (ID_ORG == 0 || ID_STORAGE == 0)
        return false;
    const DateTime day = dt::DateOf(DT == 0 ? (Today ? Today() : dt::Date()) : DT);
    // A transfer without DATE_FROM copies no rules: only the day's own rules may apply,
    // and with ISREPLACE not even those.
    DateTime source = day;
    bool hasSource = true;
    bool replace = false;
    const fb::VarArr adv = firstRow(QStringLiteral("select date_from, isreplace from in_invoices_auto_gen_adv "
                                                   "where date_to = :dt order by id"),
                                    {Variant::fromDateTime(day)});
    if (!adv.empty()) {
        if (adv[0].isNull())
            hasSource = false;
        else
            source = dt::DateOf(adv[0].toDateTime());
        replace = !adv[1].isNull() && adv[1].toInt64() != 0;
    }
    // The IDs are written from the 64-bit numbers themselves.
    const QString org = QString::number(ID_ORG);
    const QString storage = QString::number(ID_STORAGE);
    auto branch = [](int n, const QChar alias, const QString &where) {
        const QString a = QString(alias) + QLatin1Char('.');
        QString cols = QString::number(n) + QStringLiteral(", ") + a + QStringLiteral("ID");
        for (int d = 1; d <= 7; ++d)
            cols += QStringLiteral(", ") + a + QStringLiteral("DAY") + QString::number(d);
        cols += QStringLiteral(", ") + a + QStringLiteral("NAME_TEMPLATE");
        return QStringLiteral("select ") + cols + QStringLiteral(" from in_invoices_auto_gen ") + QString(alias) +
               QStringLiteral(" where ") + where;
    };
    const QString sql = branch(1, QLatin1Char('a'), QStringLiteral("a.ID_ORGS=") + org + QStringLiteral(" and a.ID_STORAGE=") + storage) +
                        QStringLiteral(" union ") +
                        branch(2, QLatin1Char('b'), QStringLiteral("b.ID_ORGS=") + org + QStringLiteral(" and b.ID_STORAGE is null")) +
                        QStringLiteral(" union ") +
                        branch(3, QLatin1Char('c'), QStringLiteral("c.ID_ORGS is null and c.ID_STORAGE=") + storage) +
                        QStringLiteral(" order by 1, 2");
    const std::vector<fb::VarArr> rules = rows(sql);
    // Columns: 0 branch, 1 ID, 2..8 DAY1..DAY7, 9 NAME_TEMPLATE.
    auto firstFor = [&](DateTime d, QString &tpl) {
        const int col = 1 + IsoDayOfWeek(d);
        for (const fb::VarArr &r : rules)
            if (!r[col].isNull() && r[col].toInt64() != 0) {
                tpl = r[9].isNull() ? QString() : r[9].toString();
                return true;
            }
        return false;
    };
    if (hasSource && firstFor(source, NameTemplate))
        return true;
    if (!replace && (!hasSource || source != day) && firstFor(day, NameTemplate))
        return true;
    NameTemplate.clear();
    return false;
}

bool TOrgLookups::InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT)
{
    QString tpl;
    return InvAutoGenIsActive(ID_ORG, ID_STORAGE, DT, tpl);
}

qint64 TOrgLookups::IdACC_Plan(qint64 ID_GOODS, qint64 id_storage)
{
    const fb::VarArr ids = column(
        QStringLiteral("select cast(-2 as bigint) as ID from assort_groups_storages where id_goods = :id_goods and "
                       "id_storage is not distinct from :id_storage  union  select a.id_assort_groups from "
                       "assort_groups_storages a join assort_groups_goods b on a.id_assort_groups = b.id_assort_groups  "
                       "where a.id_goods is null and b.id_goods = :id_goods  and a.id_storage is not distinct from "
                       ":id_storage "),
        {Variant(ID_GOODS), idOrNull(id_storage)});
    qint64 first = 0;
    for (const Variant &v : ids) {
        const qint64 id = v.isNull() ? 0 : v.toInt64();
        if (id == -2)
            return -2; // directly in the plan wins over any group
        if (first == 0)
            first = id;
    }
    return first;
}

void TOrgLookups::AddToManualDefect(qint64 ID_GOODS, qint64 ID_Storage)
{
    try {
        if (ID_GOODS == 0) {
            CreateHintW(QStringLiteral("Не указан код товара"));
            return;
        }
        if (value(QStringLiteral("select id from goods where id = :id"), {Variant(ID_GOODS)}).isNull()) {
            CreateHintW(QStringLiteral("Не найден товар с кодом: ") + QString::number(ID_GOODS));
            return;
        }
        const Variant disabled = value(QStringLiteral("select isdisabled from goods where id=:id"), {Variant(ID_GOODS)});
        if (!disabled.isNull() && disabled.toInt64() == 1) {
            CreateHintW(QStringLiteral("Товар отключен, выбор в дефектуру невозможен"));
            return;
        }
        if (Ini().PreqUseAdvGroups() &&
            value(QStringLiteral("select count(*) from goods_groups_ref where id_goods = :id"), {Variant(ID_GOODS)})
                    .toInt64() == 0) {
            CreateHintW(QStringLiteral(
                "Товар не входит в группы, настройки программы не позволяют произвести выбор в дефектуру"));
            return;
        }
        if (Ini().PreqUseOnlyACC_PLAN() && IdACC_Plan(ID_GOODS, ID_Storage) == 0) {
            CreateHintW(QStringLiteral(
                "Товар не входит в ассортиментный план, настройки программы не позволяют произвести выбор в дефектуру"));
            return;
        }
        TEditGetNNKolDialog dialog;
        {
            QMutexLocker lock(&gPortsMutex);
            dialog = gEditGetNNKolDialog;
        }
        if (!dialog)
            return;
        TEditGetNNKolRequest request;
        const Variant name = value(QStringLiteral("select name from goods where id = :ID"), {Variant(ID_GOODS)});
        request.GoodsName = name.isNull() ? QString() : name.toString();
        request.ID_Storage = ID_Storage;
        while (dialog(request)) {
            try {
                exec(QStringLiteral("insert into defecture_manual(id_goods,id_storage,quantity) values "
                                    "(:id_goods,:id_storage,:quantity)"),
                     {Variant(ID_GOODS), idOrNull(request.ID_Storage), Variant(request.Quantity)});
            } catch (const std::exception &e) {
                CreateHintE(QStringLiteral("Ошибка при вставке товара в ручную дефектуру\n") + errorText(e));
            }
        }
    } catch (const std::exception &e) {
        CreateHintE(errorText(e));
    }
}
