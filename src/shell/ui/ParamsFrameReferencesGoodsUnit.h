#pragma once
// The settings page "Справочники: Товары".
#include "ParamsFrameBase.h"

class TParamsFrameReferencesGoods : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameReferencesGoods(QWidget *Owner);
};
