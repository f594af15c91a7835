#pragma once
// "Ведомость реализации по исходящим договорам с контрагентами": the sales statement's frame over
// client contracts, the second tree holding the typical contracts.
#include "OutSummaryServiceJobsUnit.h"

class TOutSummaryOutOrgsContractsForm : public TOutSummaryClubForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryOutOrgsContractsForm(QWidget *owner = nullptr);

protected:
    void SetBookVariables(IRepoManager &Repo) const override;
};
