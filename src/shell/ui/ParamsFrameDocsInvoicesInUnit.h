#pragma once
// The settings page "Документы: Накладные: Приходные накладные".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesIn : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesIn(QWidget *Owner);
};
