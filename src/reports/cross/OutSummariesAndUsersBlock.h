#pragma once
// Revenue and rewards per storage group, storage, user and reward class. Each sold row is
// classified by the local procedure tmp1 against the rates list in list order: the first rate
// whose goods group holds the goods wins (a code group holds the goods whose code begins with
// its code); with the contract option, goods outside every listed group that an active supplier
// contract with a non-zero bonus lists (same goods and barcode) take that bonus; everything else
// falls under "<Разные группы>" at the general rate (0 without one). The reward is revenue ×
// percent / 100; subtotal rows (grand total, storage group, storage, user) come before the rows
// they sum, with a Null percent and the effective average percent.
//
// - A contract counts from its start while dateadd(days_end day to date_start) >= the document's
//   date, that is during its term, and not once the term has run out.
// - Group names and codes reach the block as its input parameters GRNAME k / GRCODE k and from
//   there tmp1's own parameters; group IDs and percents are written as program-formatted
//   numbers; every tree (the parent organisations too) goes through the thread's ID list; dates
//   and typed names are bound parameters.
#include "DateTime.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CustomIniFile;
class MemDataSet;
class TDBThread;
class TIDArray;
namespace fb {
class Database;
}

struct TRevenueRate
{
    qint64 GroupID = 0;   // 0: the general rate
    double Percent = 0;
    QString Name, Code;
};

struct TOutSummariesAndUsersQuery
{
    DateTime MinDate = 0, MaxDate = 0;
    int InfoPreq = 0, InfoPreqIn = 0;     // 0 all, 1 non-empty, 2 empty
    int GroupStorageType = 0;             // 0 orgs group, 1 alternative group, 2 parent organisation
    bool ShowTotal = true, ShowStorageGroups = true, ShowStorages = true, ShowUsers = true;
    bool Contracts = false;
    std::vector<TRevenueRate> Rates;      // in list order
    qint64 UserID = 0, StorageID = 0, DocReasonID = 0;
    QString UserText, StorageText, DocReasonText;
    std::function<QString(const QString &Field, TIDArray &)> Users, Storages, ParentOrgs, DocReasons;
    std::function<QString(TIDArray &)> GoodsGroups;   // on ir.id_goods and the goods' code
};

void BuildOutSummariesAndUsersBlock(const TOutSummariesAndUsersQuery &Q, TDBThread &T);

// The rates list: one row per goods group (0: the general rate, "<ОБЩИЙ>") ordered by category,
// then code; a posted row takes its group's name, code and category from the database, a
// negative percent is kept positive. Kept in a settings section under "PERCENTS<i>_GR" and
// "PERCENTS_PERCENT<i>", the key after the last row deleted so that reading stops there.
class TRevenueRates
{
public:
    explicit TRevenueRates(fb::Database *DB);
    ~TRevenueRates();
    MemDataSet &Data() { return *FData; }
    // Edits the group's row or appends one.
    void SetRate(qint64 GroupID, double Percent);
    void Load(CustomIniFile &Ini, const QString &Section);
    void Save(CustomIniFile &Ini, const QString &Section);
    std::vector<TRevenueRate> Rates();

private:
    void beforePost();
    fb::Database *FDB;
    std::unique_ptr<MemDataSet> FData;
};
