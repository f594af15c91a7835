#pragma once
// The query job of the summary turnover by storages: runs the statement into the result
// dataset and then builds the totals dataset over it. A stop or a result that did not open
// leaves the totals as the previous run left them.
#include "DBThread.h"

#include <vector>

class MemDataSet;

class TOborotSummaryStoragesDBThread : public TDBThread
{
public:
    TOborotSummaryStoragesDBThread(bool CreateSuspended = true, TDBEngineType pEngineType = enFibPlus)
        : TDBThread(CreateSuspended, pEngineType)
    {
    DirectRows = true;
    }

    // The rate list of the statement's per-rate columns (the window's own list) and the
    // window's totals dataset; both stay with the window.
    const std::vector<int> *NDSArr = nullptr;
    MemDataSet *CDS_SUMMARY = nullptr;

protected:
    void Execute() override;
};
