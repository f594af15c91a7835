#pragma once
// The settings page "Документы: Накладные: Расходные накладные": what may be chosen into an
// outgoing invoice, the goods groups allowed below zero and the automation templates.
#include "ParamsFrameDocsBase.h"

class MemDataSet;

class TParamsFrameDocsInvoicesOut : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesOut(QWidget *Owner);
    ~TParamsFrameDocsInvoicesOut() override;
    // The groups allowed below zero (field "value").
    MemDataSet *MinusGroupsTable() const { return FMinusGroups; }

private:
    MemDataSet *FMinusGroups = nullptr;
};
