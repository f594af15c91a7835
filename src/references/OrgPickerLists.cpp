#include "OrgPickerLists.h"

#include "UibHelpers.h"

namespace {

PickerRows readRows(const QString &sql, const fb::VarArr &params, fb::Database *db)
{
    PickerRows out;
    const Variant rows = uib::UIBQueryValues2DDB(sql, params, db);
    if (rows.isNullOrEmpty())
        return out;
    for (int r = 0; r < rows.count(2); ++r) {
        std::vector<Variant> row;
        for (int c = 0; c < rows.count(1); ++c)
            row.push_back(rows.at(c, r));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

PickerRows LoadContractsOut(fb::Database *db, qint64 OrgID)
{
    QString sql = QStringLiteral("select a.id, a.date_doc, a.number_doc, a.summary, a.date_start, a.date_end, a.comments, "
                                 "a.id_public from out_orgs_contracts a");
    fb::VarArr params;
    if (OrgID) {
        sql += QStringLiteral(" where a.id_orgs = :p_id_orgs");
        params.push_back(OrgID);
    }
    sql += QStringLiteral(" order by a.date_doc desc, a.id desc");
    return readRows(sql, params, db);
}

QString ContractsInSQL(qint64 OrgID)
{
    return QStringLiteral("select a.*\n,(select name from db_users where id = a.id_db_users) as name_db_users\n"
                          ",(select name from orgs where id = a.id_manager) as name_manager\n"
                          ",(select name from orgs where id = a.id_storage) as name_storage\nfrom in_orgs_contracts a\nwhere  ")
           + (OrgID ? QStringLiteral("a.id_orgs=") + QString::number(OrgID) : QStringLiteral("1=1"))
           + QStringLiteral("\norder by date_doc desc");
}

PickerRows LoadContractsIn(fb::Database *db, qint64 OrgID)
{
    return readRows(QStringLiteral("select id, date_doc, number_doc, summary, date_start, date_end, comments, id_public from (")
                        + ContractsInSQL(OrgID) + QStringLiteral(")"),
                    {}, db);
}

PickerRows LoadOrgAccounts(fb::Database *db, qint64 OrgID)
{
    return readRows(QStringLiteral("select a.id, b.name as name_bank, b.bik as bik_bank, a.account, b.corr_account, "
                                   "(select name from cities where id = b.id_cities) as name_city, a.comments "
                                   "from orgs_accounts a left join banks b on b.id = a.id_banks "
                                   "where a.id_orgs = :p_id order by a.id"),
                    {OrgID}, db);
}
