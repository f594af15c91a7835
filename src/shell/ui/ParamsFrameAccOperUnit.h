#pragma once
// The settings page "Документы: Операции со счетами".
#include "ParamsFrameDocsBase.h"

class TParamsFrameAccOper : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAccOper(QWidget *Owner);
};
