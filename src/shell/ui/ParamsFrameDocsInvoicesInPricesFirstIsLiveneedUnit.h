#pragma once
// The settings page "Документы: Расценки: Цены производителей: ЖНВЛС": the separate mark-ups
// of vital drugs and their band table (GNVLSPercentTable.h). A save puts the bands into effect
// at once.
#include "ParamsFrameDocsBase.h"

class MemDataSet;

class TParamsFrameDocsInvoicesInPricesFirstIsLveneed : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInPricesFirstIsLveneed(QWidget *Owner);
    ~TParamsFrameDocsInvoicesInPricesFirstIsLveneed() override;
    void Save() override;
    MemDataSet *GNVLSTable() const { return FTable; }

private:
    MemDataSet *FTable = nullptr;
};
