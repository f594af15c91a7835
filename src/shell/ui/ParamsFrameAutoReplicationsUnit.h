#pragma once
// The settings page "Автоматизация: Репликации".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOReplications : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOReplications(QWidget *Owner);
};
