#pragma once
// The settings page "Автоматизация: Весовые товары".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOWeightGoods : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOWeightGoods(QWidget *Owner);
};
