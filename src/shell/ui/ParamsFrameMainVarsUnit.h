#pragma once
// The settings page "Общие: Переменные".
#include "ParamsFrameBase.h"

class TParamsFrameMainVArs : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameMainVArs(QWidget *Owner);
};
