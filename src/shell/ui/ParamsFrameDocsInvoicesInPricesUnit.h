#pragma once
// The settings page "Документы: Накладные: Приходные накладные: Расценки".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesInPrices : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInPrices(QWidget *Owner);
};
