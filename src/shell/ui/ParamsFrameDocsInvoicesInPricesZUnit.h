#pragma once
// The settings page "Документы: Накладные: Приходные накладные: Расценки: Цены закупки".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesInPricesZ : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInPricesZ(QWidget *Owner);
};
