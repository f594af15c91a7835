#pragma once
// The settings page "Автоматизация: ЕГАИС".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOEGAIS : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOEGAIS(QWidget *Owner);
};
