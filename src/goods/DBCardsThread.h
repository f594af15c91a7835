#pragma once
// The background query of the stock lots browser: the statement of CardsBrowserQuery runs on
// an attachment of its own; every row is copied into the caller's in-memory dataset (with the
// browser's calculated columns added) and summed into FSummary by VAT rate. After the copy the
// calculated columns are filled row by row (LotPriceFields) in the worker, so the browser gets
// a complete result. The summary is created with the thread (main thread: it reads the VAT
// list) and owned by it.
#include "DBThread.h"
#include "LotPriceFields.h"

class TSummary;

class TDBCardsThread : public TDBThread
{
public:
    explicit TDBCardsThread(bool CreateSuspended = true);
    ~TDBCardsThread() override;

    TSummary *FSummary = nullptr;
    // The database-wide mark-up defaults of the calculated columns (read on the main thread).
    TLotPriceDefaults PriceDefaults;

    // Declares the calculated columns and sets the statement, parameters and ID sets.
    void SetStatement(const struct TCardsBrowserStatement &Statement);

protected:
    void Execute() override;
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;
};

// Adds the current row of a browser result (or of the query's cursor) to the summary: the
// balance BALANCE_DBL as the quantity, sale/supplier/book prices and VAT rates.
void AddCardsRowToSummary(TSummary &Summary, const DataSet &Row);
// Fills the calculated columns of every row of a browser result (or a goods journal's, with
// the journals' input names).
void CalcCardsFields(MemDataSet &Result, const TLotPriceDefaults &Defaults,
                     const TLotPriceFieldNames &Names = TLotPriceFieldNames());
