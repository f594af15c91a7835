#pragma once
// The settings page "Автоматизация: Интеграция с программами: Внешние базы".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOExternalBases : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOExternalBases(QWidget *Owner);
};
