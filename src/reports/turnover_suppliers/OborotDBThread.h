#pragma once
// The query job of the turnover sheet by goods: the statement into the result dataset, then the
// eleven total rows over it by the shared totals builder. A stop, a failure or a result that did
// not open leaves the totals as the previous run left them.
#include "OborotSummaryStoragesThread.h"

class TOborotDBThread : public TOborotSummaryStoragesDBThread
{
public:
    using TOborotSummaryStoragesDBThread::TOborotSummaryStoragesDBThread;
};
