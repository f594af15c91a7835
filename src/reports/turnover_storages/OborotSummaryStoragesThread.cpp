/*
 * Runs the inherited query and then, unless it was stopped or left no open result, builds the
 * totals dataset from the returned rows.
 */
#include "OborotSummaryStoragesThread.h"

#include "MemDataSet.h"
#include "TurnoverTotals.h"

void TOborotSummaryStoragesDBThread::Execute()
{
    TDBThread::Execute();
    if (CheckProgressStopping())
        return;
    DataSet *result = ReturnData();
    if (!result || !result->Active() || !CDS_SUMMARY)
        return;
    SetProgressText(QStringLiteral("Итоговые суммы"));
    static const std::vector<int> none;
    TTurnoverTotals::Build(*result, NDSArr ? *NDSArr : none, *CDS_SUMMARY);
}
