/*
 * Reads, saves and deletes the rules for generating invoices automatically, one per supplier and
 * storage with weekday flags, and the dated transfers kept beside them. Loads fill a dataset the
 * caller owns; saves use one "update or insert" statement for new and existing rows and return the
 * row's id. Parameters are passed by position, so the order in which values are collected must
 * follow the placeholders in the SQL texts.
 */
#include "InvoicesAutoGen.h"

#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "MemDataSet.h"
#include "StringList.h"
#include "UibHelpers.h"

namespace {

const char *const RulesSelect =
    "select a.*,(select name from orgs where id = a.id_orgs) as name_org,"
    "(select name from orgs where id = a.id_storage) as name_storage from in_invoices_auto_gen a";
// The index is the position in InvAutoGenOrderItems, so the two lists must stay in the same order.
const char *const RulesOrders[] = {" order by name_org,name_storage", " order by name_storage,name_org"};
const char *const TransfersSelect = "select a.* from in_invoices_auto_gen_adv a order by date_to desc";
const char *const RuleSave =
    "update or insert into in_invoices_auto_gen (id,id_orgs,id_storage,day1,day2,day3,day4,day5,day6,day7,name_template) "
    "values (:id,:id_orgs,:id_storage,:day1,:day2,:day3,:day4,:day5,:day6,:day7,:name_template) matching(id) returning(id)";
const char *const TransferSave =
    "update or insert into in_invoices_auto_gen_adv (id,date_to,date_from,isreplace) "
    "values (:id,:date_to,:date_from,:isreplace) matching(id) returning(id)";

// Id 0 stands for a record not saved yet or a choice not made.
Variant idOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
Variant dateOrNull(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(dt::DateOf(d)); }

} // namespace

QStringList InvAutoGenOrderItems() { return {QStringLiteral("Поставщик, Склад"), QStringLiteral("Склад, Поставщик")}; }

void LoadInvAutoGenRules(fb::Database *db, MemDataSet &Rules, const TInvAutoGenFilter &f)
{
    QStringList conds;
    fb::VarArr params;
    // A chosen ID, else the typed name, for the supplier and then the storage.
    auto add = [&](qint64 id, const QString &text, const QString &column, const QString &param) {
        // The ID wins: with an ID set, the typed text is ignored. Otherwise " фарм " is trimmed
        // and matches any organisation whose name contains it, in either letter case. Each
        // condition is added together with its parameter, which keeps the positions aligned.
        if (id != 0) {
            conds << QStringLiteral(" a.") + column + QStringLiteral(" = :") + column;
            params.push_back(Variant(id));
        } else if (!text.trimmed().isEmpty()) {
            conds << QStringLiteral(" a.") + column + QStringLiteral(" in (select id from orgs where name containing :") + param
                         + QStringLiteral(")");
            params.push_back(Variant(text.trimmed()));
        }
    };
    add(f.IdOrg, f.OrgText, QStringLiteral("id_orgs"), QStringLiteral("name_org"));
    add(f.IdStorage, f.StorageText, QStringLiteral("id_storage"), QStringLiteral("name_storage"));
    QString sql = QString::fromUtf8(RulesSelect);
    if (!conds.isEmpty())
        sql += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    // Any order value other than 1 falls back to supplier first.
    sql += QString::fromUtf8(RulesOrders[f.Order == 1 ? 1 : 0]);
    uib::UIBReadQueryDB(&Rules, sql, params, db);
}

void LoadInvAutoGenTransfers(fb::Database *db, MemDataSet &Transfers)
{
    uib::UIBReadQueryDB(&Transfers, QString::fromUtf8(TransfersSelect), {}, db);
}

qint64 SaveInvAutoGenRule(fb::Database *db, const TInvAutoGenRule &r)
{
    fb::VarArr params{idOrNull(r.Id), idOrNull(r.IdOrg), idOrNull(r.IdStorage)};
    // The flags fill day1 to day7 in sequence, between the three ids and the template, so Days
    // must hold exactly seven entries.
    for (bool d : r.Days)
        params.push_back(Variant(d ? 1 : 0));
    const QString tpl = r.NameTemplate.trimmed();
    params.push_back(tpl.isEmpty() ? Variant::null() : Variant(tpl));
    return uib::UIBExecSQL(QString::fromUtf8(RuleSave), params, db).toInt64();
}

void DeleteInvAutoGenRule(fb::Database *db, qint64 Id)
{
    uib::UIBExecSQL(QStringLiteral("delete from in_invoices_auto_gen where id = :id"), {Variant(Id)}, db);
}

qint64 SaveInvAutoGenTransfer(fb::Database *db, const TInvAutoGenTransfer &t)
{
    if (t.DateTo == 0)
        throw Exception(QStringLiteral("Не указана дата активации"));
    try {
        // dateOrNull drops the time of day, so two transfers on the same day get an equal date_to.
        // An empty DateFrom is stored as Null.
        return uib::UIBExecSQL(QString::fromUtf8(TransferSave),
                               {idOrNull(t.Id), dateOrNull(t.DateTo), dateOrNull(t.DateFrom), Variant(t.IsReplace ? 1 : 0)}, db)
            .toInt64();
    } catch (const EDatabaseError &e) {
        const QString upper = e.message().toUpper();
        // Both fragments are required, so a duplicate in another column is rethrown unchanged. The
        // test relies on the server's English message text.
        if (upper.contains(QStringLiteral("ATTEMPT TO STORE DUPLICATE VALUE")) && upper.contains(QStringLiteral("DATE_TO")))
            throw EInvAutoGenDuplicate(QStringLiteral("Правило для указанной даты активации уже было установлено\n") + e.message());
        throw;
    }
}

void DeleteInvAutoGenTransfer(fb::Database *db, qint64 Id)
{
    uib::UIBExecSQL(QStringLiteral("delete from in_invoices_auto_gen_adv where id = :id"), {Variant(Id)}, db);
}

QStringList InvAutoGenTemplateItems()
{
    // The leading empty item means "no template", which SaveInvAutoGenRule stores as Null. Without
    // DM() the list holds just this item.
    QStringList out{QString()};
    StringList keys;
    if (DM())
        DMIni()->ReadSection(QStringLiteral("in_invoices_templates"), keys);
    for (int i = 0; i < keys.Count(); ++i)
        out << keys[i];
    return out;
}
