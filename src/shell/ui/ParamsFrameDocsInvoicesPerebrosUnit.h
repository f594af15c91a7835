#pragma once
// The settings page "Документы: Накладные: Внутренние перемещения".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesPerebros : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesPerebros(QWidget *Owner);
};
