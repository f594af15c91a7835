#pragma once
// The rtQR back end of the report manager: runs a layout variant through TRepoEdit.
#include "ReportBackend.h"

class TRepoEditBackend : public IReportBackend
{
public:
    void Run(TReportRunRequest &request) override;
};

// Registers the back end for rtQR and the layout switches with the report manager (once).
void RegisterRepoEditBackend();
