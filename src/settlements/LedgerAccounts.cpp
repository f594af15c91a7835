/*
 * Groups, accounts and account sets are matched here by code prefix, with "starting" in SQL and
 * startsWith in memory, so the results depend on codes being kept in the form NormCode gives.
 * TAccountsChart reads the groups and the account lists, while AccountsCollectsCondition supplies
 * a piece of SQL for report statements. TLedgerQuery collects values by name through Set, and Open
 * then lines them up with the statement's text and reads the rows into a data set.
 */
#include "LedgerAccounts.h"

#include "FbOneCall.h"
#include "FbStatement.h"
#include "MemDataSet.h"
#include "Variant.h"

namespace {

const QString kTreeSQL = QStringLiteral("select id,code,name from accounts_groups order by code");

// The groups that match are prefixes of one code, so descending order puts the longest first: for
// 60.01.2 with groups 60 and 60.01 it returns 60.01.
const QString kSyntheticOfSQL = QStringLiteral(
    "select first 1 a_g1.id from accounts_groups a_g1 where :code starting a_g1.code order by a_g1.code desc");

bool IsPrefixNode(const TAccountsTreeNode &node, const QString &code)
{
    return node.Code.isEmpty() || code.startsWith(node.Code);
}

} // namespace

// The inner select of group_list sorts by code, so the outermost group comes first, and the cast
// turns the blob that LIST returns into a plain string.
const QString TAccountsChart::AccountsListSQL = QStringLiteral(
    "select a.*,"
    " (select name from db_users where id = a.id_db_users) as name_db_users,"
    " case a.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end as account_type_name,"
    " cast((select list(g.code||': '||g.name,', ') from (select code, name from accounts_groups a_g"
    " where a.code starting a_g.code order by a_g.code) g) as varchar(1000)) as group_list"
    " from accounts a where 1=1");

const QString TAccountsChart::AccountsGroupsListSQL = QStringLiteral(
    "select a.*,"
    " (select name from db_users where id = a.id_db_users) as name_db_users,"
    " case a.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end as account_type_name"
    " from accounts_groups a order by a.code");

// The condition names the alias a, so the select it goes into must give the accounts table that
// alias.
const QString TAccountsChart::GroupFilterMacro = QStringLiteral("(a.code starting :group_filter_value)");
const QString TAccountsChart::GroupFilterParam = QStringLiteral("group_filter_value");

// The two conditions exclude each other, so at most one side is filled; a zero amount passes
// neither and leaves both empty. For -50, type 0 gives Kredit 50 and type 1 gives Debet -50.
TAccountSides AccountSides(Currency Amount, int AccountType)
{
    TAccountSides r;
    const Currency zero;
    if ((Amount > zero && (AccountType == 0 || AccountType == 1)) || (Amount < zero && AccountType == 1))
        r.Debet = Amount;
    if ((Amount > zero && AccountType == 2) || (Amount < zero && (AccountType == 0 || AccountType == 2)))
        r.Kredit = -Amount;
    return r;
}

QString TAccountsChart::NormCode(const QString &code) { return code.trimmed().toUpper(); }

// Works in one pass and needs the rows sorted by code, because a parent must already be in the
// list when its child arrives. Parent indexes stay valid since nodes are only appended.
std::vector<TAccountsTreeNode> TAccountsChart::BuildTree(const std::vector<TAccountsTreeNode> &rowsByCode)
{
    std::vector<TAccountsTreeNode> nodes;
    nodes.push_back(TAccountsTreeNode{0, QString(), QStringLiteral("Все"), -1});
    for (const TAccountsTreeNode &row : rowsByCode) {
        int at = int(nodes.size()) - 1;
        // Climbs from the last node added: after 10 and 10.1, the code 10.2 leaves 10.1 and stops
        // at 10, while 20 climbs to node 0, which ends the loop.
        while (at > 0 && !IsPrefixNode(nodes[at], row.Code))
            at = nodes[at].Parent;
        TAccountsTreeNode n = row;
        n.Parent = at;
        nodes.push_back(n);
    }
    return nodes;
}

