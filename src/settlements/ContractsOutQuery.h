#pragma once
// The statements of the client contracts journal and of the contract chooser, and the journal's
// loading thread with its four money totals.
//
// Both statements share the contract's computed columns: the last day, frozen days and number of
// freezes from GET_OUT_ORGS_CONTRACTS_LAST_DT, and the two state-marking decodes made from the
// code tables (inner quotes doubled). The journal adds the accounts, the typical contract and its
// group, the paid sum and the counted visits, and wraps it all in an outer select that derives
// SUMMARY_BALANCE and VISITORS_COUNT_BALANCE.
//
// Every typed text is a parameter (:name_org, :name_storage, :name_manager, :name_contract_type,
// :name_contract_type_gr), as are the six dates; chosen IDs are written from 64-bit integers. The
// journal's text keeps the marker "@P_ID@": WithID puts "true" (the whole list) or "a.id=<ID>"
// (one row) in its place.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"
#include "IDArray.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TContractsOutFilter
{
    int IsCommon = 0; // 0 "Все", 1 "Общий тип", 2 "Все, кроме общих"
    qint64 OrgID = 0;
    QString OrgText; // used when no client is chosen
    qint64 StorageID = 0;
    QString StorageText;
    qint64 ManagerID = 0;
    QString ManagerText;
    qint64 ContractTypeID = 0;
    QString ContractTypeText;
    // The ticked nodes of the typical-contract tree; they filter only when the combo is empty
    // and not every node is ticked.
    TInt64DynArray TypeTreeIDs;
    bool TypeTreeAll = false;
    qint64 GroupID = 0;
    QString GroupText;
    DateTime MinDate = 0, MaxDate = 0;           // contract date
    DateTime MinDateStart = 0, MaxDateStart = 0; // DATE_START
    DateTime MinDateEnd = 0, MaxDateEnd = 0;     // the computed last day
    int Status = 0;                              // 0 "Все", 1 "Активные", 2 "Завершенные"
    int Order = 0;                               // 0 "Дата-Номер", 1 descending
};

// The chooser's filters: the required service, the chosen client (typed text does not filter),
// the contract dates, status and order as above.
struct TContractsOutChoiceFilter
{
    qint64 ServiceJobID = 0;
    qint64 OrgID = 0;
    DateTime MinDate = 0, MaxDate = 0;
    int Status = 0;
    int Order = 0;
};

// A statement with its parameters, one per distinct name in the order of first appearance.
struct TContractsOutStatement
{
    QString SQL;
    QStringList Names;
    std::vector<Variant> Params;
    // The typical contracts ticked in the tree when they are too many for the text (TEMP_IDS).
    TIDArray IDs;
};

class TContractsOutQuery
{
public:
    // The tag under which ticked typical contracts travel through TEMP_IDS.
    static QString TypeTreeName() { return QStringLiteral("ListContractTypes"); }
    static QStringList StatusNames();
    static QStringList OrderNames();
    static QStringList IsCommonNames();

    // ",a.MDLP_SOURCE_TYPE || ': ' || decode(…) as MDLP_SOURCE_TYPE_TEXT" and the contract type's.
    static QString MDLPDecodes();
    // The journal's statement with "@P_ID@" still in it.
    static TContractsOutStatement Journal(const TContractsOutFilter &Filter);
    // "@P_ID@" replaced: ID 0 gives the whole list, else the one contract.
    static QString WithID(const QString &SQL, qint64 ID);
    static TContractsOutStatement Chooser(const TContractsOutChoiceFilter &Filter);
};

// The four totals under the journal: each fetched row adds SUMMARY, SUMMARY_PAY and
// SUMMARY_BALANCE (Null as 0), and SUMMARY_BALANCE to Expired when it is above 0 and the pay
// deadline (empty reading as the zero date) is before Today.
struct TContractsOutTotals
{
    Currency Summary, SummaryPay, SummaryBalance, SummaryExpired;
    void Add(const Variant &summary, const Variant &pay, const Variant &balance, const Variant &deadline, DateTime Today);
};

// The journal's loading thread: sums every fetched row into its totals (the rows themselves go
// straight into the result).
class TContractsOutDBThread : public TDBThread
{
    Q_OBJECT
public:
    explicit TContractsOutDBThread(bool CreateSuspended = true);
    DateTime Today = 0; // the date the pay deadlines are compared with; dt::Date() when made
    TContractsOutTotals Totals;

protected:
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    DataSet *FSource = nullptr;
    Field *FSummary = nullptr, *FPay = nullptr, *FBalance = nullptr, *FDeadline = nullptr;
};
