#pragma once
// The settings page "Автоматизация: Маркировка".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOMarks : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOMarks(QWidget *Owner);
};
