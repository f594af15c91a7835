#pragma once
// Invoice distribution reports: how far incoming invoices were passed on by transfer invoices
// (per recipient) and which incoming invoices were generated from outgoing ones.
//
// Each report is one execute block built from the window's filter values: a header row per
// invoice followed by one detail row per recipient (incoming report) or per generated incoming
// invoice (outgoing report); detail rows keep only the invoice's ID of the header columns.
// Amounts are price × fractional quantity in floating point, their VAT part by GenVATSQL with
// the database's VAT rounding. Storage and reason IDs reach the SQL only through checked-ID
// conditions (literal lists of parsed 64-bit IDs, TEMP_IDS beyond 100); dates are bound and
// declared only when set. The thread of the incoming report sums the per-recipient totals
// (CDSSummary) and the invoice totals after the block has run; the outgoing report's totals
// come from its header rows.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"
#include "IDArray.h"
#include "MemDataSet.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <utility>
#include <vector>

struct TAssignQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    TIDArray IDArr;
};

// The incoming-invoice report's filters (a date of 0 adds no condition; an empty list none).
struct TPrAssignInput
{
    DateTime PrDateFrom = 0, PrDateTo = 0; // incoming invoice dates
    DateTime RsDateFrom = 0, RsDateTo = 0; // transfer dates
    bool OnlyWithPerebros = false;
    QList<qint64> Storages, AssignStorages, Reasons;
};
TAssignQuery BuildPrAssignQuery(const TPrAssignInput &In);

// The outgoing-invoice report's filters.
struct TRsAssignInput
{
    DateTime DateFrom = 0, DateTo = 0;
    bool OnlyNonZeroBalance = false;
    bool OnlyInternalDocs = true;
    QList<qint64> Storages, Reasons;
};
TAssignQuery BuildRsAssignQuery(const TRsAssignInput &In);

// Sums of a result: header rows add SUMMARY and SUMMARY_NDS (and, where the result has them,
// BALANCE_SUMMARY and BALANCE_SUMMARY_NDS); detail rows of the incoming report add their
// ASSIGN_SUMMARY and ASSIGN_SUMMARY_NDS to the row of their recipient in Summary, created on
// first sight (ID, NAME, SUMMARY, SUMMARY_NDS, indexed by ID) when Summary is given.
struct TAssignTotals
{
    Currency Summary, SummaryNDS, Balance, BalanceNDS;
};
void CreateAssignSummary(MemDataSet &Summary);
TAssignTotals SumAssignResult(DataSet &Result, MemDataSet *Summary);

// What "Накладная" opens on the current row: the incoming report opens the incoming invoice
// ID of any row; the outgoing report the outgoing invoice ID on a header row (ASSIGN_ID Null)
// and the generated incoming invoice ASSIGN_ID on a detail row. ID 0: no current row.
struct TAssignInvoice
{
    QString ClassName;
    qint64 ID = 0;
};
TAssignInvoice AssignInvoiceToOpen(DataSet &Result, bool OutgoingReport);

// The incoming report's thread: runs the block, then sums the result with the step text
// "Расчет сумм".
class TPRNaklAssignSkladDBThread : public TDBThread
{
public:
    explicit TPRNaklAssignSkladDBThread(bool CreateSuspended);
    MemDataSet CDSSummary;
    TAssignTotals Totals;

protected:
    void Execute() override;
};

// The outgoing report's thread: runs the block and sums the header rows.
class TRSNaklAssignSkladDBThread : public TDBThread
{
public:
    explicit TRSNaklAssignSkladDBThread(bool CreateSuspended);
    TAssignTotals Totals;

protected:
    void Execute() override;
};
