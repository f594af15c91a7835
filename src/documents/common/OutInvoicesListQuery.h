#pragma once
// The outgoing journal's query ("Реестр расходных накладных"): one grouped statement over the
// outgoing rows joined to the lots they draw from, the invoice's own sums beside the lots'
// accounting, sale and purchase sums, split by VAT rate; with a goods filter the own sums cover
// the matching rows only. Built from the same pieces as the incoming journal (InvoicesListSQL).
//
// Every ID is written from a 64-bit integer, every typed text is a parameter, tree lists above
// 100 IDs and the goods-group sets travel through TEMP_IDS.
#include "InInvoicesListQuery.h"

// The "EditOrder" captions of the outgoing journal and their order clauses (sixteen items).
const QStringList &OutInvoicesListOrderCaptions();
QString OutInvoicesListOrder(int Index);

// Writes the statement, its parameters and the tree IDs into the thread. Raises EConvertError
// with the edit's prefix for a checked time edit that holds no valid time (nothing written).
void BuildOutInvoicesListSQL(const JournalFilter &F, TDBThread &Thread);

class TDBOutInvoicesListThread : public TDBInvoicesListThread
{
public:
    explicit TDBOutInvoicesListThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB)
        : TDBInvoicesListThread(TInvoiceKind::Outgoing, CreateSuspended, pEngineType)
    {
    }
};
