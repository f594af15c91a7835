#pragma once
// The settings page "Автоматизация: Напоминания в контактах для редактируемых договоров".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOContactDog : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOContactDog(QWidget *Owner);
};
