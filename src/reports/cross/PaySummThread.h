#pragma once
// The payments of one direction over a period: incoming payments from buyers (in_payments) or
// outgoing ones to suppliers (out_payments), one row per payment with the counterparty's and the
// enterprise's names (the stored name and its addition when the organisation is gone) and the
// kind's name; then, built in the thread, one row per payment day with its weekday's long name
// from the process's format settings, the number of payments and their sum; and the total of all
// fetched payments, summed as Currency so it equals their exact sum.
//
// Filters: the dates as bound parameters; the kind (item I of the kinds list stands for kind
// I - 1) and chosen IDs written from 64-bit integers; typed names as bound "containing"
// parameters; the counterparty and group trees through the thread's ID list.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"

#include <functional>
#include <memory>

class MemDataSet;
namespace fb {
class Database;
}

struct TPaySummQuery
{
    bool Outgoing = false;          // out_payments (to suppliers), else in_payments
    DateTime MinDate = 0, MaxDate = 0;
    int TypeDocItem = 0;            // the kinds list's item: 0 all kinds, I the kind I - 1
    qint64 PayStorageID = 0;
    QString PayStorageText;
    qint64 OrgID = 0;
    QString OrgText;
    // Tree conditions, unset when the tree adds none: the counterparties on a field, the
    // organisation groups on a field.
    std::function<QString(const QString &Field, TIDArray &)> Orgs;
    std::function<QString(const QString &Field, TIDArray &)> OrgGroups;
};

// Writes the statement into the thread and sets its parameters.
void BuildPaySummSQL(const TPaySummQuery &Q, TDBThread &T);

// The kinds list's names: K = 0, 1, … until a kind has no row or an empty name.
QStringList PaySummTypeDocNames(fb::Database *DB);

// The filter of "Выбранный день" for a day: DATE_DOC = that day.
std::vector<FilterCondition> PaySummDayFilter(DateTime Day);

class TPaySummThread : public TDBThread
{
    Q_OBJECT
public:
    TPaySummThread();
    ~TPaySummThread() override;

    // The payments (indexed "DATE_DOC;ID"): the return data set, the thread's own unless the
    // caller hands another. The days (indexed "DATE_DOC"), which the caller may take over.
    MemDataSet *CDSDetail() const;
    std::unique_ptr<MemDataSet> CDS;
    // The total of every fetched payment.
    Currency Total;

protected:
    void Execute() override;
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    std::unique_ptr<MemDataSet> FOwnDetail;
};

// The day rows of an open payments set (used by the thread after its query).
void BuildPaySummDays(MemDataSet &Payments, MemDataSet &Days);
