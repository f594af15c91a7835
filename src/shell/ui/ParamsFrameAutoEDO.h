#pragma once
// The settings page "Автоматизация: ЭДО".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOEDO : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOEDO(QWidget *Owner);
};
