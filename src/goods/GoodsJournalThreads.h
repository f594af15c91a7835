#pragma once
// The background queries of the two goods journals: the statement of GoodsJournalQuery runs on
// an attachment of its own; each row is copied into the caller's in-memory dataset (with the
// eight calculated columns added) and summed into FSummary by VAT rate as it is read. The
// calculated columns (LotPriceFields) are filled in each row's values on the way in, so a row
// is stored once and complete; the result is left on its first row. The sales journal reads
// its sale price and VAT from the incoming row ("PRICE_OUT_IIR", "NDS_OUT_IIR").
// The summary is created with the thread (main thread: it reads the VAT list) and owned by it.
//
// Per-row totals:
//   incoming: In = summary_price, Out = summary_price_out, Sup = summary_sup;
//             rates Out = nds_out, Sup = nds_cards, In = nds.
//   sales:    Out = summary_price, Out1 = summary_out, Sup = summary_sup, In = summary_in;
//             rates Out = nds_out_iir, Sup = nds_cards, In = nds_iir.
#include "DBCardsThread.h"
#include "LotPriceFields.h"

class TSummary;
struct TGoodsJournalStatement;

class TGoodsJournalThread : public TDBThread
{
public:
    TGoodsJournalThread(bool CreateSuspended, bool Sales);
    ~TGoodsJournalThread() override;

    TSummary *FSummary = nullptr;
    // The database-wide mark-up defaults of the calculated columns (read on the main thread).
    TLotPriceDefaults PriceDefaults;
    bool Sales() const { return FSales; }

    // Declares the calculated columns and sets the statement, parameters and ID sets.
    void SetStatement(const TGoodsJournalStatement &Statement);

protected:
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    bool FSales;
    TLotPriceRowValues FPriceValues;
    TRowFields FSummaryFields;
};

class TInJournalGoodsThread : public TGoodsJournalThread
{
public:
    explicit TInJournalGoodsThread(bool CreateSuspended = true) : TGoodsJournalThread(CreateSuspended, false) {}
};

class TOutJournalGoodsThread : public TGoodsJournalThread
{
public:
    explicit TOutJournalGoodsThread(bool CreateSuspended = true) : TGoodsJournalThread(CreateSuspended, true) {}
};

// Adds the current row of a journal's result to the summary (the totals above).
void AddJournalRowToSummary(TSummary &Summary, const DataSet &Row, bool Sales);
// Fills the calculated columns of every row of a journal's result.
void CalcJournalFields(MemDataSet &Result, const TLotPriceDefaults &Defaults, bool Sales);
