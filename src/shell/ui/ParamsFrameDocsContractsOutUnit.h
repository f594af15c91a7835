#pragma once
// The settings page "Документы: Договоры с покупателями".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsContractsOut : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsContractsOut(QWidget *Owner);
};
