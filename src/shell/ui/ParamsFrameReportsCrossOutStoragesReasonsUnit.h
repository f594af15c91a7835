#pragma once
// The settings page "Отчеты: Кросс-отчеты: Склады и основания в расходных документах".
#include "ParamsFrameBase.h"

class TParamsFrameReportsCrossOutStoragesReasons : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameReportsCrossOutStoragesReasons(QWidget *Owner);
};
