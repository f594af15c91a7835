#pragma once
// The settings page "Автоматизация: Генераторы".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOGenerators : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOGenerators(QWidget *Owner);
    // "Обнулить счетчики номеров": at once, after the confirmation.
    void Button2Click();
};
