#pragma once
// The query job of the dates-and-reasons cross report: the pivot rows land in the result, each
// through the per-record step (row number, row total, interval name, totals row); after a run
// that was neither stopped nor failed the result is indexed by the detail's keys and, on
// request, every missing interval of the period is added.
#include "CrossPivot.h"
#include "DBThread.h"

class MemDataSet;

class TCrossDocReasonDatesDBThread : public TDBThread
{
public:
    explicit TCrossDocReasonDatesDBThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);

    // The reason IDs of the columns, in column order.
    TInt64DynArray ReasonIDs;
    // The one-row totals data set ("CDSSUMMARY").
    MemDataSet *CDSSummary = nullptr;

    // Writes NAME of the current result row by the "DETAIL" parameter.
    void SetNameField(DataSet *Row);
    // The per-record step (the default OnPostRecord): row number and total, name, totals row.
    void PostRecordStep(DataSet *Row);

protected:
    void Execute() override;
    void DoPostRecord(DataSet *Sender) override;

private:
    int FRows = 0;
};

class TCrossOutDocReasonDatesDBThread : public TCrossDocReasonDatesDBThread
{
public:
    using TCrossDocReasonDatesDBThread::TCrossDocReasonDatesDBThread;
};

class TCrossInDocReasonDatesDBThread : public TCrossDocReasonDatesDBThread
{
public:
    using TCrossDocReasonDatesDBThread::TCrossDocReasonDatesDBThread;
};

// The query of the dates-and-reasons report.
struct TCrossDatesReasonsQuery
{
    TCrossDirection Dir = TCrossDirection::Out;
    int Detail = 1;                       // 0 "Час" … 4 "Год"
    bool CheckAllValues = false;
    TCrossFilter Filter;                  // with the storage edit
    std::vector<TCrossReason> Reasons;    // the reason list (checked, else all, in tree order)
};

// Writes the statement, the parameters and the reason IDs into the thread and rebuilds the
// totals data set. Returns the generated reason columns (for the grids).
std::vector<TCrossColumn> BuildCrossDatesReasonsSQL(const TCrossDatesReasonsQuery &Q, TCrossDocReasonDatesDBThread &Thread,
                                                    MemDataSet *CDSSummary);
