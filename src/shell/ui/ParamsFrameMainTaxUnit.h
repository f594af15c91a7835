#pragma once
// The settings page "Общие: Налоги".
#include "ParamsFrameBase.h"

class TParamsFrameMainTax : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameMainTax(QWidget *Owner);
};
