#pragma once
// The settings page "Отчеты: Кросс-отчеты: Склады и основания в приходных документах".
#include "ParamsFrameBase.h"

class TParamsFrameReportsCrossInStoragesReasons : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameReportsCrossInStoragesReasons(QWidget *Owner);
};
