#pragma once
// The settings page "Автоматизация: Реестры цен и забраковка".
#include "ParamsFrameBase.h"

class TParamsFrameAUTORegistry : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTORegistry(QWidget *Owner);
};
