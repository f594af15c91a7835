#pragma once
// The two sales statements of the club: sums of service participations (or of the incoming
// payments bound to them) and sums of client contracts (or of the payments bound to them) over
// a period, grouped by the dimensions ticked.
//
// One builder serves both: the mode picks the source of the sums and the date they are counted
// at (mode 1 counts payments, at the payment's date; the services statement leaves cancelled
// jobs out in mode 0 only). Each dimension adds its ID and name columns, or a Null pair when not
// chosen, so the result always has the same columns; "group by" is added only when at least one
// dimension is chosen (none gives one row with the grand total). For every filter a chosen
// element wins over a typed text (matched with "containing", bound as a parameter), and a text
// over the checked nodes of its tree; chosen IDs are written from 64-bit integers.
//
// The thread totals the result's summary column into ReturnDblValue after loading.
#include "DBThread.h"
#include "DateTime.h"

#include <QStringList>
#include <array>
#include <functional>

class MemDataSet;

enum class TOutSummaryClubKind { ServiceJobs, OutOrgsContracts };

// One filter of the statement. Tree (unset: no tree) gives the condition of the checked nodes on
// the field, with their IDs added to the thread's list; an empty answer means none is checked.
struct TOutSummaryClubFilter
{
    qint64 ID = 0;
    QString Text;
    std::function<QString(const QString &Field, TIDArray &)> Tree;
};

struct TOutSummaryClubQuery
{
    TOutSummaryClubKind Kind = TOutSummaryClubKind::ServiceJobs;
    int Mode = 0; // 0 by the document's date, 1 by the payment's date
    DateTime MinDate = 0, MaxDate = 0;
    bool DetailFull = false;
    // The dimension boxes in the statement's order (services: service, type, performer, user,
    // client, storage; contracts: contract type, manager, user, client, storage).
    std::array<bool, 6> Details{true, false, false, false, false, false};
    // user, second book (service or contract type), client, storage
    TOutSummaryClubFilter User, Book, Client, Storage;
};

int OutSummaryClubDimensionCount(TOutSummaryClubKind Kind);
QStringList OutSummaryClubModeNames(TOutSummaryClubKind Kind);
QStringList OutSummaryClubOrderNames();

// Adds the statement's lines and parameters to the thread.
void BuildOutSummaryClubSQL(const TOutSummaryClubQuery &Q, TDBThread &T);

// Order 1: index SUMMARY on SUMMARY descending; else the name fields.
void ApplyOutSummaryClubOrder(TOutSummaryClubKind Kind, MemDataSet &Result, int Order);

// The background query of the services statement.
class TOutSummaryServiceJobsDBThread : public TDBThread
{
    Q_OBJECT
public:
    TOutSummaryServiceJobsDBThread();

protected:
    void Execute() override;
};

// The background query of the contracts statement: the same walk.
class TOutSummaryOutOrgsContractTypesDBThread : public TOutSummaryServiceJobsDBThread
{
    Q_OBJECT
public:
    TOutSummaryOutOrgsContractTypesDBThread() = default;
};
