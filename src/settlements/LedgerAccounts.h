#pragma once
// The chart of accounts of the double-entry ledger: synthetic accounts (ACCOUNTS_GROUPS) and
// analytic accounts (ACCOUNTS), tied only by their codes.
//
// The prefix rule: an analytic account belongs to every synthetic account whose code begins its
// own code; its synthetic account is the one with the longest such code. Synthetic accounts
// nest the same way. Codes are kept upper case.
//
// The side rule: a signed amount of an account of type 0 (active-passive) shows on the side of
// its sign, of type 1 (active) always as a debit (a negative one as a negative debit), of type
// 2 (passive) always as a credit with the sign reversed; any other type shows on neither side.
#include "Currency.h"

#include "Variant.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class MemDataSet;
namespace fb {
class Database;
class Transaction;
}

// The debit and credit parts of one amount; a missing part is "none".
struct TAccountSides
{
    std::optional<Currency> Debet;
    std::optional<Currency> Kredit;
};

// The side rule over one signed amount and an ACCOUNT_TYPE.
TAccountSides AccountSides(Currency Amount, int AccountType);

// One node of the synthetic-accounts tree: Parent is the index of its parent node (-1 for the
// top node "Все", which is node 0 with an empty code).
struct TAccountsTreeNode
{
    qint64 ID = 0;
    QString Code;
    QString Name;
    int Parent = -1;
};

class TAccountsChart
{
public:
    // The list SQL of the analytic accounts (all columns, NAME_DB_USERS, ACCOUNT_TYPE_NAME,
    // GROUP_LIST) ending in "where 1=1" so that conditions can be appended.
    static const QString AccountsListSQL;
    // The list SQL of the synthetic accounts, ordered by code.
    static const QString AccountsGroupsListSQL;
    // The condition of the group filter macro and the name of its parameter.
    static const QString GroupFilterMacro;
    static const QString GroupFilterParam;

    // Codes are stored upper case and trimmed.
    static QString NormCode(const QString &code);
    // The tree of synthetic accounts read by "select id,code,name from accounts_groups order by
    // code": node 0 is "Все"; each row hangs under the nearest node whose code is empty or a
    // prefix of its own.
    static std::vector<TAccountsTreeNode> BuildTree(fb::Database *db);
    static std::vector<TAccountsTreeNode> BuildTree(const std::vector<TAccountsTreeNode> &rowsByCode);
    // The synthetic account of an analytic code (longest prefix), 0 when none.
    static qint64 SyntheticAccountOf(fb::Database *db, const QString &code);
    // The analytic accounts listed under a code filter (empty: all), as their IDs in code order.
    static std::vector<qint64> ListAccountIDs(fb::Database *db, const QString &groupCode);
    // The three-line filter string of the analytic accounts list (search text, code, group ID).
    static QString FilterString(const QString &search, const QString &code, qint64 groupId);
    static void ParseFilterString(const QString &filter, QString &search, QString &code, qint64 &groupId);
};

// The membership rule of an account set, as the condition every ledger report appends to its
// where clause for its alias of the accounts table: an account X belongs to the set when a row
// of the set names X itself, a template that X's code begins with (compared as a prefix, '%'
// included as an ordinary character), or a synthetic account whose code X's code begins with.
// The set's ID is bound as the parameter named param; a disabled set filters all the same and a
// set without rows selects nothing.
QString AccountsCollectsCondition(const QString &alias, const QString &param = QStringLiteral("id_accounts_collects"));

// A report statement with its named parameters (names as written in the text, any case). A
// name the text does not use is skipped, as the query thread does.
struct TLedgerQuery
{
    QString SQL;
    QStringList Names;
    std::vector<Variant> Values;

    void Set(const QString &name, const Variant &value);
    Variant Get(const QString &name) const;
    // Runs the statement in tr (or a read transaction of its own on db) into dest.
    void Open(fb::Transaction *tr, MemDataSet *dest) const;
    void Open(fb::Database *db, MemDataSet *dest) const;
};
