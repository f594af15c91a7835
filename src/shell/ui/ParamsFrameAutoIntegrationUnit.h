#pragma once
// The settings page "Автоматизация: Интеграция с программами".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOIntegration : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOIntegration(QWidget *Owner);
};
