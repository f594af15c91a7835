#pragma once
// The settings page "Автоматизация: Авторасчеты".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOCards : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOCards(QWidget *Owner);
};
