#pragma once
// The settings page "Автоматизация: ABC-анализ".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOABC : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOABC(QWidget *Owner);
};
