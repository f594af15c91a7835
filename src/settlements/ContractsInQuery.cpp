#include "ContractsInQuery.h"

#include "DMQueries.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "JournalRows.h"

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

const QString kSelect = S(
    "select a.* "
    ",b.name as name_org"
    ",coalesce((select name from banks where id = c.id_banks),'')||coalesce('/'||c.comments,'') as name_orgs_accounts"
    ",c.account as account_orgs_accounts"
    ",coalesce((select name from banks where id = c1.id_banks),'')||coalesce('/'||c1.comments,'') as name_orgs_accounts_storage"
    ",c1.account as account_orgs_accounts_storage"
    ",(select name from orgs where id = a.id_storage) as name_storage"
    " from in_orgs_contracts a "
    " left join orgs b on a.id_orgs = b.id"
    " left join orgs_accounts c on a.id_orgs_accounts = c.id"
    " left join orgs_accounts c1 on a.id_orgs_accounts_storage = c1.id"
    " where 1=1");
const QString kActive = S(" and (a.date_start is not null and (a.date_end is not null and a.date_end>=current_date"
                          " or a.days_end is not null and a.date_start + a.days_end >= current_date))");
const QString kEnded = S(" and (a.date_start is not null and (a.date_end is not null or a.days_end is not null)"
                         " and not (a.date_end is not null and a.date_end>=current_date"
                         " or a.days_end is not null and a.date_start + a.days_end >= current_date))");

void Formats(MemDataSet &List)
{
    if (Field *f = List.FindField(S("SUMMARY")))
        f->DisplayFormat = S(",0.00##;; ;");
}

} // namespace

QStringList TContractsInQuery::StatusNames() { return {S("Все"), S("Активные"), S("Завершенные")}; }
QStringList TContractsInQuery::OrderNames() { return {S("Дата-Номер"), S("Дата-Номер (по убыванию)")}; }

TLedgerQuery TContractsInQuery::Statement(qint64 ID) const
{
    const TContractsInFilter &f = Filter;
    QString sql = kSelect;
    if (ID != 0)
        sql += S(" and a.id = :ID");
    const QString orgText = f.OrgText.trimmed(), storageText = f.StorageText.trimmed();
    if (f.OrgID != 0)
        sql += S("\n and a.id_orgs = ") + QString::number(f.OrgID) + S("\n");
    else if (!orgText.isEmpty())
        sql += S("\n and b.name containing :name_org\n");
    if (f.StorageID != 0)
        sql += S("\n and a.id_storage = ") + QString::number(f.StorageID) + S("\n");
    else if (!storageText.isEmpty())
        sql += S("\n and exists(select name from orgs where id = a.id_storage  and name containing :name_storage)\n");
    if (f.MinDate != 0)
        sql += S(" and date_doc>=:p_mindate");
    if (f.MaxDate != 0)
        sql += S(" and date_doc<=:p_maxdate");
    if (f.Status == 1)
        sql += kActive;
    else if (f.Status == 2)
        sql += kEnded;
    sql += f.Order == 1 ? S(" order by date_doc desc,number_doc desc") : S(" order by date_doc,number_doc");
    TLedgerQuery q;
    q.SQL = sql;
    q.Set(S("ID"), Variant(ID));
    q.Set(S("NAME_ORG"), Variant(orgText));
    q.Set(S("NAME_STORAGE"), Variant(storageText));
    q.Set(S("P_MINDATE"), Variant::fromDateTime(f.MinDate));
    q.Set(S("P_MAXDATE"), Variant::fromDateTime(f.MaxDate));
    return q;
}

void TContractsInQuery::Load(qint64 ID)
{
    const TLedgerQuery q = Statement(ID);
    List.DisableControls();
    try {
        List.Close();
        List.ClearFields();
        q.Open(DMDB(), &List);
        Formats(List);
        List.First();
        if (ID != 0)
            List.Locate(S("ID"), Variant(ID));
    } catch (...) {
        List.EnableControls();
        throw;
    }
    List.EnableControls();
}

void TContractsInQuery::Open(bool RefreshFull, qint64 ID)
{
    if (RefreshFull || ID == 0 || !List.Active())
        Load(ID);
    else
        RefreshOne(ID);
}

void TContractsInQuery::RefreshOne(qint64 ID)
{
    MemDataSet one;
    Statement(ID).Open(DMDB(), &one);
    RefreshJournalRow(List, one, ID);
    Formats(List);
}

void TContractsInQuery::Delete(qint64 ID)
{
    DMExecSQL(S("delete from in_orgs_contracts where id = :ID"), {Variant(ID)});
    RefreshOne(ID);
}

qint64 TContractsInQuery::CurrentID() const { return HasRow() ? List.FieldByName(S("ID"))->AsLargeInt() : 0; }
qint64 TContractsInQuery::CurrentOrgID() const { return HasRow() ? List.FieldByName(S("ID_ORGS"))->AsLargeInt() : 0; }
