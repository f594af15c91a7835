#pragma once
// The settings page "Документы: Расценки: Цены производителей".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesInPricesFirst : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInPricesFirst(QWidget *Owner);
};
