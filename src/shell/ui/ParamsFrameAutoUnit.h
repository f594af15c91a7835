#pragma once
// The settings page "Автоматизация".
#include "ParamsFrameBase.h"

class TParamsFrameAUTO : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTO(QWidget *Owner);
};