std::vector<TAccountsTreeNode> TAccountsChart::BuildTree(fb::Database *db)
{
    std::vector<TAccountsTreeNode> rows;
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
        const Variant all = fb::QueryValues2D(tr, kTreeSQL, {});
        if (!all.isArray())
            return;
        // The first index is the column and the second the row; the -1 is replaced by the other
        // overload.
        for (int r = 0; r < all.count(2); ++r)
            rows.push_back(TAccountsTreeNode{all.at(0, r).toInt64(), all.at(1, r).toString(), all.at(2, r).toString(), -1});
    });
    return BuildTree(rows);
}

qint64 TAccountsChart::SyntheticAccountOf(fb::Database *db, const QString &code)
{
    const Variant v = fb::QueryValueDB(db, kSyntheticOfSQL, {NormCode(code)});
    return v.isNull() ? 0 : v.toInt64();
}

std::vector<qint64> TAccountsChart::ListAccountIDs(fb::Database *db, const QString &groupCode)
{
    const QString code = NormCode(groupCode);
    // Wrapping the list as a derived table returns the ID alone while still sorting by code; id
    // settles the order of equal codes.
    QString sql = QStringLiteral("select id from (") + AccountsListSQL;
    fb::VarArr params;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" and ") + GroupFilterMacro;
        params.push_back(code);
    }
    sql += QStringLiteral(") order by code, id");
    std::vector<qint64> ids;
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
        for (const Variant &v : fb::QueryValuesRows(tr, sql, params))
            ids.push_back(v.toInt64());
    });
    return ids;
}

QString TAccountsChart::FilterString(const QString &search, const QString &code, qint64 groupId)
{
    return search + QStringLiteral("\r\n") + code + QStringLiteral("\r\n") + (groupId ? QString::number(groupId) : QString());
}

// Missing lines read as empty text, and an empty third line gives 0, which is how FilterString
// writes "no group".
void TAccountsChart::ParseFilterString(const QString &filter, QString &search, QString &code, qint64 &groupId)
{
    const QStringList lines = filter.split(QStringLiteral("\r\n"));
    search = lines.value(0);
    code = lines.value(1);
    groupId = lines.value(2).trimmed().toLongLong();
}

// The text starts with "and", so it must follow an existing where condition. The three
// alternatives share one pair of brackets, which keeps their "or" from loosening the match on the
// set's ID.
QString AccountsCollectsCondition(const QString &alias, const QString &param)
{
    const QString x = alias;
    return QStringLiteral(" and exists(select id from  accounts_collects_rows ocr \r\n"
                          "                   where ocr.id_accounts_collects=:%2\r\n"
                          " and (ocr.id_accounts is not null and ocr.id_accounts=%1.id\r\n"
                          " or ocr.code_accounts is not null and %1.code starting ocr.code_accounts\r\n"
                          " or ocr.id_accounts_groups is not null and  exists(select id from accounts_groups ag4 where %1.code starting ag4.code"
                          " and ag4.id=ocr.id_accounts_groups ) \r\n"
                          "))\r\n")
        .arg(x, param);
}

// Names and Values run in parallel, so both grow together; setting a name again, in any case,
// replaces its value.
void TLedgerQuery::Set(const QString &name, const Variant &value)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0) {
            Values[size_t(i)] = value;
            return;
        }
    Names << name;
    Values.push_back(value);
}

Variant TLedgerQuery::Get(const QString &name) const
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return Values[size_t(i)];
    return Variant();
}

void TLedgerQuery::Open(fb::Transaction *tr, MemDataSet *dest) const
{
    // The layer binds by position in the order of first use in the text.
    fb::VarArr positional;
    // Names set but absent from the text are never visited, and a name in the text that was not
    // set gets a default Variant, which keeps the later positions aligned.
    for (const QString &name : fb::ParseNamedParams(SQL).Distinct)
        positional.push_back(Get(name));
    fb::ReadQuery(dest, tr, SQL, positional);
}

void TLedgerQuery::Open(fb::Database *db, MemDataSet *dest) const
{
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { Open(tr, dest); });
}
