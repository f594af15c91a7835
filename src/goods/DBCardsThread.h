#pragma once
// The background query of the stock lots browser: the statement of CardsBrowserQuery runs on
// an attachment of its own; every row is copied into the caller's in-memory dataset (with the
// browser's calculated columns added) and summed into FSummary by VAT rate. The calculated
// columns (LotPriceFields) are filled in each row's values on the way in, so a row is stored
// once and complete; the result is left on its first row. The summary is created with the
// thread (main thread: it reads the VAT list) and owned by it.
#include "DBThread.h"
#include "LotPriceFields.h"

#include <QStringList>

class TSummary;

// Columns of a row looked up by name once per dataset (a background copy reads the same few
// columns of every record).
class TRowFields
{
public:
    explicit TRowFields(const QStringList &Names) : FNames(Names) {}
    // The fields in the order of the names; raises the dataset's error for a missing one.
    const std::vector<Field *> &Of(const DataSet &Row);

private:
    QStringList FNames;
    const DataSet *FRow = nullptr;
    std::vector<Field *> FFields;
};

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
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    TLotPriceRowValues FPriceValues;
    TRowFields FSummaryFields;
};

// Adds the current row of a browser result (or of the query's cursor) to the summary: the
// balance BALANCE_DBL as the quantity, sale/supplier/book prices and VAT rates.
void AddCardsRowToSummary(TSummary &Summary, const DataSet &Row);
// Fills the calculated columns of every row of a stored result (or a goods journal's, with the
// journals' input names), editing row by row.
void CalcCardsFields(MemDataSet &Result, const TLotPriceDefaults &Defaults,
                     const TLotPriceFieldNames &Names = TLotPriceFieldNames());
