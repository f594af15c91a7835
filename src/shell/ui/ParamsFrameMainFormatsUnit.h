#pragma once
// The settings page "Общие: Форматы".
#include "ParamsFrameBase.h"

class TParamsFrameMainFormats : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameMainFormats(QWidget *Owner);

private:
    void Button4Click();
};
